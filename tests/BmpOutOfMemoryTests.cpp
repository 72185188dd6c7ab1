// A picture the loader accepts but the system has no memory for. The memory is refused with
// an address-space limit set in a forked child (a death test), so nothing else runs under it.

#include "support/BmpBuilder.h"
#include "support/ProcessUsage.h"
#include "support/TempDir.h"

#include <graphics/Bitmap.h>
#include <graphics/Error.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using test_support::BmpBuilder;
using test_support::Bytes;
using gfx::TBitmap;

std::size_t address_space_in_use()
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * std::size_t(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void fail(std::string const& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::_Exit(1);
}

void expect_out_of_memory(char const* what, std::function<void()> const& load)
{
    try {
        load();
        fail(std::string(what) + ": loaded despite the limit");
    } catch (gfx::BitmapError const& error) {
        if (error.cause() != gfx::ErrorCause::OutOfMemory || error.message() != "Cannot allocate memory")
            fail(std::string(what) + ": \"" + error.message() + "\" instead of the out-of-memory error");
    } catch (std::exception const& error) {
        fail(std::string(what) + ": " + typeid(error).name() + " \"" + error.what() + "\" instead of a BitmapError");
    }
}

// In the child: loads `small`, then `big` with at most `headroom` more bytes of address space,
// then both again with the limit lifted. Exits 0 when all went as it should.
[[noreturn]] void load_with_memory_refused(std::string const& small, std::string const& big, Bytes const& big_bytes,
    int big_side, std::size_t headroom)
{
    TBitmap picture;
    picture.load_from_file(small);

    rlimit unlimited {};
    if (::getrlimit(RLIMIT_AS, &unlimited) != 0)
        fail("getrlimit failed");
    rlimit tight = unlimited;
    tight.rlim_cur = std::min<rlim_t>(unlimited.rlim_cur, address_space_in_use() + headroom);
    if (::setrlimit(RLIMIT_AS, &tight) != 0)
        fail("setrlimit failed");
    expect_out_of_memory("load_from_file", [&] { picture.load_from_file(big); });
    expect_out_of_memory("decode", [&] { TBitmap::decode(big_bytes); });
    if (picture.width() != 3 || picture.height() != 2)
        fail("the failed load changed the picture");
    if (::setrlimit(RLIMIT_AS, &unlimited) != 0)
        fail("cannot lift the limit");

    // With memory back, loads work again: nothing the refusal interrupted is left half done.
    picture.load_from_file(small);
    if (picture.width() != 3 || picture.pixel(2, 1) != 0x102030)
        fail("the small picture reads wrong after the refusal");
    picture.load_from_file(big);
    if (picture.width() != big_side || picture.height() != big_side)
        fail("the big picture reads wrong after the refusal");
    std::_Exit(0);
}

TEST(BmpOutOfMemoryDeathTest, RefusedMemoryGivesTheSystemTextAndTheNextLoadWorks)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the program on a refused allocation instead of throwing";
#endif
    if (!test_support::address_space_limits_hold())
        GTEST_SKIP() << "address-space limits do not hold here (a user-mode emulator accepts them and applies none)";
    struct Case {
        char const* name;
        Bytes bytes;
        int side;
        std::size_t headroom;
    };
    std::vector<Bytes> rows(2048, Bytes(2048 * 3, 0x55));
    Case const cases[] = {
        // The header alone: 2^26 pixels, the most the loader takes, are 256 MiB.
        { "the pixels", BmpBuilder(8192, 8192, 8).palette({ 0 }).build(), 8192, std::size_t(64) << 20 },
        // A 12 MiB file: its bytes are refused before the 16 MiB of pixels are asked for.
        { "the file's bytes", BmpBuilder(2048, 2048, 24).rows(rows).build(), 2048, std::size_t(4) << 20 },
    };
    test_support::TempDir dir;
    std::string small = dir.write("small.bmp",
        BmpBuilder(3, 2, 24).rows({ { 0, 0, 0, 0, 0, 0, 0x30, 0x20, 0x10 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } }).build());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string big = dir.write("big.bmp", c.bytes);
        EXPECT_EXIT(load_with_memory_refused(small, big, c.bytes, c.side, c.headroom), ::testing::ExitedWithCode(0), "");
    }
}

}
