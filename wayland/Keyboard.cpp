/*
 * Follows the seat's keyboard: compiles the compositor's keymap, turns key events into inputs for
 * the focused surface, and makes the repeats of a held key with a timerfd. A press arms the timer
 * and fills m_repeating; the timer's expirations and the release both send repeats through the
 * same counter, so none goes out twice. Losing the focus, the keymap or the keyboard itself ends
 * the repeating. The owner has to poll the timer's descriptor and call take_repeats, and set
 * on_input before any key arrives.
 */
#include "Keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace wayland {

namespace {

// Key codes of the evdev keymap are the kernel's plus 8.
constexpr std::uint32_t evdev_offset = 8;

ui::Key key_of(xkb_keysym_t symbol)
{
    switch (symbol) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return ui::Key::Enter;
    case XKB_KEY_space:
        return ui::Key::Space;
    case XKB_KEY_Escape:
        return ui::Key::Escape;
    default:
        return ui::Key::Other;
    }
}

}

long repeats_due(std::uint32_t pressed_at, std::uint32_t released_at, int delay, int rate)
{
    // The times wrap around every 49 days; their difference does not.
    std::uint32_t const held = released_at - pressed_at;
    // A release before the delay is over makes none; one exactly at the delay makes the first.
    if (rate <= 0 || held < std::uint32_t(delay))
        return 0;
    // With a delay of 600 ms and a rate of 25, a key held for 1000 ms gives 1 + 400 * 25 / 1000 =
    // 11. The product is taken in 64 bits so that a long hold does not overflow.
    return 1 + long((held - std::uint32_t(delay)) * std::uint64_t(rate) / 1000);
}

struct Keyboard::Listeners {
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
    {
        auto& k = *static_cast<Keyboard*>(data);
        if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            close(fd);
            return;
        }
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        // The mapping outlives the descriptor, which is ours to close on every path, the refused
        // format's included.
        close(fd);
        if (text == MAP_FAILED)
            return;
        // The text ends with its NUL, which the size counts.
        xkb_keymap* keymap = xkb_keymap_new_from_buffer(k.m_context, static_cast<char const*>(text),
            strnlen(static_cast<char const*>(text), size), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        munmap(text, size);
        if (!keymap)
            return;
        // The new keymap and state are both complete before the old ones go, so a keymap that
        // fails to compile leaves the keyboard working with the previous one.
        xkb_state* state = xkb_state_new(keymap);
        if (!state) {
            xkb_keymap_unref(keymap);
            return;
        }
        // The repeating key's code was looked up in the old keymap and may mean another key in the
        // new one.
        k.stop_repeating();
        if (k.m_state)
            xkb_state_unref(k.m_state);
        if (k.m_keymap)
            xkb_keymap_unref(k.m_keymap);
        k.m_keymap = keymap;
        k.m_state = state;
    }

