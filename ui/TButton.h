#pragma once

#include "FormDescription.h"
#include "TWinControl.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

// A push button in its own child window, so that drawing on the form never covers it.
// Drawn in the classic raised look; while it has the focus it is the default button, with
// a black frame and a dotted focus rectangle. Enter clicks on press, Space on release, the
// pointer when pressed and released inside; Escape does nothing.
class TButton final : public ChildControl {
public:
    // A button on a form, from its description: the form creates it with itself, at the
    // description's rectangle scaled with the form's font.
    TButton(ControlContainer&, ControlDescription const&);
    // A button on another top-level window, e.g. a message box, which creates it.
    TButton(TWinControl& parent, std::string caption);
    ~TButton() override;

    Result<void> create(ScaledFont&, IntRect const& bounds) override;

    std::function<void(TButton&)> OnClick;

    void set_focused(bool) override;
    void key_input(KeyInput const&) override;
    void handle_input(Input const&) override;

    // How the button looks now.
    struct Look {
        bool focused;
        bool pressed;
        friend bool operator==(Look const&, Look const&) = default;
    };
    Look look() const { return { m_focused, m_pressed }; }

    // The button's pixels in that look, as big as `target`, its caption in `font`; at
    // `scale`, `target` is in device pixels and its edges and focus dots are `scale` x `scale`
    // blocks, the caption in a font of that size.
    static void draw(gfx::PixelView target, Look, std::string const& caption, TextRenderer const& font, int scale = 1);

private:
    void set_pressed(bool);
    void click();
    void paint();
    bool inside(int x, int y) const;

    ControlContainer* m_container { nullptr };
    std::string m_caption;
    // Set by `create`.
    ScaledFont* m_font { nullptr };
    IntRect m_bounds;
    std::vector<gfx::Pixel> m_pixels;
    bool m_focused { false };
    bool m_pressed { false };
    bool m_space_down { false };
    bool m_mouse_down { false };
};

}
