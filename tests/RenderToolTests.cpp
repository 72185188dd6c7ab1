// varnholm-render run as a user runs it: a process started in a folder of its own.

#include "support/BmpBuilder.h"
#include "support/ProcessUsage.h"
#include "support/TempDir.h"

#include <png/Png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using test_support::TempDir;

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RenderTool : public testing::Test {
protected:
    struct Shell {
        std::string before;          // shell commands run first in the tool's shell, e.g. a ulimit
        std::string standard_output; // where standard output goes; empty: captured

        static Shell writing_to(std::string path) { return { {}, std::move(path) }; }
        static Shell after(std::string commands) { return { std::move(commands), {} }; }
    };

    // Runs the tool with `arguments` (already quoted as needed) in `folder`, the working
    // directory of the tool's process only. A status of 128 + N is death by signal N.
    Result run_tool(std::filesystem::path const& folder, std::string const& arguments, Shell const& shell = {}) const
    {
        std::filesystem::path out = m_capture.path() / "tool.out", err = m_capture.path() / "tool.err";
        std::string to = shell.standard_output.empty() ? out.string() : shell.standard_output;
        std::filesystem::remove(out);
        std::string command = (shell.before.empty() ? "" : shell.before + " && ") + "cd '" + folder.string() + "' && '" VARNHOLM_RENDER "' "
            + arguments + " >'" + to + "' 2>'" + err.string() + "'";
        int raw = std::system(("exec /bin/sh -c \"" + command + "\"").c_str());
        return { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err) };
    }

    void with_pictures()
    {
        m_pictures.write("VHstatueliberte3.bmp", test_support::solid_bmp24(3, 2, 200, 10, 20));
        m_pictures.write("vuetresbeaumodele2.bmp", test_support::solid_bmp24(4, 3, 30, 40, 250));
    }

    void with_default_pictures()
    {
        for (char const* name : { "VHstatueliberte3.bmp", "vuetresbeaumodele2.bmp" })
            std::filesystem::copy_file(std::filesystem::path(VARNHOLM_ASSETS_DIR) / name, m_pictures.path() / name);
    }

    // Every file the tools write, each into `folder`, which has no room for it: each command
    // fails saying why in one line, and the file it would have replaced is as it was, alone
    // in the folder.
    void expect_full_folder_to_keep_its_files(std::filesystem::path const& folder, Shell const& shell, std::string const& reason)
    {
        with_default_pictures();
        struct Case {
            char const* who;
            std::string arguments;
            char const* name;
        };
        std::string const to = "'" + folder.string() + "'";
        Case const cases[] {
            { "frames", "frames --frames 0 --out " + to, "frame-000.png" },
            { "decode", "decode vuetresbeaumodele2.bmp " + to + "/model.png", "model.png" },
            { "movie", "movie --frames 0-1 " + to + "/fly-in.webp", "fly-in.webp" },
            { "movie", "movie --frames 0 " + to + "/fly-in.y4m", "fly-in.y4m" },
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.arguments);
            std::filesystem::path const output = folder / c.name;
            std::ofstream(output) << "the file before";
            Result r = run_tool(m_pictures.path(), c.arguments, shell);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "varnholm-render " + std::string(c.who) + ": cannot write " + output.string() + ": " + reason + "\n");
            EXPECT_EQ(slurp(output), "the file before");
            EXPECT_EQ(names_in(folder), std::vector<std::string> { c.name });
            std::filesystem::remove(output);
        }
    }

    static std::vector<std::string> names_in(std::filesystem::path const& folder)
    {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_pictures;
    TempDir m_elsewhere;
    TempDir m_capture;
};

// A small tmpfs mounted for a test, where the system lets the test mount one.
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::filesystem::path folder, unsigned long flags = 0)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directory(m_folder);
        m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags, "size=16k") == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallTmpfs(SmallTmpfs const&) = delete;
    SmallTmpfs& operator=(SmallTmpfs const&) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    std::filesystem::path const& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    bool m_mounted;
    int m_error;
};

