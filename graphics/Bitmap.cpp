#include "Bitmap.h"

#include "Error.h"
#include "bmp/BmpDecoder.h"
#include "bmp/BmpFile.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace gfx {

TBitmap TBitmap::from_pixels(int width, int height, std::vector<Pixel> pixels)
{
    // In 64 bits: a product that wrapped in a 32-bit size_t could match too few pixels.
    if (width < 0 || height < 0 || pixels.size() != std::uint64_t(width) * std::uint64_t(height))
        throw std::invalid_argument("TBitmap::from_pixels: size does not match the pixels");
    TBitmap picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_pixels.assign(pixels.begin(), pixels.end());
    return picture;
}

TBitmap TBitmap::decode(std::span<std::uint8_t const> file)
{
    try {
        return BmpDecoder::decode(file);
    } catch (std::bad_alloc const&) {
        throw BitmapError(ErrorCause::OutOfMemory);
    }
}

void TBitmap::load_from_file(std::string const& file_name)
{
    // Assigned only once the whole picture is decoded, so a failure leaves *this as it was.
    // A picture the header allows can still be more than the system will give: that is the
    // system refusing the bitmap, reported with its own text like any other load error.
    try {
        *this = bmp::load_bmp_file(file_name);
    } catch (std::bad_alloc const&) {
        throw BitmapError(ErrorCause::OutOfMemory);
    }
}

}
