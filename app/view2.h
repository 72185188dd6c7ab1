#pragma once

#include <animation/PictureSource.h>
#include <x11/TButton.h>
#include <x11/TForm.h>

#include <utility>

// The main window: the form of the animation with its Play button.
class TForm1 : public x11::TForm {
public:
    explicit TForm1(x11::TApplication&);

    x11::TButton Button1;

    void Button1Click(x11::TButton& sender);

    // Where Play loads its pictures from: the working directory unless set otherwise, as for
    // a benchmark that runs anywhere.
    void set_pictures(animation::PictureFolder pictures) { m_pictures = std::move(pictures); }

private:
    animation::PictureFolder m_pictures;
};

extern TForm1* Form1;
