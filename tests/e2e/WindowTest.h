// The fixture of the end-to-end tests: the program started under a private Xvfb (96 dpi,
// no window manager), driven with synthetic events and read back with XGetImage.
#pragma once

// gtest first: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "Looks.h"
#include "ProgramProcess.h"
#include "ReferenceFrame.h"
#include "TestClient.h"
#include "XvfbServer.h"
#include "support/BmpBuilder.h"
#include "support/ProcessUsage.h"

#include <icon/Icon.h>
#include <png/Png.h>

#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace e2e {

namespace fs = std::filesystem;


constexpr char caption[] = "Coming in Varnholm";
constexpr char statue[] = "VHstatueliberte3.bmp";
constexpr char model_view[] = "vuetresbeaumodele2.bmp";

// The client area the form's outer rectangle (-4, -4, 1032 x 746) leaves inside a 4-pixel
// frame and a 19-pixel caption bar.
constexpr ScreenRect client_area { 0, 19, 1024, 719 };
constexpr ScreenRect button_area { 16, 16, 89, 33 };

constexpr auto start_timeout = 10s;
constexpr auto run_timeout = 180s;
// A program that cannot go on ends at once; a second is ample for its last line to come.
constexpr auto end_timeout = 1s;

inline bool inside(ScreenRect const& r, int x, int y)
{
    return x >= r.left && y >= r.top && x < r.left + r.width && y < r.top + r.height;
}

// Pixels of `actual` that differ from `expected` (same origin), leaving out `excluded`.
struct Difference {
    long count { 0 };
    int first_x { -1 };
    int first_y { -1 };
};

inline Difference compare(gfx::PixelBuffer const& actual, gfx::PixelBuffer const& expected, std::vector<ScreenRect> const& excluded)
{
    Difference d;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) == expected.pixel(x, y)
                || std::any_of(excluded.begin(), excluded.end(), [&](ScreenRect const& r) { return inside(r, x, y); }))
                continue;
            if (d.count++ == 0) {
                d.first_x = x;
                d.first_y = y;
            }
        }
    }
    return d;
}

inline fs::path failure_directory()
{
    fs::path dir = fs::path(VARNHOLM_E2E_OUTPUT_DIR);
    fs::create_directories(dir);
    return dir;
}

// For a person to look at when a comparison fails.
inline std::string write_image(std::string const& name, gfx::PixelBuffer const& pixels)
{
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '-'); // a parameterised test's name
    fs::path path = failure_directory() / (file + ".png");
    png::write_rgb(path.string(), pixels.width(), pixels.height(), [&](int y) { return pixels.row(y); });
    return path.string();
}

// The box's text is in the face and size of the form's font at 96 dpi (at 11 pixels).
struct TextInk {
    int width { 0 };
};

inline std::optional<TextInk> ink_of(Display* display, std::string const& text, double pixel_size = 11.0)
{
    XftFont* font = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, "DejaVu Sans", XFT_PIXEL_SIZE,
        XftTypeDouble, pixel_size, nullptr);
    if (!font)
        return std::nullopt;
    XGlyphInfo extents {};
    XftTextExtentsUtf8(display, font, reinterpret_cast<FcChar8 const*>(text.data()), int(text.size()), &extents);
    XftFontClose(display, font);
    return TextInk { extents.width };
}

// Whether every shared-memory segment the process `pid` made is gone, soon after it ended.
// One marked for removal goes once the server, too, has let go of it, when it sees the
// connection closed.
inline bool shared_memory_released(pid_t pid)
{
    return poll_until([&] { return test_support::shared_memory_created_by(pid).segments == 0; }, end_timeout);
}

class WindowTest : public ::testing::Test {
protected:
    enum class Picture { Statue, ModelView };

    void SetUp() override { start_server({}); }

    void TearDown() override
    {
        m_program.reset();
        m_client.reset();
        m_server.reset();
        if (!m_directory.empty())
            fs::remove_all(m_directory);
    }

    void start_server(XvfbServer::Options const& options)
    {
        m_program.reset();
        m_client.reset();
        m_server.reset();
        std::string why_not;
        auto server = XvfbServer::start(options, why_not);
        if (!server)
            GTEST_SKIP() << why_not;
        m_server.emplace(std::move(*server));
        auto client = TestClient::connect(m_server->display_name());
        ASSERT_TRUE(client) << "cannot connect to " << m_server->display_name();
        m_client.emplace(std::move(*client));
    }

    // A working directory holding copies of the default pictures, less the missing ones.
    fs::path pictures(std::initializer_list<Picture> missing = {})
    {
        if (m_directory.empty()) {
            char pattern[] = "/tmp/varnholm-e2e-XXXXXX";
            m_directory = mkdtemp(pattern);
        }
        for (auto [picture, name] : { std::pair { Picture::Statue, statue }, std::pair { Picture::ModelView, model_view } }) {
            fs::path source = fs::path(VARNHOLM_ASSETS_DIR) / name;
            EXPECT_TRUE(fs::exists(source)) << "the default picture " << source << " is missing";
            if (std::find(missing.begin(), missing.end(), picture) == missing.end())
                fs::copy_file(source, m_directory / name, fs::copy_options::overwrite_existing);
            else
                fs::remove(m_directory / name);
        }
        return m_directory;
    }

