#include "BrowserFrontEnd.h"

#include <graphics/Canvas.h>
#include <graphics/Color.h>

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

// The page's side, in front_end.js.
extern "C" {
void varnholm_window_create(int id, int parent, int left, int top, int width, int height, char const* caption,
    char const* text, int modal);
void varnholm_window_show(int id);
void varnholm_window_hide(int id);
void varnholm_window_activate(int id);
void varnholm_window_destroy(int id);
// The pixels are the browser's image data as they are (gfx::Pixel is its layout), in rows
// `stride` pixels apart.
void varnholm_window_present(int id, gfx::Pixel const* pixels, int stride, int width, int height, int left, int top);
void varnholm_frames_create(int window, int width, int height);
void varnholm_frames_request(int window);
void varnholm_frames_put(int window, gfx::Pixel const* pixels, int stride, int height, int left, int top, int right,
    int bottom);
void varnholm_font_units(int* win_ascent, int* win_descent, int* units_per_em);
int varnholm_text_width(int pixel_size, char const* utf8);
void varnholm_text_coverage(int pixel_size, char const* utf8, int x, int baseline_y, int width, int height,
    std::uint8_t* coverage);
int varnholm_screen_width();
int varnholm_screen_height();
}

namespace web {

namespace {

class PageWindow final : public ui::NativeWindow {
public:
    PageWindow(BrowserFrontEnd& front_end, int id)
        : m_front_end(front_end)
        , m_id(id)
    {
    }
    ~PageWindow() override
    {
        m_front_end.forget(m_id);
        varnholm_window_destroy(m_id);
    }

    int id() const { return m_id; }

    void show(bool) override { varnholm_window_show(m_id); }
    void hide() override { varnholm_window_hide(m_id); }
    void activate() override { varnholm_window_activate(m_id); }
    // The page is the screen, and the client area stays at its top left.
    void move_to(int, int) override { }
    void present(gfx::PixelView pixels, int left, int top) override
    {
        varnholm_window_present(m_id, pixels.data, int(pixels.stride), pixels.width, pixels.height, left, top);
    }

private:
    BrowserFrontEnd& m_front_end;
    int m_id;
};

}

// One image in the program's memory, which the browser reads as its image data. It reads it
// only between two tasks, when the page asks it to paint or a dispatch ends (`sync`); no step
// or dispatch returns with a frame half drawn, so every put is read whole, no write ever has
// to wait for a read, and the canvas draws the frames right here (reads_at_put).
class CanvasFrames final : public ui::FrameImages {
public:
    CanvasFrames(BrowserFrontEnd& front_end, int window, ui::Size size)
        : m_front_end(front_end)
        , m_window(window)
        // Rows a little longer than the image: a power-of-two stride makes the columns of a
        // vertical line share cache sets.
        , m_pixels(size.width, size.height)
        , m_view(m_pixels.view())
    {
        varnholm_frames_create(window, m_view.width, m_view.height);
        m_front_end.m_frames.push_back(this);
    }
    ~CanvasFrames() override { std::erase(m_front_end.m_frames, this); }

    std::vector<gfx::PixelView> buffers() const override { return { m_view }; }
    void put(int, std::span<gfx::IntRect const> areas) override
    {
        // Asked for once until shown: the frames put meanwhile wait for the same paint.
        bool const asked = !m_unshown.is_empty();
        for (gfx::IntRect const& area : areas)
            m_unshown = gfx::unite(m_unshown, gfx::intersection(area, { 0, 0, m_view.width, m_view.height }));
        if (!asked && !m_unshown.is_empty())
            varnholm_frames_request(m_window);
    }
    bool has_read(int) override { return true; }
    void wait_until_read(int) override { }
    bool reads_at_put() const override { return true; }
    // The bounds of all that was put since the last paint are put then.
    bool shows_bounds() const override { return true; }
    void sync() override { show(); }

