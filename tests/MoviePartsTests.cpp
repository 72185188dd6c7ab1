/*
 * Tests the steps that turn drawn frames into a movie: shrinking by area, finding what changed
 * between frames, encoding and joining WebP frames, converting to Y4M, and the threaded pipeline.
 * Small pictures with known results cover the steps one at a time. The pipeline tests go through
 * run, whose encoder packs the frame's number and the previous frame's into two bytes, so that
 * consume can check what the workers were given. Seen belongs to the caller and keeps what arrived
 * even when run throws.
 */
#include "support/TempDir.h"
#include "support/WebpReader.h"

#include <movie/BoxFilter.h>
#include <movie/FramePipeline.h>
#include <movie/WebpMovie.h>
#include <movie/Y4mStream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

gfx::PixelBuffer row_of(std::vector<gfx::Pixel> const& pixels)
{
    gfx::PixelBuffer buffer(int(pixels.size()), 1);
    std::copy(pixels.begin(), pixels.end(), buffer.view().row(0));
    return buffer;
}

// Writes through row(y), so it assumes nothing about the distance between rows. Together with
// row_of it puts the same list through both directions of the filter.
gfx::PixelBuffer column_of(std::vector<gfx::Pixel> const& pixels)
{
    gfx::PixelBuffer buffer(1, int(pixels.size()));
    for (std::size_t y = 0; y < pixels.size(); ++y)
        buffer.view().row(int(y))[0] = pixels[y];
    return buffer;
}

gfx::Pixel grey(std::uint8_t v)
{
    return gfx::make_pixel(v, v, v);
}

TEST(BoxFilter, EachPixelIsTheMeanOfTheAreaItCovers)
{
    struct Case {
        char const* name;
        std::vector<gfx::Pixel> source;
        int width;
        std::vector<gfx::Pixel> expected;
    };
    // Halves round up: (255 + 254) / 2 = 254.5 gives 255, and 127.5 gives 128. In three to two,
    // output pixel 1 covers the other half of the 90 and the whole 255: (90 + 2 * 255) / 3 = 200.
    Case const cases[] {
        { "halving averages pairs", { grey(0), grey(100), grey(255), grey(254) }, 2, { grey(50), grey(255) } },
        // Output pixel 0 covers source pixels 0 and 1/2 of pixel 1: (2 * 0 + 90) / 3 = 30.
        { "three to two weighs the shared pixel by halves", { grey(0), grey(90), grey(255) }, 2, { grey(30), grey(200) } },
        { "channels are kept apart", { gfx::make_pixel(255, 0, 10), gfx::make_pixel(0, 255, 20) }, 1, { gfx::make_pixel(128, 128, 15) } },
        { "five to one", { grey(1), grey(2), grey(3), grey(4), grey(10) }, 1, { grey(4) } },
        { "the same size copies", { grey(7), gfx::make_pixel(1, 2, 3) }, 2, { grey(7), gfx::make_pixel(1, 2, 3) } },
    };
    // Each case across a row and down a column.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        int size = int(c.source.size());
        movie::BoxFilter across(size, 1, c.width, 1), down(1, size, 1, c.width);
        gfx::PixelBuffer row(c.width, 1), column(1, c.width);
        across.apply(row_of(c.source), row);
        down.apply(column_of(c.source), column);
        for (int i = 0; i < c.width; ++i) {
            EXPECT_EQ(row.pixel(i, 0), c.expected[std::size_t(i)]) << "x = " << i;
            EXPECT_EQ(column.pixel(0, i), c.expected[std::size_t(i)]) << "y = " << i;
        }
    }
}

