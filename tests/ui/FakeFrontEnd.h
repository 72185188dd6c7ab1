/*
 * Stands in for the platform so that tests can drive the ui code and read back what it asked for.
 * The front end, its windows and its images append to one shared Log, which lets a test check the
 * order of calls across them. Each window also enters itself in the front end's list of live
 * windows and leaves it when destroyed, and find searches that list. Log and list are held by
 * reference, so the log must outlive everything made here and the front end must outlive its
 * windows.
 */
#pragma once

// A front end without a platform: windows that remember what was asked of them, a font
// whose glyphs are solid boxes, images in memory that are read at once.

#include <ui/FrontEnd.h>
#include <ui/TWinControl.h>

#include <graphics/Canvas.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fake {

struct Log {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
};

class Window final : public ui::NativeWindow {
public:
    Window(ui::WindowDescription made_from, ui::TWinControl& made_for, Log& log, std::vector<Window*>& live)
        : description(std::move(made_from))
        , target(made_for)
        , m_log(log)
        , m_live(live)
    {
        // Stores its own address, so the object has to stay where it was made; create_window keeps
        // it on the heap for that.
        m_live.push_back(this);
    }
    // Touches both the log and the list, so both must still exist when the last window goes.
    ~Window() override
    {
        m_log.add("destroy " + name());
        std::erase(m_live, this);
    }

    void show(bool on_top) override
    {
        shown = true;
        m_log.add(on_top ? "show on top " + name() : "show " + name());
    }
    void hide() override { shown = false; }
    void activate() override { m_log.add("activate " + name()); }
    // Only the position matters here; the size is left at 0, and tests compare against a rectangle
    // with a size of 0.
    void move_to(int left, int top) override { moved_to = ui::rect_at(left, top, 0, 0); }
    void present(gfx::PixelView pixels, int left, int top) override
    {
        // Each present replaces the whole kept image rather than merging into it, so after a
        // partial present only that part can be read back.
        presented.assign(std::size_t(pixels.width) * std::size_t(pixels.height), 0);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                presented[std::size_t(y * pixels.width + x)] = pixels.row(y)[x];
        // Kept because presented is a flat array: presented_pixel needs the width to find a row.
        presented_width = pixels.width;
        presented_at = ui::rect_at(left, top, pixels.width, pixels.height);
        ++presents;
    }

    int scale() const override { return scale_factor; }

    // Child windows all share the name "child", whatever their caption, in the log as well as in
    // find.
    std::string name() const { return description.parent ? "child" : description.caption; }
    // Coordinates count from the corner of the last presented image, not of the window; reading
    // past the end of the array throws.
    gfx::Pixel presented_pixel(int x, int y) const { return presented.at(std::size_t(y * presented_width + x)); }

    ui::WindowDescription description;
    ui::TWinControl& target;
    bool shown { false };
    ui::IntRect moved_to;
    std::vector<gfx::Pixel> presented;
    int presented_width { 0 };
    ui::IntRect presented_at;
    int presents { 0 };
    int scale_factor { 1 };

private:
    Log& m_log;
    std::vector<Window*>& m_live;
};

// Every character `advance` pixels wide; drawing fills each line's box, ascent to descent.
class Font final : public ui::TextRenderer {
public:
    // Rounds both parts to whole pixels: size 11 gives 10 and 3, size 22 gives 20 and 5.
    explicit Font(int pixel_size)
        : m_metrics { int(std::lround(pixel_size * 0.93)), int(std::lround(pixel_size * 0.24)) }
    {
    }

    // The same at each pixel size, so a larger font is taller but no wider.
    static constexpr int advance = 7;

    ui::LineMetrics metrics() const override { return m_metrics; }
    int text_width(std::string const& utf8) const override { return advance * int(utf8.size()); }
    void draw(gfx::PixelView target, int x, int baseline_y, std::string const& utf8, gfx::Color color) const override
    {
        // Cuts the box to the target, so text may start outside it. The row at baseline + descent
        // is not filled: with ascent 10, descent 3 and baseline 20, rows 10 to 22 are.
        for (int y = std::max(0, baseline_y - m_metrics.ascent); y < std::min(target.height, baseline_y + m_metrics.descent); ++y)
            for (int column = std::max(0, x); column < std::min(target.width, x + text_width(utf8)); ++column)
                target.row(y)[column] = color.to_pixel();
    }

private:
    ui::LineMetrics m_metrics;
};

class Images final : public ui::FrameImages {
public:
    Images(ui::Size size, Log& log)
        : m_buffer(size.width, size.height)
        , m_log(log)
    {
    }

    // The cast gives a writable view from a const method; a single view means there is one buffer
    // to draw in.
    std::vector<gfx::PixelView> buffers() const override { return { const_cast<gfx::PixelBuffer&>(m_buffer).view() }; }
    void sync() override { m_log.add("sync"); }
    void put(int, std::span<gfx::IntRect const>) override { m_log.add("put"); }
    bool has_read(int) override { return true; }
    void wait_until_read(int) override { }
    // As the window's: the program's thread leaves the log alone during a frame pause.
    bool allows_sending_thread() const override { return true; }

private:
    gfx::PixelBuffer m_buffer;
    Log& m_log;
};

class FakeFrontEnd final : public ui::FrontEnd {
public:
    explicit FakeFrontEnd(Log& log, double dpi = 96)
        : m_log(log)
        , m_dpi(dpi)
    {
    }

    ui::Result<std::unique_ptr<ui::NativeWindow>> create_window(ui::WindowDescription const& description,
        ui::TWinControl& target) override
    {
        auto window = std::make_unique<Window>(description, target, m_log, windows);
        // Set before the window is handed out, so its user sees the right scale from the first
        // call.
        window->scale_factor = scale;
        m_log.add("create " + window->name());
        return std::unique_ptr<ui::NativeWindow>(std::move(window));
    }
    ui::Result<std::unique_ptr<ui::FrameImages>> create_frame_images(ui::NativeWindow&, ui::Size size) override
    {
        // Lets a test take the path where no images can be had; nothing is logged or made then.
        if (refuse_images)
            return ui::Error { "no images" };
        return std::unique_ptr<ui::FrameImages>(std::make_unique<Images>(size, m_log));
    }
    ui::Result<std::unique_ptr<ui::TextRenderer>> open_font(int pixel_size) override
    {
        fonts_opened.push_back(pixel_size);
        return std::unique_ptr<ui::TextRenderer>(std::make_unique<Font>(pixel_size));
    }
    double text_dpi() const override { return m_dpi; }
    ui::Size screen_size() const override { return { 1024, 768 }; }
    void flush() override { m_log.add("flush"); }

    // The last window made with this caption ("child" for a child window).
    Window* find(std::string const& name) const
    {
        // Goes backwards because windows are appended as they are made, so the newest match comes
        // first.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if ((*it)->name() == name)
                return *it;
        // Also the result once the window has been destroyed, since it is then off the list.
        return nullptr;
    }

    // Not owned: the caller of create_window holds the window, and its destructor takes the
    // pointer out.
    std::vector<Window*> windows; // those that are still there
    bool refuse_images { false };
    int scale { 1 }; // of the windows made from now on
    std::vector<int> fonts_opened; // their pixel sizes

private:
    Log& m_log;
    double m_dpi;
};

}
