// The message box: its text rule, its layout from the screen size and the font's metrics,
// what it draws.
#include "Session.h"

#include <ui/MessageBox.h>
#include <ui/MessageText.h>
#include <ui/StopIcon.h>

#include <stdexcept>

namespace {

// The last byte is compared with '.' (0x2E): '!' (0x21) and '-' (0x2D) stay as they are, while '/'
// (0x2F) and '0' (0x30) get a full stop. The comparison has to be unsigned. The final byte of the
// accented word is 0xA9, which is 169 unsigned but negative as a signed char, and would then get
// no stop. An empty message has no last character and stays empty.
TEST(MessageText, AFullStopIsAddedUnlessTheLastCharacterIsAtMostAFullStop)
{
    struct Case {
        char const* message;
        char const* text;
    };
    Case const cases[] = {
        { "Impossible d'ouvrir le fichier VHstatueliberte3.bmp", "Impossible d'ouvrir le fichier VHstatueliberte3.bmp." },
        { "Erreur de lecture du flux", "Erreur de lecture du flux." },
        { "", "" },
        { "ends.", "ends." },
        { "ends ", "ends " },
        { "ends!", "ends!" },
        { "ends-", "ends-" },
        { "ends/", "ends/." },
        { "ends0", "ends0." },
        { "caf\xc3\xa9", "caf\xc3\xa9." }, // a UTF-8 trail byte is above '.'
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ui::message_box_text(c.message), c.text);
    }
}

TEST(MessageText, LinesAreSplitAtEachNewline)
{
    EXPECT_EQ(ui::split_lines("one"), (std::vector<std::string> { "one" }));
    EXPECT_EQ(ui::split_lines("one\ntwo"), (std::vector<std::string> { "one", "two" }));
    // A newline separates lines rather than ending them, so n newlines give n + 1 strings, and
    // even an empty text gives one line to lay out.
    EXPECT_EQ(ui::split_lines("one\n"), (std::vector<std::string> { "one", "" }));
    EXPECT_EQ(ui::split_lines(""), (std::vector<std::string> { "" }));
}

// The box made for an error, at a text height of 13 (96 dpi) or 16 (120 dpi), on a 1024 x 768
// screen; each character of the fake font is 7 pixels wide.
TEST(MessageBox, LayoutFollowsTheTextHeightAndTheLines)
{
    struct Case {
        char const* name;
        double dpi;
        char const* message; // the longest line 28 characters with the full stop: 196 pixels
        ui::IntRect box;
        ui::IntRect icon;
        ui::IntRect ok;
        int text_left;
        int text_top;
    };
    Case const cases[] = {
        { "13, one line", 96, "twenty-eight characters lon", ui::rect_at(380, 338, 264, 91), ui::rect_at(12, 12, 32, 32), ui::rect_at(94, 56, 75, 23), 56, 21 },
        { "13, two lines", 96, "twenty-eight characters long\nx", ui::rect_at(380, 338, 264, 91), ui::rect_at(12, 12, 32, 32), ui::rect_at(94, 56, 75, 23), 56, 15 },
        { "13, short", 96, "short", ui::rect_at(432, 338, 160, 91), ui::rect_at(12, 12, 32, 32), ui::rect_at(42, 56, 75, 23), 56, 21 },
        { "16, one line", 120, "twenty-eight characters lon", ui::rect_at(372, 328, 280, 112), ui::rect_at(15, 15, 39, 39), ui::rect_at(94, 69, 92, 28), 69, 26 },
        { "16, two lines", 120, "twenty-eight characters long\nx", ui::rect_at(372, 328, 280, 112), ui::rect_at(15, 15, 39, 39), ui::rect_at(94, 69, 92, 28), 69, 18 },
        { "16, three lines", 120, "a\nb\nc", ui::rect_at(413, 323, 197, 121), ui::rect_at(15, 15, 39, 39), ui::rect_at(52, 78, 92, 28), 69, 15 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Session session(c.dpi);
        session.form->on_click = [&] { throw std::runtime_error(c.message); };
        session.application.dispatch(*session.form, fake::press(ui::Key::Enter));
        ui::MessageBox* box = session.application.modal();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(session.window_of(*box).description.rect, c.box);
        fake::Window const* ok = session.front_end->find("child");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->description.parent, box->window());
        EXPECT_EQ(ok->description.rect, c.ok);

        fake::Font font(c.dpi == 96 ? 11 : 14);
        ui::MessageBox::Layout layout = ui::MessageBox::layout(ui::split_lines(ui::message_box_text(c.message)), font, { 1024, 768 });
        EXPECT_EQ(layout.icon, c.icon);
        EXPECT_EQ(layout.text_left, c.text_left);
        EXPECT_EQ(layout.text_top, c.text_top);
    }
}

