#pragma once

#include "FramePipeline.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct WebPMux;

namespace movie {

// The smallest area holding every pixel where `frame` and `previous` differ, widened left
// and up to even coordinates, as WebP frame offsets must be; empty when they are equal.
gfx::IntRect changed_area(gfx::PixelBuffer const& frame, gfx::PixelBuffer const& previous);

// Encodes frames as lossless still WebP pictures, one at a time. Its picture and settings
// are kept from one frame to the next: a fresh picture for every frame costs an allocation
// of megabytes and the page faults of filling it.
class WebpFrameEncoder {
public:
    WebpFrameEncoder();
    ~WebpFrameEncoder();
    WebpFrameEncoder(WebpFrameEncoder const&) = delete;
    WebpFrameEncoder& operator=(WebpFrameEncoder const&) = delete;

    // The part of `frame` that differs from `previous`, or the whole frame when there is
    // no previous one; nothing when nothing changed. Throws std::runtime_error if libwebp
    // fails.
    void encode(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, EncodedFrame& out);

    // For PipelineStages::make_encoder: an encoder of its own for each worker.
    static Encoder for_worker();

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
    std::vector<std::uint32_t> m_argb; // the picture's pixels, 0xAARRGGBB
};

// Makes glibc keep the blocks of megabytes a WebP encoder takes and frees for every frame,
// on every worker, instead of handing them back to the kernel to be faulted in afresh for
// the next frame: a tenth of a movie's time. Holds for the whole process; for the start of
// main, before other threads.
void keep_freed_blocks();

// One frame with an encoder of its own: what WebpFrameEncoder::encode gives.
void encode_webp_frame(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, EncodedFrame& out);

// When frame k of a movie at `fps` frames a second starts, in milliseconds: round(k * 1000 /
// fps). WebP stores whole milliseconds per frame; durations taken as differences of these
// add up to the right length however long the movie is.
std::int64_t frame_start_ms(std::int64_t k, int fps);

// An animated WebP built from frames encoded by encode_webp_frame, in order. Each frame
// replaces its area and keeps the rest of the picture before it (no blending, no disposal),
// so the decoded picture is exactly the frame. A frame that repeats the one before
// lengthens that one instead of adding a frame. The animation loops.
class WebpMovie {
public:
    WebpMovie(int width, int height, int fps);
    ~WebpMovie();
    WebpMovie(WebpMovie const&) = delete;
    WebpMovie& operator=(WebpMovie const&) = delete;

    // Throws std::runtime_error if libwebp fails.
    void add(EncodedFrame& frame);

    // Assembles the file from the frames added so far and writes it to `out`, whose state
    // shows a failed write; throws std::runtime_error if libwebp fails.
    void write(std::ostream& out);

private:
    struct Pending {
        std::vector<std::uint8_t> bytes;
        gfx::IntRect area;
        std::int64_t first { 0 }; // index of the frame among those added
        std::int64_t count { 0 }; // frames it stands for
    };
    void push(Pending&);

    WebPMux* m_mux;
    int m_fps;
    std::int64_t m_added { 0 };
    Pending m_pending;
};

}
