#pragma once

#include "BmpBuilder.h"

#include <graphics/Error.h>

#include <string>
#include <vector>

namespace test_support {

// A file the loader must refuse, and why. Shared by the error tests and by the corpus the
// fuzz driver runs over.
struct MalformedBmp {
    std::string name;
    Bytes bytes;
    gfx::ErrorCause cause;
};

std::vector<MalformedBmp> malformed_bmps();

// A small valid 8-bit file (4 x 2, 4 colours) that the malformed cases start from.
Bytes valid_pal8();

}
