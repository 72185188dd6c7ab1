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
    // --dir or by a benchmark that runs anywhere, each failed load told on standard error;
    // or pictures of the caller's (the page's), which tell of a failed load themselves and
    // must outlive the form.
    void set_pictures(animation::PictureFolder pictures)
    {
        m_pictures = std::move(pictures);
        m_own_pictures = nullptr;
    }
    void set_pictures(animation::PictureSource const& pictures) { m_own_pictures = &pictures; }

    // Frames at least this far apart, start to start, for a run a person can follow; by
    // default each frame follows the one before as soon as its pause ends.
    void set_frame_period(std::chrono::steady_clock::duration period) { m_frame_period = period; }

    // The frame the run drew last, 0..700, whole or as far as a failed load let it go; -1
    // before the first.
    int frame_drawn() const { return m_frame_drawn; }
    // How many runs Play has started, so that a run started by a press held during the one
    // before can be told from it.
    int runs() const { return m_runs; }

private:
    animation::PictureFolder m_pictures;
    animation::PictureSource const* m_own_pictures { nullptr };
    std::optional<std::chrono::steady_clock::duration> m_frame_period;
    int m_frame_drawn { -1 };
    int m_runs { 0 };
};

extern TForm1* Form1;
