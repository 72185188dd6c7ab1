// varnholm-render's movie, run in-process through the tool's command table, its frames
// checked against the headless frames through libwebp's own decoder.

#include "support/BmpBuilder.h"
#include "support/TempDir.h"
#include "support/WebpReader.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PictureSource.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>
#include <ui/SystemColors.h>
#include <png/Png.h>
#include <render/Commands.h>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using test_support::TempDir;

constexpr int width = animation::drawing_area_width;
constexpr int height = animation::drawing_area_height;
// "FRAME\n" takes 6 bytes, then Y, Cb and Cr follow as full-size planes, since C444 does not
// subsample colour: 6 + 3 * 1024 * 768 = 2359302 bytes.
constexpr std::size_t y4m_frame_size = 6 + 3 * std::size_t(width) * height;
// The size is spelled out here, not built from width and height, so a change of the drawing area
// has to be made here as well.
std::string const y4m_header = "YUV4MPEG2 W1024 H768 F60:1 Ip A1:1 C444\n";

// Compares a decoded RGBA picture with the frame it should be; on a mismatch writes both
// as PNG for a person to look at.
testing::AssertionResult same_picture(std::uint8_t const* rgba, gfx::PixelBuffer const& expected, std::string const& name)
{
    // The buffer carries no size of its own: it must hold width * height * 4 bytes for the
    // expected picture's dimensions, so a caller must be expecting the size that was decoded.
    // Alpha has to be 255 as well as the colours matching.
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            std::uint8_t const* p = rgba + (std::size_t(y) * std::size_t(expected.width()) + std::size_t(x)) * 4;
            if (gfx::make_pixel(p[0], p[1], p[2]) == expected.pixel(x, y) && p[3] == 255)
                continue;
            std::filesystem::create_directories(VARNHOLM_MOVIE_OUTPUT_DIR);
            std::string base = std::string(VARNHOLM_MOVIE_OUTPUT_DIR) + "/" + name;
            // One row buffer serves the whole decoded picture: the callback refills it and returns
            // the same pointer, so a row's contents last only until the next row is asked for.
            std::vector<gfx::Pixel> row(std::size_t(expected.width()));
            png::write_rgb(base + "-decoded.png", expected.width(), expected.height(), [&](int r) {
                for (int c = 0; c < expected.width(); ++c) {
                    std::uint8_t const* q = rgba + (std::size_t(r) * std::size_t(expected.width()) + std::size_t(c)) * 4;
                    row[std::size_t(c)] = gfx::make_pixel(q[0], q[1], q[2]);
                }
                return row.data();
            });
            png::write_rgb(base + "-expected.png", expected.width(), expected.height(), [&](int r) { return expected.row(r); });
            char text[160];
            // The PNGs drop alpha, so a mismatch in alpha alone gives two files that look the
            // same; the fourth number printed here is what tells them apart. snprintf cuts the
            // text at 159 characters, and the coordinates come before the output path so that a
            // long path does not push them out.
            std::snprintf(text, sizeof text, "%s differs first at (%d, %d): %d,%d,%d,%d instead of %06x; see %s-*.png", name.c_str(), x, y, p[0], p[1], p[2], p[3], expected.pixel(x, y), base.c_str());
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

// What one run of the tool left behind. out stays empty when the caller gave movie() a stream of
// its own.
struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(std::string const& path)
{
    // A file that cannot be opened gives an empty string, not an error, so callers that compare
    // contents need their own check that there were any. On a named pipe the open waits for a
    // writer and the read goes on until the writing end is closed.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The run's pictures in a folder of their own, and a folder for the movies written.
class Movie : public testing::Test {
protected:
    // copy_file throws when the target already exists, so a test can call this only once.
    void with_default_pictures(bool model = true)
    {
        std::filesystem::copy_file(std::filesystem::path(VARNHOLM_ASSETS_DIR) / animation::statue_file_name, m_pictures.path() / animation::statue_file_name);
        if (model)
            std::filesystem::copy_file(std::filesystem::path(VARNHOLM_ASSETS_DIR) / animation::model_view_file_name, m_pictures.path() / animation::model_view_file_name);
    }
    // Solid colours make the samples at chosen points predictable by hand. Passing false leaves
    // that picture out of the folder, which is how the tests provoke a failed load.
    void with_plain_pictures(bool statue = true, bool model = true)
    {
        if (statue)
            m_pictures.write(animation::statue_file_name, test_support::solid_bmp24(3, 2, 200, 10, 20));
        if (model)
            m_pictures.write(animation::model_view_file_name, test_support::solid_bmp24(4, 3, 30, 40, 250));
    }

    std::string pictures() const { return m_pictures.path().string(); }
    std::string written(char const* name) const { return (m_out.path() / name).string(); }

    // `varnholm-render movie --dir PICTURES ARGS`, in-process.
    Result movie(std::vector<std::string> args, std::ostream* out_stream = nullptr) const
    {
        // The fixture's --dir goes in front of the test's arguments, so a test can name another
        // folder with a later --dir, as the bad-argument cases do.
        args.insert(args.begin(), { "movie", "--dir", pictures() });
        std::ostringstream out, err;
        int status = render::run_tool(args, out_stream ? *out_stream : out, err);
        return { status, out.str(), err.str() };
    }

    // Frame n as `frames` draws it: on the button face, stopped where a load failed.
    gfx::PixelBuffer headless_frame(int n) const
    {
        // A new buffer and a new PictureFolder for each call keep the result independent of frames
        // drawn earlier. When a picture fails to load, the exception is swallowed and the buffer
        // keeps what was painted up to then, which is what the movie's last frame is compared
        // with.
        gfx::PixelBuffer pixels(width, height, ui::clBtnFace.to_pixel());
        gfx::Canvas canvas(pixels.view());
        animation::CanvasSurface surface(canvas);
        try {
            animation::draw_frame(surface, animation::PictureFolder(m_pictures.path()), n);
        } catch (gfx::BitmapError const&) {
        }
        return pixels;
    }

    TempDir m_pictures;
    TempDir m_out;
};

TEST_F(Movie, WebpFramesAreTheHeadlessFramesExactly)
{
    with_default_pictures();
    // Maps the position of a decoded picture to its frame number, so it must list the same frames
    // in the same order as the --frames argument below.
    std::vector<int> const numbers { 0, 1, 2, 250, 500, 501, 502, 700 };
    Result r = movie({ written("fly-in.webp"), "--frames", "0-2,250,500-502,700" });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    auto info = test_support::read_webp_animation(written("fly-in.webp"), [&](int i, int end_ms, std::uint8_t const* rgba) {
        // An ASSERT inside the callback leaves only the callback, not the test; here it keeps a
        // surplus picture from indexing past the end of numbers.
        ASSERT_LT(std::size_t(i), numbers.size());
        int n = numbers[std::size_t(i)];
        EXPECT_TRUE(same_picture(rgba, headless_frame(n), "frame-" + std::to_string(n)));
        // End times are rounded from the start of the movie, not added up from rounded durations:
        // the first three are 17, 33 and 50 ms. Eight frames of 17 ms would drift to 136 where 133
        // is expected.
        EXPECT_EQ(end_ms, std::lround((i + 1) * 1000 / 60.0)) << "frame " << n;
    });
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    // The comparisons above run only for pictures that were decoded, so the count is what catches
    // one that was dropped or merged.
    EXPECT_EQ(info.frames, int(numbers.size()));
    EXPECT_EQ(info.loop_count, 0);
}

TEST_F(Movie, ATruncatedRunEndsWithTheStoppedFrameAndStaysValid)
{
    with_plain_pictures(true, false);
    // 25 frames a second gives a whole 40 ms per frame, so frame n starts at exactly n * 40 and
    // the loop below needs no rounding.
    Result r = movie({ written("fly-in.webp"), "--fps", "25" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnholm-render movie: frame 501: cannot open " + pictures() + "/vuetresbeaumodele2.bmp: No such file or directory\n");
    // Once the little statue has left the window some frames repeat the one before and
    // only lengthen it, so each decoded frame is checked against every frame of its time.
    int next = 0, last_end = 0;
    std::uint8_t centre_red = 0;
    auto info = test_support::read_webp_animation(written("fly-in.webp"), [&](int, int end_ms, std::uint8_t const* rgba) {
        // Checks the frames that start before this picture ends. If next is 10 and the picture
        // ends at 480 ms, frames 10 and 11 (400 and 440 ms) are compared with it, and frame 12,
        // starting at 480, is left for the next picture.
        for (; next * 40 < end_ms; ++next)
            EXPECT_TRUE(same_picture(rgba, headless_frame(next), "truncated-" + std::to_string(next)));
        last_end = end_ms;
        // Overwritten by each picture, so after the read it holds the red of pixel (520, 384) in
        // the last one.
        centre_red = rgba[(384 * width + 520) * 4];
    });
    ASSERT_TRUE(info.valid);
    // All 501 opening frames, then the four buildings on black where the model view failed.
    EXPECT_EQ(next, 502);
    EXPECT_EQ(last_end, 502 * 40);
    EXPECT_EQ(centre_red, 128);
}

TEST_F(Movie, ScaledMovieAveragesEachBlock)
{
    with_plain_pictures();
    Result r = movie({ written("small.webp"), "--scale", "0.5", "--frames", "0,700" });
    ASSERT_EQ(r.status, 0) << r.err;
    auto info = test_support::read_webp_animation(written("small.webp"), [&](int i, int, std::uint8_t const* rgba) {
        gfx::PixelBuffer full = headless_frame(i ? 700 : 0);
        gfx::PixelBuffer expected(width / 2, height / 2);
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                // Output pixel (x, y) covers the source pixels from (2x, 2y) to (2x + 1, 2y + 1),
                // the whole block at a scale of one half.
                gfx::Pixel block[] { full.pixel(2 * x, 2 * y), full.pixel(2 * x + 1, 2 * y), full.pixel(2 * x, 2 * y + 1), full.pixel(2 * x + 1, 2 * y + 1) };
                auto mean = [&](std::uint8_t (*channel)(gfx::Pixel)) {
                    // Adding 2 before dividing by 4 rounds to nearest with halves going up: 10,
                    // 10, 11, 11 gives (42 + 2) / 4 = 11, while 10, 10, 10, 11 gives 43 / 4 = 10.
                    // The sum is done in int, so four channels of 255 do not overflow.
                    return std::uint8_t((channel(block[0]) + channel(block[1]) + channel(block[2]) + channel(block[3]) + 2) / 4);
                };
                expected.view().row(y)[x] = gfx::make_pixel(mean(gfx::pixel_red), mean(gfx::pixel_green), mean(gfx::pixel_blue));
            }
        }
        EXPECT_TRUE(same_picture(rgba, expected, "half-" + std::to_string(i)));
    });
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.width, 512);
    EXPECT_EQ(info.height, 384);
    EXPECT_EQ(info.frames, 2);
}

// The Y, Cb and Cr samples of pixel (x, y) of frame i of a full-size stream.
std::vector<int> samples(std::string const& stream, std::size_t header, int i, int x, int y)
{
    // All three planes have the same size, so one offset into Y finds Cb one plane later and Cr
    // two planes later. The 6 skips the frame's own "FRAME\n". Nothing is checked against the end
    // of the stream, so callers assert its size first.
    std::size_t plane = std::size_t(width) * height;
    std::size_t at = header + std::size_t(i) * y4m_frame_size + 6 + std::size_t(y) * width + std::size_t(x);
    // char may be signed; without the cast a sample of 211 could come out as -45.
    return { std::uint8_t(stream[at]), std::uint8_t(stream[at + plane]), std::uint8_t(stream[at + 2 * plane]) };
}

TEST_F(Movie, Y4mStreamHasItsHeaderAndWholeFrames)
{
    with_plain_pictures();
    Result r = movie({ "-", "--frames", "0,700" });
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), y4m_header.size() + 2 * y4m_frame_size);
    EXPECT_EQ(r.out.substr(0, y4m_header.size()), y4m_header);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(r.out.substr(y4m_header.size() + std::size_t(i) * y4m_frame_size, 6), "FRAME\n");
    std::size_t h = y4m_header.size();
    // The expected values are BT.601 in limited range, where black is Y 16 and neutral chroma is
    // 128. Mid grey 128 gives 16 + 219 * 128 / 255 = 125.9, so 126. The statue's 200, 10, 20 gives
    // Y 74.4, Cb 104.2 and Cr 210.7, so 74, 104, 211.
    EXPECT_EQ(samples(r.out, h, 0, 0, 0), (std::vector<int> { 16, 128, 128 })) << "black";
    EXPECT_EQ(samples(r.out, h, 0, 520, 384), (std::vector<int> { 114, 126, 130 })) << "warm grey 116, 113, 110";
    EXPECT_EQ(samples(r.out, h, 0, 300, 380), (std::vector<int> { 74, 104, 211 })) << "the statue's 200, 10, 20";
    EXPECT_EQ(samples(r.out, h, 1, 520, 384), (std::vector<int> { 68, 222, 109 })) << "the model view's 30, 40, 250";
    EXPECT_EQ(samples(r.out, h, 1, 25, 384), (std::vector<int> { 126, 128, 128 })) << "mid grey";

    Result file = movie({ written("small.y4m"), "--scale", "0.25", "--fps", "24", "--frames", "3" });
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "");
    std::string header = "YUV4MPEG2 W256 H192 F24:1 Ip A1:1 C444\n";
    // A quarter of each side leaves 256 by 192, and the exact size also shows that one frame was
    // written and nothing after it.
    EXPECT_EQ(std::filesystem::file_size(written("small.y4m")), header.size() + 6 + 3 * 256 * 192);
    std::ifstream in(written("small.y4m"), std::ios::binary);
    std::string first(header.size(), '\0');
    in.read(first.data(), std::streamsize(first.size()));
    EXPECT_EQ(first, header);
}

