/*
 * Tests the stages a movie goes through: shrinking a picture, finding and encoding what changed,
 * writing the WebP file or Y4M frames, and running it all on several threads. Each stage is held
 * against a result got another way: means worked out by hand, the file libwebpmux assembles, a
 * fresh encoder, the colour formulas, or a plain loop on one thread. In the pipeline tests a
 * source paints each frame over the one before, workers encode the parts that changed, and a
 * consumer notes what arrives. That source keeps state between frames, so each run needs a new one
 * and its frames must be drawn in order.
 */
#include "support/TempDir.h"
#include "support/WebpReader.h"

#include <movie/BoxFilter.h>
#include <movie/FramePipeline.h>
#include <movie/WebpMovie.h>
#include <movie/Y4mStream.h>

#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sched.h>
#include <sstream>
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

// Neighbours in a column lie in different rows, so each pixel is written through the pointer of
// its own row.
gfx::PixelBuffer column_of(std::vector<gfx::Pixel> const& pixels)
{
    gfx::PixelBuffer buffer(1, int(pixels.size()));
    for (std::size_t y = 0; y < pixels.size(); ++y)
        buffer.view().row(int(y))[0] = pixels[y];
    return buffer;
}

// With three equal channels, one number stands for the whole pixel in the tables below.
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
    // A mean ending in a half goes up: 255 and 254 give 254.5, so 255, and 255 and 0 give 127.5,
    // so 128. In the second case output pixel 1 is (90 + 2 * 255) / 3 = 200.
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
        // Each filter shrinks along one axis and has size 1 along the other, so a mistake in one
        // direction cannot hide behind the other.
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

// A movie's picture is shrunk again only where its frame changed: the outputs a change of
// the source reaches are those `affected` names, and filtering them alone gives them as
// filtering all does.
TEST(BoxFilter, AChangeReachesTheOutputsItNamesAndNoOthers)
{
    // A fixed seed, so a failure repeats. The shift leaves the upper 24 of 32 bits, which just
    // fill a pixel's three channels.
    std::uint32_t seed = 99;
    auto noise = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    struct Case {
        int source_width, source_height, width, height;
    };
    // Uneven ratios in both directions, a filter that keeps the size, and a single output pixel,
    // which any change reaches.
    for (Case c : { Case { 10, 7, 4, 3 }, Case { 9, 9, 9, 9 }, Case { 16, 12, 5, 7 }, Case { 7, 5, 1, 1 } }) {
        SCOPED_TRACE(std::to_string(c.source_width) + " x " + std::to_string(c.source_height) + " to " + std::to_string(c.width) + " x " + std::to_string(c.height));
        movie::BoxFilter filter(c.source_width, c.source_height, c.width, c.height);
        gfx::PixelBuffer source(c.source_width, c.source_height);
        for (int y = 0; y < c.source_height; ++y)
            for (int x = 0; x < c.source_width; ++x)
                source.view().row(y)[x] = noise();
        gfx::PixelBuffer before(c.width, c.height);
        filter.apply(source, before);
        // Right and bottom are exclusive. The fixed rectangles must lie inside the smallest
        // source, 7 x 5; the other two follow the source's size to touch its last column and its
        // bottom row.
        for (gfx::IntRect change : { gfx::IntRect { 0, 0, 1, 1 }, gfx::IntRect { 3, 2, 5, 4 }, gfx::IntRect { c.source_width - 1, c.source_height - 2, c.source_width, c.source_height }, gfx::IntRect { 2, 0, 3, c.source_height } }) {
            SCOPED_TRACE(testing::Message() << "change " << change.left << "," << change.top << " - " << change.right << "," << change.bottom);
            gfx::PixelBuffer changed = source;
            // Inverting all 24 bits makes every pixel in the rectangle differ from what it was,
            // which fresh noise would not promise.
            for (int y = change.top; y < change.bottom; ++y)
                for (int x = change.left; x < change.right; ++x)
                    changed.view().row(y)[x] = ~changed.pixel(x, y) & 0xFFFFFF;
            // `part` starts as the old output, so whatever the filtering of `reached` leaves alone
            // still shows the source before the change.
            gfx::PixelBuffer after(c.width, c.height), part = before;
            filter.apply(changed, after);
            gfx::IntRect const reached = filter.affected(change);
            filter.apply(changed, part, reached);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    // Outside `reached` the full filtering must give the old output, or `affected`
                    // named too little. Everywhere, filtering that rectangle alone must agree with
                    // filtering everything.
                    bool inside = x >= reached.left && x < reached.right && y >= reached.top && y < reached.bottom;
                    if (!inside) {
                        EXPECT_EQ(after.pixel(x, y), before.pixel(x, y)) << "a change reaches " << x << "," << y << " outside what it names";
                    }
                    EXPECT_EQ(part.pixel(x, y), after.pixel(x, y)) << x << "," << y;
                }
        }
    }
}