    // Starts the program in `directory` with `arguments`, as `executable` (a copy of the
    // program there) if given.
    ProgramProcess& start_program(fs::path const& directory, std::string const& executable_name = {},
        std::vector<std::string> arguments = {}, bool display_variable = true)
    {
        std::string executable = VARNHOLM_EXECUTABLE;
        if (!executable_name.empty()) {
            fs::path copy = directory / executable_name;
            fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);
            fs::permissions(copy, fs::perms::owner_all);
            executable = copy.string();
        }
        std::optional<std::string> display;
        if (display_variable)
            display = m_server->display_name();
        m_program = std::make_unique<ProgramProcess>(
            ProgramProcess::Options { executable, directory.string(), display, std::move(arguments) });
        return *m_program;
    }

    Window main_window()
    {
        auto window = m_client->wait_for_window(caption, start_timeout);
        if (!window)
            ADD_FAILURE() << "no window captioned \"" << caption << "\" within " << start_timeout.count() << " s; stderr: "
                          << m_program->standard_error();
        return window.value_or(None);
    }

    std::optional<Window> button_of(Window window)
    {
        auto children = m_client->children(window);
        if (children.size() != 1)
            return std::nullopt;
        return children.front();
    }

    // The client area's pixels equal `expected` outside the button, within `timeout`. A
    // window over the form, such as a message box, is named in `over`: what the form has
    // under it cannot be read without a window manager's backing store.
    ::testing::AssertionResult client_area_becomes(Window window, gfx::PixelBuffer const& expected, std::string const& name,
        std::chrono::milliseconds timeout = run_timeout, std::optional<Window> over = std::nullopt)
    {
        std::vector<ScreenRect> excluded { button_area };
        if (over) {
            auto r = m_client->geometry(*over);
            if (!r)
                return ::testing::AssertionFailure() << "cannot read the covering window's geometry";
            excluded.push_back({ r->left - client_area.left, r->top - client_area.top, r->width, r->height });
        }
        return window_becomes(window, client_area.width, client_area.height, expected, name, timeout, excluded);
    }

    // The window's top-left `width` x `height` pixels equal `expected` outside `excluded`,
    // within `timeout`.
    ::testing::AssertionResult window_becomes(Window window, int width, int height, gfx::PixelBuffer const& expected,
        std::string const& name, std::chrono::milliseconds timeout, std::vector<ScreenRect> const& excluded)
    {
        std::optional<gfx::PixelBuffer> shown;
        Difference difference;
        bool equal = poll_until(
            [&] {
                shown = m_client->capture(window, { 0, 0, width, height });
                if (!shown)
                    return false;
                difference = compare(*shown, expected, excluded);
                return difference.count == 0;
            },
            timeout, 20ms);
        if (equal)
            return ::testing::AssertionSuccess();
        if (!shown)
            return ::testing::AssertionFailure() << "cannot read the window";
        return ::testing::AssertionFailure()
            << difference.count << " pixels differ from " << name << ", the first at (" << difference.first_x << ", "
            << difference.first_y << "): " << describe(shown->pixel(difference.first_x, difference.first_y)) << " instead of "
            << describe(expected.pixel(difference.first_x, difference.first_y)) << "; see "
            << write_image(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-shown", *shown)
            << " and " << write_image(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-expected", expected);
    }

    // The button shows the classic look of the focused default button.
    ::testing::AssertionResult looks_like_focused_default_button(Window button, int width, int height)
    {
        std::optional<gfx::PixelBuffer> shown;
        std::string problem;
        poll_until(
            [&] {
                shown = m_client->capture(button, { 0, 0, width, height });
                problem = shown ? focused_button_problem(*shown) : "cannot read the button";
                return problem.empty();
            },
            start_timeout);
        if (problem.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << problem << (shown ? "; see " + write_image("button", *shown) : "");
    }

    // The message box shows `text` within `timeout` (a box is mapped before it is painted):
    // the ink right of its stop icon and above its OK button is as wide as the face draws it.
    ::testing::AssertionResult box_says(Window box, std::string const& text, std::chrono::milliseconds timeout = start_timeout)
    {
        auto box_rect = m_client->geometry(box);
        auto ok = button_of(box);
        auto ok_rect = ok ? m_client->geometry(*ok) : std::nullopt;
        auto expected = ink_of(m_client->display(), text);
        if (!box_rect || !ok_rect || !expected)
            return ::testing::AssertionFailure() << "cannot read the box";
        std::optional<gfx::PixelBuffer> shown;
        int left = 0, right = -1;
        bool says = poll_until(
            [&] {
                shown = m_client->capture(box);
                if (!shown)
                    return false;
                int icon_right = -1;
                for (int y = 0; y < shown->height(); ++y)
                    for (int x = 0; x < shown->width(); ++x)
                        if (shown->pixel(x, y) == stop_red)
                            icon_right = std::max(icon_right, x);
                int ok_top = ok_rect->top - box_rect->top;
                left = shown->width();
                right = -1;
                for (int y = 0; y < ok_top - 2; ++y)
                    for (int x = icon_right + 6; x < shown->width(); ++x) // past the icon's smoothed rim
                        if (shown->pixel(x, y) != btn_face) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                return std::abs((right - left + 1) - expected->width) <= 1;
            },
            timeout);
        if (says)
            return ::testing::AssertionSuccess();
        if (!shown)
            return ::testing::AssertionFailure() << "cannot read the box";
        return ::testing::AssertionFailure() << "text ink " << left << ".." << right << ", " << expected->width
                                             << " pixels wide for \"" << text << "\"; see " << write_image("message-box", *shown);
    }

    // _NET_WM_ICON holds square sizes from 16 to 64 pixels, the 48-pixel one the icon the
    // desktop entry shows at that size.
    ::testing::AssertionResult carries_the_program_icon(Window window)
    {
        std::vector<long> data = m_client->long_property(window, "_NET_WM_ICON", "CARDINAL");
        std::vector<int> sizes;
        bool has_48 = false;
        for (std::size_t at = 0; at < data.size();) {
            if (data.size() - at < 2)
                return ::testing::AssertionFailure() << "a size without its width and height at item " << at;
            long width = data[at], height = data[at + 1];
            std::size_t count = std::size_t(width) * std::size_t(height);
            if (width <= 0 || height <= 0 || data.size() - at - 2 < count)
                return ::testing::AssertionFailure() << width << " x " << height << " at item " << at << " overruns the property";
            if (width != height)
                return ::testing::AssertionFailure() << "a " << width << " x " << height << " icon is not square";
            sizes.push_back(int(width));
            if (width == 48) {
                icon::Image expected = icon::draw(48);
                for (std::size_t i = 0; i < count; ++i)
                    // Xlib hands each 32-bit item back in a long: only its low 32 bits count.
                    if (std::uint32_t(data[at + 2 + i]) != expected.pixels[i])
                        return ::testing::AssertionFailure() << "48 px icon pixel " << i << " differs from the drawn icon";
                has_48 = true;
            }
            at += 2 + count;
        }
        if (sizes.empty() || !has_48 || *std::min_element(sizes.begin(), sizes.end()) > 16
            || *std::max_element(sizes.begin(), sizes.end()) < 64)
            return ::testing::AssertionFailure() << "sizes given: " << ::testing::PrintToString(sizes);
        return ::testing::AssertionSuccess();
    }

    gfx::Pixel centre_pixel(Window window)
    {
        auto pixel = m_client->capture(window, { 520, 384, 1, 1 });
        return pixel ? pixel->pixel(0, 0) : btn_face;
    }

    // Waits, while watching the centre of the client area, until the program has drawn
    // opening frames (building A's warm grey there) and then approach frames (anything else
    // but the black of a clear or the empty face); `runs` times over.
    bool saw_runs_reach_approach(Window window, int runs, std::chrono::milliseconds timeout)
    {
        int seen = 0;
        bool opening = false;
        poll_until(
            [&] {
                gfx::Pixel p = centre_pixel(window);
                if (p == warm_grey)
                    opening = true;
                else if (opening && p != black && p != btn_face) {
                    opening = false;
                    ++seen;
                }
                return seen >= runs;
            },
            timeout, 1ms);
        return seen >= runs;
    }

    bool run_is_under_way(Window window)
    {
        return poll_until([&] { return centre_pixel(window) == warm_grey; }, run_timeout, 1ms);
    }

    // Starts the program on the default pictures and waits for its window, then, if asked,
    // for a run started with Enter to be under way. None when either does not happen.
    Window start_shown(bool during_run)
    {
        start_program(pictures());
        Window window = main_window();
        if (window == None || !during_run)
            return window;
        m_client->send_key(window, XK_Return);
        if (!run_is_under_way(window)) {
            ADD_FAILURE() << "the run did not start";
            return None;
        }
        return window;
    }

    bool window_gone(std::string const& name)
    {
        return poll_until([&] { return !m_client->find_window(name); }, start_timeout);
    }

    std::optional<XvfbServer> m_server;
    std::optional<TestClient> m_client;
    std::unique_ptr<ProgramProcess> m_program;
    fs::path m_directory;
};

struct Transport {
    char const* name;
    bool shared_memory;
    friend std::ostream& operator<<(std::ostream& out, Transport const& t) { return out << t.name; }
};

// Whether something happens while the window is idle or while a run is under way.
struct WhenCase {
    char const* name;
    bool during_run;
    friend std::ostream& operator<<(std::ostream& out, WhenCase const& c) { return out << c.name; }
};

}