TEST(MessageBox, PaintsTheIconAndEachLineOnTheButtonFace)
{
    fake::Session session;
    session.form->on_click = [] { throw std::runtime_error("first\nsecond line"); };
    session.application.dispatch(*session.form, fake::press(ui::Key::Enter));
    ui::MessageBox* box = session.application.modal();
    ASSERT_NE(box, nullptr);
    fake::Window const& window = session.window_of(*box);
    EXPECT_EQ(window.presents, 0) << "nothing before it is exposed";
    session.application.dispatch(*box, ui::ExposeInput { { 0, 0, 10, 10 }, false });
    EXPECT_EQ(window.presents, 0) << "more exposures follow";
    session.application.dispatch(*box, ui::ExposeInput { ui::rect_at(10, 0, 10, 10), true });
    ASSERT_EQ(window.presents, 1);
    EXPECT_EQ(window.presented_at, (ui::IntRect { 0, 0, window.description.rect.width(), window.description.rect.height() }));

    auto face = ui::clBtnFace.to_pixel(), text = ui::clWindowText.to_pixel();
    std::vector<gfx::Pixel> icon = ui::stop_icon(32, face);
    long differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += window.presented_pixel(12 + x, 12 + y) != icon[std::size_t(y * 32 + x)];
    EXPECT_EQ(differing, 0);
    // Two lines of 13 pixels centred on the icon: from row 15, the first "first" 5 x 7 pixels.
    EXPECT_EQ(window.presented_pixel(56, 15), text);
    EXPECT_EQ(window.presented_pixel(56 + 34, 15), text);
    EXPECT_EQ(window.presented_pixel(56 + 35, 15), face);
    EXPECT_EQ(window.presented_pixel(56 + 35, 28), text) << "the second line, longer";
    EXPECT_EQ(window.presented_pixel(56, 41), face);
    EXPECT_EQ(window.presented_pixel(55, 15), face);
    EXPECT_EQ(window.presented_pixel(0, 0), face);
}

// At scale 2 the box's pixels are twice as many across and down: the icon drawn at 64
// pixels, the lines in the font at twice its size from twice as far in.
TEST(MessageBox, AtScaleTwoPaintsTheLayoutTwiceAsLargeWithTheLargerFont)
{
    fake::Session session(96, 2);
    session.form->on_click = [] { throw std::runtime_error("first\nsecond line"); };
    session.application.dispatch(*session.form, fake::press(ui::Key::Enter));
    ui::MessageBox* box = session.application.modal();
    ASSERT_NE(box, nullptr);
    fake::Window const& window = session.window_of(*box);
    session.application.dispatch(*box, ui::ExposeInput { ui::rect_at(0, 0, 10, 10), true });
    ASSERT_EQ(window.presents, 1);
    ui::IntRect const rect = window.description.rect;
    EXPECT_EQ(window.presented_at, ui::rect_at(0, 0, 2 * rect.width(), 2 * rect.height()));

    auto face = ui::clBtnFace.to_pixel(), text = ui::clWindowText.to_pixel();
    std::vector<gfx::Pixel> icon = ui::stop_icon(64, face);
    long differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            differing += window.presented_pixel(24 + x, 24 + y) != icon[std::size_t(y * 64 + x)];
    EXPECT_EQ(differing, 0);
    // The first line from row 30, 25 rows of the 22-pixel font (ascent 20, descent 5), the
    // second under it; "first" is 5 characters of 7 pixels, from column 112.
    EXPECT_EQ(window.presented_pixel(112, 30), text);
    EXPECT_EQ(window.presented_pixel(111, 30), face);
    EXPECT_EQ(window.presented_pixel(112, 29), face);
    EXPECT_EQ(window.presented_pixel(112 + 34, 54), text);
    EXPECT_EQ(window.presented_pixel(112 + 35, 54), face);
    EXPECT_EQ(window.presented_pixel(112 + 35, 55), text) << "the second line, longer";
    EXPECT_EQ(window.presented_pixel(112, 80), face);
}

}
