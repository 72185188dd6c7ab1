#pragma once

#include <animation/PlayRun.h>

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Frame numbers of the run chosen on the command line as numbers and ranges: "0,40,500-510".
struct FrameList {
    std::bitset<animation::frame_count> frames;

    static FrameList all();
    // Parses `text`; on a malformed list or a number outside the run returns nothing and
    // sets `error` to a sentence naming the problem.
    static std::optional<FrameList> parse(std::string_view text, std::string& error);

    bool contains(int n) const { return n >= 0 && n < animation::frame_count && frames.test(std::size_t(n)); }
    // The listed frames in the run's order.
    std::vector<int> numbers() const;
};

}
