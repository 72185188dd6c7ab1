#pragma once

#include <graphics/Canvas.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace movie {

// Where a movie's frames come from: the run's drawing area and how one frame is drawn on it.
struct FrameSource {
    int width { 0 };
    int height { 0 };
    gfx::Pixel fill { 0 }; // what the area holds before its first frame
    // Draws frame n onto `pixels` (width x height), which hold the frame drawn before it.
    // Returns the message of a failed picture load that stopped the frame part way, empty
    // when the frame is complete. Called on one thread, frame by frame in the movie's order,
    // with the same pixels every time.
    std::function<std::string(int n, gfx::PixelBuffer& pixels)> draw;
};

// One frame of a movie in its encoded form.
struct EncodedFrame {
    int number { 0 };  // the run's frame number
    std::string error; // the load that stopped the frame; the frame is encoded as far as it got
    // The part of the movie's picture `bytes` stands for; empty when the frame is the same
    // as the previous one.
    gfx::IntRect area;
    std::vector<std::uint8_t> bytes;
};

// What an encoder is given of a frame: a part of the movie's picture and its pixels, which
// are the encoder's to change as it likes.
struct FramePart {
    gfx::IntRect area;
    gfx::PixelBuffer pixels { 0, 0 };
};

// The smallest area holding every pixel where `frame` and `previous` differ, widened left
// and up to even coordinates, as WebP frame offsets must be; empty when they are equal.
gfx::IntRect changed_area(gfx::PixelBuffer const& frame, gfx::PixelBuffer const& previous);
// The same where the two may differ only inside `within`.
gfx::IntRect changed_area(gfx::PixelBuffer const& frame, gfx::PixelBuffer const& previous, gfx::IntRect const& within);

// Which part of each frame an encoder is given: where it differs from the frame before (the
// first frame whole; a frame the same as the one before is not encoded, and its area is
// empty), or every frame whole.
enum class FrameParts { Changes, Whole };

// The part of `frame` the pipeline gives an encoder, `previous` being the movie's frame
// before it (null for the first).
FramePart frame_part(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, FrameParts);

// Encodes a part of a frame (at the movie's size), setting the bytes of the EncodedFrame,
// whose area is the part's.
using Encoder = std::function<void(FramePart& part, EncodedFrame&)>;

struct PipelineStages {
    // Makes the encoder of one worker, on its thread. Each worker's frames go through its
    // own encoder one at a time, so that it may keep its buffers from one to the next.
    std::function<Encoder()> make_encoder;
    FrameParts parts { FrameParts::Changes };
    // On the calling thread, frame by frame in the movie's order.
    std::function<void(EncodedFrame&)> consume;
    // The memory a worker keeps for its frames, in bytes: the largest part and what its
    // encoder needs for it, which the worker's thread keeps once it has had it. With it, no
    // more workers start than memory_budget holds, one at least.
    std::size_t worker_memory { 0 };
    std::size_t memory_budget { 0 };
};

// Draws the run's frames `numbers` (in the movie's order) on a thread of their own, each
// once, shrinks them to width x height, and hands each one's part to worker threads to
// encode; gives each encoded frame to `consume` in order. A frame whose load failed is the
// movie's last. Only a few frames are in flight at a time, each as the part an encoder gets,
// so memory does not grow with the movie. An exception from any stage stops the others and
// leaves through this call. `threads` 0 means one worker per available processor, and no
// more than the stages' memory budget holds. Returns the frames consumed.
std::size_t run_pipeline(FrameSource const& source, int width, int height, std::span<int const> numbers, PipelineStages const& stages, int threads = 0);

// The processors this process may run on: those of its affinity mask (taskset, a
// container's CPU set), which may be fewer than the machine has; at least 1.
int available_processors();

}
