// The program on a Wayland compositor as a person meets it: headless sway, run as an ordinary
// user, keys typed with wtype, the screen read with grim and the windows with swaymsg.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "Looks.h"
#include "ProgramProcess.h"
#include "ReferenceFrame.h"
#include "SwayCompositor.h"
#include "SwayTree.h"

#include <png/Png.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr char caption[] = "Coming in Varnholm";
constexpr char statue[] = "VHstatueliberte3.bmp";
constexpr char model_view[] = "vuetresbeaumodele2.bmp";
constexpr auto start_timeout = 10s;
constexpr auto run_timeout = 180s;
constexpr auto end_timeout = 2s;
// The Play button's place in the client area, in window pixels.
constexpr int button_left = 16, button_top = 16, button_width = 89, button_height = 33;

struct Area {
    int left, top, width, height;
    bool contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
};

// The compositor and the program of one case, with what a case does to them.
class WaylandSession {
public:
    ~WaylandSession()
    {
        m_program.reset();
        m_keyboard.reset();
        m_sway.reset();
        if (!m_directory.empty())
            fs::remove_all(m_directory);
    }

    // The compositor, its one output at `scale`, with a keyboard of its own from the start as
    // a desktop has: wtype's comes and goes with each run of it, and a program's keyboard with
    // it, along with a press typed before the program had it.
    bool start_compositor(int scale, std::string& why_not)
    {
        auto sway = SwayCompositor::start({ 2560, 1600, scale }, why_not);
        if (!sway)
            return false;
        m_sway.emplace(std::move(*sway));
        m_keyboard = std::make_unique<ProgramProcess>(ProgramProcess::Options { find_on_path("wtype"), m_sway->runtime_folder(),
            std::nullopt, { "-s", "3600000" }, m_sway->environment(), m_sway->user().runner(), true });
        return true;
    }

