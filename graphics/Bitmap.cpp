#include "Bitmap.h"

#include <stdexcept>
#include <utility>

namespace gfx {

TBitmap TBitmap::from_pixels(int width, int height, std::vector<Pixel> pixels)
{
    if (width < 0 || height < 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("TBitmap::from_pixels: size does not match the pixels");
    TBitmap picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_pixels = std::move(pixels);
    return picture;
}

}
