// The program as a person sees it: started under a private Xvfb (96 dpi, no window
// manager), driven with synthetic events and read back with XGetImage.
// gtest first: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "ProgramProcess.h"
#include "ReferenceFrame.h"
#include "TestClient.h"
#include "XvfbServer.h"
#include "support/BmpBuilder.h"

#include <icon/Icon.h>
#include <png/Png.h>

#include <X11/Xft/Xft.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <sys/resource.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr char caption[] = "Coming in Varnholm";
constexpr char statue[] = "VHstatueliberte3.bmp";
constexpr char model_view[] = "vuetresbeaumodele2.bmp";

constexpr gfx::Pixel btn_face = gfx::make_pixel(212, 208, 200);
constexpr gfx::Pixel black = gfx::make_pixel(0, 0, 0);
constexpr gfx::Pixel white = gfx::make_pixel(255, 255, 255);
constexpr gfx::Pixel shadow = gfx::make_pixel(128, 128, 128);
constexpr gfx::Pixel dark_shadow = gfx::make_pixel(64, 64, 64);
constexpr gfx::Pixel warm_grey = gfx::make_pixel(116, 113, 110);
constexpr gfx::Pixel mid_grey = gfx::make_pixel(128, 128, 128);

// The client area the form's outer rectangle (-4, -4, 1032 x 746) leaves inside a 4-pixel
// frame and a 19-pixel caption bar.
constexpr ScreenRect client_area { 0, 19, 1024, 719 };
constexpr ScreenRect button_area { 16, 16, 89, 33 };

constexpr auto start_timeout = 10s;
constexpr auto run_timeout = 180s;

enum class Picture { Statue, ModelView };

std::string describe(gfx::Pixel p)
{
    char text[32];
    std::snprintf(text, sizeof text, "RGB(%d, %d, %d)", gfx::pixel_red(p), gfx::pixel_green(p), gfx::pixel_blue(p));
    return text;
}

bool inside(ScreenRect const& r, int x, int y)
{
    return x >= r.left && y >= r.top && x < r.left + r.width && y < r.top + r.height;
}

// Pixels of `actual` that differ from `expected` (same origin), leaving out `excluded`.
struct Difference {
    long count { 0 };
    int first_x { -1 };
    int first_y { -1 };
};

Difference compare(gfx::PixelBuffer const& actual, gfx::PixelBuffer const& expected, std::vector<ScreenRect> const& excluded)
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

fs::path failure_directory()
{
    fs::path dir = fs::path(VARNHOLM_E2E_OUTPUT_DIR);
    fs::create_directories(dir);
    return dir;
}

// For a person to look at when a comparison fails.
std::string write_image(std::string const& name, gfx::PixelBuffer const& pixels)
{
    fs::path path = failure_directory() / (name + ".png");
    png::write_rgb(path.string(), pixels.width(), pixels.height(), [&](int y) { return pixels.row(y); });
    return path.string();
}