    static void enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*)
    {
        // Keys already down stay so, and do not repeat here: no press of theirs came.
        static_cast<Keyboard*>(data)->m_focus = surface;
    }

    static void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface)
    {
        auto& k = *static_cast<Keyboard*>(data);
        k.stop_repeating();
        if (k.m_focus == surface)
            k.m_focus = nullptr;
    }

    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key, std::uint32_t state)
    {
        auto& k = *static_cast<Keyboard*>(data);
        if (!k.m_state || !k.m_focus)
            return;
        xkb_keycode_t const code = key + evdev_offset;
        // The symbol depends on the modifiers and the layout, which the modifiers event keeps up
        // to date in m_state; key events do not change it here.
        ui::Key const which = key_of(xkb_state_key_get_one_sym(k.m_state, code));
        bool const pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        if (pressed) {
            // Only the latest key repeats: a new press ends the earlier key's repeats even if the
            // new key makes none itself.
            k.stop_repeating();
            k.on_input(k.m_focus, ui::KeyInput { which, true, int(code) });
            if (k.m_rate > 0 && xkb_keymap_key_repeats(k.m_keymap, code)) {
                k.m_repeating = { true, which, int(code), time, 0 };
                // A rate of 25 gives 40,000,000 ns. A rate of 1 gives a full second, which must go
                // into tv_sec because tv_nsec has to stay below a billion.
                long const interval_ns = 1'000'000'000L / k.m_rate;
                itimerspec when {};
                when.it_value.tv_sec = k.m_delay / 1000;
                when.it_value.tv_nsec = long(k.m_delay % 1000) * 1'000'000L;
                if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
                    when.it_value.tv_nsec = 1; // zero would disarm it
                when.it_interval.tv_sec = interval_ns / 1'000'000'000L;
                when.it_interval.tv_nsec = interval_ns % 1'000'000'000L;
                timerfd_settime(k.m_timer, 0, &when, nullptr);
            }
        } else {
            // Releasing any other key leaves the held one repeating.
            if (k.m_repeating.active && k.m_repeating.code == int(code)) {
                // Read late, the release comes after the repeats its key made until then,
                // counted from the times of the press and the release. A virtual keyboard
                // may give no times (all 0): then the repeats the timer counted until now.
                if (time == 0 && k.m_repeating.pressed_at == 0) {
                    k.take_repeats();
                } else {
                    // If 11 were due and the timer has sent 8, 3 go out now. When the timer is
                    // ahead the count is negative and send_repeats sends nothing.
                    k.send_repeats(repeats_due(k.m_repeating.pressed_at, time, k.m_delay, k.m_rate) - k.m_repeating.sent);
                }
                k.stop_repeating();
            }
            k.on_input(k.m_focus, ui::KeyInput { which, false, int(code) });
        }
    }

    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
        std::uint32_t locked, std::uint32_t group)
    {
        auto& k = *static_cast<Keyboard*>(data);
        if (k.m_state)
            xkb_state_update_mask(k.m_state, depressed, latched, locked, 0, 0, group);
    }

    static void repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay)
    {
        auto& k = *static_cast<Keyboard*>(data);
        // The upper bound keeps the timer's interval at a millisecond or more.
        k.m_rate = rate > 0 ? std::min(rate, 1000) : 0;
        k.m_delay = std::max(delay, 0);
        if (k.m_rate == 0)
            k.stop_repeating();
    }

    static inline wl_keyboard_listener const listener = [] {
        wl_keyboard_listener l {};
        l.keymap = keymap;
        l.enter = enter;
        l.leave = leave;
        l.key = key;
        l.modifiers = modifiers;
        l.repeat_info = repeat_info;
        return l;
    }();
};

// If the context cannot be made, set_present never takes a keyboard. A failed timer is -1, a
// descriptor that poll skips.
Keyboard::Keyboard(Display& display)
    : m_display(display)
    , m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
    , m_timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
}

Keyboard::~Keyboard()
{
    set_present(false);
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
    if (m_timer >= 0)
        close(m_timer);
}

void Keyboard::set_present(bool present)
{
    if (present && !m_keyboard && m_display.seat() && m_context) {
        m_keyboard = wl_seat_get_keyboard(m_display.seat());
        wl_keyboard_add_listener(m_keyboard, &Listeners::listener, this);
    } else if (!present && m_keyboard) {
        stop_repeating();
        // The release request, which also tells the compositor, exists only from that version on;
        // before it just the client's proxy can be destroyed.
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_keyboard)) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(m_keyboard);
        else
            wl_keyboard_destroy(m_keyboard);
        m_keyboard = nullptr;
        m_focus = nullptr;
    }
}

// Must be called before the surface is destroyed, or later keys would be sent with a dangling
// pointer.
void Keyboard::forget(wl_surface* surface)
{
    if (m_focus == surface) {
        stop_repeating();
        m_focus = nullptr;
    }
}

void Keyboard::stop_repeating()
{
    m_repeating.active = false;
    itimerspec off {};
    if (m_timer >= 0)
        timerfd_settime(m_timer, 0, &off, nullptr);
}

void Keyboard::send_repeats(long count)
{
    // The focus is checked before every input, so an on_input that ends it also ends the loop.
    for (long i = 0; i < count && m_focus; ++i)
        on_input(m_focus, ui::KeyInput { m_repeating.key, true, m_repeating.code, true });
    m_repeating.sent += std::max(count, 0L);
}

void Keyboard::take_repeats()
{
    std::uint64_t expirations = 0;
    // The read returns the expirations since the last one and resets them. Disarming the timer
    // clears them as well, so after a release the non-blocking read fails and nothing is sent.
    if (read(m_timer, &expirations, sizeof expirations) != sizeof expirations || !m_repeating.active)
        return;
    send_repeats(long(expirations));
}

}
