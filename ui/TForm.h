#pragma once

#include "FormDescription.h"
#include "TCanvas.h"
#include "TopLevelWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// A main window made from a form description: its client area sits where the original's
// frame would have put it, it is erased to the form's colour, and its canvas draws on it.
// Made in two steps: the constructor keeps the description and the derived form's controls
// join it; `create` then opens the font and makes the windows and the canvas.
class TForm : public TopLevelWindow, public ControlContainer {
public:
    TForm(TApplication&, FormDescription const&);
    ~TForm() override;

    // TApplication::create_form calls this once the form is constructed.
    Result<void> create();

    TCanvas& canvas() { return *m_canvas; }

    void show();
    void close() override;
    void end_of_dispatch() override;

    // Controls join in tab order; the first one has the focus. They are created with the
    // form, so they join before `create`.
    TWinControl& container() override { return *this; }
    void add_control(ChildControl&, ControlDescription const&) override;
    void remove_control(ChildControl&) override;

    void handle_input(Input const&) override;

    // The client area of a form stored with `description`'s outer rectangle.
    static IntRect client_area(FormDescription const& description);
    // A control's rectangle scaled from the layout's text height to the font's.
    static IntRect scaled(ControlDescription const&, int layout_text_height, int measured_text_height);

protected:
    ChildControl* focused_control() override;
    void first_shown() override;

private:
    struct Control {
        ChildControl* control;
        ControlDescription description;
    };

    IntRect m_client;
    gfx::Color m_color;
    std::string m_caption;
    int m_font_height;
    int m_layout_text_height;
    std::optional<ScaledFont> m_font;
    std::optional<TCanvas> m_canvas;
    std::vector<Control> m_controls; // in tab order
};

}
