#include "view2.h"

#include <animation/PlayRun.h>
#include <graphics/SystemColors.h>

TForm1* Form1 = nullptr;

namespace {

// The stored form: outer rectangle, caption, colour, and the 8-point font of a 96-dpi
// layout whose "0" is 13 pixels high.
constexpr x11::FormDescription form1_description {
    .left = -4,
    .top = -4,
    .width = 1032,
    .height = 746,
    .caption = "Coming in Varnholm",
    .color = gfx::clBtnFace,
    .font_height = -11,
    .pixels_per_inch = 96,
    .text_height = 13,
};

constexpr x11::ControlDescription button1_description {
    .left = 16,
    .top = 16,
    .width = 89,
    .height = 33,
    .caption = "Play",
    .tab_order = 0,
};

}

TForm1::TForm1(x11::TApplication& application)
    : x11::TForm(application, form1_description)
    , Button1(*this, button1_description)
{
    Button1.OnClick = [this](x11::TButton& sender) { Button1Click(sender); };
}

void TForm1::Button1Click(x11::TButton&)
{
    // A frame is complete at its pause: it goes to the server, which copies it to the window
    // during the pause, while the program waits for nothing.
    animation::play(canvas(), m_pictures, [this] {
        canvas().end_frame();
        animation::frame_pause();
    });
}