    void show()
    {
        if (m_unshown.is_empty())
            return;
        gfx::IntRect area = std::exchange(m_unshown, {});
        varnholm_frames_put(m_window, m_view.data, int(m_view.stride), m_view.height, area.left, area.top, area.right,
            area.bottom);
    }

private:
    BrowserFrontEnd& m_front_end;
    int m_window;
    gfx::PixelBuffer m_pixels;
    gfx::PixelView m_view;
    gfx::IntRect m_unshown; // the bounds of what was put and not shown yet
};

namespace {

// The page's own DejaVu Sans at one size, measured by the font file's numbers as the desktop
// measures it and drawn by the browser's 2D canvas.
class PageFont final : public ui::TextRenderer {
public:
    explicit PageFont(int pixel_size)
        : m_pixel_size(pixel_size)
    {
        int win_ascent = 0, win_descent = 0, units_per_em = 0;
        varnholm_font_units(&win_ascent, &win_descent, &units_per_em);
        m_metrics = ui::win_line_metrics(win_ascent, win_descent, units_per_em, pixel_size);
    }

    ui::LineMetrics metrics() const override { return m_metrics; }
    int text_width(std::string const& utf8) const override { return varnholm_text_width(m_pixel_size, utf8.c_str()); }
    void draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color color) const override
    {
        if (target.width <= 0 || target.height <= 0)
            return;
        // One byte per target pixel, starting at zero, so pixels the page leaves untouched count
        // as uncovered and are skipped below.
        m_coverage.assign(std::size_t(target.width) * std::size_t(target.height), 0);
        varnholm_text_coverage(m_pixel_size, utf8.c_str(), x, baseline_y, target.width, target.height, m_coverage.data());
        gfx::Pixel ink = color.to_pixel();
        for (int y = 0; y < target.height; ++y) {
            gfx::Pixel* row = target.row(y);
            std::uint8_t const* cover = m_coverage.data() + std::size_t(y) * std::size_t(target.width);
            for (int i = 0; i < target.width; ++i) {
                unsigned a = cover[i];
                if (a == 0)
                    continue;
                auto mix = [a](std::uint8_t under, std::uint8_t over) {
                    // A weighted mean, with 127 added to round to nearest: 200 under 0 at a = 128
                    // gives (200 * 127 + 0 + 127) / 255 = 100, where plain truncation gives 99. At
                    // a = 255 the result is exactly `over`.
                    return std::uint8_t((under * (255 - a) + over * a + 127) / 255);
                };
                gfx::Pixel p = row[i];
                row[i] = gfx::make_pixel(mix(gfx::pixel_red(p), gfx::pixel_red(ink)),
                    mix(gfx::pixel_green(p), gfx::pixel_green(ink)), mix(gfx::pixel_blue(p), gfx::pixel_blue(ink)));
            }
        }
    }

private:
    int m_pixel_size;
    ui::LineMetrics m_metrics;
    // Scratch space for the const `draw`; nothing in it carries over from one call to the next but
    // the allocation.
    mutable std::vector<std::uint8_t> m_coverage;
};

}

ui::Result<std::unique_ptr<ui::NativeWindow>> BrowserFrontEnd::create_window(ui::WindowDescription const& description,
    ui::TWinControl& target)
{
    int id = m_next_id++;
    int parent = description.parent ? static_cast<PageWindow*>(description.parent)->id() : 0;
    gfx::IntRect const& r = description.rect;
    varnholm_window_create(id, parent, r.left, r.top, r.width(), r.height(), description.caption.c_str(),
        description.text.c_str(), description.modal_owner ? 1 : 0);
    m_targets[id] = { &target, { r.width(), r.height() } };
    return std::unique_ptr<ui::NativeWindow>(std::make_unique<PageWindow>(*this, id));
}

ui::Result<std::unique_ptr<ui::FrameImages>> BrowserFrontEnd::create_frame_images(ui::NativeWindow& window, ui::Size size)
{
    return std::unique_ptr<ui::FrameImages>(
        std::make_unique<CanvasFrames>(*this, static_cast<PageWindow&>(window).id(), size));
}

ui::Result<std::unique_ptr<ui::TextRenderer>> BrowserFrontEnd::open_font(int pixel_size)
{
    return std::unique_ptr<ui::TextRenderer>(std::make_unique<PageFont>(pixel_size));
}

ui::Size BrowserFrontEnd::screen_size() const
{
    return { varnholm_screen_width(), varnholm_screen_height() };
}

std::optional<BrowserFrontEnd::Target> BrowserFrontEnd::target(int id) const
{
    auto found = m_targets.find(id);
    if (found == m_targets.end())
        return std::nullopt;
    return found->second;
}

void BrowserFrontEnd::present_frames()
{
    for (CanvasFrames* frames : m_frames)
        frames->show();
}

}