TEST(WebpMovie, ChangedAreaIsTheBoundingBoxFromEvenCorners)
{
    struct Case {
        char const* name;
        std::vector<std::pair<int, int>> changed;
        gfx::IntRect expected;
    };
    // The right and bottom edges are exclusive. WebP stores a frame's offset in units of two
    // pixels, so left and top go down to even numbers while the far edges stay: a change at (3, 3)
    // gives the box from (2, 2) to (4, 4).
    Case const cases[] {
        { "nothing", {}, {} },
        { "the first pixel", { { 0, 0 } }, { 0, 0, 1, 1 } },
        { "an odd pixel widens left and up", { { 3, 3 } }, { 2, 2, 4, 4 } },
        { "an even pixel stays", { { 4, 2 } }, { 4, 2, 5, 3 } },
        { "the last pixel", { { 7, 5 } }, { 6, 4, 8, 6 } },
        { "two corners span the box", { { 5, 1 }, { 1, 4 } }, { 0, 0, 6, 5 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::PixelBuffer before(8, 6, grey(9)), after(8, 6, grey(9));
        for (auto [x, y] : c.changed)
            after.view().row(y)[x] = grey(10);
        EXPECT_EQ(movie::changed_area(after, before), c.expected);
    }
}

TEST(WebpMovie, FrameStartsAreRoundedMillisecondsThatAddUp)
{
    struct Case {
        int fps;
        std::int64_t k;
        std::int64_t expected;
    };
    // Starts are rounded from the frame number and not summed from rounded lengths: 60 frames of
    // 17 ms would end at 1020, but frame 60 starts at 1000. Frame 701 is at 11683.33 for 60 fps
    // and at 23366.67 for 30 fps, each rounded to the nearest.
    Case const cases[] { { 60, 0, 0 }, { 60, 1, 17 }, { 60, 2, 33 }, { 60, 3, 50 }, { 60, 60, 1000 }, { 60, 701, 11683 }, { 30, 701, 23367 },
        { 7, 1, 143 }, { 240, 1, 4 }, { 1, 701, 701000 } };
    for (auto const& c : cases)
        EXPECT_EQ(movie::frame_start_ms(c.k, c.fps), c.expected) << c.k << " at " << c.fps << " fps";
}

TEST(WebpMovie, AFrameThatRepeatsLengthensTheOneBefore)
{
    test_support::TempDir dir;
    gfx::PixelBuffer a(6, 4, grey(10)), b(6, 4, grey(10));
    b.view().row(3)[5] = gfx::make_pixel(200, 100, 50);
    movie::WebpMovie webp(6, 4, 60);
    movie::EncodedFrame frame;
    gfx::PixelBuffer const* sequence[] { &a, &a, &a, &b, &b, &a };
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        movie::encode_webp_frame(*sequence[i], i ? sequence[i - 1] : nullptr, frame);
        webp.add(frame);
    }
    std::string path = (dir.path() / "repeat.webp").string();
    std::ofstream file(path, std::ios::binary);
    webp.write(file);
    file.close();
    // Closing flushes the stream, so this also catches a write that failed late, before the reader
    // opens the path.
    ASSERT_TRUE(file);

    std::vector<int> ends;
    std::vector<gfx::Pixel> corners;
    auto info = test_support::read_webp_animation(path, [&](int, int end_ms, std::uint8_t const* rgba) {
        ends.push_back(end_ms);
        // Row 3, column 5 of a picture 6 wide, four bytes a pixel: byte 92, the one place where a
        // and b differ.
        std::uint8_t const* p = rgba + (3 * 6 + 5) * 4;
        corners.push_back(gfx::make_pixel(p[0], p[1], p[2]));
        EXPECT_EQ(p[3], 255);
    });
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.loop_count, 0);
    // Frames 0-2, 3-4 and 5 at 60 fps: they end at round(3000 / 60), round(5000 / 60), 100.
    EXPECT_EQ(ends, (std::vector<int> { 50, 83, 100 }));
    EXPECT_EQ(corners, (std::vector<gfx::Pixel> { grey(10), gfx::make_pixel(200, 100, 50), grey(10) }));
}

// One encoder for a worker's frames gives each the bytes a fresh one would: nothing of a
// frame, larger or smaller, stays in it for the next.
TEST(WebpMovie, AnEncoderKeptForManyFramesEncodesEachAsAFreshOneWould)
{
    // Noise, so that the encoder has something to work on; each frame changes a block of
    // its own size.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 2^32. The low bits of such a generator repeat in short cycles,
    // so the callers shift them out, which also leaves the pixel's top byte zero.
    auto noise = [&] { return seed = seed * 1664525u + 1013904223u; };
    gfx::PixelBuffer frame(64, 48, grey(0));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            frame.view().row(y)[x] = noise() >> 8;
    // Small and large areas are mixed, and the empty one in third place leaves frame 3 equal to
    // frame 2. State left over from a bigger or smaller frame would then show in the bytes.
    gfx::IntRect const changes[] { { 10, 10, 20, 14 }, { 0, 0, 64, 48 }, {}, { 3, 5, 4, 6 }, { 30, 2, 62, 47 }, { 0, 40, 64, 48 } };
    movie::WebpFrameEncoder kept;
    gfx::PixelBuffer previous = frame;
    for (std::size_t i = 0; i <= std::size(changes); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        if (i > 0) {
            gfx::IntRect const& block = changes[i - 1];
            for (int y = block.top; y < block.bottom; ++y)
                for (int x = block.left; x < block.right; ++x)
                    frame.view().row(y)[x] = noise() >> 8;
        }
        movie::EncodedFrame reused, fresh;
        reused.number = fresh.number = int(i);
        kept.encode(frame, i ? &previous : nullptr, reused);
        movie::encode_webp_frame(frame, i ? &previous : nullptr, fresh);
        EXPECT_EQ(reused.area, fresh.area);
        EXPECT_TRUE(reused.bytes == fresh.bytes) << reused.bytes.size() << " bytes instead of " << fresh.bytes.size();
        EXPECT_EQ(fresh.bytes.empty(), i == 3) << "only the unchanged frame has no picture";
        // Copied after both encoders have run, since both need the same previous picture.
        previous = frame;
    }
}