// Only left and top go down to even numbers, because WebP stores a frame's offset halved. Right
// and bottom stay just past the last changed pixel: changes at (5, 1) and (1, 4) span 1, 1 to 6, 5
// and give 0, 0 to 6, 5.
TEST(WebpMovie, ChangedAreaIsTheBoundingBoxFromEvenCorners)
{
    struct Case {
        char const* name;
        std::vector<std::pair<int, int>> changed;
        gfx::IntRect expected;
    };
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
        // The two pictures differ by a single step of grey, so the smallest change must count.
        gfx::PixelBuffer before(8, 6, grey(9)), after(8, 6, grey(9));
        for (auto [x, y] : c.changed)
            after.view().row(y)[x] = grey(10);
        EXPECT_EQ(movie::changed_area(after, before), c.expected);
    }
}

// A frame lasts from its rounded start to the next one's. At 60 fps the starts 0, 17, 33 and 50
// give lengths of 17, 16 and 17, while adding up a length rounded to 17 would reach 51 by the
// third frame and 1020 after a second.
TEST(WebpMovie, FrameStartsAreRoundedMillisecondsThatAddUp)
{
    struct Case {
        int fps;
        std::int64_t k;
        std::int64_t expected;
    };
    Case const cases[] { { 60, 0, 0 }, { 60, 1, 17 }, { 60, 2, 33 }, { 60, 3, 50 }, { 60, 60, 1000 }, { 60, 701, 11683 }, { 30, 701, 23367 },
        { 7, 1, 143 }, { 240, 1, 4 }, { 1, 701, 701000 } };
    for (auto const& c : cases)
        EXPECT_EQ(movie::frame_start_ms(c.k, c.fps), c.expected) << c.k << " at " << c.fps << " fps";
}

TEST(WebpMovie, AFrameThatRepeatsLengthensTheOneBefore)
{
    test_support::TempDir dir;
    gfx::PixelBuffer a(6, 4, grey(10)), b(6, 4, grey(10));
    // The pictures differ only in their last pixel, at column 5 of row 3, which the reader below
    // picks out to tell which one is shown.
    b.view().row(3)[5] = gfx::make_pixel(200, 100, 50);
    std::string path = (dir.path() / "repeat.webp").string();
    std::ofstream file(path, std::ios::binary);
    movie::WebpMovie webp(6, 4, 60, file);
    movie::EncodedFrame frame;
    gfx::PixelBuffer const* sequence[] { &a, &a, &a, &b, &b, &a };
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        // The first frame has none before it and is encoded whole. Where a picture follows itself
        // the changed area is empty, and adding that frame only prolongs the one already there.
        movie::encode_webp_frame(*sequence[i], i ? sequence[i - 1] : nullptr, frame);
        webp.add(frame);
    }
    ASSERT_TRUE(webp.finish());
    // Closing writes out what the stream still buffers, and a failure to do so shows in the
    // stream's state. The reader opens the file by its path, so this has to come first.
    file.close();
    ASSERT_TRUE(file);

    std::vector<int> ends;
    std::vector<gfx::Pixel> corners;
    auto info = test_support::read_webp_animation(path, [&](int, int end_ms, std::uint8_t const* rgba) {
        ends.push_back(end_ms);
        // Four bytes a pixel in rows of 6: column 5 of row 3 starts at byte 92.
        std::uint8_t const* p = rgba + (3 * 6 + 5) * 4;
        corners.push_back(gfx::make_pixel(p[0], p[1], p[2]));
        EXPECT_EQ(p[3], 255);
    });
    ASSERT_TRUE(info.valid);
    // In WebP a loop count of 0 means that the animation repeats without end.
    EXPECT_EQ(info.loop_count, 0);
    // Frames 0-2, 3-4 and 5 at 60 fps: they end at round(3000 / 60), round(5000 / 60), 100.
    EXPECT_EQ(ends, (std::vector<int> { 50, 83, 100 }));
    EXPECT_EQ(corners, (std::vector<gfx::Pixel> { grey(10), gfx::make_pixel(200, 100, 50), grey(10) }));
}

