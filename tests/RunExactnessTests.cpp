// The canvas's shortcuts against a canvas that fills every pixel of every fill: whole runs
// drawn through each must leave the same pixels after every frame (for a canvas that holds
// back clears, once flushed at the frame's end, and for the frame canvas of the headless
// renderer, once the frame is finished), after a run that stops at a failed load, and over
// several runs on one canvas, and must tell a window about the same changed areas.

#include "support/BmpBuilder.h"
#include "support/TempDir.h"

#include <animation/CanvasSurface.h>
#include <animation/Frame.h>
#include <animation/PlayRun.h>
#include <graphics/Canvas.h>
#include <graphics/Error.h>
#include <graphics/FrameCanvas.h>
#include <png/Png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using test_support::TempDir;
using gfx::Canvas;

constexpr int width = 1024;
constexpr int height = 768;
constexpr gfx::Pixel window_background = gfx::make_pixel(212, 208, 200);

// Built before the surface that refers to its canvas.
struct OwnCanvas {
    explicit OwnCanvas(Canvas::FillMode mode)
        : buffer(width, height, window_background)
        , canvas(buffer.view(), mode)
    {
    }
    gfx::PixelBuffer buffer;
    Canvas canvas;
};

// A canvas surface that keeps what a window would hear through `changed`.
class ListeningCanvas : private OwnCanvas, public animation::CanvasSurface {
public:
    explicit ListeningCanvas(Canvas::FillMode mode)
        : OwnCanvas(mode)
        , animation::CanvasSurface(OwnCanvas::canvas)
    {
    }

    gfx::PixelBuffer const& pixels() const { return buffer; }
    void flush() { OwnCanvas::canvas.flush(); }
    std::vector<gfx::IntRect> changes;

protected:
    void changed(gfx::IntRect const& area) override { changes.push_back(area); }
};

// Empty when both hold the same pixels; otherwise where they differ first and how many do,
// with both images written out to look at.
std::string difference(gfx::PixelBuffer const& actual, gfx::PixelBuffer const& plain, std::string const& label)
{
    long count = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < height; ++y) {
        if (std::memcmp(actual.row(y), plain.row(y), width * sizeof(gfx::Pixel)) == 0)
            continue;
        for (int x = 0; x < width; ++x) {
            if (actual.pixel(x, y) == plain.pixel(x, y))
                continue;
            if (count++ == 0)
                first_x = x, first_y = y;
        }
    }
    if (count == 0)
        return {};
    std::filesystem::path dir = VARNHOLM_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    std::string stem = (dir / label).string();
    png::write_rgb(stem + "-actual.png", width, height, [&](int y) { return actual.row(y); });
    png::write_rgb(stem + "-plain.png", width, height, [&](int y) { return plain.row(y); });
    char text[200];
    std::snprintf(text, sizeof text, "%ld pixels differ, the first at (%d, %d): 0x%06X instead of 0x%06X; see %s-*.png", count,
        first_x, first_y, actual.pixel(first_x, first_y), plain.pixel(first_x, first_y), stem.c_str());
    return text;
}

// Every call drawn on each canvas; each frame's pause compares them.
class Canvases : public animation::DrawingSurface {
public:
    ListeningCanvas skipping { Canvas::FillMode::SkipKnown };
    ListeningCanvas held { Canvas::FillMode::HoldBackClears };
    ListeningCanvas plain { Canvas::FillMode::Plain };
    gfx::PixelBuffer frame_pixels { width, height, window_background };
    gfx::FrameCanvas frames { frame_pixels.view() };
    std::function<void(int frame)> after_frame;

