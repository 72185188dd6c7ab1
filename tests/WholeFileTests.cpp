// The files of varnholm-render appear whole or not at all, and its standard output is a
// stream that takes a movie's frames in one piece.

#include "support/TempDir.h"

#include <render/OutputFile.h>
#include <render/WholeFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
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

TEST(WholeFile, TheNameHoldsWhatItHeldUntilTheCommit)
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
            EXPECT_EQ(names_in(dir.path()).size(), names_before.size() + 1) << "a temporary file beside it";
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

    // A device is written as it is; nothing is made beside it.
    render::WholeFile null("/dev/null");
    ASSERT_EQ(null.error(), 0);
    null.stream() << "nothing";
    EXPECT_EQ(null.commit(), 0);
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(WholeFile, WithoutACommitNothingChanges)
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
