#pragma once

#include "Font.h"
#include "FormDescription.h"
#include "Gc.h"
#include "TWinControl.h"
#include "WindowProperties.h"
#include "XftTextDraw.h"

#include <functional>
#include <optional>
#include <string>

namespace x11 {

class TForm;

// A push button in its own child window, so that drawing on the form never covers it.
// Drawn in the classic raised look; while it has the focus it is the default button, with
// a black frame and a dotted focus rectangle. Enter clicks on press, Space on release, the
// mouse when pressed and released inside; Escape does nothing.
class TButton final : public TWinControl {
public:
    // A button on a form, from its description: the form creates it with itself, at the
    // description's rectangle scaled with the form's font.
    TButton(TForm&, ControlDescription const&);
    // A button on another top-level window, e.g. a message box, which creates it.
    TButton(TWinControl& parent, std::string caption);
    ~TButton() override;

    // Makes the button's window at `bounds` in its parent and what draws its caption.
    Result<void> create(Font const&, WindowRect const& bounds);

    std::function<void(TButton&)> OnClick;

    WindowRect bounds() const { return m_bounds; }
    void set_focused(bool);

    // Keys arrive at the top-level window that has the focus, which hands them on here.
    void key_press(XKeyEvent const&);
    void key_release(XKeyEvent const&);

    void handle_event(XEvent const&) override;
    TWinControl& top_level() override { return m_parent.top_level(); }

private:
    void set_pressed(bool);
    void click();
    void paint();
    bool inside(int x, int y) const;

    TWinControl& m_parent;
    TForm* m_form { nullptr };
    std::string m_caption;
    // Set by `create`.
    Font const* m_font { nullptr };
    WindowRect m_bounds;
    std::optional<Gc> m_gc;
    std::optional<XftTextDraw> m_text;
    bool m_focused { false };
    bool m_pressed { false };
    bool m_space_down { false };
    bool m_mouse_down { false };
};

}
