// The repeats a held key made before a release that the program read late.
#include <gtest/gtest.h>

#include <wayland/Keyboard.h>

namespace {

// Checks the number of repeats due for one hold against a table of press and release times, delays
// and rates.
TEST(KeyRepeat, TheFirstComesAfterTheDelayAndTheOthersAtTheRate)
{
    struct Case {
        char const* name;
        std::uint32_t pressed_at, released_at;
        int delay, rate;
        long repeats;
    };
    // At a rate of 25 the step is 40 ms, so 2000 ms held gives 1 + (2000 - 600) / 40 = 36. Across
    // the wrap, 256 + 600 = 856 ms held gives 1 + 256 / 40 = 7, rounded down.
    Case const cases[] = {
        { "released before the delay", 1000, 1599, 600, 25, 0 },
        { "released at the delay", 1000, 1600, 600, 25, 1 },
        { "just short of the second", 1000, 1639, 600, 25, 1 },
        { "at the second", 1000, 1640, 600, 25, 2 },
        { "two seconds held", 1000, 3000, 600, 25, 36 },
        { "no repeating", 1000, 9000, 600, 0, 0 },
        { "no delay", 1000, 1000, 0, 10, 1 },
        { "across the times' wrap", 0xFFFFFF00u, 0x00000258u, 600, 25, 7 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wayland::repeats_due(c.pressed_at, c.released_at, c.delay, c.rate), c.repeats);
    }
}

}
