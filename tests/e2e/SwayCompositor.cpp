/*
 * Runs a private sway process for a test and drives it through command-line tools. start() picks a
 * user, makes a runtime folder, writes the configuration into it, forks, and waits for a file that
 * sway's own exec writes with the names of its sockets. Those names feed environment(), which
 * run() hands to each tool, and screenshot() is one such run whose output is decoded. The object
 * owns both the process and the folder, and its destructor ends the first before removing the
 * second.
 */
#include "SwayCompositor.h"

#include "Deadline.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

namespace {

constexpr char user_name[] = "varnholm-test";
constexpr auto start_timeout = std::chrono::seconds(20);

// getpwnam's entry lives in storage that a later lookup may overwrite, so its fields are copied
// out here. A failed lookup looks the same as a user that does not exist.
std::optional<TestUser> user_named(char const* name)
{
    passwd const* entry = getpwnam(name);
    if (!entry)
        return std::nullopt;
    return TestUser { entry->pw_uid, entry->pw_gid, entry->pw_name, false };
}

// Runs `arguments` to its end, its output thrown away; its exit status, or -1.
int run_quietly(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // execv does not search PATH, so the first argument must be a path; a failed exec shows up
        // as status 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// P6, as grim writes it: the header's three numbers, one blank, then RGB bytes.
std::optional<gfx::PixelBuffer> read_ppm(std::string const& bytes)
{
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    if (!in || magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        return std::nullopt;
    // Exactly one byte is skipped after the maximum, because the first pixel bytes may themselves
    // look like blanks. For "P6\n2 1\n255\n" the stream stands at 10, so the pixels start at 11
    // and 2 * 1 * 3 = 6 bytes must follow.
    std::size_t start = std::size_t(in.tellg()) + 1;
    if (bytes.size() - start < std::size_t(width) * std::size_t(height) * 3)
        return std::nullopt;
    gfx::PixelBuffer pixels(width, height);
    auto const* p = reinterpret_cast<unsigned char const*>(bytes.data() + start);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3)
            pixels.view().row(y)[x] = gfx::make_pixel(p[0], p[1], p[2]);
    return pixels;
}

}

std::string find_on_path(std::string const& program)
{
    char const* path = std::getenv("PATH");
    // Without PATH the two usual folders are searched. An empty entry between two colons stands
    // for the current folder.
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::vector<std::string> TestUser::runner() const
{
    if (self)
        return {};
    // --clear-groups drops the supplementary groups inherited from root, and "--" keeps setpriv
    // from reading the command's own options as its own.
    return { "setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups", "--" };
}

std::optional<TestUser> compositor_user(std::string& why_not)
{
    // An ordinary user runs everything as itself, and `self` makes runner() add no words. An id
    // without a passwd entry is named by its number.
    if (geteuid() != 0) {
        passwd const* entry = getpwuid(geteuid());
        return TestUser { geteuid(), getegid(), entry ? entry->pw_name : std::to_string(geteuid()), true };
    }
    if (find_on_path("setpriv").empty()) {
        why_not = "the tests run as root, and sway refuses to: setpriv, which runs it as another user, is missing "
                  "(apt-get install util-linux)";
        return std::nullopt;
    }
    if (auto user = user_named(user_name))
        return user;
    std::string useradd;
    // Looked for by full path, since these folders may not be on PATH. Where both have it, /sbin
    // is the one used.
    for (char const* dir : { "/usr/sbin", "/sbin" })
        if (access((std::string(dir) + "/useradd").c_str(), X_OK) == 0)
            useradd = std::string(dir) + "/useradd";
    int status = useradd.empty()
        ? -1
        : run_quietly({ useradd, "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", user_name });
    // The second lookup decides, not useradd's status: if another test run made the user in the
    // meantime, useradd fails but the user is there.
    if (auto user = user_named(user_name))
        return user;
    why_not = std::string("the tests run as root, and sway refuses to; the user ") + user_name + " to run it as could not be made"
        + (useradd.empty() ? " (no useradd)" : " (useradd gave status " + std::to_string(status) + ")");
    return std::nullopt;
}

// Each failure after mkdtemp removes the folder before returning, because no object exists yet
// whose destructor would.
std::optional<SwayCompositor> SwayCompositor::start(Options const& options, std::string& why_not)
{
    for (char const* tool : { "sway", "swaymsg", "wtype", "grim" }) {
        if (find_on_path(tool).empty()) {
            why_not = std::string(tool) + " is not installed (apt-get install sway wtype grim); the Wayland tests need it";
            return std::nullopt;
        }
    }
    auto user = compositor_user(why_not);
    if (!user)
        return std::nullopt;

    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/varnholm-sway-XXXXXX";
    if (!mkdtemp(pattern)) {
        why_not = std::string("mkdtemp: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string folder = pattern;
    // The compositor's sockets go here, its own and private, as XDG_RUNTIME_DIR must be.
    if ((!user->self && chown(folder.c_str(), user->uid, user->gid) != 0) || chmod(folder.c_str(), 0700) != 0) {
        why_not = "cannot give " + folder + " to " + user->name + ": " + std::strerror(errno);
        fs::remove_all(folder);
        return std::nullopt;
    }
    std::string config = folder + "/config";
    std::string ready = folder + "/ready";
    // The temporary stream is closed at the end of this statement, so the configuration is
    // completely written before sway is started.
    std::ofstream(config) << "xwayland disable\n"
                          << "for_window [title=\".*\"] floating enable\n"
                          << "output HEADLESS-1 resolution " << options.width << "x" << options.height << " scale "
                          << options.scale << "\n"
                          // Written whole and then renamed: once it is there, both sockets are.
                          << "exec printf '%s\\n%s\\n' \"$WAYLAND_DISPLAY\" \"$SWAYSOCK\" > " << ready << ".part && mv "
                          << ready << ".part " << ready << "\n";

    // Prepared before the fork, so the child need not build the argument list. The runner's words
    // come first, and as setpriv execs sway, `pid` is sway's own.
    std::vector<std::string> words = user->runner();
    words.insert(words.end(), { find_on_path("sway"), "--config", config });
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string log = folder + "/log";
    pid_t pid = fork();
    if (pid < 0) {
        why_not = std::string("fork: ") + std::strerror(errno);
        fs::remove_all(folder);
        return std::nullopt;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        // Opened before the exec, so still as the user running the tests. If it cannot be opened,
        // the output goes to /dev/null and start() has no last line to report.
        int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(null, STDIN_FILENO);
        dup2(output >= 0 ? output : null, STDOUT_FILENO);
        dup2(output >= 0 ? output : null, STDERR_FILENO);
        // Inherited values would name the session the tests were started from, not this
        // compositor.
        for (char const* name : { "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "WAYLAND_SOCKET" })
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    std::string display_name, ipc_socket;
    // Every try opens the file afresh. The rename in the configuration means that it is either
    // absent or has both lines.
    bool came_up = poll_until(
        [&] {
            std::ifstream in(ready);
            return bool(std::getline(in, display_name)) && bool(std::getline(in, ipc_socket)) && !display_name.empty();
        },
        start_timeout, std::chrono::milliseconds(20));
    int status = 0;
    // The ready file can outlast the process that wrote it, so a waitpid that does not block also
    // catches a sway that has already ended.
    if (!came_up || waitpid(pid, &status, WNOHANG) == pid) {
        std::ifstream in(log);
        // The log lies in the folder, so its last line that is not empty is taken before the
        // folder is removed.
        std::string last, line;
        while (std::getline(in, line))
            if (!line.empty())
                last = line;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fs::remove_all(folder);
        why_not = "sway did not come up within 20 s" + (last.empty() ? std::string() : "; its last line: " + last);
        return std::nullopt;
    }
    return SwayCompositor(*user, pid, folder, display_name, ipc_socket);
}

SwayCompositor::SwayCompositor(TestUser user, pid_t pid, std::string runtime_folder, std::string display_name,
    std::string ipc_socket)
    : m_user(std::move(user))
    , m_pid(pid)
    , m_runtime_folder(std::move(runtime_folder))
    , m_display_name(std::move(display_name))
    , m_ipc_socket(std::move(ipc_socket))
{
}

SwayCompositor::SwayCompositor(SwayCompositor&& other) noexcept
    : m_user(other.m_user)
    , m_pid(other.m_pid)
    , m_runtime_folder(std::move(other.m_runtime_folder))
    , m_display_name(std::move(other.m_display_name))
    , m_ipc_socket(std::move(other.m_ipc_socket))
{
    // The moved-from object must neither signal the process nor delete the folder when it is
    // destroyed. The string is cleared explicitly because a move does not promise to leave it
    // empty.
    other.m_pid = -1;
    other.m_runtime_folder.clear();
}

SwayCompositor::~SwayCompositor()
{
    // SIGTERM lets sway close down by itself; after 5 seconds SIGKILL ends it. Either way it is
    // reaped before its folder goes.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        if (!poll_until([&] { return waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, std::chrono::seconds(5))) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (!m_runtime_folder.empty()) {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the tests.
        std::error_code ignored;
        fs::remove_all(m_runtime_folder, ignored);
    }
}

void SwayCompositor::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        // Tells the destructor that the process is already reaped. The folder stays until then, so
        // runtime_folder() remains usable.
        m_pid = -1;
    }
}

std::vector<std::pair<std::string, std::string>> SwayCompositor::environment() const
{
    return { { "XDG_RUNTIME_DIR", m_runtime_folder }, { "WAYLAND_DISPLAY", m_display_name }, { "SWAYSOCK", m_ipc_socket } };
}

std::optional<std::string> SwayCompositor::run(std::vector<std::string> arguments, std::string& problem,
    std::chrono::milliseconds timeout) const
{
    // `arguments` must hold at least the tool's name.
    std::string tool = arguments.front();
    std::string path = find_on_path(tool);
    if (path.empty()) {
        problem = tool + " is not installed";
        return std::nullopt;
    }
    // No DISPLAY is passed, and the tool is marked native so that it runs without the emulator.
    // WAYLAND_DISPLAY comes from environment(), which ProgramProcess applies after unsetting the
    // inherited one.
    ProgramProcess process({ path, m_runtime_folder, std::nullopt, { arguments.begin() + 1, arguments.end() }, environment(),
        m_user.runner(), true });
    auto status = process.wait_for_exit(timeout);
    // An empty status does not equal 0, so a timeout goes on to the message below; `process` then
    // kills the tool as it goes out of scope.
    if (status == 0)
        return process.standard_output();
    problem = tool + (status ? " gave status " + std::to_string(*status) : " did not end within its time") + ": "
        + process.standard_error();
    return std::nullopt;
}

std::optional<gfx::PixelBuffer> SwayCompositor::screenshot(Area const& area, std::string& problem) const
{
    // An area at 10, 20 of 300 by 200 becomes "10,20 300x200". The last "-" of the command sends
    // the picture to standard output, where run() collects it.
    std::string geometry = std::to_string(area.left) + "," + std::to_string(area.top) + " " + std::to_string(area.width) + "x"
        + std::to_string(area.height);
    auto bytes = run({ "grim", "-t", "ppm", "-g", geometry, "-" }, problem);
    if (!bytes)
        return std::nullopt;
    auto pixels = read_ppm(*bytes);
    if (!pixels)
        problem = "grim wrote no P6 picture";
    return pixels;
}

}
