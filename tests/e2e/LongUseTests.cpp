// Many runs in one program: what it holds after the last is what it held after the first.
#include "WindowTest.h"

#include "support/ProcessUsage.h"

#include <X11/keysym.h>

#include <cstdio>

namespace {

using namespace e2e;
using test_support::ProcessUsage;
using test_support::resident_noise_kib;
using test_support::usage_of;

// Compares two snapshots of the program, one after its first run and one after its last.
// Descriptors and shared memory must match exactly, since a single one lost per run would add up.
// Resident memory may vary within a margin.
void expect_same_holdings(ProcessUsage const& first, ProcessUsage const& last, int runs)
{
    EXPECT_EQ(last.open_files, first.open_files) << "open file descriptors after " << runs << " runs";
    EXPECT_EQ(last.shared_memory, first.shared_memory)
        << "shared memory after the first run: " << first.shared_memory.segments << " segments, "
        << first.shared_memory.bytes << " bytes; after " << runs << " runs: " << last.shared_memory.segments << " segments, "
        << last.shared_memory.bytes << " bytes";
    // Checked only where the flag says resident memory can reveal growth. The difference is
    // signed, so a program that shrank passes.
    if (test_support::resident_memory_shows_growth) {
        EXPECT_LE(last.resident_kib - first.resident_kib, resident_noise_kib)
        << "resident memory " << first.resident_kib << " KiB after the first run, " << last.resident_kib << " KiB after "
        << runs << " runs";
    }
    // Printed on success as well, so the figures can be compared between test runs.
    std::printf("after the first run: %ld KiB resident (%ld KiB anonymous), %d files open, %d shared-memory segments of %lld "
                "bytes; after %d runs: %ld KiB (%ld KiB), %d files, %d segments of %lld bytes\n",
        first.resident_kib, first.anonymous_kib, first.open_files, first.shared_memory.segments, first.shared_memory.bytes, runs,
        last.resident_kib, last.anonymous_kib, last.open_files, last.shared_memory.segments, last.shared_memory.bytes);
}

// A suite of its own, for ctest's label long (tests/CMakeLists.txt).
class WindowLongUseTest : public WindowTest { };

TEST_F(WindowLongUseTest, TwentyRunsHoldWhatTheFirstHeld)
{
    // One run is started by the key and the other 19 by the clicks queued below.
    constexpr int runs = 20;
    fs::path directory = pictures();
    ProgramProcess& program = start_program(directory);
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    auto button = button_of(window);
    ASSERT_TRUE(button);
    gfx::PixelBuffer last_frame = reference_frame(700, directory);

    m_client->send_key(window, XK_Return);
    ASSERT_TRUE(client_area_becomes(window, last_frame, "frame 700 of the first run"));
    // The baseline is taken after a complete run, so whatever the program loads once and keeps is
    // already counted and does not look like growth.
    auto first = usage_of(program.pid());
    ASSERT_TRUE(first);

    // Queued during the second run: the program plays them one after the other.
    for (int i = 1; i < runs; ++i)
        m_client->send_click(*button, button_area.width / 2, button_area.height / 2);
    // The window still shows frame 700 from the first run, so the check on the next line could
    // pass before any click was played. Waiting for the other 19 runs first makes it speak of the
    // last one.
    ASSERT_TRUE(saw_runs_reach_approach(window, runs - 1, run_timeout)) << "fewer runs than clicks";
    ASSERT_TRUE(client_area_becomes(window, last_frame, "frame 700 of the last run"));
    auto last = usage_of(program.pid());
    ASSERT_TRUE(last);
    expect_same_holdings(*first, *last, runs);
}

TEST_F(WindowLongUseTest, FiftyRunsEndingInTheMessageBoxHoldWhatTheFirstHeld)
{
    constexpr int runs = 50;
    // Only the statue picture is supplied, and each run is expected to end in a message box. This
    // measures what a failed run leaves behind.
    ProgramProcess& program = start_program(pictures({ Picture::Statue }));
    Window window = main_window();
    ASSERT_NE(window, Window(None));
    std::optional<ProcessUsage> first;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        m_client->send_key(window, XK_Return);
        auto box = m_client->wait_for_window("varnholm", start_timeout);
        ASSERT_TRUE(box) << "no message box; stderr: " << program.standard_error();
        m_client->send_key(*box, XK_Return);
        // The box must be gone before the next round, or the wait there could find this old box
        // and take it for a new one.
        ASSERT_TRUE(window_gone("varnholm"));
        // Measured once the first box is dismissed, the same state in which the last measurement
        // is taken.
        if (i == 0) {
            first = usage_of(program.pid());
            ASSERT_TRUE(first);
        }
    }
    auto last = usage_of(program.pid());
    ASSERT_TRUE(last);
    expect_same_holdings(*first, *last, runs);
}

}
