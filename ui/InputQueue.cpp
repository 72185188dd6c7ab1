/*
 * Queues inputs in order and tracks which keys each window holds, so that push can refuse a repeat
 * without its press and take can fold repeats into the press before them. The held keys follow
 * what was pushed, so they may be ahead of the events still waiting.
 */
#include "InputQueue.h"

#include "TWinControl.h"

#include <algorithm>

namespace ui {

void InputQueue::push(TWinControl& target, Input const& input)
{
    if (auto const* key = std::get_if<KeyInput>(&input)) {
        std::pair<TWinControl*, int> const held { &target, key->code };
        auto found = std::find(m_held_keys.begin(), m_held_keys.end(), held);
        if (key->repeat && found == m_held_keys.end())
            return;
        if (key->pressed && found == m_held_keys.end())
            m_held_keys.push_back(held);
        else if (!key->pressed && found != m_held_keys.end())
            m_held_keys.erase(found);
    }
    m_events.push_back({ &target, input });
}

std::optional<Event> InputQueue::take()
{
    if (m_events.empty())
        return std::nullopt;
    Event event = std::move(m_events.front());
    m_events.pop_front();
    if (auto const* key = std::get_if<KeyInput>(&event.input); key && key->pressed) {
        // Press, repeat, repeat, release, press of one code comes out as press, release, press.
        // The release ends the folding whichever window it is for.
        for (auto it = m_events.begin(); it != m_events.end();) {
            auto const* later = std::get_if<KeyInput>(&it->input);
            if (!later || later->code != key->code) {
                ++it;
            } else if (!later->pressed) {
                break;
            } else if (later->repeat && it->target == event.target) {
                it = m_events.erase(it);
            } else {
                ++it;
            }
        }
    }
    return event;
}

void InputQueue::forget(TWinControl& top_level)
{
    // Each target is asked for its top level, so the controls must still exist when this runs.
    std::erase_if(m_events, [&](Event const& event) { return &event.target->top_level() == &top_level; });
    std::erase_if(m_held_keys, [&](auto const& held) { return &held.first->top_level() == &top_level; });
}

}