// The tool started directly, with the signals a shell's background job would have ignored
// set back to their defaults; killed and reaped if the test leaves it running.
class ToolProcess {
public:
    ToolProcess(std::vector<std::string> args, std::filesystem::path const& standard_error)
    {
        args.insert(args.begin(), VARNHOLM_RENDER);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, standard_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
            sigaddset(&defaults, signal);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&m_pid, VARNHOLM_RENDER, &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ToolProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    ToolProcess(ToolProcess const&) = delete;
    ToolProcess& operator=(ToolProcess const&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Whether it has not ended yet; an ended one stays to be reaped by wait().
    bool running() const
    {
        siginfo_t info {};
        return m_pid > 0 && ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
    void send(int signal) const { ::kill(m_pid, signal); }

    // The raw status from waitpid.
    int wait()
    {
        int raw = 0;
        ::waitpid(m_pid, &raw, 0);
        m_pid = -1;
        return raw;
    }

private:
    pid_t m_pid { -1 };
};

constexpr char usage[] = "usage: varnholm-render trace [--frames LIST] [--dir DIR]\n"
                         "       varnholm-render frames [--frames LIST] [--out DIR] [--dir DIR]\n"
                         "       varnholm-render movie [--frames LIST] [--fps N] [--scale F] [--dir DIR] OUT.webp|OUT.y4m|-\n"
                         "       varnholm-render check FILE...\n"
                         "       varnholm-render decode FILE OUT.png\n"
                         "       varnholm-render --help | --version | COMMAND --help\n"
                         "LIST is frame numbers and ranges from 0 to 700, e.g. 0,40,360,500-510,700\n"
                         "--dir DIR loads the pictures from DIR instead of the current folder\n";

TEST_F(RenderTool, UsageAndExitStatuses)
{
    Result none = run_tool(m_elsewhere.path(), "");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, usage);
    Result help = run_tool(m_elsewhere.path(), "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage + std::string("Exit status: 0 on success; 1 if a picture could not be read or a file could not be\n"
                                            "written; 2 on a wrong command line.\n"));
    Result unknown = run_tool(m_elsewhere.path(), "paint");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, std::string("varnholm-render: unknown command \"paint\"\n") + usage);
    Result bad_list = run_tool(m_elsewhere.path(), "trace --frames 701");
    EXPECT_EQ(bad_list.status, 2);
    EXPECT_EQ(bad_list.err, "varnholm-render trace: unknown frame 701 (frames are 0 to 700)\n");
    EXPECT_EQ(bad_list.out, "");
}

TEST_F(RenderTool, TraceLoadsThePicturesFromTheWorkingDirectoryByDefault)
{
    Result missing = run_tool(m_elsewhere.path(), "trace");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\nerror Impossible d'ouvrir le fichier VHstatueliberte3.bmp\n");

    with_pictures();
    Result here = run_tool(m_pictures.path(), "trace --frames 0,700");
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_TRUE(here.out.starts_with("frame 0\npen 0 0 0\nbrush 0 0 0\nrect 0 0 1024 768\ndraw 300 380 statue\n")) << here.out.substr(0, 200);
    EXPECT_TRUE(here.out.ends_with("rect 1015 89 25 679\nstretch 1015 89 25 679 model\n"));

    // The same frames from elsewhere, the folder given by a name relative to there.
    std::filesystem::path relative = std::filesystem::relative(m_pictures.path(), m_elsewhere.path());
    Result there = run_tool(m_elsewhere.path(), "trace --frames 0,700 --dir '" + relative.string() + "'");
    EXPECT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out, here.out);
}

