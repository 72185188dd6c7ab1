#pragma once

#include "Font.h"
#include "FormDescription.h"
#include "TCanvas.h"
#include "TopLevelWindow.h"
#include "WindowProperties.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x11 {

class TButton;

// A main window made from a form description: its client area sits where the original's
// frame would have put it, it is erased to the form's colour, and its canvas draws on it.
// Made in two steps: the constructor keeps the description and the derived form's controls
// join it; `create` then opens the font and makes the windows and the canvas.
class TForm : public TopLevelWindow {
public:
    TForm(TApplication&, FormDescription const&);
    ~TForm() override;

    // TApplication::create_form calls this once the form is constructed.
    Result<void> create();

    TCanvas& canvas() { return *m_canvas; }
    gfx::Color color() const { return m_color; }
    WindowRect client_rect() const { return m_client; }

    void show();
    void close() override;

    // Controls join in tab order; the first one has the focus. They are created with the
    // form, so they join before `create`.
    void add_control(TButton&, ControlDescription const&);
    void remove_control(TButton&);

    void handle_event(XEvent const&) override;

protected:
    TButton* focused_control() override;
    void first_mapped() override;

private:
    struct Control {
        TButton* button;
        ControlDescription description;
    };

    // A control's rectangle scaled from the layout's text height to the font's.
    WindowRect scaled(ControlDescription const&) const;

    WindowRect m_client;
    gfx::Color m_color;
    std::string m_caption;
    int m_font_height;
    int m_layout_text_height;
    std::unique_ptr<Font> m_font;
    std::optional<TCanvas> m_canvas;
    std::vector<Control> m_controls; // in tab order
};

}
