// The page's program: the desktop's form on the page's windows. The page's script starts it,
// feeds it the browser's events and calls `varnholm_step` once a task while a run plays.
#include "BrowserFrontEnd.h"

#include <form/MainForm.h>
#include <ui/TApplication.h>

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

namespace {

// The page's program is called "varnholm", as the desktop's executable is.
ui::TApplication& application()
{
    static ui::TApplication application("varnholm");
    return application;
}

web::FrontEnd* front_end = nullptr;

}

extern "C" {

// Makes the form and shows it; false, with the reason on the console, if it cannot be made.
EMSCRIPTEN_KEEPALIVE int varnholm_start()
{
    auto made = std::make_unique<web::FrontEnd>();
    front_end = made.get();
    application().initialize(std::move(made));
    if (auto created = application().create_form(Form1); !created) {
        std::fprintf(stderr, "varnholm: %s\n", created.error().message.c_str());
        return 0;
    }
    Form1->show();
    return 1;
}

// An input for window `id` (front_end.js numbers the kinds): 0 a key (Key, pressed, code,
// repeat), 1 the pointer (Kind, x, y), 2 the focus (gained), 3 a close request, 4 shown, 5
// the whole window exposed.
EMSCRIPTEN_KEEPALIVE void varnholm_input(int id, int kind, int a, int b, int c, int d)
{
    auto target = front_end ? front_end->target(id) : std::nullopt;
    if (!target)
        return;
    ui::Input input;
    switch (kind) {
    case 0:
        input = ui::KeyInput { ui::Key(a), b != 0, c, d != 0 };
        break;
    case 1:
        input = ui::PointerInput { ui::PointerInput::Kind(a), b, c };
        break;
    case 2:
        input = ui::FocusInput { a != 0 };
        break;
    case 3:
        input = ui::CloseRequest {};
        break;
    case 4:
        input = ui::ShownInput {};
        break;
    case 5:
        input = ui::ExposeInput { { 0, 0, target->size.width, target->size.height } };
        break;
    default:
        return;
    }
    application().dispatch(*target->control, input);
}

EMSCRIPTEN_KEEPALIVE int varnholm_stepping() { return application().stepping() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void varnholm_step() { application().step(); }

EMSCRIPTEN_KEEPALIVE int varnholm_runs() { return Form1 ? Form1->runs() : 0; }

EMSCRIPTEN_KEEPALIVE int varnholm_frame_drawn() { return Form1 ? Form1->frame_drawn() : -1; }

EMSCRIPTEN_KEEPALIVE void varnholm_present_frames()
{
    if (front_end)
        front_end->present_frames();
}

}
