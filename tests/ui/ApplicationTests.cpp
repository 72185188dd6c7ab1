// The application: the modal rule while a message box is up, inputs held during a stepped
// handler, the report of an error escaping a click, the end of the program.
#include "Session.h"

#include <graphics/Error.h>
#include <ui/MessageBox.h>

#include <stdexcept>

namespace {

using fake::press;
using fake::release;
using fake::repeat;
using Kind = ui::PointerInput::Kind;

// Only installs the handler: nothing is thrown until a click is dispatched. The handler stays in
// place, so each later click of the same form would throw again until on_click is replaced.
void fail_to_open(fake::Session& session)
{
    session.form->on_click = [] { throw gfx::BitmapError(gfx::ErrorCause::CannotOpen, "VHstatueliberte3.bmp"); };
}

TEST(Application, AnErrorLeavingAClickIsShownInABoxAfterTheCanvasIsFlushed)
{
    fake::Session session;
    fail_to_open(session);
    session.form->canvas().rectangle(0, 0, 10, 10); // something of the run's left to send
    // Drops what setup and the drawing logged, because the list below is compared whole and one
    // stray entry would fail it.
    session.log.entries.clear();
    // The error does not come out of dispatch. It returns true, as the program goes on, and leaves
    // the box up for modal() to report.
    EXPECT_TRUE(session.application.dispatch(*session.form, press(ui::Key::Enter)));

    ui::MessageBox* box = session.application.modal();
    ASSERT_NE(box, nullptr);
    fake::Window const& window = session.window_of(*box);
    EXPECT_EQ(window.description.caption, session.application.title());
    EXPECT_EQ(window.description.modal_owner, session.form->window());
    EXPECT_EQ(window.description.placement, ui::Placement::Suggested);
    EXPECT_TRUE(window.shown);
    // The order matters as much as the entries: the drawing still pending goes out as flush, put
    // and sync before the box's window is created, and the child is shown before the window that
    // holds it.
    std::vector<std::string> const expected { "flush", "put", "sync", "create " + session.application.title(), "create child",
        "show child", "show on top " + session.application.title() };
    EXPECT_EQ(session.log.entries, expected);
}

// What becomes of an input sent while the box is up: delivered to its window, or dropped.
TEST(Application, WhileTheBoxIsUpUserInputToOtherWindowsIsDroppedAndTheRestDelivered)
{
    // The order of these names must match the targets array in the loop below, which is indexed by
    // their values.
    enum class To { Form,
        Button,
        Box,
        Ok };
    struct Case {
        char const* name;
        To to;
        std::vector<ui::Input> inputs;
        bool box_still_up;
        // Includes the click that raised the box, so 1 means that none of the case's inputs
        // clicked the form again.
        int clicks;
        bool running;
    };
    using ui::Key;
    // Enter and Escape close the box on the press alone, while Space and the pointer need the
    // release as well, so "Space pressed only" leaves it up. A pointer released at x = -1, just
    // left of the button, does not count as a click on OK.
    Case const cases[] = {
        { "Enter to the form", To::Form, { press(Key::Enter) }, true, 1, true },
        { "Space to the form", To::Form, { press(Key::Space), release(Key::Space) }, true, 1, true },
        { "a click on Play", To::Button, { fake::pointer(Kind::Press, 5, 5), fake::pointer(Kind::Release, 5, 5) }, true, 1, true },
        { "the form's close request", To::Form, { ui::CloseRequest {} }, true, 1, true },
        { "an exposure of the form", To::Form, { ui::ExposeInput { { 0, 0, 10, 10 } } }, true, 1, true },
        { "a resize of the form", To::Form, { ui::ResizeInput { { 500, 400 } } }, true, 1, true },
        { "the form losing the focus", To::Form, { ui::FocusInput { false } }, true, 1, true },
        { "Enter to the box", To::Box, { press(Key::Enter) }, false, 1, true },
        { "Space to the box", To::Box, { press(Key::Space), release(Key::Space) }, false, 1, true },
        { "Space pressed only", To::Box, { press(Key::Space) }, true, 1, true },
        { "Escape to the box", To::Box, { press(Key::Escape) }, false, 1, true },
        { "another key to the box", To::Box, { press(Key::Other), release(Key::Other) }, true, 1, true },
        { "the box's close request", To::Box, { ui::CloseRequest {} }, false, 1, true },
        { "a click on OK", To::Ok, { fake::pointer(Kind::Press, 5, 5), fake::pointer(Kind::Release, 5, 5) }, false, 1, true },
        { "a click beside OK", To::Ok, { fake::pointer(Kind::Press, 5, 5), fake::pointer(Kind::Release, -1, 5) }, true, 1, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Session session;
        fail_to_open(session);
        session.application.dispatch(*session.form, press(Key::Enter));
        ui::MessageBox* box = session.application.modal();
        ASSERT_NE(box, nullptr);
        // The box is told that it is shown and has the focus before the case's own inputs reach
        // it.
        session.application.dispatch(*box, ui::ShownInput {});
        session.application.dispatch(*box, ui::FocusInput { true });
        ui::TWinControl* ok = nullptr;
        // OK is found as the window whose parent is the box's window; its target is the control
        // that the pointer cases are dispatched to.
        for (fake::Window* window : session.front_end->windows)
            if (window->description.parent == box->window())
                ok = &window->target;
        ASSERT_NE(ok, nullptr);

        ui::TWinControl* targets[] = { session.form, &session.form->Button1, box, ok };
        bool running = true;
        // Each dispatch overwrites the answer, so only that of the case's last input is checked.
        for (ui::Input const& input : c.inputs)
            running = session.application.dispatch(*targets[int(c.to)], input);
        EXPECT_EQ(session.application.modal() != nullptr, c.box_still_up);
        EXPECT_EQ(session.form->clicks, c.clicks);
        EXPECT_EQ(running, c.running);
        if (!c.box_still_up) {
            EXPECT_EQ(session.log.entries.back(), "destroy " + session.application.title()) << "the box is gone";
            // Counted back from the end: the destruction is the last entry and the form's
            // activation two before it. The entry between them is left unchecked.
            EXPECT_EQ(session.log.entries.end()[-3], "activate Test form") << "the form has the focus back first";
        }
    }
}

TEST(Application, AfterTheBoxTheFormIsFullyUsable)
{
    fake::Session session;
    fail_to_open(session);
    session.application.dispatch(*session.form, press(ui::Key::Enter));
    ASSERT_NE(session.application.modal(), nullptr);
    session.application.dispatch(*session.application.modal(), press(ui::Key::Escape));
    ASSERT_EQ(session.application.modal(), nullptr);
    // Without this the next Enter would throw again and raise a second box.
    session.form->on_click = nullptr;
    session.application.dispatch(*session.form, press(ui::Key::Enter));
    EXPECT_EQ(session.form->clicks, 2);
    // The same close request is dropped while the box is up; here it ends the program, so the
    // modal rule has been lifted.
    EXPECT_FALSE(session.application.dispatch(*session.form, ui::CloseRequest {}));
}

TEST(Application, ClosingTheMainFormEndsTheProgram)
{
    fake::Session session;
    EXPECT_FALSE(session.application.dispatch(*session.form, ui::CloseRequest {}));
    EXPECT_FALSE(session.window_of(*session.form).shown);
    EXPECT_FALSE(session.application.dispatch(*session.form, press(ui::Key::Enter))) << "nothing after the end";
    EXPECT_EQ(session.form->clicks, 0);
    // An empty failure tells this ordinary end from one caused by an error, since dispatch returns
    // false for both.
    EXPECT_FALSE(session.application.failure());
}

TEST(Application, AFormThatCannotGetNewImagesEndsTheProgramWithTheError)
{
    fake::Session session;
    // Set after the session is built, so the form already has its first images and only those for
    // the new size are refused.
    session.front_end->refuse_images = true;
    EXPECT_FALSE(session.application.dispatch(*session.form, ui::ResizeInput { { 300, 200 } }));
    ASSERT_TRUE(session.application.failure());
    EXPECT_EQ(session.application.failure()->message, "no images");
    // The width is still 1024, not the 300 asked for, so a failed resize must not give up the old
    // images first.
    EXPECT_EQ(session.form->canvas().pixels().width, 1024) << "the canvas keeps its old images";
}

// A handler stepped frame by frame: what is sent meanwhile is held and handled after it, as
// the desktop's queue would hand it over once the run returns.
TEST(Application, InputDuringASteppedHandlerIsHeldAndHandledAfterItFolded)
{
    using ui::Key;
    struct Case {
        char const* name;
        std::vector<ui::Input> during;
        int clicks_after; // counting the one that started the run
        bool running;
    };
    // A second press of Enter with no release before it. Unlike a repeat it does not fold, so "two
    // Enter keys" expects 1 + 2 = 3 clicks.
    ui::KeyInput keypad_enter { Key::Enter, true, 99 };
    Case const cases[] = {
        { "nothing", {}, 1, true },
        { "Enter pressed again", { press(Key::Enter), release(Key::Enter) }, 2, true },
        { "Enter held: its repeats fold", { press(Key::Enter), repeat(Key::Enter), repeat(Key::Enter), release(Key::Enter) }, 2, true },
        { "a repeat of Enter, released before", { repeat(Key::Enter) }, 1, true },
        { "Enter pressed twice", { press(Key::Enter), release(Key::Enter), press(Key::Enter), release(Key::Enter) }, 3, true },
        { "two Enter keys", { press(Key::Enter), keypad_enter }, 3, true },
        { "Space through the run", { press(Key::Space), repeat(Key::Space), release(Key::Space) }, 2, true },
        { "the close box", { ui::CloseRequest {} }, 1, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Session session;
        int steps = 0;
        session.form->on_click = [&] {
            // The step function answers true once it is done: false, false, then true on the third
            // call.
            session.application.start_stepped([&] { return ++steps == 3; });
        };
        session.application.dispatch(*session.form, press(Key::Enter));
        // The run has already begun, so this release is held too, ahead of the case's inputs. That
        // is why a lone repeat comes after a released Enter and clicks nothing.
        session.application.dispatch(*session.form, release(Key::Enter));
        ASSERT_TRUE(session.application.stepping());
        for (ui::Input const& input : c.during)
            session.application.dispatch(*session.form, input);
        EXPECT_EQ(session.form->clicks, 1) << "nothing handled while it runs";

        // Every later click starts a run of its own, again held until it ends.
        session.form->on_click = [&] {
            // Without the reset, steps would go on from 3 to 4 and never equal 3 again, so the
            // second run would not end.
            steps = 0;
            session.application.start_stepped([&] { return ++steps == 3; });
        };
        bool running = true;
        // A held Enter can start a new run as the last one ends, so the loop goes on until none is
        // left. Three clicks need three runs of three steps, far below 100, which only stops a run
        // that never ends.
        for (int i = 0; i < 100 && running && session.application.stepping(); ++i)
            running = session.application.step();
        EXPECT_FALSE(session.application.stepping());
        EXPECT_EQ(session.form->clicks, c.clicks_after);
        EXPECT_EQ(running, c.running);
    }
}

TEST(Application, AnErrorInASteppedHandlerIsShownAndTheHeldInputThenMeetsTheBox)
{
    fake::Session session;
    int steps = 0;
    session.form->on_click = [&] {
        session.application.start_stepped([&] {
            if (++steps == 2)
                throw gfx::BitmapError(gfx::ErrorCause::ReadError);
            // Never reports that it is done, so only the throw on the second call can end this
            // run.
            return false;
        });
    };
    session.application.dispatch(*session.form, press(ui::Key::Enter));
    session.application.dispatch(*session.form, release(ui::Key::Enter));
    session.application.dispatch(*session.form, press(ui::Key::Enter)); // held, then dropped by the box
    session.application.dispatch(*session.form, ui::ExposeInput { { 0, 0, 1024, 719 } });
    session.log.entries.clear();
    EXPECT_TRUE(session.application.step());
    EXPECT_TRUE(session.application.stepping());
    // The step that throws still returns true: the run is over, but the program goes on with the
    // box up.
    EXPECT_TRUE(session.application.step());
    EXPECT_FALSE(session.application.stepping());
    ASSERT_NE(session.application.modal(), nullptr);
    // The held Enter would have made this 2 had it been handled before the box went up.
    EXPECT_EQ(session.form->clicks, 1);
    EXPECT_EQ(steps, 2);
    // The box's creation is the first entry since the log was cleared, so the held exposure logged
    // nothing ahead of it.
    EXPECT_EQ(session.log.entries.front(), "create " + session.application.title());
}

}