    // A folder the compositor's user can read, holding copies of the default pictures less the
    // missing ones.
    fs::path pictures(std::vector<char const*> missing = {})
    {
        char pattern[] = "/tmp/varnholm-wayland-XXXXXX";
        m_directory = mkdtemp(pattern);
        chmod(m_directory.c_str(), 0755);
        for (char const* name : { statue, model_view })
            if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
                fs::copy_file(fs::path(VARNHOLM_ASSETS_DIR) / name, m_directory / name);
                chmod((m_directory / name).c_str(), 0644);
            }
        return m_directory;
    }

    // Runs a copy of the program in `directory`, which its user can read and run wherever
    // the build folder is.
    ProgramProcess& start_program(fs::path const& directory, std::vector<std::string> arguments = {})
    {
        fs::path executable = directory / "varnholm";
        fs::copy_file(VARNHOLM_EXECUTABLE, executable, fs::copy_options::overwrite_existing);
        chmod(executable.c_str(), 0755);
        m_program = std::make_unique<ProgramProcess>(ProgramProcess::Options { executable.string(), directory.string(),
            std::nullopt, std::move(arguments), m_sway->environment(), m_sway->user().runner() });
        return *m_program;
    }

    std::optional<SwayWindow> find_window(std::string const& title)
    {
        std::string problem;
        auto tree = m_sway->run({ "swaymsg", "-t", "get_tree", "--raw" }, problem);
        auto windows = tree ? parse_sway_tree(*tree) : std::nullopt;
        if (windows)
            for (SwayWindow const& window : *windows)
                if (window.title == title && window.width > 0)
                    return window;
        return std::nullopt;
    }

    // Where the window is now: the compositor may still move a window it has just mapped (a
    // floating one to the middle, again when its first buffers change its size), and a slow
    // program's window moves later. False if it is gone.
    bool refresh(SwayWindow& window)
    {
        auto now = find_window(window.title);
        if (now)
            window = *now;
        return bool(now);
    }

    std::optional<SwayWindow> wait_for_window(std::string const& title, std::chrono::milliseconds timeout = start_timeout)
    {
        std::optional<SwayWindow> window;
        poll_until([&] { return bool(window = find_window(title)); }, timeout, 50ms);
        if (!window)
            ADD_FAILURE() << "no window titled \"" << title << "\" within " << timeout.count() << " ms; stderr: "
                          << (m_program ? m_program->standard_error() : "");
        return window;
    }

    bool window_gone(std::string const& title)
    {
        return poll_until([&] { return !find_window(title); }, start_timeout, 50ms);
    }

    void type(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "wtype");
        std::string problem;
        EXPECT_TRUE(m_sway->run(arguments, problem)) << problem;
    }

    std::optional<gfx::PixelBuffer> capture(SwayWindow const& window, Area const& area)
    {
        std::string problem;
        auto shot = m_sway->screenshot({ window.left + area.left, window.top + area.top, area.width, area.height }, problem);
        if (!shot)
            ADD_FAILURE() << problem;
        return shot;
    }

    // The client area becomes `expected` in window pixels, each shown as `scale` x `scale`
    // device pixels, outside the button; `window` is then where it is.
    ::testing::AssertionResult client_area_becomes(SwayWindow& window, gfx::PixelBuffer const& expected, int scale,
        std::string const& name, std::chrono::milliseconds timeout)
    {
        Area const button { button_left * scale, button_top * scale, button_width * scale, button_height * scale };
        std::optional<gfx::PixelBuffer> shown;
        long differing = 0;
        int first_x = -1, first_y = -1;
        bool equal = poll_until(
            [&] {
                std::string problem;
                if (!refresh(window))
                    return false;
                shown = m_sway->screenshot({ window.left, window.top, window.width, window.height }, problem);
                if (!shown || shown->width() != window.width * scale || shown->height() != window.height * scale)
                    return false;
                differing = 0;
                for (int y = 0; y < shown->height(); ++y)
                    for (int x = 0; x < shown->width(); ++x)
                        if (!button.contains(x, y) && shown->pixel(x, y) != expected.pixel(x / scale, y / scale) && differing++ == 0) {
                            first_x = x;
                            first_y = y;
                        }
                return differing == 0;
            },
            timeout, 100ms);
        if (equal)
            return ::testing::AssertionSuccess();
        if (!shown)
            return ::testing::AssertionFailure() << "cannot read the screen";
        if (shown->width() != window.width * scale)
            return ::testing::AssertionFailure() << "the screenshot is " << shown->width() << " pixels wide, not " << window.width * scale;
        std::string file = std::string(VARNHOLM_E2E_OUTPUT_DIR) + "/wayland-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        std::replace(file.begin() + std::ptrdiff_t(std::string(VARNHOLM_E2E_OUTPUT_DIR).size()) + 1, file.end(), '/', '-');
        fs::create_directories(VARNHOLM_E2E_OUTPUT_DIR);
        png::write_rgb(file, shown->width(), shown->height(), [&](int y) { return shown->row(y); });
        return ::testing::AssertionFailure() << differing << " pixels differ from " << name << ", the first at (" << first_x << ", "
                                             << first_y << "): " << describe(shown->pixel(first_x, first_y)) << " instead of "
                                             << describe(expected.pixel(first_x / scale, first_y / scale)) << "; see " << file;
    }

    // The button at its place shows the focused default button, each of its window pixels a
    // uniform `scale` x `scale` block; `window` is then where it is.
    ::testing::AssertionResult shows_focused_play_button(SwayWindow& window, int scale)
    {
        std::string problem;
        poll_until(
            [&] {
                if (!refresh(window))
                    return false;
                auto shown = capture(window, { button_left, button_top, button_width, button_height });
                if (!shown)
                    return false;
                gfx::PixelBuffer pixels(button_width, button_height);
                problem.clear();
                for (int y = 0; y < button_height; ++y)
                    for (int x = 0; x < button_width; ++x) {
                        pixels.view().row(y)[x] = shown->pixel(x * scale, y * scale);
                        // The bevel and the focus dots: every block but those the caption crosses.
                        bool edge = x < 5 || y < 5 || x >= button_width - 5 || y >= button_height - 5;
                        for (int d = 1; edge && problem.empty() && d < scale * scale; ++d)
                            if (shown->pixel(x * scale + d % scale, y * scale + d / scale) != pixels.pixel(x, y))
                                problem = "the block at " + std::to_string(x) + ", " + std::to_string(y) + " is not uniform";
                    }
                if (problem.empty())
                    problem = focused_button_problem(pixels);
                return problem.empty();
            },
            start_timeout, 100ms);
        if (problem.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << problem;
    }

    // The runs the program plays from now on, within `timeout`, told by the centre of the
    // client area: building A's warm grey in the opening, then anything but black or the face.
    int runs_seen(SwayWindow const& window, std::chrono::milliseconds timeout, int enough)
    {
        int seen = 0;
        bool opening = false;
        poll_until(
            [&] {
                std::string problem;
                auto pixel = m_sway->screenshot({ window.left + 520, window.top + 384, 1, 1 }, problem);
                if (!pixel)
                    return false;
                gfx::Pixel p = pixel->pixel(0, 0);
                if (p == warm_grey)
                    opening = true;
                else if (opening && p != black && p != btn_face) {
                    opening = false;
                    ++seen;
                }
                return seen >= enough;
            },
            timeout, 10ms);
        return seen;
    }

    std::optional<SwayCompositor> m_sway;
    std::unique_ptr<ProgramProcess> m_keyboard;
    std::unique_ptr<ProgramProcess> m_program;
    fs::path m_directory;
};