// A frame as libwebpmux takes it, and the run of frames it stands for.
struct MuxFrame {
    // A complete WebP file of one picture, as the encoder gives it, not a bare bitstream.
    std::vector<std::uint8_t> bytes;
    gfx::IntRect area;
    // The run covers frames `first` to `first + count - 1`, so its length in time is the start of
    // frame `first + count` less that of `first`.
    std::int64_t first, count;
};

// The animation libwebpmux assembles from the frames, as the movie was once written.
std::vector<std::uint8_t> assembled_by_libwebpmux(int width, int height, int fps, std::vector<MuxFrame> const& frames)
{
    WebPMux* mux = WebPMuxNew();
    // The lowest byte of this colour is its alpha, so the background is opaque black. The 0 is the
    // loop count.
    WebPMuxAnimParams params { 0x000000FFu, 0 };
    EXPECT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
    EXPECT_EQ(WebPMuxSetCanvasSize(mux, width, height), WEBP_MUX_OK);
    for (MuxFrame const& frame : frames) {
        WebPMuxFrameInfo info {};
        // Only points into the frame's bytes. The 1 given to WebPMuxPushFrame makes the mux take
        // its own copy.
        info.bitstream = { frame.bytes.data(), frame.bytes.size() };
        info.x_offset = frame.area.left;
        info.y_offset = frame.area.top;
        // The difference of two rounded starts: a run of three frames from frame 2 at 60 fps lasts
        // 83 - 33 = 50 ms.
        info.duration = int(movie::frame_start_ms(frame.first + frame.count, fps) - movie::frame_start_ms(frame.first, fps));
        info.id = WEBP_CHUNK_ANMF;
        // The canvas is kept after each frame and the next one replaces the pixels of its own
        // rectangle without blending. This is why a frame need hold no more than the area that
        // changed.
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        EXPECT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
    }
    WebPData data;
    WebPDataInit(&data);
    EXPECT_EQ(WebPMuxAssemble(mux, &data), WEBP_MUX_OK);
    // Copied out before WebPDataClear frees the assembled data.
    std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPMuxDelete(mux);
    return bytes;
}

// A lossless picture with transparent pixels, which the movie's own frames never have.
movie::EncodedFrame transparent_frame(gfx::IntRect area)
{
    std::vector<std::uint8_t> rgba(std::size_t(area.width() * area.height()) * 4, 0);
    // `i` goes up by 4, so i % 12 is 0 for every third pixel: that one is opaque and the two after
    // it are transparent.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = std::uint8_t(i), rgba[i + 3] = i % 12 == 0 ? 255 : 0;
    std::uint8_t* out = nullptr;
    std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), area.width(), area.height(), area.width() * 4, &out);
    movie::EncodedFrame frame;
    frame.area = area;
    // The encoder's output is memory libwebp allocated. It is copied into the frame and then given
    // back with WebPFree.
    frame.bytes.assign(out, out + size);
    WebPFree(out);
    return frame;
}

