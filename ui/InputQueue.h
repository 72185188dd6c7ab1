#pragma once

#include "Input.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class TWinControl;

// An input and the control whose window it is for.
struct Event {
    TWinControl* target;
    Input input;
};

// The program's inputs in the order the front end pushed them, until the application takes
// them: the one queue, where the rules about keys held down live. The front end pushes every
// input its platform gives it, a key's auto-repeat marked as such, and keeps none back.
class InputQueue {
public:
    // A repeat of a key the window does not hold down (it was pressed there and not released
    // since) is no press, and is not queued: the key went down elsewhere, or before the
    // window had the keyboard.
    void push(TWinControl& target, Input const& input);

    // The input that waited longest. A key press comes with the repeats of its key that wait
    // behind it for the same window folded into it, up to a release of that key: the original's
    // platform folds the auto-repeats that pile up while the program is busy into the one key
    // message waiting, so a key held through a run adds one run, not one per repeat.
    std::optional<Event> take();

    bool empty() const { return m_events.empty(); }

    // Drops what waits for the windows in `top_level` (itself or its controls), and the keys
    // they hold, as the window goes.
    void forget(TWinControl& top_level);

private:
    std::deque<Event> m_events;
    std::vector<std::pair<TWinControl*, int>> m_held_keys; // a window and the code of a key it holds down
};

}
