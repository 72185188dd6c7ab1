#pragma once

#include "TButton.h"
#include "TopLevelWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

// The modal error box: the stop icon, the message and an OK button with the focus. Enter,
// Space, Escape, a click on OK and the box's close request dismiss it. It never waits: the
// application keeps it up until `closed`.
class MessageBox final : public TopLevelWindow {
public:
    // A box of `owner` (null: of no window), not shown yet.
    static Result<std::unique_ptr<MessageBox>> create(TApplication&, std::string const& caption, std::string const& text,
        TopLevelWindow const* owner);
    ~MessageBox() override;

    void show();
    bool closed() const { return m_closed; }
    void close() override { m_closed = true; }

    void handle_input(Input const&) override;

    struct Layout {
        IntRect box;
        IntRect icon;
        IntRect ok;
        int text_left;
        int text_top;
        friend bool operator==(Layout const&, Layout const&) = default;
    };
    // Where everything goes for `lines` in `font`, the box centred on a screen of `screen`.
    static Layout layout(std::vector<std::string> const& lines, TextRenderer const& font, Size screen);

    // The box's client area, OK aside: the icon and the lines on the button face.
    static void draw(gfx::PixelView target, Layout const&, std::vector<std::string> const& lines,
        std::vector<gfx::Pixel> const& icon, TextRenderer const& font);
    // The layout `scale` times as large, for drawing in device pixels.
    static Layout scaled(Layout const&, int scale);

protected:
    ChildControl* focused_control() override { return &m_ok; }

private:
    MessageBox(TApplication&, std::vector<std::string> lines, ScaledFont font);
    // `text`, whole, is what a reader of the screen is given for the box.
    Result<void> create_windows(std::string const& caption, std::string const& text, TopLevelWindow const* owner);

    void paint();

    std::vector<std::string> m_lines;
    ScaledFont m_font;
    Layout m_layout;
    std::vector<gfx::Pixel> m_icon;
    int m_icon_scale { 1 }; // the scale m_icon is drawn for
    std::vector<gfx::Pixel> m_pixels;
    TButton m_ok;
    bool m_closed { false };
};

}
