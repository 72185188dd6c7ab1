#pragma once

#include "FramePipeline.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct WebPMux;

namespace movie {

// Encodes frames as lossless still WebP pictures, one at a time, with settings kept from one
// frame to the next.
class WebpFrameEncoder {
public:
    WebpFrameEncoder();
    ~WebpFrameEncoder();
    WebpFrameEncoder(WebpFrameEncoder const&) = delete;
    WebpFrameEncoder& operator=(WebpFrameEncoder const&) = delete;

    // The part's pixels as a picture of its area, nothing for an empty area; the pixels are
    // made libwebp's in place. Throws std::runtime_error if libwebp fails.
    void encode(FramePart& part, EncodedFrame& out);

    // For PipelineStages::make_encoder: an encoder of its own for each worker.
    static Encoder for_worker();

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
};

// The memory a worker encoding parts of a width x height movie keeps: the part itself, 4
// bytes a pixel, and the blocks libwebp takes for it, measured at about 20 bytes a pixel of
// the movie's frames with the lossless settings here, at the size of the largest part.
std::size_t webp_worker_memory(int width, int height);

// Makes glibc keep the blocks of megabytes a WebP encoder takes and frees for every frame,
// on every worker, instead of handing them back to the kernel to be faulted in afresh for
// the next frame: a tenth of a movie's time, and more with many workers, as every block
// handed back stops the others to flush what their processors cached of it. Holds for the
// whole process; for the start of main, before other threads.
void keep_freed_blocks();

// Hands those blocks back once the workers are done, before the movie is assembled in one
// piece beside its frames.
void release_freed_blocks();

// The part of `frame` that differs from `previous` (the whole frame when there is none)
// encoded with an encoder of its own, as the movie encodes it.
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
