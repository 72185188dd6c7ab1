// The program as a person sees it: its window, button, runs, message boxes and endings.
#include "WindowTest.h"

#include <X11/keysym.h>

namespace {

using namespace e2e;

TEST_F(WindowTest, StartsWithCaptionedWindowAndFocusedPlayButton)
{
    ProgramProcess& program = start_program(pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));

    EXPECT_EQ(m_client->geometry(window), client_area);
    EXPECT_EQ(m_client->string_property(window, "WM_NAME", "STRING"), caption);
    EXPECT_EQ(m_client->string_property(window, "_NET_WM_NAME", "UTF8_STRING"), caption);
    // res_name the executable's name, res_class the one the desktop entry names.
    EXPECT_EQ(m_client->string_property(window, "WM_CLASS", "STRING"), std::string("varnholm\0Varnholm\0", 18));
    EXPECT_TRUE(carries_the_program_icon(window));
    EXPECT_EQ(m_client->long_property(window, "_NET_WM_PID", "CARDINAL"), std::vector<long> { program.pid() });
    EXPECT_EQ(m_client->atom_names_property(window, "WM_PROTOCOLS"), std::vector<std::string> { "WM_DELETE_WINDOW" });
    XSizeHints hints {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client->display(), window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & USSize);
    ASSERT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, StaticGravity);

    auto button = button_of(window);
    ASSERT_TRUE(button) << "the form should have exactly one child window, the button";
    auto at = m_client->geometry(*button);
    ASSERT_TRUE(at);
    EXPECT_EQ((ScreenRect { at->left - client_area.left, at->top - client_area.top, at->width, at->height }), button_area);
    EXPECT_TRUE(looks_like_focused_default_button(*button, button_area.width, button_area.height));

    // Nothing but the button face until Play is pressed.
    EXPECT_TRUE(client_area_becomes(window, gfx::PixelBuffer(1024, 719, btn_face), "an empty form", start_timeout));
}

TEST_F(WindowTest, PlayButtonPressesFlatAndClicksOnlyOnReleaseInsideOrOnSpaceRelease)
{
    start_program(pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    auto button = button_of(window);
    ASSERT_TRUE(button);
    ASSERT_TRUE(looks_like_focused_default_button(*button, button_area.width, button_area.height));
    int w = button_area.width, h = button_area.height;

    auto capture_button = [&] { return m_client->capture(*button, { 0, 0, w, h }); };
    // Pressed: the black frame, then a flat shadow frame where the bevel was.
    auto looks_pressed = [&] {
        auto b = capture_button();
        return b && b->pixel(0, 0) == black && b->pixel(1, 1) == shadow && b->pixel(w / 2, 1) == shadow
            && b->pixel(w - 2, h / 2) == shadow && b->pixel(w / 2, h - 2) == shadow && b->pixel(w / 2, 2) == btn_face;
    };
    auto label_left = [&](gfx::PixelBuffer const& b) {
        for (int x = 5; x < w - 5; ++x)
            for (int y = 5; y < h - 5; ++y)
                if (gfx::pixel_green(b.pixel(x, y)) < 100)
                    return x;
        return -1;
    };
    auto raised = capture_button();
    ASSERT_TRUE(raised);

    auto press = [&](bool down, int x, int y) {
        XEvent event {};
        event.xbutton.type = down ? ButtonPress : ButtonRelease;
        event.xbutton.window = *button;
        event.xbutton.root = m_client->root();
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = 1;
        event.xbutton.same_screen = True;
        XSendEvent(m_client->display(), *button, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(m_client->display());
    };
    press(true, w / 2, h / 2);
    ASSERT_TRUE(poll_until(looks_pressed, start_timeout)) << "see " << write_image("pressed", *capture_button());
    auto pressed = capture_button();
    EXPECT_EQ(label_left(*pressed), label_left(*raised) + 1) << "the label moves right and down by one while pressed";

    // Released outside: raised again, and no click. Escape does nothing either. Space then
    // presses the button again; once that shows, Escape has been handled, and a run that
    // either event started would have drawn already.
    press(false, w + 20, h / 2);
    ASSERT_TRUE(poll_until(
        [&] {
            auto b = capture_button();
            return b && b->pixel(w / 2, 1) == white;
        },
        start_timeout));
    m_client->send_key(window, XK_Escape);
    m_client->send_key_press(window, XK_space);
    ASSERT_TRUE(poll_until(looks_pressed, start_timeout)) << "Space does not press the button";
    EXPECT_TRUE(client_area_becomes(window, gfx::PixelBuffer(1024, 719, btn_face), "the empty form", 0ms))
        << "a release outside, Escape or a Space press clicked";
    m_client->send_key_release(window, XK_space);
    EXPECT_TRUE(run_is_under_way(window)) << "releasing Space did not click";
}

TEST_F(WindowTest, ScreenWithoutATrueColorVisualGivesOneLineAndStatusOne)
{
    XvfbServer::Options options;
    options.depth = 8;
    start_server(options);
    ProgramProcess& program = start_program(pictures());
    auto status = program.wait_for_exit(start_timeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 1);
    std::string const& text = program.standard_error();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"" + m_server->display_name() + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("TrueColor"), std::string::npos) << text;
}

class WholeRunTest : public WindowTest, public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override
    {
        XvfbServer::Options options;
        options.shared_memory = GetParam().shared_memory;
        start_server(options);
    }
};

