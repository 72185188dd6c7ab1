// The push button: the clicks an input sequence makes, and the look it ends in.
#include "Session.h"

#include <ui/DeviceScale.h>

#include <vector>

namespace {

using fake::press;
using fake::release;
using Kind = ui::PointerInput::Kind;
using Look = ui::TButton::Look;

// Keys and focus go to the form, which hands keys to its focused button; the pointer goes to
// the button's own window, in its pixels (89 x 33).
struct Sequence {
    // Labels the failure through SCOPED_TRACE, so a case can be found by its text.
    char const* name;
    // Dispatched in order to one fresh session; an empty list checks the state the form starts in.
    std::vector<ui::Input> inputs;
    // Total counted by the form over the whole sequence, not just for the last input.
    int clicks;
    // Focused comes first, then pressed, so { true, false } is a focused button that is up.
    Look look;
};

// Coordinates run from 0, so the last pixel inside is (88, 32), while x = 89 or y = -1 is already
// outside.
ui::Input down(int x, int y) { return fake::pointer(Kind::Press, x, y); }
ui::Input up(int x, int y) { return fake::pointer(Kind::Release, x, y); }
ui::Input move(int x, int y) { return fake::pointer(Kind::Motion, x, y); }
// The braces build a FocusInput, which then converts to the ui::Input variant that the sequences
// store.
ui::Input focus(bool gained) { return ui::FocusInput { gained }; }

TEST(Button, InputSequencesMakeTheirClicksAndEndInTheirLook)
{
    using ui::Key;
    // Space and the pointer each hold the button on their own. With both down, releasing the
    // pointer outside makes no click and the Space release still makes one; releasing both inside
    // makes two. Losing the focus drops the hold of Space, so its later release does nothing, but
    // keeps the pointer's, which is why that case ends unfocused yet pressed and a release inside
    // still clicks.
    Sequence const cases[] = {
        { "nothing", {}, 0, { true, false } },
        { "Enter clicks on press", { press(Key::Enter) }, 1, { true, false } },
        { "Enter's release does nothing", { press(Key::Enter), release(Key::Enter) }, 1, { true, false } },
        { "Space shows pressed", { press(Key::Space) }, 0, { true, true } },
        { "Space clicks on release", { press(Key::Space), release(Key::Space) }, 1, { true, false } },
        { "a Space release alone", { release(Key::Space) }, 0, { true, false } },
        { "Escape and other keys do nothing",
            { press(Key::Escape), release(Key::Escape), press(Key::Other), release(Key::Other) }, 0, { true, false } },
        { "pressed and released inside", { down(10, 10), up(88, 32) }, 1, { true, false } },
        { "released outside", { down(10, 10), up(89, 10) }, 0, { true, false } },
        { "released above", { down(10, 10), up(10, -1) }, 0, { true, false } },
        { "leaving shows raised", { down(10, 10), move(100, 10) }, 0, { true, false } },
        { "coming back shows pressed", { down(10, 10), move(100, 10), move(20, 20) }, 0, { true, true } },
        { "left and came back", { down(10, 10), move(100, 10), move(20, 20), up(20, 20) }, 1, { true, false } },
        { "motion without a press", { move(10, 10) }, 0, { true, false } },
        { "focus lost with Space down", { press(Key::Space), focus(false), release(Key::Space) }, 0, { false, false } },
        { "focus lost with the pointer down", { down(10, 10), focus(false) }, 0, { false, true } },
        { "and released inside after", { down(10, 10), focus(false), up(10, 10) }, 1, { false, false } },
        { "Space holds it pressed outside", { press(Key::Space), down(10, 10), move(100, 10) }, 0, { true, true } },
        { "the pointer released outside, Space after",
            { press(Key::Space), down(10, 10), up(100, 10), release(Key::Space) }, 1, { true, false } },
        { "both released inside", { press(Key::Space), down(10, 10), up(10, 10), release(Key::Space) }, 2, { true, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case keeps clicks, holds and focus from carrying over into the
        // next one.
        fake::Session session;
        ui::TButton& button = session.form->Button1;
        for (ui::Input const& input : c.inputs) {
            // Chooses the target by the kind of input: a pointer event goes straight to the
            // button, while a key or focus change goes through the form, as the form decides which
            // control gets it.
            bool to_button = std::holds_alternative<ui::PointerInput>(input);
            session.application.dispatch(to_button ? static_cast<ui::TWinControl&>(button) : *session.form, input);
        }
        // Checked apart from the look, since different histories can end in the same look: Enter
        // pressed and a press released outside both end focused and up, with 1 click and 0.
        EXPECT_EQ(session.form->clicks, c.clicks);
        EXPECT_EQ(button.look(), c.look);

        // What the window shows is that look.
        gfx::PixelBuffer expected(89, 33);
        // Has to be the size the form opens at 96 dpi, or the caption boxes would differ even when
        // the button is right.
        fake::Font font(11);
        ui::TButton::draw(expected.view(), c.look, "Play", font);
        fake::Window const& window = session.window_of(button);
        // Has to stop the test on a mismatch, because presented_pixel reads with at() and would
        // throw on a shorter image.
        ASSERT_EQ(window.presented.size(), std::size_t(89 * 33));
        // Counting the mismatches gives one failure per case instead of up to 89 x 33 = 2937 of
        // them.
        long differing = 0;
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 89; ++x)
                differing += window.presented_pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(Button, ClickShowsWhatWasDrawnBeforeTheHandlerRuns)
{
    fake::Session session;
    // Replaces the form's click action with one that only leaves a mark in the same log the front
    // end writes to, so the order of the two can be compared.
    session.form->on_click = [&] { session.log.add("handler"); };
    // Drops the entries from creating and showing the windows, so that index 0 is the first thing
    // the Enter press causes.
    session.log.entries.clear();
    session.application.dispatch(*session.form, press(ui::Key::Enter));
    // Stops here if there are too few entries, as the next two lines index without a check.
    ASSERT_GE(session.log.entries.size(), 2u);
    // The flush has to come first: a handler that runs for long would otherwise start while the
    // pressed or raised look is still waiting to be sent.
    EXPECT_EQ(session.log.entries[0], "flush");
    EXPECT_EQ(session.log.entries[1], "handler");
}

TEST(Button, LooksAreTheClassicBevelsWithTheFocusFrameAndDots)
{
    auto face = ui::clBtnFace.to_pixel(), white = ui::clBtnHighlight.to_pixel(), light = ui::cl3DLight.to_pixel(),
         shadow = ui::clBtnShadow.to_pixel(), dark = ui::cl3DDkShadow.to_pixel(), black = ui::clWindowFrame.to_pixel();
    struct Point {
        int x, y;
        gfx::Pixel pixel;
    };
    struct Case {
        char const* name;
        Look look;
        // Samples on both sides of each edge, enough to tell where a line begins and ends. With
        // the focus, a black frame takes the outermost pixels and the bevel moves in by one: the
        // white corner goes from (0, 0) to (1, 1). The dots lie 4 pixels in, from (4, 4) to (84,
        // 28), on the points where x + y is even: (4, 4) and (6, 4) are black, (5, 4) is face.
        std::vector<Point> points;
    };
    // "Play" in the fake font is a 28 x 13 box: at (30, 10) raised, one pixel down and right
    // when pressed.
    Case const cases[] = {
        { "raised",
            { false, false },
            { { 0, 0, white }, { 87, 0, white }, { 88, 0, dark }, { 0, 32, dark }, { 88, 32, dark }, { 1, 1, light },
                { 87, 31, shadow }, { 2, 2, face }, { 4, 4, face }, { 30, 10, black }, { 57, 22, black },
                { 58, 23, face } } },
        { "focused",
            { true, false },
            { { 0, 0, black }, { 88, 32, black }, { 1, 1, white }, { 87, 31, dark }, { 2, 2, light },
                { 86, 30, shadow }, { 4, 4, black }, { 5, 4, face }, { 6, 4, black }, { 84, 28, black },
                { 84, 27, face }, { 4, 5, face }, { 4, 6, black } } },
        { "pressed", { false, true }, { { 0, 0, shadow }, { 88, 32, shadow }, { 1, 1, face }, { 30, 10, face }, { 58, 23, black } } },
        { "focused and pressed",
            { true, true },
            { { 0, 0, black }, { 1, 1, shadow }, { 87, 31, shadow }, { 2, 2, face }, { 4, 4, black }, { 31, 11, black },
                { 58, 23, black } } },
    };
    // At 11 pixels the ascent is 10 and the descent 3, and four characters of 7 make 28, which
    // gives the box the points rely on: (89 - 28) / 2 = 30 across and (33 - 13) / 2 = 10 down.
    fake::Font font(11);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a filler value, so a point that draw leaves untouched keeps it and does not
        // pass for a drawn one.
        gfx::PixelBuffer pixels(89, 33, 0x123456);
        ui::TButton::draw(pixels.view(), c.look, "Play", font);
        for (Point const& p : c.points)
            EXPECT_EQ(pixels.pixel(p.x, p.y), p.pixel) << "at " << p.x << ", " << p.y;
    }
}

TEST(Button, TooSmallForItsFocusRectangleIsStillDrawnWithinItsPixels)
{
    fake::Font font(11);
    // The focus rectangle is inset by 4 on each side, so 8 leaves it no pixels, 7 less than none
    // and 9 exactly one; 1 and 2 make the opposite edges of the bevel meet.
    for (int size : { 1, 2, 7, 8, 9 }) {
        SCOPED_TRACE(size);
        gfx::PixelBuffer pixels(size, size, 0x123456);
        ui::TButton::draw(pixels.view(), { true, false }, "Play", font);
        EXPECT_EQ(pixels.pixel(0, 0), ui::clWindowFrame.to_pixel());
    }
}

// A font that draws nothing, for the look without its caption.
class NoInk final : public ui::TextRenderer {
public:
    // The same measures as the fake font at 11 pixels, so leaving out the ink is the only
    // difference.
    ui::LineMetrics metrics() const override { return { 10, 3 }; }
    int text_width(std::string const&) const override { return 28; }
    void draw(gfx::PixelView, int, int, std::string const&, gfx::Color) const override { }
};

// At scale 2 each pixel of the look is a 2 x 2 block, and the caption is drawn in the font at
// twice its size, centred across the device pixels (and two of them down and right when
// pressed), not enlarged.
TEST(Button, AtScaleTwoTheEdgesAndDotsAreBlocksAndTheCaptionIsInTheLargerFont)
{
    // Ascent 20 and descent 5; the width stays 28, since the fake font's advance does not grow
    // with its size.
    fake::Font font(22);
    for (Look look : { Look { false, false }, Look { true, false }, Look { false, true }, Look { true, true } }) {
        SCOPED_TRACE(::testing::Message() << "focused " << look.focused << ", pressed " << look.pressed);
        gfx::PixelBuffer frame(89, 33);
        // Draws the look at scale 1 without a caption, so that enlarging it yields only edges and
        // dots.
        ui::TButton::draw(frame.view(), look, "Play", NoInk());
        gfx::PixelBuffer expected(178, 66);
        ui::enlarge(expected.view(), frame.view(), { 0, 0, 89, 33 }, 2);
        int shift = look.pressed ? 2 : 0;
        // Unpressed, the box starts at (178 - 28) / 2 = 75 and the baseline lies at (66 - 25) / 2
        // + 20 = 40, in whole numbers; pressed adds 2 to both.
        font.draw(expected.view(), (178 - 28) / 2 + shift, (66 - font.text_height()) / 2 + font.ascent() + shift, "Play",
            ui::clBtnText);

        gfx::PixelBuffer drawn(178, 66, 0x123456);
        ui::TButton::draw(drawn.view(), look, "Play", font, 2);
        long differing = 0;
        for (int y = 0; y < 66; ++y)
            for (int x = 0; x < 178; ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// The button draws at its window's scale, with the form's font opened again at that scale.
TEST(Button, PaintsAtItsWindowsScale)
{
    fake::Session session(96, 3);
    ui::TButton& button = session.form->Button1;
    // Exposes the whole button in window pixels, not device pixels, so that it paints at all three
    // times its size.
    session.application.dispatch(button, ui::ExposeInput { ui::rect_at(0, 0, 89, 33), true });
    fake::Window const& window = session.window_of(button);
    // The presented area is in device pixels: 267 x 99.
    EXPECT_EQ(window.presented_at, ui::rect_at(0, 0, 89 * 3, 33 * 3));
    EXPECT_NE(std::find(session.front_end->fonts_opened.begin(), session.front_end->fonts_opened.end(), 33),
        session.front_end->fonts_opened.end())
        << "no font of 3 x 11 pixels";
    gfx::PixelBuffer expected(89 * 3, 33 * 3);
    ui::TButton::draw(expected.view(), button.look(), "Play", fake::Font(33), 3);
    long differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += window.presented_pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

}