// The file written frame by frame, and the one kept until the end for an output that cannot
// go back, are byte for byte what libwebpmux assembles from the same frames: animations,
// frames of odd length, which are padded, repeats, a movie of one picture, transparency.
TEST(WebpMovie, TheFileIsWhatLibwebpmuxAssembles)
{
    std::uint32_t seed = 777;
    auto noise = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    struct Case {
        char const* name;
        int width, height, fps;
        // Each frame: the block of the picture it changes, none for a repeat; a transparent
        // frame of its own for `transparent`.
        std::vector<gfx::IntRect> changes;
        // The index into `changes` of the transparent frame, or -1 for none.
        int transparent { -1 };
    };
    // Every block starts at an even column and row, as the encoded area is expected to equal the
    // block exactly. The first entry covers the whole picture and is never a repeat, since a
    // repeat needs a run to prolong.
    Case const cases[] {
        { "an animation", 20, 14, 60, { { 0, 0, 20, 14 }, { 2, 4, 9, 7 }, {}, {}, { 10, 0, 20, 14 }, { 0, 12, 3, 14 }, {}, { 4, 4, 5, 5 } } },
        { "one picture", 9, 5, 30, { { 0, 0, 9, 5 } } },
        { "one picture, repeated", 9, 5, 24, { { 0, 0, 9, 5 }, {}, {} } },
        { "a transparent frame", 16, 10, 60, { { 0, 0, 16, 10 }, { 2, 2, 7, 5 }, { 6, 4, 11, 9 } }, 1 },
        { "one transparent picture", 16, 10, 60, { { 0, 0, 16, 10 } }, 0 },
    };
    // Whether a frame has an odd length depends on how the noise compresses. This records that it
    // happened at least once, so the padding is known to have been compared.
    bool odd_seen = false;
    for (Case const& c : cases) {
        gfx::PixelBuffer picture(c.width, c.height, grey(0));
        std::vector<movie::EncodedFrame> encoded;
        std::vector<MuxFrame> runs;
        for (std::size_t i = 0; i < c.changes.size(); ++i) {
            gfx::IntRect const& block = c.changes[i];
            movie::EncodedFrame frame;
            if (int(i) == c.transparent) {
                // This frame is not painted into `picture`, so the frames after it are still
                // encoded against the picture without it. Their bytes hold just their own blocks,
                // which is enough here.
                frame = transparent_frame(block);
            } else if (!block.is_empty()) {
                // The copy must be taken before the block is painted, as it is what the encoder
                // compares with.
                gfx::PixelBuffer before = picture;
                for (int y = block.top; y < block.bottom; ++y)
                    for (int x = block.left; x < block.right; ++x)
                        picture.view().row(y)[x] = noise() & 0xFFFFFF;
                movie::encode_webp_frame(picture, i ? &before : nullptr, frame);
                ASSERT_EQ(frame.area, block) << c.name << ", frame " << i;
            }
            // A repeat has no picture for libwebpmux, so the last run gets longer instead. For the
            // movie it is still added to `encoded` as a frame of its own.
            if (frame.area.is_empty()) {
                ++runs.back().count;
            } else {
                runs.push_back({ frame.bytes, frame.area, std::int64_t(i), 1 });
                // The length of the picture's VP8L chunk, which comes first in the file.
                odd_seen = odd_seen || frame.bytes.at(16) % 2 == 1;
            }
            encoded.push_back(std::move(frame));
        }
        std::vector<std::uint8_t> const expected = assembled_by_libwebpmux(c.width, c.height, c.fps, runs);
        // The same frames go through both ways of writing. An empty `rewrite` tells the movie that
        // its output cannot go back.
        for (bool goes_back : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (goes_back ? ", written frame by frame" : ", kept until the end"));
            std::stringstream out;
            int rewrites = 0;
            movie::WebpMovie::RewriteStart rewrite;
            if (goes_back)
                rewrite = [&](std::span<std::uint8_t const> bytes) {
                    ++rewrites;
                    // The position is put back after the start is overwritten, so whatever the
                    // movie writes next still goes to the end of the stream.
                    auto end = out.tellp();
                    out.seekp(0);
                    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
                    out.seekp(end);
                    return bool(out);
                };
            movie::WebpMovie webp(c.width, c.height, c.fps, out, rewrite);
            // Each frame is handed over as a copy, which leaves `encoded` as it was for the second
            // way of writing.
            for (movie::EncodedFrame frame : encoded)
                webp.add(frame);
            ASSERT_TRUE(webp.finish());
            std::string const written = out.str();
            std::vector<std::uint8_t> const bytes(written.begin(), written.end());
            EXPECT_TRUE(bytes == expected) << bytes.size() << " bytes instead of libwebpmux's " << expected.size();
            // The start is rewritten once for a whole animation, however many frames it has. With
            // a single run it is not rewritten, even if that picture was repeated.
            EXPECT_EQ(rewrites, goes_back && runs.size() > 1 ? 1 : 0);
        }
    }
    EXPECT_TRUE(odd_seen) << "no frame of odd length, whose chunk is padded";
}

