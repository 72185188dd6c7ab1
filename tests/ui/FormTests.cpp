// The form: its client area, the scaling of its controls, tab order and focus.
#include "Session.h"

#include <algorithm>

namespace {

TEST(Form, ClientAreaLiesInsideTheStoredFrameAndIsAskedForAgainOnceShown)
{
    fake::Session session;
    fake::Window const& window = session.window_of(*session.form);
    EXPECT_EQ(window.description.rect, ui::rect_at(0, 19, 1024, 719));
    EXPECT_EQ(window.description.caption, "Test form");
    EXPECT_EQ(window.description.background, ui::clBtnFace);
    EXPECT_EQ(window.description.placement, ui::Placement::Exact);
    // Shows that the position was asked for a second time after creation; the fake keeps the size
    // as 0.
    EXPECT_EQ(window.moved_to, ui::rect_at(0, 19, 0, 0));
    EXPECT_EQ(session.form->canvas().pixels().width, 1024);
    EXPECT_EQ(session.form->canvas().pixels().height, 719);
    // The last pixel of the last row, so an erase that stops short on either side is noticed.
    EXPECT_EQ(session.form->canvas().pixels().row(718)[1023], ui::clBtnFace.to_pixel()) << "erased to the form's colour";
}

TEST(Form, ControlsScaleByTheMeasuredTextHeightOverTheLayouts)
{
    struct Case {
        double dpi;
        // Each number is the layout's times the text height over 13, rounded: at 120 dpi, 16 x 16
        // / 13 = 19.7 gives 20 and 89 x 16 / 13 = 109.5 gives 110.
        ui::IntRect button; // the fake font's text height: 13 at 11 pixels, 16 at 14, 20 at 17
    };
    Case const cases[] = { { 96, ui::rect_at(16, 16, 89, 33) }, { 120, ui::rect_at(20, 20, 110, 41) }, { 144, ui::rect_at(25, 25, 137, 51) } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.dpi);
        fake::Session session(c.dpi);
        EXPECT_EQ(session.window_of(session.form->Button1).description.rect, c.button);
        // The form keeps its stored frame at each dpi; only what lies on it grows.
        EXPECT_EQ(session.window_of(*session.form).description.rect, ui::rect_at(0, 19, 1024, 719)) << "never the form";
    }
}

// Two buttons declared in the other order than their tab order.
class TwoButtons : public ui::TForm {
public:
    // Members are built in the order they are declared, so second is made before first; the last
    // number of each description, 1 and 0, is what must decide the tab order.
    explicit TwoButtons(ui::TApplication& application)
        : ui::TForm(application, fake::form_description)
        , second(*this, { 16, 60, 89, 33, "Second", 1 })
        , first(*this, { 16, 16, 89, 33, "First", 0 })
    {
        second.OnClick = [this](ui::TButton&) { clicked = "second"; };
        first.OnClick = [this](ui::TButton&) { clicked = "first"; };
    }
    ui::TButton second;
    ui::TButton first;
    std::string clicked;
};

TEST(Form, TheFirstInTabOrderHasTheFocusWhileTheFormIsActiveAndTakesTheKeys)
{
    fake::Log log;
    ui::TApplication application("test");
    // The front end keeps a reference to the log, so the log is declared before the application
    // and destroyed after it.
    application.initialize(std::make_unique<fake::FakeFrontEnd>(log));
    TwoButtons* form = nullptr;
    // Stops the test on failure, as form would still be null in the lines below.
    ASSERT_TRUE(application.create_form(form));
    EXPECT_FALSE(form->first.look().focused) << "not before the form is active";
    application.dispatch(*form, ui::FocusInput { true });
    EXPECT_TRUE(form->first.look().focused);
    EXPECT_FALSE(form->second.look().focused);
    // Sent to the form, not to a button, so the recorded name proves which one the form passed the
    // key to.
    application.dispatch(*form, fake::press(ui::Key::Enter));
    EXPECT_EQ(form->clicked, "first");
    application.dispatch(*form, ui::FocusInput { false });
    EXPECT_FALSE(form->first.look().focused);
}

TEST(Form, TheFirstShowActivatesTheFormOnce)
{
    fake::Session session;
    long activations = std::count(session.log.entries.begin(), session.log.entries.end(), "activate Test form");
    EXPECT_EQ(activations, 1);
    // A second shown event, as when a window comes back, must not activate the form again.
    session.application.dispatch(*session.form, ui::ShownInput {});
    EXPECT_EQ(std::count(session.log.entries.begin(), session.log.entries.end(), "activate Test form"), 1);
}

}
