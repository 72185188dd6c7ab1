// Inputs given during a stepped run, over the two kinds of front end: one that waits for its
// events and leaves the loop to TApplication::run, which steps the run to its end before it
// takes the events that piled up meanwhile, and one that pushes each event as it comes,
// between the steps it drives itself. Both must give the same clicks, runs and boxes.
#include "Session.h"

#include <graphics/Error.h>
#include <ui/InputQueue.h>
#include <ui/MessageBox.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

using fake::press;
using fake::release;
using fake::repeat;
using ui::Key;
using Kind = ui::PointerInput::Kind;

enum class To { Form,
    Button };

struct Given {
    To to;
    ui::Input input;
};

struct Outcome {
    int clicks { 0 };
    int runs { 0 }; // stepped to their end
    int boxes { 0 };
    friend bool operator==(Outcome const&, Outcome const&) = default;
    friend std::ostream& operator<<(std::ostream& out, Outcome const& o)
    {
        return out << o.clicks << " clicks, " << o.runs << " runs, " << o.boxes << " boxes";
    }
};

struct Case {
    char const* name;
    std::vector<Given> during; // after the Enter that starts the first run
    bool first_run_fails; // halfway, as a picture that cannot be loaded
    Outcome expected;
};

// Each click starts a run of 20 steps, long enough for every input of a case to come during
// the first run, which may fail halfway.
class Player {
public:
    Player(fake::Session& session, bool first_run_fails)
        : m_session(session)
    {
        session.form->on_click = [this, first_run_fails] {
            int const run = m_started++;
            m_session.application.start_stepped([this, step = 0, fails = first_run_fails && run == 0]() mutable {
                if (++step == 10 && fails)
                    throw gfx::BitmapError(gfx::ErrorCause::CannotOpen, "VHstatueliberte3.bmp");
                if (step < 20)
                    return false;
                ++m_finished;
                return true;
            });
        };
    }

    Outcome outcome() const
    {
        int boxes = int(std::count(m_session.log.entries.begin(), m_session.log.entries.end(),
            "create " + m_session.application.title()));
        return { m_session.form->clicks, m_finished, boxes };
    }

private:
    fake::Session& m_session;
    int m_started { 0 };
    int m_finished { 0 };
};

ui::TWinControl& target_of(fake::Session& session, To to)
{
    return to == To::Form ? static_cast<ui::TWinControl&>(*session.form) : session.form->Button1;
}

// What ends a session once the case is given: the box dismissed if it is up, then the close
// box of the form.
ui::Event closing(fake::Session& session)
{
    if (ui::MessageBox* box = session.application.modal())
        return { box, ui::CloseRequest {} };
    return { session.form, ui::CloseRequest {} };
}

std::vector<Given> const starting { { To::Form, press(Key::Enter) }, { To::Form, release(Key::Enter) } };

// Gives each wait the next batch of events, as a platform's queue holds them when the program
// comes back for them: the start, then all that came during the run.
class WaitingSource final : public ui::InputSource {
public:
    WaitingSource(fake::Session& session, std::vector<std::vector<Given>> batches)
        : m_session(session)
        , m_batches(std::move(batches))
    {
    }

    void wait(ui::InputQueue& queue) override
    {
        if (++m_waits > 50) {
            ADD_FAILURE() << "the program did not end";
            m_session.application.terminate();
            return;
        }
        if (m_next < m_batches.size()) {
            EXPECT_FALSE(m_session.application.stepping()) << "asked for events during a run";
            for (Given const& given : m_batches[m_next++])
                queue.push(target_of(m_session, given.to), given.input);
            return;
        }
        ui::Event close = closing(m_session);
        queue.push(*close.target, close.input);
    }

private:
    fake::Session& m_session;
    std::vector<std::vector<Given>> m_batches;
    std::size_t m_next { 0 };
    int m_waits { 0 };
};

Outcome waiting(Case const& c)
{
    fake::Session session;
    Player player(session, c.first_run_fails);
    WaitingSource source(session, { starting, c.during });
    EXPECT_TRUE(session.application.run(source));
    return player.outcome();
}

// Pushes each event as it comes, one between each two steps of a run.
Outcome pushing(Case const& c)
{
    fake::Session session;
    Player player(session, c.first_run_fails);
    for (Given const& given : starting)
        session.application.dispatch(target_of(session, given.to), given.input);
    EXPECT_TRUE(session.application.stepping());
    for (Given const& given : c.during) {
        session.application.step();
        session.application.dispatch(target_of(session, given.to), given.input);
    }
    bool running = true;
    for (int turn = 0; running && turn < 200; ++turn) {
        if (session.application.stepping()) {
            running = session.application.step();
        } else {
            ui::Event close = closing(session);
            running = session.application.dispatch(*close.target, close.input);
        }
    }
    EXPECT_FALSE(running) << "the program did not end";
    return player.outcome();
}

TEST(InputsDuringARun, AreHandledAfterItAlikeByAFrontEndThatWaitsAndOneThatPushes)
{
    ui::PointerInput const down { Kind::Press, 40, 15 }, up { Kind::Release, 40, 15 };
    Case const cases[] = {
        { "nothing", {}, false, { 1, 1, 0 } },
        { "Enter pressed", { { To::Form, press(Key::Enter) }, { To::Form, release(Key::Enter) } }, false, { 2, 2, 0 } },
        { "Enter held: its repeats are one press",
            { { To::Form, press(Key::Enter) }, { To::Form, repeat(Key::Enter) }, { To::Form, repeat(Key::Enter) },
                { To::Form, repeat(Key::Enter) }, { To::Form, release(Key::Enter) } },
            false, { 2, 2, 0 } },
        { "Enter pressed twice", { { To::Form, press(Key::Enter) }, { To::Form, release(Key::Enter) }, { To::Form, press(Key::Enter) }, { To::Form, release(Key::Enter) } },
            false, { 3, 3, 0 } },
        { "a repeat of the Enter released before", { { To::Form, repeat(Key::Enter) } }, false, { 1, 1, 0 } },
        { "Space held", { { To::Form, press(Key::Space) }, { To::Form, repeat(Key::Space) }, { To::Form, release(Key::Space) } }, false, { 2, 2, 0 } },
        { "a click on Play", { { To::Button, down }, { To::Button, up } }, false, { 2, 2, 0 } },
        { "the close box", { { To::Form, ui::CloseRequest {} } }, false, { 1, 1, 0 } },
        { "the close box after a press", { { To::Form, press(Key::Enter) }, { To::Form, ui::CloseRequest {} } }, false, { 2, 2, 0 } },
        { "the box up: a press meets it", { { To::Form, press(Key::Enter) }, { To::Form, release(Key::Enter) } }, true, { 1, 0, 1 } },
        { "the box up: a click meets it", { { To::Button, down }, { To::Button, up } }, true, { 1, 0, 1 } },
        { "the box up: the close box meets it", { { To::Form, ui::CloseRequest {} } }, true, { 1, 0, 1 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waiting(c), c.expected) << "waiting for events";
        EXPECT_EQ(pushing(c), c.expected) << "pushing events";
    }
}

}
