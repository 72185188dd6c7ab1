// The frame canvas against a Canvas that writes every pixel of every call: after every frame
// both targets must hold the same pixels. The frames are random calls, then the same calls a
// little moved, recoloured, with other pictures, cut short, added to or shifted by a call, as
// the run's frames are one after the other, and frames of other calls altogether.

#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <graphics/Canvas.h>
#include <graphics/FrameCanvas.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using gfx::Color;
using gfx::Pixel;
using gfx::PixelBuffer;
using gfx::TBitmap;
using test_support::BmpBuilder;
using test_support::Bytes;

// Both targets start filled with this, so a pixel no call covers must still hold it in both. None
// of the palette colours that pens and brushes use is equal to it.
constexpr Pixel sentinel = 0x00FF00FF;

// One shape for every kind of call. Move and Line read a and b, Rectangle and Stretch all four as
// two corners, Draw a and b with the picture. Pen and Brush read only the colour. The fields a
// kind does not read are filled all the same.
struct Call {
    enum class Kind { Pen, Brush, Move, Line, Rectangle, Draw, Stretch };
    Kind kind;
    std::int32_t a { 0 }, b { 0 }, c { 0 }, d { 0 };
    Color color;
    std::size_t picture { 0 };
};
using Calls = std::vector<Call>;

// A template, so one list drives both canvases through the same member names in the same order.
// `call.picture` is used as an index without a check, so it must be below `pictures.size()`.
template<typename Target>
void replay(Calls const& calls, std::vector<TBitmap> const& pictures, Target& target)
{
    for (Call const& call : calls) {
        switch (call.kind) {
        case Call::Kind::Pen:
            target.set_pen_color(call.color);
            break;
        case Call::Kind::Brush:
            target.set_brush_color(call.color);
            break;
        case Call::Kind::Move:
            target.move_to(call.a, call.b);
            break;
        case Call::Kind::Line:
            target.line_to(call.a, call.b);
            break;
        case Call::Kind::Rectangle:
            target.rectangle(call.a, call.b, call.c, call.d);
            break;
        case Call::Kind::Draw:
            target.draw(call.a, call.b, pictures[call.picture]);
            break;
        case Call::Kind::Stretch:
            target.stretch_draw(call.a, call.b, call.c, call.d, pictures[call.picture]);
            break;
        }
    }
}