// A movie's frames must be lossless WebP pictures inside it; anything else is refused
// before a byte of it is written.
TEST(WebpMovie, FramesItCannotHoldAreRefused)
{
    gfx::PixelBuffer picture(8, 6, grey(40));
    movie::EncodedFrame good;
    movie::encode_webp_frame(picture, nullptr, good);
    struct Case {
        char const* name;
        std::function<void(movie::EncodedFrame&)> spoil;
    };
    // Each entry spoils one thing and leaves the rest good. The picture is 8 x 6 in a movie of 10
    // x 8, so the areas at an odd column or row still have the right size and fit, and nothing but
    // their place can refuse them. Byte 15 is the last letter of "VP8L", and a space there makes
    // it the name of a lossy chunk.
    Case const cases[] {
        { "empty", [](movie::EncodedFrame& f) { f.bytes.clear(); } },
        { "truncated", [](movie::EncodedFrame& f) { f.bytes.resize(f.bytes.size() / 2); } },
        { "not RIFF", [](movie::EncodedFrame& f) { f.bytes[0] = 'X'; } },
        { "lossy", [](movie::EncodedFrame& f) { f.bytes[15] = ' '; } },
        { "another size than its area", [](movie::EncodedFrame& f) { f.area = { 0, 0, 4, 6 }; } },
        { "outside the movie", [](movie::EncodedFrame& f) { f.area = { 4, 0, 12, 6 }; } },
        // A frame's place is kept in halves.
        { "at an odd column", [](movie::EncodedFrame& f) { f.area = { 1, 0, 9, 6 }; } },
        { "at an odd row", [](movie::EncodedFrame& f) { f.area = { 0, 1, 8, 7 }; } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringstream out;
        // A movie that cannot go back keeps its file until the end, and `out` would be empty
        // whatever `add` did. With a way to rewrite the start, the check for no output means
        // something.
        movie::WebpMovie webp(10, 8, 60, out, [](std::span<std::uint8_t const>) { return true; });
        movie::EncodedFrame frame = good;
        c.spoil(frame);
        EXPECT_THROW(webp.add(frame), std::runtime_error);
        EXPECT_EQ(out.str(), "");
    }
}

// One encoder for a worker's frames gives each the bytes a fresh one would: nothing of a
// frame, larger or smaller, stays in it for the next.
TEST(WebpMovie, AnEncoderKeptForManyFramesEncodesEachAsAFreshOneWould)
{
    // Noise, so that the encoder has something to work on; each frame changes a block of
    // its own size.
    std::uint32_t seed = 12345;
    // Gives the full 32 bits; the callers shift them down to the 24 of a pixel.
    auto noise = [&] { return seed = seed * 1664525u + 1013904223u; };
    gfx::PixelBuffer frame(64, 48, grey(0));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            frame.view().row(y)[x] = noise() >> 8;
    // Large and small blocks take turns, so that leftovers of a larger frame would show in a
    // smaller one. The empty block makes a repeat, and the one of a single pixel starts at odd
    // numbers, so its area is widened.
    gfx::IntRect const changes[] { { 10, 10, 20, 14 }, { 0, 0, 64, 48 }, {}, { 3, 5, 4, 6 }, { 30, 2, 62, 47 }, { 0, 40, 64, 48 } };
    movie::WebpFrameEncoder kept;
    gfx::PixelBuffer previous = frame;
    // One round more than there are blocks: frame 0 is the whole picture, and frame i paints
    // changes[i - 1].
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
        // The kept encoder is handed the changed part directly, while encode_webp_frame below
        // finds it from the two pictures itself. The equal areas show that both work on the same
        // part.
        movie::FramePart part = movie::frame_part(frame, i ? &previous : nullptr, movie::FrameParts::Changes);
        kept.encode(part, reused);
        movie::encode_webp_frame(frame, i ? &previous : nullptr, fresh);
        EXPECT_EQ(reused.area, fresh.area);
        EXPECT_TRUE(reused.bytes == fresh.bytes) << reused.bytes.size() << " bytes instead of " << fresh.bytes.size();
        // Frame 3 paints changes[2], the empty block.
        EXPECT_EQ(fresh.bytes.empty(), i == 3) << "only the unchanged frame has no picture";
        // Copied only after both encoders have compared the frame with the one before.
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
    // A header of 6 bytes, then three planes of a byte per pixel. The colour planes are as large
    // as the luma plane, so no colour is averaged with its neighbour's.
    ASSERT_EQ(out.size(), 6 + 3 * plane);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "FRAME\n");
    for (std::size_t i = 0; i < plane; ++i) {
        SCOPED_TRACE(cases[i].name);
        double r = gfx::pixel_red(pixels[i]), g = gfx::pixel_green(pixels[i]), b = gfx::pixel_blue(pixels[i]);
        // The divisors below are 2 * (1 - 0.114) and 2 * (1 - 0.299), which bring both colour
        // differences to half the range either way. Red has a luma of 76.245, which gives 81 for
        // luma, 90 for the blue difference and 240 for the red, the top of its range.
        double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        EXPECT_EQ(out[6 + i], std::lround(16 + 219 * luma / 255));
        EXPECT_EQ(out[6 + plane + i], std::lround(128 + 224 * (b - luma) / 1.772 / 255));
        EXPECT_EQ(out[6 + 2 * plane + i], std::lround(128 + 224 * (r - luma) / 1.402 / 255));
    }
}

