#pragma once

#include <x11/TButton.h>
#include <x11/TForm.h>

// The main window: the form of the animation with its Play button.
class TForm1 : public x11::TForm {
public:
    explicit TForm1(x11::TApplication&);

    x11::TButton Button1;

    void Button1Click(x11::TButton& sender);
};

extern TForm1* Form1;
