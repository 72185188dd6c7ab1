/*
 * Wraps an XImage so that pixels owned elsewhere can be handed to Xlib. Ownership of the image
 * description moves with the object; a default or moved-from one holds null, which `reset`
 * accepts.
 */
#include "BorrowedImage.h"

#include <utility>

namespace x11 {

BorrowedImage::BorrowedImage(XImage* image)
    : m_image(image)
{
    // Names the order of the data, not the server's, so that XPutImage swaps bytes where the two
    // differ.
    if (m_image)
        m_image->byte_order = LSBFirst;
}

Result<BorrowedImage> BorrowedImage::create(Connection const& connection, gfx::PixelView pixels)
{
    PixelFormat const& format = connection.format();
    // The stride counts pixels: 1024 of them make 4096 bytes a line.
    XImage* image = XCreateImage(connection.display(), format.visual, unsigned(format.depth), ZPixmap, 0,
        reinterpret_cast<char*>(pixels.data), unsigned(pixels.width), unsigned(pixels.height), 32,
        int(pixels.stride * 4));
    if (!image)
        return Error { "cannot create an X image" };
    return BorrowedImage(image);
}

BorrowedImage::~BorrowedImage()
{
    reset();
}

void BorrowedImage::reset()
{
    if (!m_image)
        return;
    // XDestroyImage frees the data too; it is not the image's to free.
    m_image->data = nullptr;
    XDestroyImage(m_image);
    m_image = nullptr;
}

BorrowedImage::BorrowedImage(BorrowedImage&& other) noexcept
    : m_image(std::exchange(other.m_image, nullptr))
{
}

BorrowedImage& BorrowedImage::operator=(BorrowedImage&& other) noexcept
{
    if (this != &other) {
        // Frees the image held so far, which would otherwise leak.
        reset();
        m_image = std::exchange(other.m_image, nullptr);
    }
    return *this;
}

}
