#pragma once

#include "BorrowedImage.h"
#include "Gc.h"
#include "TButton.h"
#include "TopLevelWindow.h"
#include "WindowProperties.h"
#include "XftTextDraw.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x11 {

// The modal error box: the stop icon, the message and an OK button with the focus. Enter,
// Space, Escape, a click on OK and the box's close request dismiss it.
class MessageBox final : public TopLevelWindow {
public:
    // A box of `owner` (None: of no window), not shown yet.
    static Result<std::unique_ptr<MessageBox>> create(TApplication&, std::string const& caption, std::string const& text,
        Window owner);
    ~MessageBox() override;

    void show();
    bool closed() const { return m_closed; }
    void close() override { m_closed = true; }

    void handle_event(XEvent const&) override;

protected:
    TButton* focused_control() override { return &m_ok; }

private:
    struct Layout {
        WindowRect box;
        WindowRect icon;
        WindowRect ok;
        int text_left;
        int text_top;
    };
    MessageBox(TApplication&, std::vector<std::string> lines);
    static Layout layout(TApplication&, std::vector<std::string> const& lines);
    Result<void> create_windows(std::string const& caption, Window owner);

    void paint();

    std::vector<std::string> m_lines;
    Layout m_layout;
    std::vector<gfx::Pixel> m_icon_pixels;
    BorrowedImage m_icon;
    std::optional<Gc> m_gc;
    std::optional<XftTextDraw> m_text;
    TButton m_ok;
    bool m_closed { false };
};

}