TEST_P(WholeRunTest, EnterPlaysTheRunToItsLastFrameAndExposureErasesIt)
{
    fs::path directory = pictures();
    start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    m_client->send_key(window, XK_Return);

    gfx::PixelBuffer last_frame = reference_frame(700, directory);
    ASSERT_TRUE(client_area_becomes(window, last_frame, "frame 700 of the headless renderer"));
    auto button = button_of(window);
    ASSERT_TRUE(button);
    EXPECT_TRUE(looks_like_focused_default_button(*button, button_area.width, button_area.height));

    // Uncovering part of the frame and the button: the server erases to the button face and
    // the program draws nothing there but the button.
    ScreenRect covered { 40, 60, 400, 300 }; // client coordinates, over the button's lower right
    m_client->cover_and_uncover({ covered.left + client_area.left, covered.top + client_area.top, covered.width, covered.height });
    gfx::PixelBuffer expected(1024, 719);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            expected.view().row(y)[x] = inside(covered, x, y) ? btn_face : last_frame.pixel(x, y);
    EXPECT_TRUE(client_area_becomes(window, expected, "frame 700 with the uncovered part erased", start_timeout));
    EXPECT_TRUE(looks_like_focused_default_button(*button, button_area.width, button_area.height));
}

INSTANTIATE_TEST_SUITE_P(Transports, WholeRunTest,
    ::testing::Values(Transport { "SharedMemory", true }, Transport { "PlainPutImage", false }),
    [](auto const& param_info) { return std::string(param_info.param.name); });


struct Dismissal {
    char const* name;
    void (*dismiss)(TestClient&, Window box, Window ok, ScreenRect const& ok_rect);
};

Dismissal const dismissals[] = {
    { "a click on OK", [](TestClient& c, Window, Window ok, ScreenRect const& r) { c.send_click(ok, r.width / 2, r.height / 2); } },
    { "Enter", [](TestClient& c, Window box, Window, ScreenRect const&) { c.send_key(box, XK_Return); } },
    { "Space", [](TestClient& c, Window box, Window, ScreenRect const&) { c.send_key(box, XK_space); } },
    { "Escape", [](TestClient& c, Window box, Window, ScreenRect const&) { c.send_key(box, XK_Escape); } },
    { "the box's close request", [](TestClient& c, Window box, Window, ScreenRect const&) { c.send_close_request(box); } },
};

