// The program against what other clients, the system and the user's files do to it: its
// window destroyed or made huge, a held key, signals, a picture replaced during a run.
#include "WindowTest.h"


#include <animation/CanvasSurface.h>
#include <animation/PlayRun.h>

#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <functional>

namespace {

using namespace e2e;
using test_support::usage_of;

// Which of the program's windows another client destroys, and when.
struct DestroyCase {
    char const* name;
    enum class Target { IdleForm, FormDuringARun, MessageBox } target;
    friend std::ostream& operator<<(std::ostream& out, DestroyCase const& c) { return out << c.name; }
};

class DestroyedWindowTest : public WindowTest, public ::testing::WithParamInterface<DestroyCase> { };

TEST_P(DestroyedWindowTest, EndsWithOneLineAndStatusOne)
{
    using Target = DestroyCase::Target;
    Target target = GetParam().target;
    ProgramProcess& program = start_program(target == Target::MessageBox ? pictures({ Picture::Statue }) : pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    Window destroyed = window;
    if (target != Target::IdleForm) {
        m_client->send_key(window, XK_Return);
        if (target == Target::FormDuringARun) {
            ASSERT_TRUE(run_is_under_way(window));
        } else {
            auto box = m_client->wait_for_window("varnholm", start_timeout);
            ASSERT_TRUE(box) << "no message box; stderr: " << program.standard_error();
            destroyed = *box;
        }
    }
    m_client->destroy_window(destroyed);
    auto status = program.wait_for_exit(end_timeout);
    ASSERT_TRUE(status) << "still running after its window was destroyed";
    EXPECT_EQ(*status, 1);
    std::string text = program.standard_error();
    // A failed load says where it looked before the box comes up; what follows is the ending.
    if (target == Target::MessageBox) {
        ASSERT_EQ(text.rfind("varnholm: cannot open " + m_directory.string() + "/", 0), 0u) << text;
        text.erase(0, text.find('\n') + 1);
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind("varnholm: ", 0), 0u) << text;
    EXPECT_NE(text.find("\"" + m_server->display_name() + "\""), std::string::npos) << text;
    EXPECT_TRUE(shared_memory_released(program.pid()));
}

INSTANTIATE_TEST_SUITE_P(Windows, DestroyedWindowTest,
    ::testing::Values(DestroyCase { "IdleForm", DestroyCase::Target::IdleForm },
        DestroyCase { "FormDuringARun", DestroyCase::Target::FormDuringARun },
        DestroyCase { "MessageBox", DestroyCase::Target::MessageBox }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

class HugeWindowTest : public WindowTest, public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override
    {
        XvfbServer::Options options;
        options.shared_memory = GetParam().shared_memory;
        start_server(options);
    }
};

TEST_P(HugeWindowTest, KeepsItsImageWithinTheScreenAndShowsTheRunExactly)
{
    // The test server's screen.
    constexpr int screen_width = 1280, screen_height = 1024;
    fs::path directory = pictures();
    ProgramProcess& program = start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    auto before = usage_of(program.pid());
    ASSERT_TRUE(before);

    m_client->resize_window(window, 32767, 32767); // the largest size X allows
    // Handled before the key, which comes after it.
    m_client->send_key(window, XK_Return);

    // What shows of the client area: the screen below the caption bar. Outside the drawing
    // area no frame clears, so every frame of the run leaves its mark there.
    int visible_width = screen_width - client_area.left, visible_height = screen_height - client_area.top;
    gfx::PixelBuffer expected(visible_width, visible_height, btn_face);
    {
        gfx::Canvas canvas(expected.view());
        animation::CanvasSurface surface(canvas);
        animation::play(surface, animation::PictureFolder(directory), [] { });
    }
    EXPECT_TRUE(window_becomes(window, visible_width, visible_height, expected, "a whole run on a canvas the size of the screen",
        run_timeout, { button_area }));

    auto after = usage_of(program.pid());
    ASSERT_TRUE(after) << program.standard_error();
    // One screen of 32-bit pixels, with a little room for row padding: 5.5 MB, where the
    // window's own size would take 4.3 GB. Resident memory grows by that image and what a run
    // decodes, a few such images at most.
    constexpr long long screen_image_bytes = 4LL * (screen_width + 64) * screen_height;
    // The window draws into two images in turn, so that one is drawn while the server reads
    // the other.
    EXPECT_LE(after->shared_memory.bytes, 2 * screen_image_bytes);
    if (test_support::resident_memory_shows_growth) {
        EXPECT_LE(after->resident_kib - before->resident_kib, 4 * screen_image_bytes / 1024)
        << "resident " << before->resident_kib << " KiB before the resize, " << after->resident_kib << " KiB after the run";
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, HugeWindowTest,
    ::testing::Values(Transport { "SharedMemory", true }, Transport { "PlainPutImage", false }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

// Input queued while a run plays, after the click that started it, and the runs the program
// then plays in all before it takes the close request sent last.
struct QueuedInputCase {
    char const* name;
    std::function<void(TestClient&, Window form, Window button)> send;
    int runs;
    friend std::ostream& operator<<(std::ostream& out, QueuedInputCase const& c) { return out << c.name; }
};

void hold_enter(TestClient& client, Window form, int repeats)
{
    // With detectable auto-repeat a held key sends presses only, and one release at the end.
    for (int i = 0; i < repeats; ++i)
        client.send_key_press(form, XK_Return);
    client.send_key_release(form, XK_Return);
}

void click(TestClient& client, Window button)
{
    client.send_click(button, button_area.width / 2, button_area.height / 2);
}

QueuedInputCase const queued_inputs[] = {
    { "EnterHeldThroughTheRun", [](TestClient& c, Window form, Window) { hold_enter(c, form, 30); }, 2 },
    { "TwoEnterPresses", [](TestClient& c, Window form, Window) { c.send_key(form, XK_Return); c.send_key(form, XK_Return); }, 3 },
    { "EnterHeldThenPressedAgain",
        [](TestClient& c, Window form, Window) {
            hold_enter(c, form, 30);
            c.send_key(form, XK_Return);
        },
        3 },
    { "TwoClicks", [](TestClient& c, Window, Window button) { click(c, button); click(c, button); }, 3 },
};

class QueuedInputTest : public WindowTest, public ::testing::WithParamInterface<QueuedInputCase> {
protected:
    // Runs seen to reach their approach until the program has ended.
    int runs_until_exit(Window window, ProgramProcess& program, std::chrono::milliseconds timeout)
    {
        int seen = 0;
        bool opening = false;
        poll_until(
            [&] {
                gfx::Pixel p = centre_pixel(window);
                if (p == warm_grey) {
                    opening = true;
                } else if (opening && p != black && p != btn_face) {
                    opening = false;
                    ++seen;
                }
                return !program.running();
            },
            timeout, 1ms);
        return seen;
    }
};

TEST_P(QueuedInputTest, PlaysOneRunPerPressClickOrHeldRun)
{
    ProgramProcess& program = start_program(pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    auto button = button_of(window);
    ASSERT_TRUE(button);
    click(*m_client, *button);
    ASSERT_TRUE(run_is_under_way(window));
    GetParam().send(*m_client, window, *button);
    m_client->send_close_request(window);
    // Generous for the runs expected, short of what a press per repeat would play.
    int runs = runs_until_exit(window, program, (GetParam().runs + 4) * 5s);
    EXPECT_EQ(runs, GetParam().runs);
    EXPECT_FALSE(program.running()) << "still playing";
}

INSTANTIATE_TEST_SUITE_P(Input, QueuedInputTest, ::testing::ValuesIn(queued_inputs),
    [](auto const& param_info) { return std::string(param_info.param.name); });

struct SignalCase {
    char const* name;
    int signal;
    bool during_run;
    friend std::ostream& operator<<(std::ostream& out, SignalCase const& c) { return out << c.name; }
};

class SignalTest : public WindowTest, public ::testing::WithParamInterface<SignalCase> { };

TEST_P(SignalTest, EndsTheProgramAndLeavesNothingBehind)
{
    Window window = start_shown(GetParam().during_run);
    ASSERT_NE(window, Window(None));
    ProgramProcess& program = *m_program;
    ::kill(program.pid(), GetParam().signal);
    auto status = program.wait_for_exit(end_timeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, -GetParam().signal);
    EXPECT_TRUE(shared_memory_released(program.pid()));
    EXPECT_TRUE(window_gone(caption));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
    ::testing::Values(SignalCase { "TermIdle", SIGTERM, false }, SignalCase { "TermDuringARun", SIGTERM, true },
        SignalCase { "IntIdle", SIGINT, false }, SignalCase { "IntDuringARun", SIGINT, true }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

TEST_F(WindowTest, PictureBrokenDuringARunIsReportedAndTheRestoredOnePlaysWhole)
{
    fs::path directory = pictures();
    fs::path model_view_file = directory / model_view;
    fs::path kept = directory / "kept.bmp";
    fs::path broken = directory / "broken.bmp";
    fs::copy_file(model_view_file, kept);
    {
        std::ofstream out(broken, std::ios::binary);
        out << "XX" << std::string(100, '\0'); // no BMP signature
    }
    ProgramProcess& program = start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    m_client->send_key(window, XK_Return);
    // The model view picture is first read after the 501 opening frames; a rename replaces
    // it whole, between two of the program's reads.
    ASSERT_TRUE(run_is_under_way(window));
    fs::rename(broken, model_view_file);

    auto box = m_client->wait_for_window("varnholm", run_timeout);
    ASSERT_TRUE(box) << "no message box; stderr: " << program.standard_error();
    EXPECT_TRUE(box_says(*box, "Image bitmap incorrecte."));
    fs::rename(kept, model_view_file);
    m_client->send_key(*box, XK_Return);
    ASSERT_TRUE(window_gone("varnholm"));

    m_client->send_key(window, XK_Return);
    EXPECT_TRUE(client_area_becomes(window, reference_frame(700, directory), "frame 700 of the headless renderer"));
    EXPECT_FALSE(m_client->find_window("varnholm"));
}

}
