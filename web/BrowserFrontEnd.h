#pragma once

#include <ui/FrontEnd.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace web {

// The program's windows as elements of the page: the main form the page's client area, a
// button a <button> holding a canvas, a message box a modal <dialog>. The page's event
// listeners (front_end_pre.js) turn the browser's events into ui inputs, which varnholm_input
// (main.cpp) pushes to the application one at a time, never from inside another dispatch.
class BrowserFrontEnd final : public ui::FrontEnd {
public:
    BrowserFrontEnd() = default;
    ~BrowserFrontEnd() override = default;

    ui::Result<std::unique_ptr<ui::NativeWindow>> create_window(ui::WindowDescription const&, ui::TWinControl& target) override;
    ui::Result<std::unique_ptr<ui::FrameImages>> create_frame_images(ui::NativeWindow&, ui::Size) override;
    ui::Result<std::unique_ptr<ui::TextRenderer>> open_font(int pixel_size) override;
    // CSS pixels, which are 1/96 inch.
    double text_dpi() const override { return 96; }
    ui::Size screen_size() const override;
    // The browser shows what was presented once the page gives control back.
    void flush() override { }

    struct Target {
        ui::TWinControl* control;
        ui::Size size;
    };
    // The control of window `id`, if that window is still there.
    std::optional<Target> target(int id) const;
    void forget(int id) { m_targets.erase(id); }

    // Shows what the form's canvas sent since the last time, if anything.
    void present_frames();

private:
    int m_next_id { 1 };
    std::map<int, Target> m_targets;
    std::vector<class CanvasFrames*> m_frames;
    friend class CanvasFrames;
};

}