// A source of tiny frames, each painting one column with a value of its number and leaving
// the rest as the frame before left it, so that what changed depends on which frame came
// before, and some frames are the one before again. Checks that it is given the frame before
// to draw over.
movie::FrameSource column_frames(int stop_at = -1, int throw_at = -1)
{
    movie::FrameSource source;
    source.width = 4;
    source.height = 2;
    source.fill = 99;
    // Held by a shared pointer because the drawing function captures by value, and its copies must
    // all see the same last frame. It starts as the fill, so the first frame has to be handed a
    // picture of that colour.
    auto previous = std::make_shared<gfx::PixelBuffer>(4, 2, source.fill);
    source.draw = [=](int n, gfx::PixelBuffer& pixels) -> std::string {
        // Comes before anything is painted or remembered.
        if (n == throw_at)
            throw std::runtime_error("drawing failed");
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixels.pixel(x, y), previous->pixel(x, y)) << "frame " << n << " is not drawn over the one before";
        // Frame n writes n / 16 into column n % 4. With every number drawn, frames 16 to 19 change
        // a column each, and 20 to 31 paint values already there and so repeat the frame before.
        for (int y = 0; y < 2; ++y)
            pixels.view().row(y)[n % 4] = gfx::Pixel(n / 16);
        *previous = pixels;
        // The frame is painted and remembered even when it reports an error.
        return n == stop_at ? "stopped" : "";
    };
    return source;
}

// How the pipeline is run: the movie's size (the source is 4 x 2) and the parts encoded.
struct Mode {
    int width { 4 };
    int height { 2 };
    movie::FrameParts parts { movie::FrameParts::Changes };
};