    void set_pen_color(gfx::Color c) override { each([&](auto& s) { s.set_pen_color(c); }); }
    void set_brush_color(gfx::Color c) override { each([&](auto& s) { s.set_brush_color(c); }); }
    void move_to(std::int32_t x, std::int32_t y) override { each([&](auto& s) { s.move_to(x, y); }); }
    void line_to(std::int32_t x, std::int32_t y) override { each([&](auto& s) { s.line_to(x, y); }); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override
    {
        each([&](auto& s) { s.rectangle(x1, y1, x2, y2); });
    }
    void draw(std::int32_t x, std::int32_t y, gfx::TBitmap const& picture) override
    {
        each([&](auto& s) { s.draw(x, y, picture); });
    }
    void stretch_draw(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, gfx::TBitmap const& picture) override
    {
        each([&](auto& s) { s.stretch_draw(x1, y1, x2, y2, picture); });
    }

    // Plays a whole run with the pictures of `folder`, comparing after every frame and where
    // the run stops; returns the error that stopped it, if any.
    std::string play(std::filesystem::path const& folder, std::string const& label,
        gfx::TBitmap::Decoding decoding = gfx::TBitmap::Decoding::AtLoad)
    {
        m_label = label;
        m_frame = 0;
        std::string error;
        try {
            animation::play(*this, animation::PictureFolder(folder, decoding), [this] { pause(); });
        } catch (gfx::BitmapError const& e) {
            error = e.message();
        }
        check(m_label + "-end");
        return error;
    }

    int frames_shown() const { return m_frame; }

private:
    template<typename F>
    void each(F const& call)
    {
        call(skipping);
        call(held);
        call(plain);
        call(frames);
    }

    void check(std::string const& where)
    {
        held.flush();
        frames.finish_frame();
        if (m_failed)
            return;
        if (std::string d = difference(frame_pixels, plain.pixels(), where + "-frames"); !d.empty()) {
            ADD_FAILURE() << where << ", a frame at a time: " << d;
            m_failed = true;
        }
        for (ListeningCanvas* c : { &skipping, &held }) {
            std::string name = c == &skipping ? "skipping" : "holding-back";
            std::string d = difference(c->pixels(), plain.pixels(), where + "-" + name);
            if (!d.empty()) {
                ADD_FAILURE() << where << ", " << name << ": " << d;
                m_failed = true;
            } else if (c->changes != plain.changes) {
                ADD_FAILURE() << where << ", " << name << ": the changed areas told to a window differ";
                m_failed = true;
            }
            c->changes.clear();
        }
        plain.changes.clear();
    }

    void pause()
    {
        check(m_label + "-frame-" + std::to_string(m_frame));
        if (after_frame)
            after_frame(m_frame);
        ++m_frame;
    }

    std::string m_label;
    int m_frame { 0 };
    bool m_failed { false };
};

std::filesystem::path const assets = VARNHOLM_ASSETS_DIR;

bool have_default_pictures()
{
    return std::filesystem::exists(assets / animation::statue_file_name) && std::filesystem::exists(assets / animation::model_view_file_name);
}

// A picture of random pixels; a negative height is stored top-down.
Bytes noise_bmp(int w, int h, std::uint16_t bits, unsigned seed)
{
    std::mt19937 random(seed);
    std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    Bytes data(stride * std::size_t(std::abs(h)));
    for (auto& b : data)
        b = std::uint8_t(random());
    BmpBuilder builder(w, h, bits);
    if (bits <= 8) {
        std::vector<std::uint32_t> colors;
        for (std::uint32_t i = 0; i < (1u << bits); ++i)
            colors.push_back(random() & 0xFFFFFF);
        builder.palette(colors);
    }
    return builder.pixels(data).build();
}

struct Pictures {
    Bytes statue;
    Bytes model_view;
};

// Decoded at the load, and kept as their files store them, as the headless renderer loads them.
constexpr gfx::TBitmap::Decoding decodings[] { gfx::TBitmap::Decoding::AtLoad, gfx::TBitmap::Decoding::WhenDrawn };

TEST(RunExactness, EveryFrameOfTheDefaultRunMatchesPlainFills)
{
    if (!have_default_pictures())
        GTEST_SKIP() << "the default pictures are not in " << assets;
    Canvases canvases;
    EXPECT_EQ(canvases.play(assets, "default"), "");
    EXPECT_EQ(canvases.frames_shown(), animation::frame_count);
    // A second press draws over the last frame of the first.
    EXPECT_EQ(canvases.play(assets, "default-again"), "");
    EXPECT_EQ(canvases.frames_shown(), animation::frame_count);
    // Pictures drawn straight from their files' rows, as the headless renderer draws them.
    EXPECT_EQ(canvases.play(assets, "default-kept-rows", gfx::TBitmap::Decoding::WhenDrawn), "");
    EXPECT_EQ(canvases.frames_shown(), animation::frame_count);
}

TEST(RunExactness, OtherPicturesMatchPlainFills)
{
    struct Case {
        char const* name;
        Pictures pictures;
    };
    std::vector<Case> const cases {
        { "empty files: nothing drawn, the grey box stays", { {}, {} } },
        { "pictures smaller than the box", { noise_bmp(3, 2, 24, 1), noise_bmp(4, 3, 24, 2) } },
        { "odd sizes, top-down, 8 and 32 bits", { noise_bmp(241, -331, 32, 3), noise_bmp(401, 239, 8, 4) } },
        { "model view the size of the last box", { noise_bmp(1, 1, 24, 5), noise_bmp(990, 590, 24, 6) } },
        { "pictures larger than the canvas", { noise_bmp(1100, 800, 4, 7), noise_bmp(1030, -770, 1, 8) } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(animation::statue_file_name, c.pictures.statue);
        dir.write(animation::model_view_file_name, c.pictures.model_view);
        for (auto decoding : decodings) {
            Canvases canvases;
            EXPECT_EQ(canvases.play(dir.path(), std::string("case-") + std::to_string(&c - cases.data()), decoding), "");
            EXPECT_EQ(canvases.frames_shown(), animation::frame_count);
        }
    }
}

// A run that stops leaves the canvas as the window would show it.
TEST(RunExactness, RunsStoppedByAFailedLoadMatchPlainFills)
{
    Bytes const statue = noise_bmp(242, 330, 24, 9);
    Bytes const model_view = noise_bmp(402, 240, 8, 10);
    struct Case {
        char const* name;
        int break_after_frame;
        char const* file;
        Bytes replacement; // none: the file is removed
        int frames_shown;
        char const* error; // for a removed file, followed by its path
    };
    std::vector<Case> const cases {
        { "statue missing from the start", -1, animation::statue_file_name, {}, 0, "Impossible d'ouvrir le fichier " },
        { "statue cut short in mid run", 250, animation::statue_file_name, test_support::cut(statue, 10), 251, "Erreur de lecture du flux" },
        { "model view not a bitmap in mid run", 600, animation::model_view_file_name, Bytes(64, 'x'), 601, "Image bitmap incorrecte" },
        { "model view missing", -1, animation::model_view_file_name, {}, 501, "Impossible d'ouvrir le fichier " },
    };
    for (auto const& c : cases) {
        for (auto decoding : decodings) {
            SCOPED_TRACE(std::string(c.name) + (decoding == gfx::TBitmap::Decoding::WhenDrawn ? ", rows kept" : ""));
            TempDir dir;
            dir.write(animation::statue_file_name, statue);
            dir.write(animation::model_view_file_name, model_view);
            auto spoil = [&] {
                if (c.replacement.empty())
                    std::filesystem::remove(dir.path() / c.file);
                else
                    dir.write(c.file, c.replacement);
            };
            if (c.break_after_frame < 0)
                spoil();
            Canvases canvases;
            canvases.after_frame = [&](int frame) {
                if (frame == c.break_after_frame)
                    spoil();
            };
            std::string label = std::string("stopped-") + std::to_string(&c - cases.data());
            std::string expected = c.error;
            if (c.replacement.empty())
                expected += (dir.path() / c.file).string();
            EXPECT_EQ(canvases.play(dir.path(), label, decoding), expected);
            EXPECT_EQ(canvases.frames_shown(), c.frames_shown);

            // The next press, with the pictures back, starts over on what the stopped run left.
            dir.write(animation::statue_file_name, statue);
            dir.write(animation::model_view_file_name, model_view);
            canvases.after_frame = nullptr;
            EXPECT_EQ(canvases.play(dir.path(), label + "-then-whole", decoding), "");
        }
    }
}

TEST(RunExactness, RunsWithOtherPicturesOnOneCanvasMatchPlainFills)
{
    TempDir dir;
    Canvases canvases;
    std::vector<Pictures> const runs {
        { noise_bmp(300, 200, 24, 11), noise_bmp(50, 30, 8, 12) },
        { {}, {} },
        { noise_bmp(5, 400, 24, 13), noise_bmp(600, 7, 24, 14) },
    };
    for (std::size_t n = 0; n < runs.size(); ++n) {
        dir.write(animation::statue_file_name, runs[n].statue);
        dir.write(animation::model_view_file_name, runs[n].model_view);
        EXPECT_EQ(canvases.play(dir.path(), "one-canvas-run-" + std::to_string(n), decodings[n % 2]), "") << "run " << n;
    }
}

}