class WindowTest : public ::testing::Test {
protected:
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
        std::optional<gfx::PixelBuffer> shown;
        Difference difference;
        bool equal = poll_until(
            [&] {
                shown = m_client->capture(window, { 0, 0, client_area.width, client_area.height });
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

    static std::string focused_button_problem(gfx::PixelBuffer const& b)
    {
        int w = b.width(), h = b.height();
        struct Expected {
            char const* what;
            int x, y;
            gfx::Pixel colour;
        };
        Expected const cases[] = {
            { "black frame, top-left", 0, 0, black },
            { "black frame, bottom-right", w - 1, h - 1, black },
            { "black frame, top edge", w / 2, 0, black },
            { "black frame, left edge", 0, h / 2, black },
            { "highlight, top edge", w / 2, 1, white },
            { "highlight, left edge", 1, h / 2, white },
            { "dark shadow, bottom edge", w / 2, h - 2, dark_shadow },
            { "dark shadow, right edge", w - 2, h / 2, dark_shadow },
            { "light, top edge", w / 2, 2, btn_face },
            { "shadow, bottom edge", w / 2, h - 3, shadow },
            { "shadow, right edge", w - 3, h / 2, shadow },
            { "focus dot, top-left", 4, 4, black },
            { "gap between focus dots", 5, 4, btn_face },
            { "next focus dot", 6, 4, black },
            { "face inside the focus rectangle", 6, 6, btn_face },
        };
        for (auto const& c : cases)
            if (b.pixel(c.x, c.y) != c.colour)
                return std::string(c.what) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") is "
                    + describe(b.pixel(c.x, c.y)) + ", not " + describe(c.colour);
        // The label: dark ink, centred across the button, within the text line centred down it.
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 5; y < h - 5; ++y)
            for (int x = 5; x < w - 5; ++x)
                if (gfx::pixel_green(b.pixel(x, y)) < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0)
            return "no label";
        double centre = (left + right + 1) / 2.0;
        if (std::abs(centre - w / 2.0) > 1.5)
            return "label ink spans x " + std::to_string(left) + ".." + std::to_string(right) + ", not centred in " + std::to_string(w);
        int line_top = (h - 13) / 2;
        if (top < line_top || bottom >= line_top + 13)
            return "label ink spans y " + std::to_string(top) + ".." + std::to_string(bottom) + ", outside the text line from "
                + std::to_string(line_top);
        return {};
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

    bool window_gone(std::string const& name)
    {
        return poll_until([&] { return !m_client->find_window(name); }, start_timeout);
    }

    std::optional<XvfbServer> m_server;
    std::optional<TestClient> m_client;
    std::unique_ptr<ProgramProcess> m_program;
    fs::path m_directory;
};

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

struct Transport {
    char const* name;
    bool shared_memory;
    friend std::ostream& operator<<(std::ostream& out, Transport const& t) { return out << t.name; }
};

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

// The box's text is in the face and size of the form's font at 96 dpi.
struct TextInk {
    int width { 0 };
};

std::optional<TextInk> ink_of(Display* display, std::string const& text)
{
    XftFont* font = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, "DejaVu Sans", XFT_PIXEL_SIZE,
        XftTypeDouble, 11.0, nullptr);
    if (!font)
        return std::nullopt;
    XGlyphInfo extents {};
    XftTextExtentsUtf8(display, font, reinterpret_cast<FcChar8 const*>(text.data()), int(text.size()), &extents);
    XftFontClose(display, font);
    return TextInk { extents.width };
}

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
            int icon_right = -1;
            for (int y = 0; y < shown->height(); ++y)
                for (int x = 0; x < shown->width(); ++x)
                    if (shown->pixel(x, y) == gfx::make_pixel(255, 0, 0)) {
                        ++red;
                        icon_right = std::max(icon_right, x);
                    }
            EXPECT_GT(red, 200) << "no red disc; see " << write_image("message-box", *shown);
            // The message: its ink is as wide as the face draws the text with its full stop.
            int ok_top = ok_rect->top - box_rect->top;
            int left = shown->width(), right = -1;
            for (int y = 0; y < ok_top - 2; ++y)
                for (int x = icon_right + 6; x < shown->width(); ++x) // past the icon's smoothed rim
                    if (shown->pixel(x, y) != btn_face) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            auto with_stop = ink_of(m_client->display(), "Impossible d'ouvrir le fichier VHstatueliberte3.bmp.");
            auto without_stop = ink_of(m_client->display(), "Impossible d'ouvrir le fichier VHstatueliberte3.bmp");
            ASSERT_TRUE(with_stop && without_stop);
            ASSERT_GE(with_stop->width - without_stop->width, 2) << "the full stop must show in the ink width";
            EXPECT_LE(std::abs((right - left + 1) - with_stop->width), 1)
                << "text ink " << left << ".." << right << "; see " << write_image("message-box", *shown);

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

// Whether something happens while the window is idle or while a run is under way.
struct WhenCase {
    char const* name;
    bool during_run;
    friend std::ostream& operator<<(std::ostream& out, WhenCase const& c) { return out << c.name; }
};

class CloseTest : public WindowTest, public ::testing::WithParamInterface<WhenCase> { };

TEST_P(CloseTest, CloseRequestEndsTheProgramWithStatusZero)
{
    ProgramProcess& program = start_program(pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    if (GetParam().during_run) {
        m_client->send_key(window, XK_Return);
        ASSERT_TRUE(run_is_under_way(window));
    }
    m_client->send_close_request(window);
    if (GetParam().during_run) {
        EXPECT_TRUE(saw_runs_reach_approach(window, 1, run_timeout)) << "the close request cut the run short";
    }
    auto status = program.wait_for_exit(run_timeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0) << program.standard_error();
    EXPECT_EQ(program.standard_error(), "");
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

class LostConnectionTest : public WindowTest, public ::testing::WithParamInterface<WhenCase> { };

TEST_P(LostConnectionTest, EndsWithOneLineAndStatusOne)
{
    ProgramProcess& program = start_program(pictures());
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    if (GetParam().during_run) {
        m_client->send_key(window, XK_Return);
        ASSERT_TRUE(run_is_under_way(window));
    }
    std::string display = m_server->display_name();
    m_client.reset();
    m_server->kill();
    auto status = program.wait_for_exit(start_timeout);
    ASSERT_TRUE(status) << "the program hangs after losing its server";
    EXPECT_EQ(*status, 1);
    std::string const& text = program.standard_error();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"" + display + "\""), std::string::npos) << text;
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
    };
    // A display number no server here listens on.
    std::string unused = ":4711";
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4711"));
    Case const cases[] = {
        { "DISPLAY unset", std::nullopt, {}, "DISPLAY is not set" },
        { "no server on the display", unused, {}, "\"" + unused + "\"" },
        { "no server on the display of --display", std::nullopt, { "--display", unused }, "\"" + unused + "\"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess program({ VARNHOLM_EXECUTABLE, fs::temp_directory_path().string(), c.display, c.arguments });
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