// The part each frame's encoder must be given, drawn and shrunk on the side.
std::map<int, movie::FramePart> expected_parts(std::vector<int> const& numbers, Mode mode)
{
    std::map<int, movie::FramePart> parts;
    // Starts from the same fill as `column_frames` and must paint by the same rule. The buffer
    // called `movie` does not get in the way of the namespace below, since only namespaces and
    // types are looked up before `::`.
    gfx::PixelBuffer drawn(4, 2, 99), movie(mode.width, mode.height), previous(mode.width, mode.height);
    movie::BoxFilter filter(4, 2, mode.width, mode.height);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int n = numbers[i];
        for (int y = 0; y < 2; ++y)
            drawn.view().row(y)[n % 4] = gfx::Pixel(n / 16);
        filter.apply(drawn, movie);
        // Compared with the frame before it in the list, which need not be the one numbered n - 1.
        parts[n] = movie::frame_part(movie, i ? &previous : nullptr, mode.parts);
        previous = movie;
    }
    return parts;
}

std::string difference(movie::FramePart const& part, movie::FramePart const& expected)
{
    // The areas are compared first, so that the loops below read both parts within the same size.
    // A part's pixels count from its own corner, not the movie's.
    if (part.area != expected.area)
        return "another area";
    for (int y = 0; y < expected.area.height(); ++y)
        for (int x = 0; x < expected.area.width(); ++x)
            if (part.pixels.pixel(x, y) != expected.pixels.pixel(x, y))
                return "other pixels";
    return {};
}

// Belongs to the caller of `run`, so it can still be read after an exception has left that call.
struct Seen {
    std::vector<int> numbers;
    std::vector<std::string> errors;
};

// Runs the pipeline with an encoder and a consumer that check each frame as it passes. An
// exception from a stage goes through to the caller, and the two checks at the end are then
// skipped. A frame number of -1 means that nothing throws.
void run(Seen& seen, movie::FrameSource const& source, std::vector<int> const& numbers, int threads, int encode_throws_at = -1, int consume_throws_at = -1, Mode mode = {})
{
    // Worked out before any worker starts; the stages only look frames up in it.
    std::map<int, movie::FramePart> const expected = expected_parts(numbers, mode);
    movie::PipelineStages stages;
    stages.parts = mode.parts;
    // Atomic, since encoders may be made on several threads at once.
    std::atomic<int> encoders { 0 };
    stages.make_encoder = [&]() -> movie::Encoder {
        ++encoders;
        return [&](movie::FramePart& part, movie::EncodedFrame& out) {
            if (out.number == encode_throws_at)
                throw std::runtime_error("encoding failed");
            // Uneven work, so that workers finish out of order.
            std::this_thread::sleep_for(std::chrono::microseconds((out.number * 37) % 200));
            EXPECT_EQ(difference(part, expected.at(out.number)), "") << "frame " << out.number;
            // A frame with an empty area must go past the encoders, and the consumer then sees it
            // without asking for bytes.
            EXPECT_FALSE(part.area.is_empty()) << "frame " << out.number << " is the one before again, and needs no encoding";
            // The frame's number stands in for its picture, so the consumer can tell if bytes were
            // mixed up. The numbers used stay below 256 and fit in the byte.
            out.bytes = { std::uint8_t(out.number) };
        };
    };
    stages.consume = [&](movie::EncodedFrame& frame) {
        // Noted without a lock, so this relies on `consume` being called for one frame at a time.
        // It comes before the throw below, so a frame whose writing fails is counted.
        seen.numbers.push_back(frame.number);
        seen.errors.push_back(frame.error);
        EXPECT_EQ(frame.area, expected.at(frame.number).area) << "frame " << frame.number;
        if (!frame.area.is_empty()) {
            EXPECT_EQ(frame.bytes, std::vector<std::uint8_t> { std::uint8_t(frame.number) }) << "frame " << frame.number << " has another frame's bytes";
        }
        if (frame.number == consume_throws_at)
            throw std::runtime_error("writing failed");
    };
    std::size_t consumed = movie::run_pipeline(source, mode.width, mode.height, numbers, stages, threads);
    EXPECT_EQ(consumed, seen.numbers.size());
    // Fewer are fine, as there may be less work than threads.
    EXPECT_LE(encoders, threads) << "an encoder is made for each worker, not for each frame";
}