TEST_F(RenderTool, FramesWritesIntoTheWorkingDirectoryByDefault)
{
    with_pictures();
    Result r = run_tool(m_elsewhere.path(), "frames --frames 0 --dir '" + m_pictures.path().string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    auto image = png::read_rgba((m_elsewhere.path() / "frame-000.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 768);
    EXPECT_EQ(image->rgba[(380 * 1024 + 300) * 4], 200); // the statue's red
}

TEST_F(RenderTool, CheckAndDecodeAreReachable)
{
    with_pictures();
    Result check = run_tool(m_pictures.path(), "check VHstatueliberte3.bmp missing.bmp");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "VHstatueliberte3.bmp: 3 x 2, 24 bits per pixel\nmissing.bmp: Impossible d'ouvrir le fichier missing.bmp.\n");
    Result decode = run_tool(m_pictures.path(), "decode vuetresbeaumodele2.bmp model.png");
    EXPECT_EQ(decode.status, 0) << decode.err;
    auto image = png::read_rgba((m_pictures.path() / "model.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->rgba[2], 250);
}

// The output lost on a full disk is no success: every command says so and fails.
TEST_F(RenderTool, EveryCommandReportsAFailedWriteToStandardOutput)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    with_pictures();
    struct Case {
        char const* arguments;
        char const* who;
    };
    Case const cases[] {
        { "check VHstatueliberte3.bmp", "varnholm-render check" },
        { "trace --frames 0", "varnholm-render trace" },
        { "trace", "varnholm-render trace" },
        { "decode VHstatueliberte3.bmp -", "varnholm-render decode" },
        { "movie - --frames 0", "varnholm-render movie" },
        { "frames --help", "varnholm-render frames" },
        { "--help", "varnholm-render" },
        { "--version", "varnholm-render" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments);
        Result r = run_tool(m_pictures.path(), c.arguments, Shell::writing_to("/dev/full"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(c.who) + ": cannot write to standard output: No space left on device\n");
    }
    // A PNG file on a full disk, with no line of libpng's own.
    Result decode = run_tool(m_pictures.path(), "decode VHstatueliberte3.bmp /dev/full");
    EXPECT_EQ(decode.status, 1);
    EXPECT_EQ(decode.err, "varnholm-render decode: cannot write /dev/full: No space left on device\n");
}

TEST_F(RenderTool, DecodeToADashWritesThePngToStandardOutput)
{
    with_pictures();
    std::filesystem::path png_file = m_elsewhere.path() / "piped.png";
    Result r = run_tool(m_pictures.path(), "decode vuetresbeaumodele2.bmp -", Shell::writing_to(png_file.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    auto image = png::read_rgba(png_file.string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
}

// Memory running out while a picture loads is that file's failure, not the tool's end: the
// picture below declares 8192 x 8192 pixels, more than the limit leaves room for.
TEST_F(RenderTool, MemoryRunningOutIsReportedPerFileAndTheCommandGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the program on a refused allocation instead of throwing";
#endif
    if (!test_support::address_space_limits_hold())
        GTEST_SKIP() << "address-space limits do not hold here (a user-mode emulator accepts them and applies none)";
    with_pictures();
    std::filesystem::path big = m_elsewhere.path() / "big.bmp";
    std::uint32_t const pixel_bytes = 8192u * 8192u * 3u;
    m_elsewhere.write("big.bmp", test_support::BmpBuilder(8192, 8192, 24).file_size_field(54 + pixel_bytes).image_size_field(pixel_bytes).build());
    // The pixel bytes as a hole: the file takes no room on the disk.
    std::filesystem::resize_file(big, 54 + pixel_bytes);
    // 256 MiB of address space: room for the tool and the file's bytes, not for its pixels.
    Shell limited = Shell::after("ulimit -v 262144");
    std::string files = "'" + big.string() + "' VHstatueliberte3.bmp";
    Result check = run_tool(m_pictures.path(), "check " + files, limited);
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out, big.string() + ": Cannot allocate memory.\nVHstatueliberte3.bmp: 3 x 2, 24 bits per pixel\n");
    EXPECT_EQ(check.err, "varnholm-render check: cannot load " + big.string() + ": Cannot allocate memory\n");

    Result decode = run_tool(m_pictures.path(), "decode '" + big.string() + "' big.png", limited);
    EXPECT_EQ(decode.status, 1) << decode.err;
    EXPECT_EQ(decode.err, "varnholm-render decode: cannot load " + big.string() + ": Cannot allocate memory\n");

    // As the run's statue picture, it ends the trace in frame 0 as a missing file would.
    std::filesystem::copy_file(big, m_elsewhere.path() / "VHstatueliberte3.bmp");
    Result trace = run_tool(m_elsewhere.path(), "trace --frames 0", limited);
    EXPECT_EQ(trace.status, 1) << trace.err;
    EXPECT_TRUE(trace.out.ends_with("\nerror Cannot allocate memory\n")) << trace.out;
    EXPECT_EQ(trace.err,
        "varnholm-render trace: frame 0: cannot load " + (m_elsewhere.path() / "VHstatueliberte3.bmp").string()
            + ": Cannot allocate memory\n");
}

// A full disk, or one that would be full once the file is written: nothing is replaced.
TEST_F(RenderTool, AFullFileSystemKeepsTheFilesThatWereThere)
{
    SmallTmpfs tmpfs(m_elsewhere.path() / "tmpfs");
    if (!tmpfs.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(tmpfs.error()) << "); the file-size limit test stands in for it";
    expect_full_folder_to_keep_its_files(tmpfs.folder(), {}, "No space left on device");
}

TEST_F(RenderTool, AFileSizeLimitKeepsTheFilesThatWereThere)
{
    // 16 blocks of 512 or 1024 bytes, as the shell counts them: less than any of the files.
    expect_full_folder_to_keep_its_files(m_elsewhere.path(), Shell::after("ulimit -f 16"), "File too large");
}

// A folder that cannot be written is a file that cannot be written, status 1, for every
// command; 2 stays for the command line itself.
TEST_F(RenderTool, EveryCommandFailsWithStatus1ForAReadOnlyFolder)
{
    with_default_pictures();
    // Read-only as root sees it: a read-only file system. Anyone else: a folder without
    // write permission.
    std::filesystem::path const folder = m_elsewhere.path() / "read-only";
    std::optional<SmallTmpfs> mounted;
    if (::geteuid() == 0) {
        mounted.emplace(folder, MS_RDONLY);
        if (!mounted->mounted())
            GTEST_SKIP() << "cannot mount a read-only tmpfs here (" << std::strerror(mounted->error()) << ")";
    } else {
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0555));
    }
    std::string const reason = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
    std::string const to = "'" + folder.string() + "'";
    struct Case {
        std::string arguments;
        std::string message;
    };
    Case const cases[] {
        { "frames --frames 0 --out " + to, "frames: cannot write to \"" + folder.string() + "\": " + reason },
        { "frames --frames 0 --out " + to + "/new", "frames: cannot make the output folder \"" + folder.string() + "/new\": " + reason },
        { "decode vuetresbeaumodele2.bmp " + to + "/o.png", "decode: cannot create " + folder.string() + "/o.png: " + reason },
        { "movie --frames 0 " + to + "/o.webp", "movie: cannot create " + folder.string() + "/o.webp: " + reason },
        { "movie --frames 0 " + to + "/o.y4m", "movie: cannot create " + folder.string() + "/o.y4m: " + reason },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments);
        Result r = run_tool(m_pictures.path(), c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "varnholm-render " + c.message + "\n");
    }
    if (!mounted)
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
}

// /dev/stdout and /dev/fd/N are the standard output and the shell's pipes: a pipe gets the
// bytes, and a log appended to keeps its lines.
TEST_F(RenderTool, DevStdoutAndDevFdAreStreams)
{
    with_pictures();
    std::filesystem::path const log = m_elsewhere.path() / "app.log", count = m_elsewhere.path() / "count";
    Result whole = run_tool(m_pictures.path(), "decode vuetresbeaumodele2.bmp model.png");
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::string const png = slurp(m_pictures.path() / "model.png");
    std::string const decode = "cd '" + m_pictures.path().string() + "' && '" VARNHOLM_RENDER "' decode vuetresbeaumodele2.bmp ";
    struct Case {
        char const* name;
        std::string command; // run by bash
        std::filesystem::path result;
        std::string expected;
    };
    Case const cases[] {
        { "appended", decode + "/dev/stdout >>'" + log.string() + "'", log, "earlier lines\n" + png },
        { "a pipe", decode + "/dev/stdout | wc -c >'" + count.string() + "'", count, std::to_string(png.size()) + "\n" },
        { "/dev/fd/N", decode + ">(wc -c >'" + count.string() + "'); wait $!", count, std::to_string(png.size()) + "\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(log) << "earlier lines\n";
        std::filesystem::remove(count);
        std::ofstream(m_capture.path() / "script") << "set -e\n" << c.command << "\n";
        EXPECT_EQ(std::system(("bash '" + (m_capture.path() / "script").string() + "'").c_str()), 0);
        EXPECT_TRUE(slurp(c.result) == c.expected) << slurp(c.result).size() << " bytes, not " << c.expected.size();
    }
    EXPECT_EQ(names_in(m_elsewhere.path()), (std::vector<std::string> { "app.log", "count" }));
}

TEST_F(RenderTool, AnInterruptedMovieLeavesTheFileBeforeIt)
{
    with_default_pictures();
    struct Case {
        int signal;
        char const* signal_name;
        char const* name;
    };
    Case const cases[] {
        { SIGINT, "SIGINT", "fly-in.webp" },
        { SIGTERM, "SIGTERM", "fly-in.y4m" },
        { SIGHUP, "SIGHUP", "fly-in.webp" },
    };
    std::uintmax_t const y4m_header_and_frame = 40 + 6 + 3 * 1024 * 768;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.signal_name);
        std::filesystem::path const output = m_elsewhere.path() / c.name, err = m_capture.path() / "tool.err";
        std::ofstream(output) << "the movie before";
        ToolProcess tool({ "movie", "--dir", m_pictures.path().string(), output.string() }, err);
        ASSERT_TRUE(tool.started());
        // Under way once it has its file open and, for a stream, a frame in it; a WebP file
        // is written only at the end. The file has no name yet: it is seen among the
        // process's open files.
        bool webp = output.extension() == ".webp";
        std::filesystem::path const open_files = "/proc/" + std::to_string(tool.pid()) + "/fd";
        auto under_way = [&] {
            std::error_code ignored;
            for (auto const& entry : std::filesystem::directory_iterator(open_files, ignored)) {
                std::filesystem::path file = std::filesystem::read_symlink(entry.path(), ignored);
                if (file.parent_path() == m_elsewhere.path() && file != output
                    && (webp || std::filesystem::file_size(entry.path(), ignored) >= y4m_header_and_frame))
                    return true;
            }
            return false;
        };
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!under_way() && tool.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(under_way()) << "the movie never got under way: " << slurp(err);
        tool.send(c.signal);
        int raw = tool.wait();
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.signal) << "exit status " << (WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
        EXPECT_EQ(slurp(err), "varnholm-render movie: interrupted by " + std::string(c.signal_name) + ", nothing written to " + output.string() + "\n");
        EXPECT_EQ(names_in(m_elsewhere.path()), std::vector<std::string> { c.name });
        EXPECT_EQ(slurp(output), "the movie before");
        std::filesystem::remove(output);
    }
}

// `movie - | head -c 100`: the tool ends as other tools do when their reader goes, by
// SIGPIPE and without a word, also where it was started with SIGPIPE ignored.
TEST_F(RenderTool, AClosedReaderEndsTheStreamQuietly)
{
    with_pictures();
    std::filesystem::path const status = m_capture.path() / "status", err = m_capture.path() / "tool.err";
    for (std::string inherited : { "", "trap '' PIPE; " }) {
        SCOPED_TRACE(inherited);
        std::string command = inherited + "('" VARNHOLM_RENDER "' movie - --dir '" + m_pictures.path().string() + "' 2>'" + err.string()
            + "'; echo $? >'" + status.string() + "') | head -c 100 >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(slurp(status), std::to_string(128 + SIGPIPE) + "\n");
        EXPECT_EQ(slurp(err), "");
    }
}

}
