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
    // Draws frame n onto `pixels` (width x height). Returns the message of a failed picture
    // load that stopped the frame part way, empty when the frame is complete. Called on
    // several threads at once, each with pixels of its own.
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

// Encodes `frame` (at the movie's size), given the movie's previous frame, or null for the
// first, setting the area and the bytes of the EncodedFrame.
using Encoder = std::function<void(gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, EncodedFrame&)>;

struct PipelineStages {
    // Makes the encoder of one worker, on its thread. Each worker's frames go through its
    // own encoder one at a time, so that it may keep its buffers from one to the next.
    std::function<Encoder()> make_encoder;
    // Whether the encoder looks at the previous frame; if not, it is always given null, and
    // frames need not be kept for it.
    bool uses_previous { true };
    // On the calling thread, frame by frame in the movie's order.
    std::function<void(EncodedFrame&)> consume;
};

// Draws the run's frames `numbers` (in the movie's order) on worker threads, shrinks them
// to width x height, encodes them and hands each to `consume` in order. A frame whose load
// failed is the movie's last. Only a few frames are in flight at a time, so memory does not
// grow with the movie. An exception from any stage stops the workers and leaves through
// this call. `threads` 0 means one worker per available processor. Returns the frames
// consumed.
std::size_t run_pipeline(FrameSource const& source, int width, int height, std::span<int const> numbers, PipelineStages const& stages, int threads = 0);

// The processors this process may run on: those of its affinity mask (taskset, a
// container's CPU set), which may be fewer than the machine has; at least 1.
int available_processors();

}
