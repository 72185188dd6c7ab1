#pragma once

#include "Display.h"

#include <ui/Input.h>

#include <cstdint>
#include <functional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace wayland {

// The repeats a key pressed at `pressed_at` and released at `released_at` (the compositor's
// times, in milliseconds) made meanwhile: the first `delay` milliseconds after the press, then
// `rate` a second.
long repeats_due(std::uint32_t pressed_at, std::uint32_t released_at, int delay, int rate);

// The seat's keyboard: keys read through the compositor's keymap with xkbcommon, and the
// repeats of a held key made here, as Wayland leaves them to the client, at the rate and
// after the delay the compositor gives. A repeat goes out as a press marked as a repeat;
// ui's queue folds them. The repeats due before a release the program reads late (after a
// run, say) come before it, counted from the compositor's times of the press and release
// (or, where it gives none, up to the moment the release is read).
class Keyboard {
public:
    explicit Keyboard(Display&);
    ~Keyboard();
    Keyboard(Keyboard const&) = delete;
    Keyboard& operator=(Keyboard const&) = delete;

    // The seat has a keyboard now, or none any more.
    void set_present(bool);

    // Where the inputs go: the surface with the keyboard focus and the input for it. A
    // window's focus is its toplevel's activated state, not the keyboard's: a seat may have
    // no keyboard.
    std::function<void(wl_surface*, ui::Input const&)> on_input;

    // Readable when a repeat is due; take_repeats then sends them.
    int repeat_fd() const { return m_timer; }
    void take_repeats();

    // The surface is going: it has the focus no more.
    void forget(wl_surface*);

private:
    struct Listeners;
    void stop_repeating();
    void send_repeats(long count);

    Display& m_display;
    wl_keyboard* m_keyboard { nullptr };
    xkb_context* m_context;
    xkb_keymap* m_keymap { nullptr };
    xkb_state* m_state { nullptr };
    wl_surface* m_focus { nullptr };
    int m_timer { -1 };
    int m_rate { 25 }; // repeats a second; 0: none
    int m_delay { 600 }; // milliseconds before the first

    struct Repeating {
        bool active { false };
        ui::Key key { ui::Key::Other };
        int code { 0 };
        std::uint32_t pressed_at { 0 }; // the compositor's time, in milliseconds
        long sent { 0 };
    } m_repeating;
};

}