TEST_F(Movie, AFailedLoadEndsTheStreamWithTheStoppedFrame)
{
    struct Case {
        char const* name;
        bool statue;
        char const* frames;
        // Counts the stopped frame too: for 499-505 the frames 499, 500 and 501 are written, the
        // last as far as it got, and 502 to 505 are not.
        std::size_t expected_frames;
        char const* message;
    };
    Case const cases[] {
        { "no statue", false, "0-3", 1, "frame 0: cannot open PICTURES/VHstatueliberte3.bmp: No such file or directory\n" },
        { "no model view", true, "499-505", 3, "frame 501: cannot open PICTURES/vuetresbeaumodele2.bmp: No such file or directory\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one picture folder, so a statue left by an earlier case has to go first.
        // Removing a file that is not there is no error.
        std::filesystem::remove(m_pictures.path() / animation::statue_file_name);
        with_plain_pictures(c.statue, false);
        Result r = movie({ "-", "--frames", c.frames });
        EXPECT_EQ(r.status, 1);
        std::string message = c.message;
        // The temporary folder is known only at run time, so the table holds a placeholder of 8
        // characters that is swapped for the real path here.
        message.replace(message.find("PICTURES"), 8, pictures());
        EXPECT_EQ(r.err, "varnholm-render movie: " + message);
        ASSERT_EQ(r.out.size(), y4m_header.size() + c.expected_frames * y4m_frame_size);
        std::size_t last = c.expected_frames - 1;
        EXPECT_EQ(samples(r.out, y4m_header.size(), int(last), 300, 700), (std::vector<int> { 16, 128, 128 })) << "black where the statue would be";
        // A complete frame 0 has luma 114 at this point, so 16 shows that drawing broke off before
        // the centre was painted. With the statue present the run gets to frame 501, whose centre
        // is mid grey.
        EXPECT_EQ(samples(r.out, y4m_header.size(), int(last), 520, 384)[0], c.statue ? 126 : 16) << "the stopped frame's centre";
    }
}

TEST_F(Movie, BadArgumentsAreRefusedClearly)
{
    with_plain_pictures();
    std::string const a = written("a.webp"), b = written("b.webp");
    std::string const missing_folder = (m_out.path() / "missing-folder").string();
    struct Case {
        std::vector<std::string> args;
        // Looked for as a substring, so a row need hold only the part of the message that matters
        // to it.
        std::string message;
    };
    // The rows test values just outside the limits, such as 241 and 701, and both ways of giving a
    // value, "--fps 0" and "--fps=241". "nan" has a row because NaN compares false with any bound,
    // so a check for "at most 0 or above 1" alone would let it through.
    Case const cases[] {
        { {}, "varnholm-render movie: no output given\nusage: varnholm-render movie " },
        { { a, b }, "one output only" },
        { { written("fly-in.gif") }, "must end in .webp or .y4m" },
        { { written("fly-in") }, "must end in .webp or .y4m" },
        { { a, "--fps" }, "varnholm-render movie: --fps needs a value" },
        { { a, "--fps", "0" }, "--fps takes a whole number from 1 to 240, not \"0\"" },
        { { a, "--fps=241" }, "not \"241\"" },
        { { a, "--fps", "29.97" }, "not \"29.97\"" },
        { { a, "--scale", "0" }, "--scale takes a number above 0 and at most 1, not \"0\"" },
        { { a, "--scale", "1.5" }, "not \"1.5\"" },
        { { a, "--scale", "nan" }, "not \"nan\"" },
        { { a, "--scale", "half" }, "not \"half\"" },
        { { a, "--frames", "0-701" }, "unknown frame 701" },
        { { a, "--loop" }, "unknown argument \"--loop\"" },
        { { a, "--dir", missing_folder }, "picture folder \"" + missing_folder + "\" does not exist" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = movie(c.args);
        // Status 2 means a wrong command line; a run that was understood but failed gives 1, as
        // the outputs in a missing folder show further down.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // An output that cannot be made is a file that could not be written, not a wrong
    // command line.
    for (std::string const& out : { missing_folder + "/a.webp", missing_folder + "/a.y4m" }) {
        SCOPED_TRACE(out);
        Result r = movie({ out });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "varnholm-render movie: cannot create " + out + ": No such file or directory\n");
    }
    // Several refused command lines name a.webp as a good output, so its absence shows that
    // arguments are checked before an output is created.
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
}

TEST_F(Movie, AnOutputThatCannotBeWrittenIsReported)
{
    with_plain_pictures();
    for (char const* name : { "full.webp", "full.y4m" }) {
        SCOPED_TRACE(name);
        // On Linux /dev/full opens normally but fails writes with "No space left on device", so
        // this reaches the write error and not the "cannot create" one.
        std::filesystem::create_symlink("/dev/full", written(name));
        Result r = movie({ written(name), "--frames", "0-3" });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "varnholm-render movie: cannot write " + written(name) + ": No space left on device\n");
        // A device is written as a stream, and what the name held stays as it was.
        EXPECT_EQ(std::filesystem::read_symlink(written(name)), "/dev/full");
    }

    // Standard output is reported by the tool, as for every command.
    std::ostringstream out;
    // Once badbit is set, insertions into the stream do nothing and throw nothing, so the tool can
    // learn of the failure only by looking at the stream's state.
    out.setstate(std::ios::badbit);
    Result r = movie({ "-", "--frames", "0-3" }, &out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnholm-render movie: cannot write to standard output: the stream failed\n");
}

TEST_F(Movie, HelpNamesThePaceTheFilterAndTheColours)
{
    // No pictures were put in the folder, so this also shows that help does not need them.
    Result r = movie({ "--help" });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (char const* text : { "usage: varnholm-render movie [--frames LIST] [--fps N] [--scale F] [--dir DIR] OUT.webp|OUT.y4m|-\n",
             "its pace depended on the machine", "box filter", "at 1 nothing is resampled", "BT.601", "limited range",
             "varnholm-render movie - | ffmpeg -i - fly-in.mp4" })
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

std::uint64_t fnv1a(std::string const& bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the high
    // bits of the hash. The xor comes before the multiplication, as FNV-1a requires, and the
    // product wraps modulo 2^64.
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001B3u;
    return hash;
}

// The bytes of a movie are those it always had: a faster way to write it must not change
// one. The WebP hashes hold for the libwebp they were taken with.
TEST_F(Movie, MoviesKeepTheirBytes)
{
    with_default_pictures();
    struct Case {
        std::vector<std::string> args;
        std::uint64_t hash;
        std::size_t size;
    };
    // Kept apart from the WebP cases because these bytes do not depend on libwebp. The size can be
    // worked out: a scale of 0.3 gives 307 by 230, so a 39-byte header and three frames of 6 + 3 *
    // 307 * 230 bytes make 635547.
    Case const streams[] {
        { { "-", "--frames", "0,350,700", "--scale", "0.3" }, 0x72230E840AAEA103u, 635547 },
    };
    Case const webp[] {
        { { written("fly-in.webp"), "--frames", "0-2,250,500-502,700" }, 0xDDBA5E70AC2B917Cu, 209518 },
        { { written("small.webp"), "--frames", "0-2,250,500-502,700", "--scale", "0.37", "--fps", "24" }, 0x4A765207D42DA0D2u, 142344 },
    };
    // A failed ASSERT in here returns from the lambda only, so the remaining cases still run.
    auto check = [&](Case const& c) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = movie(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        // With "-" the movie was captured in the result; otherwise the first argument is the path
        // to read back.
        std::string bytes = c.args[0] == "-" ? r.out : slurp(c.args[0]);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(fnv1a(bytes), c.hash);
    };
    for (Case const& c : streams)
        check(c);
    // The version is packed one byte per part, so 0x010204 is 1.2.4. GTEST_SKIP returns from the
    // test, which is why the stream cases, valid with any libwebp, are checked before it.
    if (WebPGetEncoderVersion() != 0x010204)
        GTEST_SKIP() << "the WebP hashes are those of libwebp 1.2.4's encoder";
    for (Case const& c : webp)
        check(c);
}

// A file goes back to fill in the sizes at its start; a pipe cannot, and gets the movie
// whole at the end: the same bytes, a one-picture movie as well.
TEST_F(Movie, APipeGetsTheBytesAFileGets)
{
    with_default_pictures();
    for (char const* frames : { "0-2,250,500-502", "5" }) {
        SCOPED_TRACE(frames);
        std::string const file = written("file.webp"), pipe = written("pipe.webp");
        ASSERT_EQ(movie({ file, "--frames", frames }).status, 0);
        // The second round finds the pipe of the first still there, and mkfifo fails on an
        // existing name.
        std::filesystem::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::string piped;
        // Opening a pipe for writing waits until someone opens it for reading, so the reader has
        // to be started before the tool runs in this thread.
        std::thread reader([&] { piped = slurp(pipe); });
        Result r = movie({ pipe, "--frames", frames });
        // Joined before anything is asserted: an ASSERT that returned with the thread still
        // joinable would end the process, and piped may be read only once the reader is done.
        reader.join();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "a pipe is written through, not replaced";
        std::string const bytes = slurp(file);
        // slurp gives an empty string for a file it cannot open, and two empty strings would
        // compare equal below.
        EXPECT_GT(bytes.size(), 1000u);
        // Compared as a bool so that a mismatch reports the two sizes instead of dumping both
        // movies into the log.
        EXPECT_TRUE(piped == bytes) << piped.size() << " bytes through the pipe, " << bytes.size() << " in the file";
    }
}

// The tool as a user runs it: the movie's frames are the very pictures `frames` writes,
// and `-` streams to standard output.
TEST_F(Movie, TheToolWritesWhatFramesWrites)
{
    with_default_pictures();
    // Runs through the shell, so paths are wrapped in single quotes and must not contain one. A
    // redirection in the arguments may stand before --dir, as the shell takes it out wherever it
    // appears. A tool that did not exit normally, for example killed by a signal, gives -1.
    auto tool = [&](std::string const& arguments) {
        std::string command = std::string("'") + VARNHOLM_RENDER + "' " + arguments + " --dir '" + pictures() + "'";
        int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    auto quoted = [&](char const* name) { return "'" + written(name) + "'"; };
    ASSERT_EQ(tool("frames --frames 0,700 --out " + quoted("png")), 0);
    ASSERT_EQ(tool("movie " + quoted("fly-in.webp") + " --frames 0,700 2>" + quoted("err.txt")), 0);
    EXPECT_EQ(std::filesystem::file_size(written("err.txt")), 0u);
    int const numbers[] { 0, 700 };
    auto info = test_support::read_webp_animation(written("fly-in.webp"), [&](int i, int, std::uint8_t const* rgba) {
        char name[32];
        // Names are padded to three digits, so frame 0 is read from frame-000.png.
        std::snprintf(name, sizeof name, "png/frame-%03d.png", numbers[i]);
        auto png = png::read_rgba(written(name));
        ASSERT_TRUE(png);
        // The decoded picture is copied using the PNG's byte count, so both must have the same
        // dimensions. Alpha is compared along with the colours.
        EXPECT_EQ(png->rgba, std::vector<std::uint8_t>(rgba, rgba + png->rgba.size())) << name;
    });
    EXPECT_EQ(info.frames, 2);

    ASSERT_EQ(tool("movie - --frames 5-6 >" + quoted("stream.y4m")), 0);
    // The exact size shows that standard output carries the two frames and their header and no
    // other text.
    EXPECT_EQ(std::filesystem::file_size(written("stream.y4m")), y4m_header.size() + 2 * y4m_frame_size);
}

}