struct Case {
    char const* name;
    int scale; // the output's
    void (*run)(WaylandSession&);
    friend std::ostream& operator<<(std::ostream& out, Case const& c) { return out << c.name; }
};

// The window as it opens: titled, named as the desktop entry, floating as configured, its
// client area the form's, the idle face with Play focused at (16, 16).
void opens_with_the_idle_face(WaylandSession& s)
{
    s.start_program(s.pictures());
    auto window = s.wait_for_window(caption);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->app_id, "varnholm");
    EXPECT_EQ(window->pid, long(s.m_program->pid()));
    EXPECT_TRUE(window->floating);
    EXPECT_EQ(window->width, 1024);
    EXPECT_EQ(window->height, 719);
    EXPECT_TRUE(s.client_area_becomes(*window, gfx::PixelBuffer(1024, 719, btn_face), 1, "the empty form", start_timeout));
    EXPECT_TRUE(s.shows_focused_play_button(*window, 1));
}

// Enter plays the run to the headless renderer's last frame, exactly, and Play keeps the focus.
void enter_plays_to_the_last_frame(WaylandSession& s)
{
    fs::path directory = s.pictures();
    s.start_program(directory);
    auto window = s.wait_for_window(caption);
    ASSERT_TRUE(window);
    ASSERT_TRUE(s.shows_focused_play_button(*window, 1));
    s.type({ "-k", "Return" });
    EXPECT_TRUE(s.client_area_becomes(*window, reference_frame(700, directory), 1, "frame 700", run_timeout));
    EXPECT_TRUE(s.shows_focused_play_button(*window, 1));
    EXPECT_EQ(s.m_program->standard_error(), "");
}

// Enter held for two seconds of a run of about six (701 frames at 120 a second): the repeats
// made meanwhile fold into one press, which plays one run more, and no third follows.
void a_held_key_adds_one_run(WaylandSession& s)
{
    fs::path directory = s.pictures();
    s.start_program(directory, { "--fps", "120" });
    auto window = s.wait_for_window(caption);
    ASSERT_TRUE(window);
    ASSERT_TRUE(s.shows_focused_play_button(*window, 1));
    s.type({ "-P", "Return", "-s", "2000", "-p", "Return" });
    EXPECT_EQ(s.runs_seen(*window, 60s, 2), 2) << "fewer runs than the press and the held key's repeats make";
    ASSERT_TRUE(s.client_area_becomes(*window, reference_frame(700, directory), 1, "frame 700", run_timeout));
    EXPECT_EQ(s.runs_seen(*window, 3s, 1), 0) << "a third run";
}

