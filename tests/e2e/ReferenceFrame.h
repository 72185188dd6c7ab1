#pragma once

#include <graphics/Canvas.h>

#include <filesystem>

namespace e2e {

// What the headless renderer draws for frame `n` of the run on a 1024 x 768 canvas that
// starts as the window's background, with the pictures of `directory`. A frame whose
// picture fails to load stops where the run would, and the canvas shows that.
gfx::PixelBuffer reference_frame(int n, std::filesystem::path const& directory);

}
