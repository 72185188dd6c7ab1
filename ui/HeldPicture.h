#pragma once

#include "FrameSink.h"

#include <graphics/Bitmap.h>
#include <graphics/Canvas.h>

#include <cstddef>
#include <optional>
#include <span>

namespace ui {

// The picture a platform holds for a surface (see FrameSink::holds_picture): the last
// picture a frame drew one to one goes to the platform once, and each frame that draws it
// again unchanged copies it there instead of sending its pixels. The run's statue, which moves
// a pixel a frame, then costs the server one copy instead of its pixels through the socket.
class HeldPicture {
public:
    // The copy a frame takes from the held picture: to the area the frame wrote as its
    // `entry`-th, from (`from_x`, `from_y`) of the picture.
    struct Copy {
        std::size_t entry;
        int from_x;
        int from_y;
    };

    // `picture` was drawn one to one at (x, y), and what of it the canvas shows is `area`,
    // the frame's `entry`-th written area. It is the frame's picture to copy if `sink` holds
    // pictures, in place of any drawn before it.
    void drawn(FrameSink const& sink, gfx::TBitmap const& picture, int x, int y, std::size_t entry, gfx::IntRect const& area);
    // `area` of the canvas was erased: a picture drawn there in the frame, in `written`, is
    // sent from the image like anything else.
    void erased(gfx::IntRect const& area, std::span<gfx::IntRect const> written);
    // The frame ends: its copy, once `sink` holds the picture, if it has one to copy.
    std::optional<Copy> take(FrameSink& sink);
    // The platform's images are new: it holds nothing, and may be asked again.
    void forget();

private:
    std::optional<Copy> m_copy; // the frame's picture
    gfx::PixelBuffer m_pixels { 0, 0 }; // what the platform holds as the picture
    bool m_sent { false }; // the platform holds m_pixels
    bool m_refused { false }; // it could not, and is not asked again
};

}
