#include "TApplication.h"

#include "ApplicationTitle.h"
#include "MessageBox.h"
#include "TForm.h"
#include "TextMetrics.h"
#include "WindowProperties.h"

#include <graphics/Error.h>

#include <X11/XKBlib.h>

#include <csignal>
#include <new>
#include <string>

namespace x11 {

namespace {

// The message box's font: the system's 8-point face, 11 pixels at 96 dpi.
constexpr int message_font_height = -11;

bool is_input(XEvent const& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        return true;
    default:
        return false;
    }
}

// Matches the presses of `press`'s key that wait behind it with no release of that key before
// them: the auto-repeats of a key still held, which with detectable auto-repeat come with no
// releases between. XCheckIfEvent shows the predicate the queue from its head on every call.
struct RepeatScan {
    XKeyEvent const& press;
    bool released { false };
};

Bool is_auto_repeat(Display*, XEvent* event, XPointer argument)
{
    auto& scan = *reinterpret_cast<RepeatScan*>(argument);
    if (scan.released || (event->type != KeyPress && event->type != KeyRelease) || event->xkey.keycode != scan.press.keycode)
        return False;
    if (event->type == KeyRelease) {
        scan.released = true;
        return False;
    }
    return event->xkey.window == scan.press.window;
}

// The original's platform folds the auto-repeats that pile up while the program is busy into
// the one key message waiting, with a repeat count: a key held through a run adds one run,
// not one per repeat. Presses and releases given separately are kept.
void fold_auto_repeats(Display* display, XKeyEvent const& press)
{
    XEvent repeat;
    for (RepeatScan scan { press }; XCheckIfEvent(display, &repeat, is_auto_repeat, reinterpret_cast<XPointer>(&scan));)
        scan.released = false;
}

}

TApplication::TApplication(std::string const& argv0)
{
    std::string executable = running_executable(argv0);
    m_title = application_title(executable);
    m_executable_name = executable_base_name(executable);
}

TApplication::~TApplication()
{
    m_forms.clear();
    m_message_font.reset();
    if (m_connection)
        exit_on_lost_window({});
}

Result<void> TApplication::initialize(std::string const& display_name)
{
    auto connection = Connection::open(display_name);
    if (!connection)
        return connection.error();
    m_connection = std::move(*connection);
    exit_on_lost_connection(m_executable_name);
    exit_on_lost_window([this](Window window) { return m_controls.contains(window); });
    // Writing to a server that went away must end in the lost-connection line, not in a
    // silent death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Held keys then repeat as presses only: Space clicks once however long it is held, and
    // the repeats of a held Enter can be told from new presses (see next_event).
    XkbSetDetectableAutoRepeat(m_connection->display(), True, nullptr);

    auto font = Font::open(*m_connection, form_font_family,
        font_pixel_size(message_font_height, font_dpi(m_connection->display())));
    if (!font)
        return font.error();
    m_message_font = std::move(*font);
    return {};
}

void TApplication::add_form(std::unique_ptr<TForm> form)
{
    if (!m_main_form)
        m_main_form = form.get();
    m_forms.push_back(std::move(form));
}

void TApplication::register_control(TWinControl& control)
{
    m_controls[control.handle()] = &control;
}

void TApplication::unregister_control(TWinControl& control)
{
    m_controls.erase(control.handle());
}

Result<void> TApplication::run()
{
    if (m_main_form) {
        m_main_form->show();
        while (process_one_event()) {
        }
    }
    if (m_failure)
        return *m_failure;
    return {};
}

void TApplication::fail(Error error)
{
    if (!m_failure)
        m_failure = std::move(error);
    m_terminated = true;
}

bool TApplication::process_one_event()
{
    if (m_terminated)
        return false;
    dispatch(next_event());
    return !m_terminated;
}

XEvent TApplication::next_event()
{
    XEvent event;
    XNextEvent(m_connection->display(), &event);
    if (event.type == KeyPress)
        fold_auto_repeats(m_connection->display(), event.xkey);
    return event;
}

bool TApplication::blocked_by_modal(TWinControl& control, XEvent const& event) const
{
    if (!m_modal || &control.top_level() == m_modal)
        return false;
    return is_input(event) || is_close_request(*m_connection, event);
}

void TApplication::dispatch(XEvent const& event)
{
    auto found = m_controls.find(event.xany.window);
    if (found == m_controls.end())
        return;
    TWinControl& control = *found->second;
    // The program unregisters a window before it destroys it: this one went by another
    // client's hand, and with it everything it showed.
    if (event.type == DestroyNotify && event.xdestroywindow.window == control.handle())
        end_for_lost_window();
    if (blocked_by_modal(control, event))
        return;
    try {
        control.handle_event(event);
    } catch (std::exception const& error) {
        end_of_dispatch();
        if (auto shown = show_exception(error); !shown)
            fail(shown.error());
        return;
    }
    end_of_dispatch();
}

void TApplication::end_of_dispatch()
{
    for (auto& form : m_forms)
        form->canvas().release();
}

Result<void> TApplication::show_exception(std::exception const& error)
{
    Window owner = m_main_form ? m_main_form->handle() : None;
    auto created = MessageBox::create(*this, m_title, gfx::message_box_text(gfx::error_message(error)), owner);
    if (!created)
        return created.error();
    MessageBox& box = **created;
    MessageBox* outer = m_modal;
    m_modal = &box;
    box.show();
    while (!box.closed() && !m_terminated)
        dispatch(next_event());
    m_modal = outer;
    if (m_main_form && !outer)
        m_main_form->activate();
    return {};
}

}