// Takes the generator by reference, so each call goes on with the sequence and no two pictures are
// given the same bytes on purpose.
Bytes noise_bytes(std::size_t count, std::mt19937& random)
{
    Bytes bytes(count);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

// Pictures of every kind a frame may draw: none, decoded at the load, kept as their files
// store them (one cut short), in several sizes.
std::vector<TBitmap> make_pictures(test_support::TempDir& dir)
{
    // A fixed seed of its own: the pictures are the same for every frame seed and in both tests.
    std::mt19937 random(7);
    // Index 0 stays a default-constructed picture, the one without pixels.
    std::vector<TBitmap> pictures(1);
    std::vector<Pixel> pixels(5 * 4);
    for (auto& p : pixels)
        p = random() & 0xFFFFFF;
    pictures.push_back(TBitmap::from_pixels(5, 4, pixels));
    auto kept = [&](char const* name, Bytes const& bytes) {
        TBitmap picture;
        picture.load_from_file(dir.write(name, bytes), TBitmap::Decoding::WhenDrawn);
        pictures.push_back(picture);
    };
    // Rows of a BMP are padded to four bytes: 7 pixels of 3 bytes are 21, stored as 24.
    kept("a.bmp", BmpBuilder(7, 5, 24).pixels(noise_bytes(24 * 5, random)).build());
    std::vector<std::uint32_t> colors;
    for (int i = 0; i < 200; ++i)
        colors.push_back(random() & 0xFFFFFF);
    // The negative height stores the rows from the top down. The noise bytes run to 255 while the
    // palette has 200 colours, so an index may lie beyond those given.
    kept("b.bmp", BmpBuilder(9, -3, 8).palette(colors).pixels(noise_bytes(12 * 3, random)).build());
    // Headers of 54 bytes, three whole rows of 20 and 7 bytes of the fourth: the cut falls inside
    // a row, after 121 bytes.
    kept("c.bmp", test_support::cut(BmpBuilder(6, 6, 24).pixels(noise_bytes(20 * 6, random)).build(), 54 + 20 * 3 + 7));
    kept("d.bmp", BmpBuilder(3, 3, 1).palette({ 0x123456, 0xFEDCBA }).pixels(noise_bytes(4 * 3, random)).build());
    return pictures;
}

// Makes the calls of a run of frames. All choices come from one generator, so a seed names a whole
// run, and adding or reordering a draw changes every frame after it.
class Frames {
public:
    Frames(unsigned seed, int width, int height, std::size_t pictures)
        : m_random(seed)
        , m_width(width)
        , m_height(height)
        , m_pictures(pictures)
    {
    }

    Calls random_calls(std::size_t count)
    {
        Calls calls;
        while (calls.size() < count)
            calls.push_back(random_call());
        return calls;
    }

    // The frame after `calls`: most calls as they were, some moved a little or changed, and
    // now and then a call more or fewer.
    Calls next(Calls calls)
    {
        for (Call& call : calls) {
            // One call in three is passed over whole. The others may still come out unchanged,
            // since each change below has its own chance.
            if (chance(3))
                continue;
            // Made whatever the kind, so some changes land in a field the call never reads and the
            // frame draws the same.
            if (chance(10))
                call.color = colour();
            if (chance(20))
                call.picture = m_random() % m_pictures;
            for (std::int32_t* v : { &call.a, &call.b, &call.c, &call.d })
                if (chance(4) && std::abs(*v) < (1 << 20))
                    *v += std::int32_t(m_random() % 5) - 2;
        }
        // Seven of the twelve values leave the number of calls alone, so that often only the
        // changes above tell two frames apart.
        switch (m_random() % 12) {
        case 0:
            // The length lies between none and all of the calls. The added 1 also keeps the modulo
            // from dividing by zero when the list is empty.
            calls.resize(m_random() % (calls.size() + 1));
            break;
        case 1:
            // Every call after the new one moves up by a place, so equal calls no longer stand at
            // equal positions in the two frames. The place may be the very end.
            calls.insert(calls.begin() + std::ptrdiff_t(m_random() % (calls.size() + 1)), random_call());
            break;
        case 2:
            if (!calls.empty())
                calls.erase(calls.begin() + std::ptrdiff_t(m_random() % calls.size()));
            break;
        case 3:
            for (int k = 0; k < 3; ++k)
                calls.push_back(random_call());
            break;
        case 4:
            // Up to 29 calls with no tie to the frame before, and possibly none at all.
            calls = random_calls(m_random() % 30);
            break;
        default:
            break;
        }
        return calls;
    }

private:
    // True about once in `in` times; `in` must not be zero. Each use takes a number from the
    // generator, even where the answer is not needed.
    bool chance(unsigned in) { return m_random() % in == 0; }

    Color colour()
    {
        // Few colours, so that fills meet others of their own colour.
        static constexpr Color palette[] { Color::rgb(0, 0, 0), Color::rgb(116, 113, 110), Color::rgb(128, 128, 128),
            Color::rgb(255, 0, 0), Color::rgb(1, 2, 3) };
        return palette[m_random() % std::size(palette)];
    }

    std::int32_t coordinate(int size)
    {
        // One in 25 lies within 2 of a limit of the type, where adding a width or taking a
        // difference in 32 bits would overflow.
        if (chance(25))
            return chance(2) ? std::numeric_limits<std::int32_t>::max() - std::int32_t(m_random() % 3)
                             : std::numeric_limits<std::int32_t>::min() + std::int32_t(m_random() % 3);
        if (chance(12))
            return std::int32_t(m_random() % 4001) - 2000;
        // From 8 before the target to 7 past its size: for a size of 20, -8 to 27. Shapes so cross
        // every edge as well as lying inside.
        return std::int32_t(m_random() % unsigned(size + 16)) - 8;
    }

    Call random_call()
    {
        // The 7 is the number of kinds. A new kind needs it raised, or it is never drawn, and a
        // case in `replay`.
        Call call { Call::Kind(m_random() % 7), 0, 0, 0, 0, Color(), 0 };
        call.color = colour();
        call.picture = m_random() % m_pictures;
        call.a = coordinate(m_width);
        call.b = coordinate(m_height);
        call.c = coordinate(m_width);
        call.d = coordinate(m_height);
        switch (call.kind) {
        // A third of the lines take the last x and are upright, half of the rest take the last y
        // and are level, and the remaining third go anywhere.
        case Call::Kind::Line:
            // Level and upright lines are most of what frames draw.
            if (chance(3))
                call.a = m_last_x;
            else if (chance(2))
                call.b = m_last_y;
            m_last_x = call.a;
            m_last_y = call.b;
            break;
        case Call::Kind::Move:
            m_last_x = call.a;
            m_last_y = call.b;
            break;
        case Call::Kind::Rectangle:
        case Call::Kind::Stretch:
            if (chance(3)) {
                // Small boxes, of the huge coordinates too.
                auto near = [&](std::int32_t v) {
                    // Worked out in 64 bits and clamped: 2147483646 + 3 does not fit in 32 bits
                    // and becomes 2147483647. The offset is -3 to 3, so the second corner may
                    // equal the first or lie before it.
                    std::int64_t w = std::int64_t(v) + std::int64_t(m_random() % 7) - 3;
                    return std::int32_t(std::clamp<std::int64_t>(w, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
                };
                call.c = near(call.a);
                call.d = near(call.b);
            }
            break;
        default:
            break;
        }
        return call;
    }

    std::mt19937 m_random;
    int m_width;
    int m_height;
    std::size_t m_pictures;
    // The end of the last Move or Line made here. `next` does not update it when it shifts a call,
    // so a line added later is level with the call as it was made, not as it may have become.
    std::int32_t m_last_x { 0 };
    std::int32_t m_last_y { 0 };
};

// Where the two differ first, or nothing.
std::string difference(PixelBuffer const& actual, PixelBuffer const& expected)
{
    // Goes by the size of `expected`, so `actual` must be at least as large. An empty result means
    // equal, which lets a test compare with "" and print the first differing pixel.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                char text[120];
                std::snprintf(text, sizeof text, "(%d, %d) is 0x%06X, not 0x%06X", x, y, actual.pixel(x, y), expected.pixel(x, y));
                return text;
            }
    return {};
}

// The buffers are declared before the canvases because members are initialised in that order, and
// each canvas is built from its buffer's view.
struct Pair {
    Pair(int width, int height)
        : plain_pixels(width, height, sentinel)
        , frame_pixels(width, height, sentinel)
        , plain(plain_pixels.view(), gfx::Canvas::FillMode::Plain)
        , frame(frame_pixels.view())
    {
    }
    PixelBuffer plain_pixels;
    PixelBuffer frame_pixels;
    gfx::Canvas plain;
    gfx::FrameCanvas frame;
};

TEST(FrameCanvas, EveryFrameMatchesACanvasThatWritesEveryCall)
{
    test_support::TempDir dir;
    std::vector<TBitmap> const pictures = make_pictures(dir);
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // Widths of 20 to 42 and heights of 12 to 28. As 23 and 17 have no common factor, the
        // first 391 seeds give every pair of the two once.
        int const width = 20 + int(seed % 23), height = 12 + int(seed % 17);
        Frames frames(seed, width, height, pictures.size());
        Pair pair(width, height);
        Calls calls = frames.random_calls(5 + seed % 40);
        for (int n = 0; n < 14; ++n) {
            replay(calls, pictures, pair.plain);
            replay(calls, pictures, pair.frame);
            // Must come before the comparison: the frame canvas is only held to the plain one's
            // pixels once its frame is finished. The targets are not cleared between frames, so an
            // early mistake would also stay for later ones.
            pair.frame.finish_frame();
            std::string d = difference(pair.frame_pixels, pair.plain_pixels);
            ASSERT_EQ(d, "") << "seed " << seed << ", frame " << n << " of " << calls.size() << " calls";
            calls = frames.next(calls);
        }
    }
}

// Nothing said about a new target holds for it: the next frame is written whole there, and
// pixels no call covers keep what the target held.
TEST(FrameCanvas, ANewTargetIsWrittenWhole)
{
    test_support::TempDir dir;
    std::vector<TBitmap> const pictures = make_pictures(dir);
    for (unsigned seed = 1; seed <= 50; ++seed) {
        Frames frames(seed, 30, 20, pictures.size());
        Pair pair(30, 20);
        Calls calls = frames.random_calls(20);
        for (int n = 0; n < 6; ++n) {
            // Three frames have been compared by now, so the frame canvas has earlier frames
            // behind it when the target changes. The new fill differs from the sentinel, which
            // shows any pixel taken over from the old target.
            if (n == 3) {
                pair.plain_pixels = PixelBuffer(30, 20, 0x123456);
                pair.frame_pixels = PixelBuffer(30, 20, 0x123456);
                // Both canvases get the new views before another call is replayed, since the
                // assignments above replaced the buffers they were drawing to.
                pair.plain.retarget(pair.plain_pixels.view());
                pair.frame.retarget(pair.frame_pixels.view());
            }
            replay(calls, pictures, pair.plain);
            replay(calls, pictures, pair.frame);
            pair.frame.finish_frame();
            ASSERT_EQ(difference(pair.frame_pixels, pair.plain_pixels), "") << "seed " << seed << ", frame " << n;
            calls = frames.next(calls);
        }
    }
}

}