TEST_F(WindowTest, MissingStatuePictureIsReportedInAModalBoxEachTimePlayIsPressed)
{
    // Run as PLAYER.BIN: the title is "Player", the name cut at its first "." with the rest
    // of it in lower case.
    ProgramProcess& program = start_program(pictures({ Picture::Statue }), "PLAYER.BIN");
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    auto button = button_of(window);
    ASSERT_TRUE(button);
    gfx::PixelBuffer all_black(1024, 719, black);

    bool first = true;
    for (Dismissal const& dismissal : dismissals) {
        SCOPED_TRACE(std::string("dismissed with ") + dismissal.name);
        m_client->send_key(window, XK_Return);
        auto box = m_client->wait_for_window("Player", start_timeout);
        ASSERT_TRUE(box) << "no message box captioned \"Player\"; stderr: " << program.standard_error();
        // The run stopped in its first frame, after the clear.
        EXPECT_TRUE(client_area_becomes(window, all_black, "a black client area", start_timeout, *box));

        EXPECT_EQ(m_client->transient_for(*box), window);
        auto types = m_client->atom_names_property(*box, "_NET_WM_WINDOW_TYPE");
        EXPECT_EQ(types, std::vector<std::string> { "_NET_WM_WINDOW_TYPE_DIALOG" });
        auto states = m_client->atom_names_property(*box, "_NET_WM_STATE");
        EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL"), states.end());
        EXPECT_EQ(m_client->atom_names_property(*box, "WM_PROTOCOLS"), std::vector<std::string> { "WM_DELETE_WINDOW" });
        auto box_rect = m_client->geometry(*box);
        ASSERT_TRUE(box_rect);
        // Centred on the 1280 x 1024 screen, there being no window manager to place it.
        EXPECT_LE(std::abs(2 * box_rect->left + box_rect->width - 1280), 1);
        EXPECT_LE(std::abs(2 * box_rect->top + box_rect->height - 1024), 1);

        auto ok = button_of(*box);
        ASSERT_TRUE(ok) << "the box should have exactly one child window, OK";
        auto ok_rect = m_client->geometry(*ok);
        ASSERT_TRUE(ok_rect);
        EXPECT_TRUE(looks_like_focused_default_button(*ok, ok_rect->width, ok_rect->height));

        if (first) {
            auto shown = m_client->capture(*box);
            ASSERT_TRUE(shown);
            // The stop icon: a red disc with a white cross in its middle, left of the text.
            long red = 0;
            for (int y = 0; y < shown->height(); ++y)
                for (int x = 0; x < shown->width(); ++x)
                    red += shown->pixel(x, y) == stop_red;
            EXPECT_GT(red, 200) << "no red disc; see " << write_image("message-box", *shown);
            // The message: its ink is as wide as the face draws the text with its full stop.
            auto with_stop = ink_of(m_client->display(), "Impossible d'ouvrir le fichier VHstatueliberte3.bmp.");
            auto without_stop = ink_of(m_client->display(), "Impossible d'ouvrir le fichier VHstatueliberte3.bmp");
            ASSERT_TRUE(with_stop && without_stop);
            ASSERT_GE(with_stop->width - without_stop->width, 2) << "the full stop must show in the ink width";
            EXPECT_TRUE(box_says(*box, "Impossible d'ouvrir le fichier VHstatueliberte3.bmp."));

            // While the box is up the main window takes no close request and no key, but it
            // still repaints: the uncovered part is erased and the button draws itself again,
            // without the focus the box has taken.
            m_client->send_close_request(window);
            m_client->send_key(window, XK_Return);
            m_client->cover_and_uncover({ 0, 19, 200, 100 });
            gfx::PixelBuffer expected(1024, 719, black);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                    expected.view().row(y)[x] = btn_face;
            EXPECT_TRUE(client_area_becomes(window, expected, "black with the uncovered corner erased", start_timeout, *box));
            bool repainted = poll_until(
                [&] {
                    auto b = m_client->capture(*button, { 0, 0, button_area.width, button_area.height });
                    return b && b->pixel(button_area.width / 2, 0) == white
                        && b->pixel(button_area.width / 2, button_area.height - 1) == dark_shadow
                        && b->pixel(4, 4) == btn_face;
                },
                start_timeout);
            EXPECT_TRUE(repainted) << "the Play button did not repaint itself unfocused";
        }

        dismissal.dismiss(*m_client, *box, *ok, *ok_rect);
        EXPECT_TRUE(window_gone("Player"));
        EXPECT_TRUE(program.running()) << "the close request given while the box was up ended the program";
        if (first) {
            // The Enter given while the box was up was dropped, not kept for later: the area
            // stays as it was.
            EXPECT_FALSE(m_client->find_window("Player"));
        }
        first = false;
    }
    // Idle again, with the focus back on Play, and the black area kept until repainted.
    EXPECT_TRUE(looks_like_focused_default_button(*button, button_area.width, button_area.height));

    // Each failed run also left one line on standard error, with the full path it tried.
    std::string line = "PLAYER.BIN: cannot open " + (m_directory / statue).string() + ": No such file or directory\n";
    std::string expected;
    for (std::size_t i = 0; i < std::size(dismissals); ++i)
        expected += line;
    EXPECT_EQ(program.standard_error(), expected);
}