// A missing picture ends the run in a box of its own window, over the form; Enter, which the
// box has the keyboard for, closes it, and the program goes on.
void a_missing_picture_opens_the_box_and_enter_closes_it(WaylandSession& s)
{
    fs::path directory = s.pictures({ statue });
    ProgramProcess& program = s.start_program(directory);
    auto window = s.wait_for_window(caption);
    ASSERT_TRUE(window);
    ASSERT_TRUE(s.shows_focused_play_button(*window, 1));
    s.type({ "-k", "Return" });
    auto box = s.wait_for_window("varnholm");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->app_id, "varnholm");
    EXPECT_TRUE(box->focused);
    bool red = poll_until(
        [&] {
            if (!s.refresh(*box))
                return false;
            auto shown = s.capture(*box, { 0, 0, box->width, box->height });
            long count = 0;
            for (int y = 0; shown && y < shown->height(); ++y)
                for (int x = 0; x < shown->width(); ++x)
                    count += shown->pixel(x, y) == stop_red;
            return count > 200;
        },
        start_timeout, 100ms);
    EXPECT_TRUE(red) << "no stop icon in the box";
    s.type({ "-k", "Return" });
    EXPECT_TRUE(s.window_gone("varnholm"));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.standard_error(), "varnholm: cannot open " + (directory / statue).string() + ": No such file or directory\n");
}

// On an output at scale 2 the buffers are twice the window's size: the last frame as exact
// 2 x 2 blocks, the button's edges as blocks too, its caption drawn at 22 pixels.
void at_scale_two_the_frame_is_crisp_blocks(WaylandSession& s)
{
    fs::path directory = s.pictures();
    s.start_program(directory);
    auto window = s.wait_for_window(caption);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, 1024) << "the window's size in the layout's pixels";
    ASSERT_TRUE(s.shows_focused_play_button(*window, 2));
    s.type({ "-k", "Return" });
    EXPECT_TRUE(s.client_area_becomes(*window, reference_frame(700, directory), 2, "frame 700 in 2 x 2 blocks", run_timeout));
    // The caption is ink two device pixels or more tall in no one block: drawn, not enlarged.
    auto shown = s.capture(*window, { button_left, button_top, button_width, button_height });
    ASSERT_TRUE(shown);
    long split = 0;
    for (int y = 10; y + 1 < shown->height() - 10; y += 2)
        for (int x = 10; x + 1 < shown->width() - 10; x += 2)
            split += shown->pixel(x, y) != shown->pixel(x + 1, y) || shown->pixel(x, y) != shown->pixel(x, y + 1);
    EXPECT_GT(split, 10) << "the caption looks enlarged";
}

// The compositor gone, the program ends as on X11: one line naming the display, status 1.
void a_lost_connection_ends_with_one_line(WaylandSession& s)
{
    ProgramProcess& program = s.start_program(s.pictures());
    ASSERT_TRUE(s.wait_for_window(caption));
    std::string display = s.m_sway->display_name();
    s.m_keyboard.reset();
    s.m_sway->kill();
    auto status = program.wait_for_exit(end_timeout);
    ASSERT_TRUE(status) << "the program hangs after losing its compositor";
    EXPECT_EQ(*status, 1);
    std::string const& text = program.standard_error();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"" + display + "\""), std::string::npos) << text;
}

class WaylandTest : public ::testing::TestWithParam<Case> { };

TEST_P(WaylandTest, OnHeadlessSway)
{
    WaylandSession session;
    std::string why_not;
    if (!session.start_compositor(GetParam().scale, why_not))
        GTEST_SKIP() << why_not;
    GetParam().run(session);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaylandTest,
    ::testing::Values(Case { "OpensWithTheIdleFace", 1, opens_with_the_idle_face },
        Case { "EnterPlaysToTheLastFrame", 1, enter_plays_to_the_last_frame },
        Case { "AHeldKeyAddsOneRun", 1, a_held_key_adds_one_run },
        Case { "AMissingPictureOpensTheBoxAndEnterClosesIt", 1, a_missing_picture_opens_the_box_and_enter_closes_it },
        Case { "AtScaleTwoTheFrameIsCrispBlocks", 2, at_scale_two_the_frame_is_crisp_blocks },
        Case { "ALostConnectionEndsWithOneLineAndStatusOne", 1, a_lost_connection_ends_with_one_line }),
    [](auto const& param_info) { return std::string(param_info.param.name); });

}
