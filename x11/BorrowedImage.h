#pragma once

#include "Connection.h"

#include <graphics/Canvas.h>

namespace x11 {

// An XImage over pixels that belong to someone else (a buffer, a shared-memory segment):
// destroying it frees the image's description only. Its pixels are 32-bit little-endian
// words in the canvas layout, whatever the server's own byte order.
class BorrowedImage {
public:
    BorrowedImage() = default;
    // Takes over `image`, e.g. one made by XShmCreateImage.
    explicit BorrowedImage(XImage* image);
    // A ZPixmap image of the connection's format over `pixels`.
    static Result<BorrowedImage> create(Connection const&, gfx::PixelView pixels);

    ~BorrowedImage();
    BorrowedImage(BorrowedImage&& other) noexcept;
    BorrowedImage& operator=(BorrowedImage&& other) noexcept;

    XImage* get() const { return m_image; }
    explicit operator bool() const { return m_image != nullptr; }

private:
    void reset();

    XImage* m_image { nullptr };
};

}