TEST_F(WindowTest, MissingModelViewPictureEndsTheRunOnTheFourGreyBlocks)
{
    fs::path directory = pictures({ Picture::ModelView });
    ProgramProcess& program = start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    m_client->send_key(window, XK_Return);

    auto box = m_client->wait_for_window("varnholm", run_timeout);
    ASSERT_TRUE(box) << "no message box; stderr: " << program.standard_error();
    // All opening frames played; the first approach frame stopped after its four buildings.
    EXPECT_TRUE(client_area_becomes(
        window, reference_frame(501, directory), "approach frame 1 up to its picture", start_timeout, *box));
    EXPECT_EQ(describe(centre_pixel(window)), describe(mid_grey));
    m_client->send_key(*box, XK_Return);
    EXPECT_TRUE(window_gone("varnholm"));
    EXPECT_EQ(program.standard_error(), "varnholm: cannot open " + (directory / model_view).string() + ": No such file or directory\n");
}

TEST_F(WindowTest, DisplayOptionNamesTheServerWithoutDisplaySet)
{
    start_program(pictures(), {}, { "--display", m_server->display_name() }, false);
    EXPECT_NE(main_window(), Window(None));
}

// Started in a folder without pictures, the program plays those of the folder --dir names,
// relative to where it was started.
TEST_F(WindowTest, DirOptionPlaysThePicturesOfAnotherFolder)
{
    fs::path directory = pictures();
    fs::path elsewhere = directory / "elsewhere";
    fs::create_directory(elsewhere);
    ProgramProcess& program = start_program(elsewhere, {}, { "--dir", ".." });
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    m_client->send_key(window, XK_Return);
    EXPECT_TRUE(client_area_becomes(window, reference_frame(700, directory), "frame 700 of the headless renderer"));
    EXPECT_EQ(program.standard_error(), "");
}

// At 100 frames a second the 701 frames of a run take 7 s, where unpaced they take a
// fraction of that; the pause still runs, so a slow machine takes longer, never less.
TEST_F(WindowTest, FpsOptionPacesTheRunForAPersonToWatch)
{
    fs::path directory = pictures();
    start_program(directory, {}, { "--fps", "100" });
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    gfx::PixelBuffer last_frame = reference_frame(700, directory);
    auto pressed = std::chrono::steady_clock::now();
    m_client->send_key(window, XK_Return);
    ASSERT_TRUE(client_area_becomes(window, last_frame, "frame 700 of the headless renderer"));
    std::chrono::duration<double> run = std::chrono::steady_clock::now() - pressed;
    EXPECT_GE(run.count(), 6.5) << "the frames were not held";
    EXPECT_LE(run.count(), 12.0) << "the frames were held too long";
}

