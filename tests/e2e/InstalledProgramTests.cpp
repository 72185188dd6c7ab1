// The installed program, started the way its desktop entry says: its Exec, the command
// looked up on PATH, in its Path. packaging/check-package runs this with the installed entry's values;
// without them there is nothing to start, and the test says so and skips.
// gtest first: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "Deadline.h"
#include "ProgramProcess.h"
#include "ReferenceFrame.h"
#include "TestClient.h"
#include "XvfbServer.h"

#include <animation/Frame.h>
#include <png/Png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr char caption[] = "Coming in Varnholm";
// The client area is 719 rows high while the reference frame has 768, so the lowest 49 rows of the
// reference are never compared.
constexpr ScreenRect client_size { 0, 0, 1024, 719 };
// Where Play sits in the client area. The reference frame has no button, so these pixels are left
// out of the comparison, and half the width and height give the point to click.
constexpr ScreenRect button_area { 16, 16, 89, 33 };

// An empty variable counts as unset, so callers have a single case to test.
std::optional<std::string> environment(char const* name)
{
    char const* value = std::getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// An Exec of plain words split at spaces; quoting and field codes, which a launcher would
// undo, are not for this program's entry.
std::optional<std::vector<std::string>> words_of(std::string const& exec)
{
    if (exec.find_first_of("\"'\\%") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> words;
    std::istringstream in(exec);
    for (std::string word; in >> word;)
        words.push_back(word);
    // An Exec of nothing but spaces names no command. Refusing it here lets the caller take
    // front() without a check.
    if (words.empty())
        return std::nullopt;
    return words;
}

// What a launcher runs for the command of an Exec: the command itself if it names a path,
// else the first executable of that name on PATH.
std::string resolve_command(std::string const& command)
{
    // Returned as it stands, without a look at whether the file exists.
    if (command.find('/') != std::string::npos)
        return command;
    std::istringstream path(environment("PATH").value_or("/usr/bin:/bin"));
    for (std::string dir; std::getline(path, dir, ':');) {
        // An empty entry in PATH means the current directory: "/usr/bin::/bin" tries /usr/bin,
        // then ".", then /bin.
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / command;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    // An empty string tells the caller that no directory on PATH has the command.
    return {};
}

// Counts the pixels outside the button that differ. The loops run over `shown`, so `expected` must
// be at least as wide and as high.
long differing_pixels(gfx::PixelBuffer const& shown, gfx::PixelBuffer const& expected)
{
    long count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // The right and bottom edges are exclusive: columns 16 to 104 and rows 16 to 48 belong
            // to the button.
            bool on_button = x >= button_area.left && x < button_area.left + button_area.width && y >= button_area.top
                && y < button_area.top + button_area.height;
            if (!on_button && shown.pixel(x, y) != expected.pixel(x, y))
                ++count;
        }
    return count;
}

// Returns the path so that a failure message can name the picture. Used inside an EXPECT's
// message, it runs only when the check fails.
std::string write_image(std::string const& name, gfx::PixelBuffer const& pixels)
{
    fs::path dir = VARNHOLM_E2E_OUTPUT_DIR;
    fs::create_directories(dir);
    fs::path path = dir / (name + ".png");
    png::write_rgb(path.string(), pixels.width(), pixels.height(), [&](int y) { return pixels.row(y); });
    return path.string();
}

TEST(InstalledProgram, PlaysToTheLastFrameWithTheInstalledPictures)
{
    auto exec = environment("VARNHOLM_DESKTOP_EXEC");
    auto folder = environment("VARNHOLM_DESKTOP_PATH");
    if (!exec || !folder)
        GTEST_SKIP() << "VARNHOLM_DESKTOP_EXEC and VARNHOLM_DESKTOP_PATH are not set; packaging/check-package sets them "
                        "from the installed desktop entry";
    auto words = words_of(*exec);
    ASSERT_TRUE(words) << "Exec \"" << *exec << "\" is not plain words";
    std::string program = resolve_command(words->front());
    ASSERT_FALSE(program.empty()) << "the command of Exec \"" << *exec << "\" is not on PATH";
    // The first word has become the resolved program, so only the words after it are passed on as
    // arguments.
    std::vector<std::string> arguments(words->begin() + 1, words->end());
    // Checked before anything starts, because reference_frame() swallows a picture that fails to
    // load. With a picture missing, the program and the reference could agree on an unfinished
    // frame.
    for (char const* picture : { animation::statue_file_name, animation::model_view_file_name })
        ASSERT_TRUE(fs::is_regular_file(fs::path(*folder) / picture)) << "Path " << *folder << " holds no " << picture;

    std::printf("starting %s in %s\n", exec->c_str(), folder->c_str());

    std::string why_not;
    auto server = XvfbServer::start(why_not);
    ASSERT_TRUE(server) << why_not;
    auto client = TestClient::connect(server->display_name());
    ASSERT_TRUE(client) << "cannot connect to " << server->display_name();

    // Declared after the server and the client, so it is destroyed first and the program is gone
    // before its display is.
    ProgramProcess process({ program, *folder, server->display_name(), arguments });
    auto window = client->wait_for_window(caption, 10s);
    ASSERT_TRUE(window) << "no window captioned \"" << caption << "\"; stderr: " << process.standard_error();
    if (auto wm_class = environment("VARNHOLM_DESKTOP_WM_CLASS")) {
        std::string classes = client->string_property(*window, "WM_CLASS", "STRING");
        // WM_CLASS holds two strings, each ended by a NUL: the instance, then the class. "a\0B\0"
        // leaves "B\0", which is why the expected value gets a NUL too. If the property is
        // missing, npos + 1 wraps to 0 and the result is empty, which fails the check below.
        std::string res_class = classes.substr(classes.find('\0') + 1);
        EXPECT_EQ(res_class, *wm_class + '\0') << "the desktop entry's StartupWMClass does not name the window's class";
    }

    auto children = client->children(*window);
    ASSERT_EQ(children.size(), 1u) << "the form should have one child window, Play";
    // The point is relative to the button's own corner, not the form's: 89 / 2 and 33 / 2 give
    // (44, 16).
    client->send_click(children.front(), button_area.width / 2, button_area.height / 2);

    gfx::PixelBuffer expected = reference_frame(700, *folder);
    std::optional<gfx::PixelBuffer> shown;
    // Each poll takes a fresh capture, and a failed one counts as not there yet. `shown` keeps the
    // latest, so the messages below describe what was on the window when time ran out.
    bool reached = poll_until(
        [&] {
            shown = client->capture(*window, client_size);
            return shown && differing_pixels(*shown, expected) == 0;
        },
        180s, 20ms);
    ASSERT_TRUE(shown) << "cannot read the window; stderr: " << process.standard_error();
    EXPECT_TRUE(reached) << differing_pixels(*shown, expected) << " pixels differ from frame 700; see "
                         << write_image("installed-shown", *shown) << " and " << write_image("installed-expected", expected);
    // Reaching the last frame must not end the program.
    EXPECT_TRUE(process.running()) << "stderr: " << process.standard_error();
}

}
