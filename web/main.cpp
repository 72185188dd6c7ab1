// The page's program: the desktop's form on the page's windows. The page's script starts it,
// feeds it the browser's events and calls `varnholm_step` once a task while a run plays.
#include "BrowserFrontEnd.h"
#include "HeldPictures.h"

#include <form/MainForm.h>
#include <ui/TApplication.h>

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The kinds of input varnholm_input takes. The page holds no numbers of its own for these, nor
// for ui's keys and pointer kinds: it is given them at the start (varnholm_input_codes).
enum class PageInput { Key, Pointer, Focus, Close, Shown, Exposed };

// The page's program is called "varnholm", as the desktop's executable is.
ui::TApplication& application()
{
    static ui::TApplication application("varnholm");
    return application;
}

web::BrowserFrontEnd* front_end = nullptr;

// The pictures Play loads, as the page gives them; a failed load is told on the console, as
// the desktop tells it on standard error.
web::HeldPictures& pictures()
{
    static web::HeldPictures pictures([](std::string const& reason) {
        std::fprintf(stderr, "%s: %s\n", application().executable_name().c_str(), reason.c_str());
    });
    return pictures;
}

}

extern "C" {

// The page's side, in front_end.js.
void varnholm_input_codes(int key, int pointer, int focus, int close, int shown, int exposed, int enter, int space,
    int escape, int other, int press, int release, int motion);

// Hands the page the input codes, then makes the form and shows it; false, with the reason on
// the console, if it cannot be made.
EMSCRIPTEN_KEEPALIVE int varnholm_start()
{
    using Kind = ui::PointerInput::Kind;
    varnholm_input_codes(int(PageInput::Key), int(PageInput::Pointer), int(PageInput::Focus), int(PageInput::Close),
        int(PageInput::Shown), int(PageInput::Exposed), int(ui::Key::Enter), int(ui::Key::Space), int(ui::Key::Escape),
        int(ui::Key::Other), int(Kind::Press), int(Kind::Release), int(Kind::Motion));
    auto made = std::make_unique<web::BrowserFrontEnd>();
    front_end = made.get();
    application().initialize(std::move(made));
    if (auto created = application().create_form(Form1); !created) {
        std::fprintf(stderr, "varnholm: %s\n", created.error().message.c_str());
        return 0;
    }
    Form1->set_pictures(pictures());
    Form1->show();
    return 1;
}

// Room in the program's memory for the `size` bytes of the picture file called `name`, which
// the page writes there before the next run; null when there is no memory for them (or no
// bytes). See web::HeldPictures.
EMSCRIPTEN_KEEPALIVE std::uint8_t* varnholm_hold_picture(char const* name, int size)
{
    return size < 0 ? nullptr : pictures().hold(name, std::size_t(size));
}

// The page has no picture called `name`: a run that loads it fails as on a missing file.
EMSCRIPTEN_KEEPALIVE void varnholm_forget_picture(char const* name)
{
    pictures().forget(name);
}

// An input for window `id`: a key (Key, pressed, code, repeat), the pointer (Kind, x, y), the
// focus (gained), a close request, shown, or the whole window exposed.
EMSCRIPTEN_KEEPALIVE void varnholm_input(int id, int kind, int a, int b, int c, int d)
{
    auto target = front_end ? front_end->target(id) : std::nullopt;
    if (!target)
        return;
    ui::Input input;
    switch (PageInput(kind)) {
    case PageInput::Key:
        input = ui::KeyInput { ui::Key(a), b != 0, c, d != 0 };
        break;
    case PageInput::Pointer:
        input = ui::PointerInput { ui::PointerInput::Kind(a), b, c };
        break;
    case PageInput::Focus:
        input = ui::FocusInput { a != 0 };
        break;
    case PageInput::Close:
        input = ui::CloseRequest {};
        break;
    case PageInput::Shown:
        input = ui::ShownInput {};
        break;
    case PageInput::Exposed:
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
