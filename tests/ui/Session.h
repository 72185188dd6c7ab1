#pragma once

// An application on the fake front end with a form like the program's: one Play button that
// counts its clicks and runs what the test gives it.

#include "FakeFrontEnd.h"

#include <ui/SystemColors.h>
#include <ui/TApplication.h>
#include <ui/TButton.h>
#include <ui/TForm.h>

#include <gtest/gtest.h>

#include <functional>

namespace fake {

inline constexpr ui::FormDescription form_description { -4, -4, 1032, 746, "Test form", ui::clBtnFace, -11, 96, 13 };
inline constexpr ui::ControlDescription play_description { 16, 16, 89, 33, "Play", 0 };

class TestForm : public ui::TForm {
public:
    explicit TestForm(ui::TApplication& application)
        : ui::TForm(application, form_description)
        , Button1(*this, play_description)
    {
        Button1.OnClick = [this](ui::TButton&) {
            // Counted before the callback runs, so the callback can tell a first click from a
            // later one, and a click that throws still counts.
            ++clicks;
            if (on_click)
                on_click();
        };
    }

    ui::TButton Button1;
    int clicks { 0 };
    std::function<void()> on_click;
};

// The form made, shown and active, as after start-up.
struct Session {
    // Its windows at `scale` device pixels per window pixel.
    explicit Session(double dpi = 96, int scale = 1)
    {
        auto made = std::make_unique<FakeFrontEnd>(log, dpi);
        made->scale = scale;
        front_end = made.get();
        application.initialize(std::move(made));
        auto created = application.create_form(form);
        EXPECT_TRUE(created);
        form->show();
        application.dispatch(*form, ui::ShownInput {});
        application.dispatch(*form, ui::FocusInput { true });
    }

    Window& window_of(ui::TWinControl const& control) const
    {
        for (Window* window : front_end->windows)
            if (&window->target == &control)
                return *window;
        throw std::logic_error("no window for that control");
    }

    Log log;
    FakeFrontEnd* front_end { nullptr };
    ui::TApplication application { "test-program" };
    TestForm* form { nullptr };
};

inline ui::KeyInput press(ui::Key key) { return { key, true, int(key) }; }
inline ui::KeyInput release(ui::Key key) { return { key, false, int(key) }; }
// The platform's auto-repeat of a held key.
inline ui::KeyInput repeat(ui::Key key) { return { key, true, int(key), true }; }
inline ui::PointerInput pointer(ui::PointerInput::Kind kind, int x, int y) { return { kind, x, y }; }

}
