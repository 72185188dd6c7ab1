// The files of varnholm-render appear whole or not at all, and its standard output is a
// stream that takes a movie's frames in one piece.

#include "support/TempDir.h"

#include <render/OutputFile.h>
#include <render/WholeFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

std::string contents(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(fs::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every name in `folder`, hidden ones too, sorted.
std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(fs::path const& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Both ways of holding a file until its commit, each test run over both.
class WholeFileHeld : public testing::TestWithParam<render::WholeFile::Temporaries> {
protected:
    void SetUp() override { render::WholeFile::hold_in(GetParam()); }
    void TearDown() override { render::WholeFile::hold_in(render::WholeFile::Temporaries::UnnamedWherePossible); }
    bool named() const { return GetParam() == render::WholeFile::Temporaries::Named; }
};

INSTANTIATE_TEST_SUITE_P(, WholeFileHeld,
    testing::Values(render::WholeFile::Temporaries::UnnamedWherePossible, render::WholeFile::Temporaries::Named),
    [](auto const& param_info) { return param_info.param == render::WholeFile::Temporaries::Named ? "Named" : "Unnamed"; });

TEST_P(WholeFileHeld, TheNameHoldsWhatItHeldUntilTheCommit)
{
    TempDir dir;
    // The mode a plain create gives here, whatever the umask.
    int plain = ::open((dir.path() / "plain").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(plain, 0);
    ::close(plain);
    mode_t const created = mode_of(dir.path() / "plain");
    fs::remove(dir.path() / "plain");

    struct Case {
        char const* name;
        char const* before;  // what the name holds first; null for nothing
        bool through_a_link; // the name is a symbolic link to the file
        mode_t mode;         // of the file before, and so after
    };
    Case const cases[] {
        { "a new file", nullptr, false, created },
        { "over a file", "old bytes", false, 0600 },
        { "through a link", "old bytes", true, 0640 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const name = dir.path() / "out.png", target = dir.path() / "target.png";
        fs::path const file = c.through_a_link ? target : name;
        if (c.before) {
            put(file, c.before);
            fs::permissions(file, fs::perms(c.mode));
        }
        if (c.through_a_link)
            fs::create_symlink("target.png", name);
        std::vector<std::string> const names_before = names_in(dir.path());
        {
            render::WholeFile out(name.string());
            ASSERT_EQ(out.error(), 0);
            out.stream() << "new bytes";
            out.stream().flush();
            EXPECT_EQ(names_in(dir.path()).size(), names_before.size() + (named() ? 1 : 0))
                << (named() ? "a temporary file beside it" : "nothing named yet");
            EXPECT_EQ(c.before ? contents(name) : "", c.before ? c.before : "");
            EXPECT_EQ(fs::exists(name), c.before != nullptr);
            EXPECT_EQ(out.commit(), 0);
        }
        EXPECT_EQ(names_in(dir.path()), names_before.empty() ? std::vector<std::string> { "out.png" } : names_before);
        EXPECT_EQ(contents(name), "new bytes");
        EXPECT_EQ(fs::is_symlink(name), c.through_a_link);
        EXPECT_EQ(mode_of(file), c.mode);
        fs::remove(name);
        fs::remove(target);
    }
}

// What a run killed outright (by SIGKILL, as the OOM killer or a power cut ends it) leaves,
// and what the next run of the same name makes of it: nothing piles up, and a temporary
// file that a live writer holds is never taken.
TEST_P(WholeFileHeld, AKilledRunLeavesNothingThatPilesUp)
{
    TempDir dir;
    fs::path const out = dir.path() / "out.y4m";
    put(out, "the movie before");
    for (int run = 0; run < 3; ++run) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            render::WholeFile file(out.string());
            file.stream() << std::string(100000, 'x');
            file.stream().flush();
            ::raise(SIGKILL);
            std::_Exit(1);
        }
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL);
    }
    // An unnamed file goes with its killed writer; a named one outlives it until the next
    // run of that name, which removes it: only the last one is left.
    EXPECT_EQ(names_in(dir.path()).size(), named() ? 2u : 1u);

    // Beside them: one that this process is writing (its lock held, as a live writer holds
    // it), and names that are not temporaries of out.y4m.
    std::string const live = ".out.y4m.Live01";
    put(dir.path() / live, "being written");
    int held = ::open((dir.path() / live).c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (char const* other : { ".out.y4m.toolong7", ".out.y4m.ab-cd1", ".other.y4m.abc123", "out.y4m.abc123" })
        put(dir.path() / other, "not a temporary of out.y4m");
    std::vector<std::string> expected = names_in(dir.path());
    std::erase_if(expected, [&](std::string const& n) {
        return n.size() == 15 && n.starts_with(".out.y4m.") && n != live && n != ".out.y4m.ab-cd1";
    });

    {
        render::WholeFile next(out.string());
        ASSERT_EQ(next.error(), 0);
        next.stream() << "the movie";
        ASSERT_EQ(next.commit(), 0);
    }
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_EQ(contents(out), "the movie");
    ::close(held);
}

// Two runs writing one name at once each leave a whole file, and neither takes the other's
// temporary file for a dead one.
TEST_P(WholeFileHeld, TwoWritersOfOneNameEachLeaveAWholeFile)
{
    TempDir dir;
    fs::path const out = dir.path() / "frame-000.png";
    std::string const first(300000, 'a'), second(200000, 'b');
    auto first_writer = std::make_unique<render::WholeFile>(out.string());
    ASSERT_EQ(first_writer->error(), 0);
    first_writer->stream() << first;
    {
        render::WholeFile second_writer(out.string());
        ASSERT_EQ(second_writer.error(), 0);
        second_writer.stream() << second;
        ASSERT_EQ(second_writer.commit(), 0);
    }
    EXPECT_TRUE(contents(out) == second);
    ASSERT_EQ(first_writer->commit(), 0) << "its temporary file is still there";
    first_writer.reset();
    EXPECT_TRUE(contents(out) == first);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> { "frame-000.png" });
}

// The folder is the one the file was opened in, also when it is renamed before the commit,
// whether given as an open folder or in the file's name.
TEST_P(WholeFileHeld, AFolderRenamedBeforeTheCommitGetsTheFile)
{
    TempDir dir;
    for (bool opened : { true, false }) {
        SCOPED_TRACE(opened ? "an open folder" : "a folder in the name");
        fs::path const folder = dir.path() / "rep", moved = dir.path() / "rep.old";
        fs::create_directory(folder);
        std::optional<render::OpenFolder> open;
        std::optional<render::WholeFile> file;
        if (opened) {
            open.emplace(folder.string());
            file.emplace(*open, "frame-040.png", (folder / "frame-040.png").string());
        } else {
            file.emplace((folder / "frame-040.png").string());
        }
        ASSERT_EQ(file->error(), 0);
        file->stream() << "frame";
        fs::rename(folder, moved);
        EXPECT_EQ(file->commit(), 0);
        file.reset();
        EXPECT_EQ(names_in(moved), std::vector<std::string> { "frame-040.png" });
        EXPECT_EQ(contents(moved / "frame-040.png"), "frame");
        EXPECT_FALSE(fs::exists(folder));
        fs::remove_all(moved);
    }
}

// A name of an open file is written through it as a stream: a pipe gets the bytes and an
// appended file stays appended, its lines before kept, nothing made beside it.
TEST(WholeFile, NamesOfOpenFilesAreStreams)
{
    TempDir dir;
    fs::path const log = dir.path() / "app.log";
    put(log, "earlier lines\n");
    int appended = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appended, 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    fs::create_symlink("/dev/fd/" + std::to_string(appended), dir.path() / "link");
    struct Case {
        char const* name;
        std::string path;
        int fd;
    };
    Case const cases[] {
        { "/dev/fd/N, an appended file", "/dev/fd/" + std::to_string(appended), appended },
        { "/proc/self/fd/N, an appended file", "/proc/self/fd/" + std::to_string(appended), appended },
        { "a link to /dev/fd/N", (dir.path() / "link").string(), appended },
        { "/dev/fd/N, a pipe", "/dev/fd/" + std::to_string(ends[1]), ends[1] },
    };
    std::string expected = "earlier lines\n";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        render::WholeFile out(c.path);
        ASSERT_EQ(out.error(), 0);
        out.stream() << c.name << '\n';
        EXPECT_EQ(out.commit(), 0);
        if (c.fd == appended) {
            expected += std::string(c.name) + "\n";
            EXPECT_EQ(contents(log), expected);
        } else {
            char got[64] {};
            EXPECT_EQ(::read(ends[0], got, sizeof got - 1), ssize_t(std::strlen(c.name) + 1));
            EXPECT_EQ(std::string(got), std::string(c.name) + "\n");
        }
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> { "app.log", "link" }));
    EXPECT_EQ(render::WholeFile("/dev/fd/" + std::to_string(ends[0])).error(), EBADF) << "a pipe's reading end";
    for (int fd : { appended, ends[0], ends[1] })
        ::close(fd);

    // A device is written as it is; nothing is made beside it.
    render::WholeFile null("/dev/null");
    ASSERT_EQ(null.error(), 0);
    null.stream() << "nothing";
    EXPECT_EQ(null.commit(), 0);
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_P(WholeFileHeld, WithoutACommitNothingChanges)
{
    TempDir dir;
    fs::path const old_file = dir.path() / "old.webp";
    put(old_file, "old bytes");
    for (fs::path const& name : { old_file, dir.path() / "new.webp" }) {
        SCOPED_TRACE(name.filename().string());
        render::WholeFile out(name.string());
        ASSERT_EQ(out.error(), 0);
        out.stream() << std::string(200000, 'x');
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> { "old.webp" });
    EXPECT_EQ(contents(old_file), "old bytes");

    // What cannot be created says why, as a plain create would.
    render::WholeFile nowhere((dir.path() / "missing" / "a.png").string());
    EXPECT_EQ(nowhere.error(), ENOENT);
    if (::geteuid() != 0) {
        fs::permissions(old_file, fs::perms::owner_read);
        EXPECT_EQ(render::WholeFile(old_file.string()).error(), EACCES) << "a read-only file is not replaced";
    }
}

TEST(OutputFile, APipeIsWidenedAndLargeWritesKeepTheirOrder)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    int const before = ::fcntl(ends[1], F_GETPIPE_SZ);
    std::string received;
    std::thread reader([&] {
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, std::size_t(n));
        ::close(ends[0]);
    });
    std::string expected;
    {
        render::OutputFile out(ends[1]);
        out.widen_pipe();
        int const after = ::fcntl(ends[1], F_GETPIPE_SZ);
        EXPECT_GE(after, before);
        int most = 0;
        if (std::FILE* bound = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
            EXPECT_EQ(std::fscanf(bound, "%d", &most), 1);
            std::fclose(bound);
        }
        // Nothing limits root's pipes below the system's bound.
        if (::geteuid() == 0 && most > 0) {
            EXPECT_EQ(after, most);
        }
        // Small pieces gathered, large ones passed straight on, in the order written.
        for (std::string const& piece : { std::string("header\n"), std::string(3 << 20, 'a'), std::string("b"), std::string(70000, 'c'), std::string("tail") }) {
            out.write(piece.data(), std::streamsize(piece.size()));
            expected += piece;
        }
        EXPECT_TRUE(out.flush());
    }
    ::close(ends[1]);
    reader.join();
    EXPECT_TRUE(received == expected) << received.size() << " bytes received of " << expected.size();
}

}
