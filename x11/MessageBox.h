#pragma once

#include "BorrowedImage.h"
#include "Gc.h"
#include "TButton.h"
#include "TWinControl.h"
#include "WindowProperties.h"
#include "XftTextDraw.h"

#include <optional>

#include <string>
#include <vector>

namespace x11 {

// The modal error box: the stop icon, the message and an OK button with the focus. Enter,
// Space, Escape, a click on OK and the box's close request dismiss it.
class MessageBox final : public TWinControl {
public:
    MessageBox(TApplication&, std::string const& caption, std::string const& text, Window owner);
    ~MessageBox() override;

    void show();
    bool closed() const { return m_closed; }

    void handle_event(XEvent const&) override;

private:
    struct Layout {
        WindowRect box;
        WindowRect icon;
        WindowRect ok;
        int text_left;
        int text_top;
    };
    MessageBox(TApplication&, std::string const& caption, std::vector<std::string> lines, Window owner, Layout const&);
    static Layout layout(TApplication&, std::vector<std::string> const& lines);

    void paint();
    void dismiss() { m_closed = true; }

    std::vector<std::string> m_lines;
    Layout m_layout;
    Gc m_gc;
    std::optional<XftTextDraw> m_text;
    std::vector<gfx::Pixel> m_icon_pixels;
    BorrowedImage m_icon;
    TButton m_ok;
    bool m_closed { false };
    bool m_focus_given { false };
};

}
