/*
 * Turns a text such as "0,40,500-510" into a set of frame numbers, and that set into an ascending
 * vector. The set swallows order and repeats, so "5,3-5" and "3,4,5" choose the same frames.
 * Parsing takes one comma-separated item at a time and gives up at the first bad one, so a caller
 * gets a complete list or none.
 */
#include "FrameList.h"

#include <charconv>

namespace render {

FrameList FrameList::all()
{
    FrameList list;
    list.frames.set();
    return list;
}

std::vector<int> FrameList::numbers() const
{
    std::vector<int> listed;
    listed.reserve(frames.count());
    for (int n = 0; n < animation::frame_count; ++n)
        if (frames.test(std::size_t(n)))
            listed.push_back(n);
    return listed;
}

std::optional<FrameList> FrameList::parse(std::string_view text, std::string& error)
{
    FrameList list;
    auto number = [&](std::string_view item, std::string_view digits) -> std::optional<int> {
        long long value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // "12x" stops before its end, and an empty piece has no digits, so both are malformed. The
        // empty piece also covers "-5", "5-" and a trailing comma.
        if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
            error = "malformed frame list item \"" + std::string(item) + "\"";
            return std::nullopt;
        }
        // On overflow from_chars leaves value at 0, which would pass as frame 0 if the error code
        // were not tested too.
        if (ec == std::errc::result_out_of_range || value < 0 || value >= animation::frame_count) {
            error = "unknown frame " + std::string(digits) + " (frames are 0 to " + std::to_string(animation::frame_count - 1) + ")";
            return std::nullopt;
        }
        return int(value);
    };
    if (text.empty()) {
        error = "empty frame list";
        return std::nullopt;
    }
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        std::size_t dash = item.find('-');
        auto first = number(item, item.substr(0, dash));
        if (!first)
            return std::nullopt;
        int last = *first;
        if (dash != std::string_view::npos) {
            auto end = number(item, item.substr(dash + 1));
            if (!end)
                return std::nullopt;
            if (*end < *first) {
                error = "frame range \"" + std::string(item) + "\" runs backwards";
                return std::nullopt;
            }
            last = *end;
        }
        for (int n = *first; n <= last; ++n)
            list.frames.set(std::size_t(n));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return list;
}

}
