#include "MainForm.h"

#include <animation/PlayRun.h>
#include <ui/SystemColors.h>
#include <ui/TApplication.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

TForm1* Form1 = nullptr;

namespace {

// The stored form: outer rectangle, caption, colour, and the 8-point font of a 96-dpi
// layout whose "0" is 13 pixels high.
constexpr ui::FormDescription form1_description {
    .left = -4,
    .top = -4,
    .width = 1032,
    .height = 746,
    .caption = "Coming in Varnholm",
    .color = ui::clBtnFace,
    .font_height = -11,
    .pixels_per_inch = 96,
    .text_height = 13,
};

constexpr ui::ControlDescription button1_description {
    .left = 16,
    .top = 16,
    .width = 89,
    .height = 33,
    .caption = "Play",
    .tab_order = 0,
};

// Holds each frame until one period after it began, when a period is set.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(std::optional<Clock::duration> period)
        : m_period(period)
        , m_frame_start(period ? Clock::now() : Clock::time_point {})
    {
    }

    void hold()
    {
        if (!m_period)
            return;
        Clock::time_point next = m_frame_start + *m_period;
        Clock::time_point now = Clock::now();
        // A frame that took longer than the period is not made up for by rushing the next.
        if (now < next)
            std::this_thread::sleep_until(next);
        m_frame_start = now < next ? next : now;
    }

private:
    std::optional<Clock::duration> m_period;
    Clock::time_point m_frame_start;
};

// The message box names the file as the program opened it; a person who started the
// program from a terminal also learns there where it looked, and why it failed.
animation::ReportedLoads reported_loads(animation::PictureFolder const& folder, ui::TApplication const& application)
{
    return animation::ReportedLoads(folder, [&application](std::string const& reason) {
        std::fprintf(stderr, "%s: %s\n", application.executable_name().c_str(), reason.c_str());
    });
}

}

TForm1::TForm1(ui::TApplication& application)
    : ui::TForm(application, form1_description)
    , Button1(*this, button1_description)
{
    Button1.OnClick = [this](ui::TButton& sender) { Button1Click(sender); };
}

// The run goes to the application one frame a step (TApplication::start_stepped): a front end
// that can block steps it to the end before it reads another input, as the original's click
// did, and one that must give control back between frames steps it once a task.
void TForm1::Button1Click(ui::TButton&)
{
    struct Run {
        std::optional<animation::ReportedLoads> from_folder;
        FramePacer pacer;
        std::optional<animation::PlayRun> play;
    };
    auto run = std::make_shared<Run>(Run { {}, FramePacer(m_frame_period), {} });
    animation::PictureSource const* pictures = m_own_pictures;
    if (!pictures)
        pictures = &run->from_folder.emplace(reported_loads(m_pictures, application()));
    // A frame is complete at its pause: it goes to the window during the pause, which the
    // canvas's own thread spends copying and sending it where the front end allows, and the
    // program waits for nothing.
    run->play.emplace(canvas(), *pictures, [this, pacer = &run->pacer] {
        canvas().end_frame_during([pacer] {
            animation::frame_pause();
            pacer->hold();
        });
    });
    ++m_runs;
    application().start_stepped([this, run] {
        bool more = run->play->step();
        m_frame_drawn = run->play->failure() ? run->play->next_frame() : run->play->next_frame() - 1;
        // Out of the click as out of the run in it: the error reaches the message box.
        if (run->play->failure())
            std::rethrow_exception(run->play->failure());
        return !more;
    });
}
