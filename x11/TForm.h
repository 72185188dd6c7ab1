#pragma once

#include "Font.h"
#include "FormDescription.h"
#include "TCanvas.h"
#include "TWinControl.h"
#include "WindowProperties.h"

#include <memory>
#include <vector>

namespace x11 {

class TButton;

// A main window made from a form description: its client area sits where the original's
// frame would have put it, it is erased to the form's colour, and its canvas draws on it.
class TForm : public TWinControl {
public:
    TForm(TApplication&, FormDescription const&);
    ~TForm() override;

    TCanvas& canvas() { return *m_canvas; }
    Font const& font() const { return *m_font; }
    gfx::Color color() const { return m_color; }
    WindowRect client_rect() const { return m_client; }

    // A control's rectangle scaled from the layout's text height to the font's.
    WindowRect scaled(ControlDescription const&) const;

    void show();
    // Gives the keyboard focus back to the form, e.g. after a message box.
    void activate();
    void close();

    // Controls register as tab stops; the first one in tab order has the focus.
    void add_tab_stop(TButton&, int tab_order);
    void remove_tab_stop(TButton&);

    void handle_event(XEvent const&) override;

private:
    void set_active(bool);
    TButton* focused_control() const;

    WindowRect m_client;
    gfx::Color m_color;
    std::unique_ptr<Font> m_font;
    int m_layout_text_height;
    std::unique_ptr<TCanvas> m_canvas;
    std::vector<std::pair<int, TButton*>> m_tab_stops;
    bool m_active { false };
    bool m_placed { false };
};

}