TEST_F(WindowTest, PlayClickedDuringARunPlaysTheWholeRunOnceMore)
{
    fs::path directory = pictures();
    start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    m_client->send_key(window, XK_Return);
    ASSERT_TRUE(run_is_under_way(window));
    // Waits in the queue: the run reads no events.
    m_client->send_click(*button_of(window), button_area.width / 2, button_area.height / 2);
    EXPECT_TRUE(saw_runs_reach_approach(window, 2, run_timeout)) << "the queued click did not start a second run";
    EXPECT_TRUE(client_area_becomes(window, reference_frame(700, directory), "frame 700 of the headless renderer"));
}


class CloseTest : public WindowTest, public ::testing::WithParamInterface<WhenCase> { };

TEST_P(CloseTest, CloseRequestEndsTheProgramWithStatusZero)
{
    Window window = start_shown(GetParam().during_run);
    ASSERT_NE(window, Window(None));
    ProgramProcess& program = *m_program;
    m_client->send_close_request(window);
    if (GetParam().during_run) {
        EXPECT_TRUE(saw_runs_reach_approach(window, 1, run_timeout)) << "the close request cut the run short";
    }
    auto status = program.wait_for_exit(run_timeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0) << program.standard_error();
    EXPECT_EQ(program.standard_error(), "");
    EXPECT_TRUE(shared_memory_released(program.pid()));
}

INSTANTIATE_TEST_SUITE_P(When, CloseTest,
    ::testing::Values(WhenCase { "Idle", false }, WhenCase { "DuringARun", true }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

TEST_F(WindowTest, ButtonScalesWithTheFontAtXftDpi120)
{
    // 11 px at 96 dpi becomes round(11 * 120 / 96) = 14 px. DejaVu Sans has usWinAscent 1901,
    // usWinDescent 483 and 2048 units per em: round(12.99) + round(3.30) = 16, not 13, so
    // the button scales by 16/13: left and top round(19.69) = 20, width round(109.54) = 110,
    // height round(40.62) = 41. The form itself does not scale.
    m_client->set_resources("Xft.dpi:\t120\n");
    start_program(pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    EXPECT_EQ(m_client->geometry(window), client_area);
    auto button = button_of(window);
    ASSERT_TRUE(button);
    auto at = m_client->geometry(*button);
    ASSERT_TRUE(at);
    EXPECT_EQ((ScreenRect { at->left - client_area.left, at->top - client_area.top, at->width, at->height }),
        (ScreenRect { 20, 20, 110, 41 }));
}

// A WAYLAND_DISPLAY whose compositor does not answer leaves the X display; --platform x11
// takes it even with one set.
TEST_F(WindowTest, WithoutAnAnsweringCompositorTheWindowOpensOnTheXDisplay)
{
    for (std::vector<std::string> arguments : { std::vector<std::string> {}, std::vector<std::string> { "--platform", "x11" } }) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        m_program = std::make_unique<ProgramProcess>(ProgramProcess::Options { VARNHOLM_EXECUTABLE, pictures().string(),
            m_server->display_name(), arguments, { { "WAYLAND_DISPLAY", "/nonexistent/wayland-4711" } } });
        EXPECT_NE(main_window(), Window(None));
        EXPECT_EQ(m_program->standard_error(), "");
        m_program.reset();
        EXPECT_TRUE(window_gone(caption));
    }
}

// At --scale 2 the window is twice as large: the last frame as exact 2 x 2 blocks of the
// headless renderer's, the button at twice its place and size, its edges 2 pixels wide and
// its caption in the font at twice the size, not enlarged.
TEST_F(WindowTest, ScaleTwoShowsEveryPixelAsATwoByTwoBlock)
{
    XvfbServer::Options options;
    options.width = 2560;
    options.height = 1600;
    start_server(options);
    fs::path directory = pictures();
    start_program(directory, {}, { "--scale", "2" });
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    EXPECT_EQ(m_client->geometry(window), (ScreenRect { 0, 38, 2048, 1438 }));
    auto button = button_of(window);
    ASSERT_TRUE(button);
    auto at = m_client->geometry(*button);
    ASSERT_TRUE(at);
    ScreenRect const button_at { 32, 32, 178, 66 };
    EXPECT_EQ((ScreenRect { at->left, at->top - 38, at->width, at->height }), button_at);

    m_client->send_key(window, XK_Return);
    gfx::PixelBuffer last_frame = reference_frame(700, directory);
    gfx::PixelBuffer expected(2048, 1438);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            expected.view().row(y)[x] = last_frame.pixel(x / 2, y / 2);
    EXPECT_TRUE(window_becomes(window, 2048, 1438, expected, "frame 700 in 2 x 2 blocks", run_timeout, { button_at }));

    auto shown = m_client->capture(*button, { 0, 0, button_at.width, button_at.height });
    ASSERT_TRUE(shown);
    // The bevel and the focus dots are 2 x 2 blocks of the focused look.
    gfx::PixelBuffer corners(89, 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 89; ++x)
            corners.view().row(y)[x] = shown->pixel(2 * x, 2 * y);
    std::string problem = focused_button_problem(corners);
    EXPECT_EQ(problem, "") << "see " << write_image("button-at-2", *shown);
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 88, 32 }, std::pair { 44, 1 }, std::pair { 1, 16 }, std::pair { 4, 4 },
             std::pair { 87, 16 } })
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(shown->pixel(2 * x + dx, 2 * y + dy), shown->pixel(2 * x, 2 * y)) << "block at " << x << ", " << y;
    // The caption's ink is as wide as the face draws "Play" at 22 pixels.
    auto ink = ink_of(m_client->display(), "Play", 22.0);
    ASSERT_TRUE(ink);
    int left = shown->width(), right = -1;
    for (int y = 10; y < shown->height() - 10; ++y)
        for (int x = 10; x < shown->width() - 10; ++x)
            if (gfx::pixel_green(shown->pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_LE(std::abs((right - left + 1) - ink->width), 1) << "caption ink " << left << ".." << right;
}

class LostConnectionTest : public WindowTest, public ::testing::WithParamInterface<WhenCase> { };

TEST_P(LostConnectionTest, EndsWithOneLineAndStatusOne)
{
    Window window = start_shown(GetParam().during_run);
    ASSERT_NE(window, Window(None));
    ProgramProcess& program = *m_program;
    std::string display = m_server->display_name();
    m_client.reset();
    m_server->kill();
    auto status = program.wait_for_exit(end_timeout);
    ASSERT_TRUE(status) << "the program hangs after losing its server";
    EXPECT_EQ(*status, 1);
    std::string const& text = program.standard_error();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"" + display + "\""), std::string::npos) << text;
    EXPECT_TRUE(shared_memory_released(program.pid()));
}