TEST(FramePipeline, FramesArriveInOrderEachWithWhatChangedFromTheOneBefore)
{
    // The steps are 1 and 2 by turns: 0, 1, 3, 4, 6, 7 and so on. With numbers left out, taking
    // frame n - 1 for the one before would give wrong parts.
    std::vector<int> numbers;
    for (int n = 0; n < 250; n += 1 + n % 3)
        numbers.push_back(n);
    struct Case {
        char const* name;
        Mode mode;
    };
    Case const cases[] {
        { "full size", {} },
        { "shrunk", { 2, 1, movie::FrameParts::Changes } },
        { "whole frames", { 4, 2, movie::FrameParts::Whole } },
        { "shrunk whole frames", { 2, 1, movie::FrameParts::Whole } },
    };
    for (auto const& c : cases) {
        // From a single worker to many more than the source's few pixels could need; the order
        // must be the same for all.
        for (int threads : { 1, 2, 7, 32 }) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
            Seen seen;
            run(seen, column_frames(), numbers, threads, -1, -1, c.mode);
            EXPECT_EQ(seen.numbers, numbers);
        }
    }
}

// No more workers than the memory the stages give them holds, and one at least.
TEST(FramePipeline, WorkersAreNoMoreThanTheirMemoryHolds)
{
    std::vector<int> numbers;
    for (int n = 0; n < 60; ++n)
        numbers.push_back(n);
    // At 10 for a worker, 25 holds two. A budget of 5 holds none, and there must still be one.
    for (std::size_t budget : { std::size_t(25), std::size_t(5) }) {
        SCOPED_TRACE(budget);
        movie::PipelineStages stages;
        stages.worker_memory = 10;
        stages.memory_budget = budget;
        std::atomic<int> encoders { 0 };
        stages.make_encoder = [&]() -> movie::Encoder {
            ++encoders;
            return [](movie::FramePart&, movie::EncodedFrame& out) { out.bytes = { 1 }; };
        };
        std::size_t consumed = 0;
        stages.consume = [&](movie::EncodedFrame&) { ++consumed; };
        // No number of threads is given, so the budget is what has to keep the workers down.
        movie::run_pipeline(column_frames(), 4, 2, numbers, stages);
        EXPECT_EQ(consumed, numbers.size());
        EXPECT_GE(encoders, 1);
        EXPECT_LE(encoders, std::max<std::size_t>(1, budget / 10));
    }
}

// Workers by the processors this process may use, not by those the machine has.
TEST(FramePipeline, ProcessorsAreThoseOfTheAffinityMask)
{
    // The mask is kept to be put back at the end.
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(movie::available_processors(), CPU_COUNT(&all));
    // Taken from the process's own mask, as processor 0 need not be among those it may use.
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // A pid of 0 means the calling thread, the one that asks on the next line.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // An EXPECT and not an ASSERT: a failure must not return before the mask is restored, or the
    // tests after this one would be left with a single processor.
    EXPECT_EQ(movie::available_processors(), 1);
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
        run(seen, column_frames(40), numbers, threads);
        // Frames 0 to 40 arrive, the failed one included, and none that other workers may have
        // taken on after it. Frame 40 paints 2 over the 2 that frame 36 left, so the error must
        // reach the consumer even with a frame that has nothing to encode.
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
    // A frame whose drawing or encoding throws is not consumed, so 30 and 81 are the numbers of
    // frames before it. The consumer notes frame 10 before it throws, which makes 11.
    Case const cases[] {
        { "drawing", 30, -1, -1, 30 },
        // The first of a block of frames of one value, so it changes a column and is encoded.
        { "encoding", -1, 81, -1, 81 },
        { "consuming", -1, -1, 10, 11 },
    };
    for (int threads : { 1, 8 }) {
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
            Seen seen;
            // The counts are exact with 8 threads too: the exception must wait until every frame
            // before it has been consumed, whichever worker finishes first.
            EXPECT_THROW(run(seen, column_frames(-1, c.draw_throws_at), numbers, threads, c.encode_throws_at, c.consume_throws_at), std::runtime_error);
            EXPECT_EQ(seen.numbers.size(), c.consumed);
        }
    }
}

}
