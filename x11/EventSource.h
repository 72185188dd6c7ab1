#pragma once

#include "Connection.h"

#include <ui/FrontEnd.h>

#include <bitset>
#include <optional>
#include <unordered_map>

namespace x11 {

// The program's inputs from the X server: each event on one of its windows turned into the
// ui input it means for that window's control.
class EventSource final : public ui::InputSource {
public:
    // Each window pixel is `scale` x `scale` of the server's.
    explicit EventSource(Connection const&, int scale = 1);

    void wait(ui::InputQueue&) override;
    // Pushes the inputs of the events the server has sent so far, without waiting.
    void take_pending(ui::InputQueue&);

    // `window`'s events go to `control` from now on, until it is forgotten.
    void add(Window window, ui::TWinControl& control) { m_controls[window] = &control; }
    void forget(Window window) { m_controls.erase(window); }
    bool owns(Window window) const { return m_controls.contains(window); }

private:
    void take(XEvent const&, ui::InputQueue&);
    std::optional<ui::Input> translate(XEvent const&);

    Connection const& m_connection;
    int m_scale;
    std::unordered_map<Window, ui::TWinControl*> m_controls;
    std::bitset<256> m_keys_down; // by key code
};

}
