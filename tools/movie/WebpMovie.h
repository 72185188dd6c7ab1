#pragma once

#include "FramePipeline.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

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

// The memory a worker encoding parts of a width x height movie keeps: its part, 4 bytes a
// pixel, and the blocks libwebp takes for it, which the worker's arena keeps from frame to
// frame. Measured at about 18 bytes a pixel of the largest part with the lossless settings
// here: each worker more adds some 15 MB to a full-size movie.
std::size_t webp_worker_memory(int width, int height);

// Makes glibc keep the blocks of megabytes a WebP encoder takes and frees for every frame,
// on every worker, instead of handing them back to the kernel to be faulted in afresh for
// the next frame: a quarter of a frame's time on one processor, and more with many workers,
// as every block handed back stops the others to flush what their processors cached of it.
// Holds for the whole process; for the start of main, before other threads.
void keep_freed_blocks();

// The part of `frame` that differs from `previous` (the whole frame when there is none)
// encoded with an encoder of its own, as the movie encodes it.
void encode_webp_frame(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, EncodedFrame& out);

// When frame k of a movie at `fps` frames a second starts, in milliseconds: round(k * 1000 /
// fps). WebP stores whole milliseconds per frame; durations taken as differences of these
// add up to the right length however long the movie is.
std::int64_t frame_start_ms(std::int64_t k, int fps);

// An animated WebP built from frames encoded by encode_webp_frame, in order, and written as
// they come. Each frame replaces its area and keeps the rest of the picture before it (no
// blending, no disposal), so the decoded picture is exactly the frame. A frame that repeats
// the one before lengthens that one instead of adding a frame. The animation loops; a movie
// of one frame is a still picture. The bytes are those libwebpmux assembles from the same
// frames.
class WebpMovie {
public:
    // Writes `bytes` over the start of what the movie wrote to its output, after the rest;
    // false if it could not.
    using RewriteStart = std::function<bool(std::span<std::uint8_t const> bytes)>;

    // Writes to `out`, whose state shows a failed write. With `rewrite_start`, each frame is
    // written once the next one shows how long it lasts, and the file's sizes at its start
    // are filled in at the end; without it, as for an output that cannot go back, the frames
    // are kept until finish() and written in one go.
    WebpMovie(int width, int height, int fps, std::ostream& out, RewriteStart rewrite_start = {});
    ~WebpMovie();
    WebpMovie(WebpMovie const&) = delete;
    WebpMovie& operator=(WebpMovie const&) = delete;

    // Takes the frame's bytes. Throws std::runtime_error for bytes that are not a lossless
    // WebP picture inside the movie, or a frame longer than WebP can tell.
    void add(EncodedFrame& frame);

    // Writes the rest of the movie; false if its start could not be written again.
    bool finish();

private:
    struct Picture {
        std::vector<std::uint8_t> bytes; // as the encoder gave them, a still WebP file
        std::size_t payload { 0 };       // where its lossless bitstream starts there
        std::size_t size { 0 };          // and how long it is
        int width { 0 };
        int height { 0 };
        bool alpha { false };
    };
    struct Pending {
        Picture picture;
        gfx::IntRect area;
        std::int64_t first { 0 }; // index of the frame among those added
        std::int64_t count { 0 }; // frames it stands for
    };
    static constexpr std::size_t start_size = 44; // the RIFF header, VP8X and ANIM
    void push();
    std::array<std::uint8_t, start_size> start() const;
    void write_frame(Pending const&);
    void put(std::span<std::uint8_t const>);

    int m_width;
    int m_height;
    int m_fps;
    std::ostream& m_out;
    RewriteStart m_rewrite_start;
    std::int64_t m_added { 0 };
    std::uint64_t m_written { 0 }; // bytes of the file so far, those kept included
    bool m_alpha { false };
    Pending m_pending;
    std::vector<Pending> m_kept; // without rewrite_start, the frames until finish()
};

}