INSTANTIATE_TEST_SUITE_P(When, LostConnectionTest,
    ::testing::Values(WhenCase { "Idle", false }, WhenCase { "DuringARun", true }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

// No server at all: nothing to skip for.
TEST(NoDisplay, GivesOneLineNamingTheDisplayAndStatusOne)
{
    struct Case {
        char const* name;
        std::optional<std::string> display;
        std::vector<std::string> arguments;
        std::string expected_in_line;
        std::vector<std::pair<std::string, std::string>> environment {};
    };
    // A display number no server here listens on, and a compositor's socket that is not there.
    std::string unused = ":4711";
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4711"));
    std::string no_compositor = "/nonexistent/wayland-4711";
    Case const cases[] = {
        { "DISPLAY unset", std::nullopt, {}, "DISPLAY is not set" },
        { "no server on the display", unused, {}, "\"" + unused + "\"" },
        { "no server on the display of --display", std::nullopt, { "--display", unused }, "\"" + unused + "\"" },
        { "no compositor for --platform wayland", unused, { "--platform", "wayland" }, "Wayland compositor of display \"" + no_compositor + "\"",
            { { "WAYLAND_DISPLAY", no_compositor } } },
        { "neither a compositor nor a server", unused, {}, "\"" + unused + "\"; and cannot connect to the Wayland compositor",
            { { "WAYLAND_DISPLAY", no_compositor } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess program({ VARNHOLM_EXECUTABLE, fs::temp_directory_path().string(), c.display, c.arguments, c.environment });
        auto status = program.wait_for_exit(start_timeout);
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 1);
        std::string const& text = program.standard_error();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text.rfind("varnholm: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.expected_in_line), std::string::npos) << text;
    }
}

// The width of the ink right of the stop icon and above OK: the message's text.
std::optional<int> message_ink_width(TestClient& client, Window box)
{
    auto shown = client.capture(box);
    auto box_rect = client.geometry(box);
    auto children = client.children(box);
    if (!shown || !box_rect || children.size() != 1)
        return std::nullopt;
    auto ok_rect = client.geometry(children.front());
    if (!ok_rect)
        return std::nullopt;
    int icon_right = -1;
    for (int y = 0; y < shown->height(); ++y)
        for (int x = 0; x < shown->width(); ++x)
            if (shown->pixel(x, y) == gfx::make_pixel(255, 0, 0))
                icon_right = std::max(icon_right, x);
    int left = shown->width(), right = -1;
    for (int y = 0; y < ok_rect->top - box_rect->top - 2; ++y)
        for (int x = icon_right + 6; x < shown->width(); ++x) // past the icon's smoothed rim
            if (shown->pixel(x, y) != btn_face) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (right < 0)
        return std::nullopt;
    return right - left + 1;
}

std::size_t address_space_of(pid_t pid)
{
    std::size_t pages = 0;
    std::ifstream("/proc/" + std::to_string(pid) + "/statm") >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

TEST_F(WindowTest, RefusedMemoryIsReportedWithTheSystemTextAndTheNextRunPlaysWhole)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the program on a refused allocation instead of throwing";
#endif
    if (!test_support::address_space_limits_hold())
        GTEST_SKIP() << "address-space limits do not hold here (a user-mode emulator accepts them and applies none)";
    // A statue picture of 8192 x 8192 pixels, the most the loader takes: 256 MiB.
    fs::path directory = pictures();
    test_support::Bytes huge = test_support::BmpBuilder(8192, 8192, 8).palette({ 0 }).build();
    std::ofstream(directory / statue, std::ios::binary).write(reinterpret_cast<char const*>(huge.data()), std::streamsize(huge.size()));
    ProgramProcess& program = start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));

    rlimit unlimited {};
    ASSERT_EQ(prlimit(program.pid(), RLIMIT_AS, nullptr, &unlimited), 0);
    rlimit tight = unlimited;
    tight.rlim_cur = std::min<rlim_t>(unlimited.rlim_cur, address_space_of(program.pid()) + (std::size_t(64) << 20));
    ASSERT_EQ(prlimit(program.pid(), RLIMIT_AS, &tight, nullptr), 0);
    m_client->send_key(window, XK_Return);
    auto box = m_client->wait_for_window("varnholm", start_timeout);
    ASSERT_TRUE(box) << "no message box; stderr: " << program.standard_error();
    auto with_stop = ink_of(m_client->display(), "Cannot allocate memory.");
    ASSERT_TRUE(with_stop);
    std::optional<int> width;
    bool shows_text = poll_until([&] { return (width = message_ink_width(*m_client, *box)) == with_stop->width; }, start_timeout);
    EXPECT_TRUE(shows_text) << "text ink " << width.value_or(-1) << " wide, not " << with_stop->width << " as \"Cannot allocate memory.\"";

    // Memory back and the default picture in place: the next run plays to its last frame.
    ASSERT_EQ(prlimit(program.pid(), RLIMIT_AS, &unlimited, nullptr), 0);
    pictures();
    m_client->send_key(*box, XK_Return);
    EXPECT_TRUE(window_gone("varnholm"));
    m_client->send_key(window, XK_Return);
    EXPECT_TRUE(client_area_becomes(window, reference_frame(700, directory), "frame 700 of the headless renderer"));
}

}
