#pragma once

#include <animation/PictureSource.h>
#include <ui/TButton.h>
#include <ui/TForm.h>

#include <chrono>
#include <optional>
#include <utility>

// The main window: the form of the animation with its Play button.
class TForm1 : public ui::TForm {
public:
    explicit TForm1(ui::TApplication&);

    ui::TButton Button1;

    void Button1Click(ui::TButton& sender);

    // Where Play loads its pictures from: the working directory unless set otherwise, by
    // --dir or by a benchmark that runs anywhere.
    void set_pictures(animation::PictureFolder pictures) { m_pictures = std::move(pictures); }

    // Frames at least this far apart, start to start, for a run a person can follow; by
    // default each frame follows the one before as soon as its pause ends.
    void set_frame_period(std::chrono::steady_clock::duration period) { m_frame_period = period; }

private:
    animation::PictureFolder m_pictures;
    std::optional<std::chrono::steady_clock::duration> m_frame_period;
};

extern TForm1* Form1;
