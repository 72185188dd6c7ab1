#pragma once

#include <graphics/Canvas.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace movie {

// A YUV4MPEG2 stream, 4:4:4 and progressive with square pixels, for piping into a video
// encoder. Colours go through the BT.601 matrix into limited range (Y 16 to 235, Cb and Cr
// 16 to 240), which is what encoders assume for such a stream when it names no colour space.
class Y4mStream {
public:
    Y4mStream(std::ostream& out, int width, int height, int fps);

    // The stream header; once, before the frames.
    bool write_header();

    // One frame as the stream carries it, the frame marker included; `frame` is the
    // stream's size. Needs no stream, so it can run on any thread.
    static void convert(gfx::PixelBuffer const& frame, std::vector<std::uint8_t>& out);

    bool write_frame(std::vector<std::uint8_t> const& converted);

private:
    std::ostream& m_out;
    int m_width;
    int m_height;
    int m_fps;
};

}
