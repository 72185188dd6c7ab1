#pragma once

#include <graphics/Bitmap.h>

#include <string>

namespace gfx::bmp {

// Opens `file_name` read-only, exactly as given, reads the headers, then only the part of
// the file the picture needs, closes the file and decodes. Throws BitmapError: CannotOpen
// (with the name as given) for a file that is missing, unreadable or not a regular file,
// with the system's errno where a call failed. With Decoding::WhenDrawn the picture keeps
// the file's rows where it can.
TBitmap load_bmp_file(std::string const& file_name, TBitmap::Decoding);

}
