#pragma once

#include "Connection.h"
#include "EventSource.h"

#include <ui/FrontEnd.h>

#include <memory>
#include <string>

namespace x11 {

// The program's windows on an X server: Xlib windows with the properties window managers
// read, shared-memory images with the plain fallback, Xft text.
class X11FrontEnd final : public ui::FrontEnd {
public:
    // Connects to `display_name` (empty: $DISPLAY). `executable_name` and `title` name the
    // program to window managers and prefix the line a lost connection ends it with. Each
    // window pixel is `scale` x `scale` of the screen's.
    static Result<std::unique_ptr<X11FrontEnd>> open(std::string const& display_name, std::string executable_name,
        std::string title, int scale = 1);
    ~X11FrontEnd() override;

    Result<std::unique_ptr<ui::NativeWindow>> create_window(ui::WindowDescription const&, ui::TWinControl& target) override;
    Result<std::unique_ptr<ui::FrameImages>> create_frame_images(ui::NativeWindow&, ui::Size) override;
    Result<std::unique_ptr<ui::TextRenderer>> open_font(int pixel_size) override;
    double text_dpi() const override { return m_dpi; }
    ui::Size screen_size() const override;
    void flush() override { m_connection->flush(); }

    Connection& connection() const { return *m_connection; }
    EventSource& events() { return m_events; }

private:
    X11FrontEnd(std::unique_ptr<Connection>, std::string executable_name, std::string title, int scale);

    std::unique_ptr<Connection> m_connection;
    EventSource m_events;
    std::string m_executable_name;
    std::string m_title;
    double m_dpi;
    int m_scale;
};

}