TEST(Y4mStream, ColoursGoThroughBt601IntoLimitedRange)
{
    struct Case {
        char const* name;
        gfx::Pixel rgb;
    };
    Case const cases[] {
        { "black", grey(0) },
        { "white", grey(255) },
        { "warm grey", gfx::make_pixel(116, 113, 110) },
        { "mid grey", grey(128) },
        { "button face", gfx::make_pixel(212, 208, 200) },
        { "red", gfx::make_pixel(255, 0, 0) },
        { "green", gfx::make_pixel(0, 255, 0) },
        { "blue", gfx::make_pixel(0, 0, 255) },
        { "yellow", gfx::make_pixel(255, 255, 0) },
        { "a picture's blue", gfx::make_pixel(30, 40, 250) },
    };
    std::vector<gfx::Pixel> pixels;
    for (auto const& c : cases)
        pixels.push_back(c.rgb);
    std::vector<std::uint8_t> out;
    movie::Y4mStream::convert(row_of(pixels), out);
    std::size_t plane = pixels.size();
    // Six bytes of frame header, then three planes of full size: the colour planes are not
    // subsampled.
    ASSERT_EQ(out.size(), 6 + 3 * plane);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "FRAME\n");
    for (std::size_t i = 0; i < plane; ++i) {
        SCOPED_TRACE(cases[i].name);
        double r = gfx::pixel_red(pixels[i]), g = gfx::pixel_green(pixels[i]), b = gfx::pixel_blue(pixels[i]);
        // The reference is the BT.601 formula in floating point. For red: Y = 16 + 219 * 0.299 =
        // 81.48, rounded to 81; Cb = 128 - 224 * 0.299 / 1.772 = 90.2, so 90; Cr = 128 + 224 *
        // 0.701 / 1.402 = 240, the upper end. The divisors are 2 (1 - 0.114) and 2 (1 - 0.299),
        // which scale both differences to the same range.
        double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        EXPECT_EQ(out[6 + i], std::lround(16 + 219 * luma / 255));
        EXPECT_EQ(out[6 + plane + i], std::lround(128 + 224 * (b - luma) / 1.772 / 255));
        EXPECT_EQ(out[6 + 2 * plane + i], std::lround(128 + 224 * (r - luma) / 1.402 / 255));
    }
}

// A source of tiny frames whose every pixel is the frame's number, so an encoder can tell
// which frame it was given as the previous one.
movie::FrameSource numbered_frames(int stop_at = -1, int throw_at = -1)
{
    movie::FrameSource source;
    source.width = 4;
    source.height = 2;
    // Captures by value, as the lambda outlives this call. The returned string is the frame's
    // error, empty for none, and the frame that stops is still drawn. The default -1 matches no
    // frame number.
    source.draw = [=](int n, gfx::PixelBuffer& pixels) -> std::string {
        if (n == throw_at)
            throw std::runtime_error("drawing failed");
        // Uneven work, so that workers finish out of order.
        std::this_thread::sleep_for(std::chrono::microseconds((n * 37) % 200));
        gfx::Canvas(pixels.view()).fill_rect({ 0, 0, 4, 2 }, gfx::Pixel(n));
        return n == stop_at ? "stopped" : "";
    };
    return source;
}

struct Seen {
    std::vector<int> numbers;
    std::vector<std::string> errors;
};

// How the pipeline is run: the movie's size (the source is 4 x 2) and whether the
// encoder is given the previous frame.
struct Mode {
    int width { 4 };
    int height { 2 };
    bool uses_previous { true };
};

