// Fuzz entry point of the BMP loader, for libFuzzer and for the plain driver. Refusing a
// file is fine; crashing, reading out of bounds or handing back a malformed picture is not.

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    try {
        gfx::TBitmap picture = gfx::TBitmap::decode({ data, size });
        if (picture.empty())
            return 0;
        if (picture.pixels().size() != std::size_t(picture.width()) * std::size_t(picture.height()))
            std::abort();
        for (gfx::Pixel p : picture.pixels()) {
            if (p >> 24 != 0) // pictures are opaque 0x00RRGGBB
                std::abort();
        }
    } catch (gfx::BitmapError const&) {
    }
    return 0;
}