// Runs the pipeline over numbers and checks each frame as it arrives. The byte 255 marks a missing
// previous frame, so frame numbers have to stay below it to be told apart. A throwing point of -1
// is never reached.
void run(Seen& seen, movie::FrameSource const& source, std::vector<int> const& numbers, int threads, int encode_throws_at = -1, int consume_throws_at = -1, Mode mode = {})
{
    movie::PipelineStages stages;
    stages.uses_previous = mode.uses_previous;
    std::atomic<int> encoders { 0 };
    stages.make_encoder = [&]() -> movie::Encoder {
        ++encoders;
        return [&](gfx::PixelBuffer const& frame, gfx::PixelBuffer const* previous, movie::EncodedFrame& out) {
            if (out.number == encode_throws_at)
                throw std::runtime_error("encoding failed");
            EXPECT_EQ(frame.width(), mode.width);
            out.bytes = { std::uint8_t(frame.pixel(0, 0)), std::uint8_t(previous ? previous->pixel(mode.width - 1, mode.height - 1) : 255) };
        };
    };
    stages.consume = [&](movie::EncodedFrame& frame) {
        // Appends to seen without a lock, so it relies on run_pipeline calling consume for one
        // frame at a time.
        std::size_t i = seen.numbers.size();
        seen.numbers.push_back(frame.number);
        seen.errors.push_back(frame.error);
        EXPECT_EQ(frame.bytes[0], std::uint8_t(frame.number)) << "frame " << frame.number << " drew another frame";
        // The previous frame is the one before in numbers, not number - 1: when 3 follows 1 in the
        // list, 3 must be given 1.
        EXPECT_EQ(frame.bytes[1], i && mode.uses_previous ? std::uint8_t(numbers[i - 1]) : 255) << "frame " << frame.number << " was given the wrong previous frame";
        if (frame.number == consume_throws_at)
            throw std::runtime_error("writing failed");
    };
    // An exception from a stage leaves through here and skips the checks below; the caller then
    // looks at seen.
    std::size_t consumed = movie::run_pipeline(source, mode.width, mode.height, numbers, stages, threads);
    EXPECT_EQ(consumed, seen.numbers.size());
    EXPECT_LE(encoders, threads) << "an encoder is made for each worker, not for each frame";
}

TEST(FramePipeline, FramesArriveInOrderEachWithTheOneBefore)
{
    std::vector<int> numbers;
    // Gives 0, 1, 3, 4, 6, 7 and so on, a list with gaps whose numbers stay below 250 and so fit
    // the encoder's byte.
    for (int n = 0; n < 250; n += 1 + n % 3)
        numbers.push_back(n);
    struct Case {
        char const* name;
        Mode mode;
    };
    Case const cases[] {
        { "full size", {} },
        { "shrunk", { 2, 1, true } },
        { "without the previous frame", { 4, 2, false } },
        { "shrunk without the previous frame", { 2, 1, false } },
    };
    for (auto const& c : cases) {
        for (int threads : { 1, 2, 7, 32 }) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
            Seen seen;
            run(seen, numbered_frames(), numbers, threads, -1, -1, c.mode);
            EXPECT_EQ(seen.numbers, numbers);
        }
    }
}

// Workers by the processors this process may use, not by those the machine has.
TEST(FramePipeline, ProcessorsAreThoseOfTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(movie::available_processors(), CPU_COUNT(&all));
    // Processor 0 may be outside the mask, so the first allowed one is looked for.
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(movie::available_processors(), 1);
    // The narrowed mask would stay in force for later tests in this process, so it is put back.
    // The check above is an EXPECT, so its failure still reaches this line.
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(FramePipeline, StopsAfterAFrameWithAnError)
{
    std::vector<int> numbers;
    for (int n = 0; n < 120; ++n)
        numbers.push_back(n);
    for (int threads : { 1, 8 }) {
        SCOPED_TRACE(threads);
        Seen seen;
        run(seen, numbered_frames(40), numbers, threads);
        // Frames 0 to 40 make 41: the frame with the error is delivered, and later ones that
        // workers may already have drawn are not.
        ASSERT_EQ(seen.numbers.size(), 41u);
        EXPECT_EQ(seen.numbers.back(), 40);
        EXPECT_EQ(seen.errors.back(), "stopped");
        EXPECT_EQ(seen.errors[39], "");
    }
}

TEST(FramePipeline, AnExceptionLeavesThroughTheCallAfterTheFramesBefore)
{
    std::vector<int> numbers;
    for (int n = 0; n < 120; ++n)
        numbers.push_back(n);
    struct Case {
        char const* name;
        int draw_throws_at;
        int encode_throws_at;
        int consume_throws_at;
        std::size_t consumed;
    };
    // A frame whose drawing or encoding throws is not delivered, so throwing at 30 leaves frames 0
    // to 29, thirty of them. consume records frame 10 before it throws, which makes eleven.
    Case const cases[] {
        { "drawing", 30, -1, -1, 30 },
        { "encoding", -1, 77, -1, 77 },
        { "consuming", -1, -1, 10, 11 },
    };
    for (int threads : { 1, 8 }) {
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
            Seen seen;
            EXPECT_THROW(run(seen, numbered_frames(-1, c.draw_throws_at), numbers, threads, c.encode_throws_at, c.consume_throws_at), std::runtime_error);
            EXPECT_EQ(seen.numbers.size(), c.consumed);
        }
    }
}

}
