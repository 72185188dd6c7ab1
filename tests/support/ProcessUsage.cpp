/*
 * Measures what a process holds by parsing text tables under /proc, and probes whether
 * address-space limits take effect. usage_of() gathers memory, open files and shared memory, and
 * reports nothing if the memory or file figures are incomplete; a shared-memory table that cannot
 * be read counts as no segments.
 */
#include "ProcessUsage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace test_support {

namespace {

std::vector<std::string> fields_of(std::string const& line)
{
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

std::optional<std::size_t> column(std::vector<std::string> const& header, std::string const& name)
{
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return i;
    return std::nullopt;
}

}

bool address_space_limits_hold()
{
    rlimit before {};
    rlimit now {};
    if (::getrlimit(RLIMIT_AS, &before) != 0)
        return false;
    // One byte below the current limit, or below unlimited: nothing this process does comes
    // near it, and read back it tells whether the limit was set at all.
    rlimit probe = before;
    // Only the soft limit moves, so the process may raise it back to its old value without
    // privileges.
    probe.rlim_cur = before.rlim_cur - 1;
    bool held = ::setrlimit(RLIMIT_AS, &probe) == 0 && ::getrlimit(RLIMIT_AS, &now) == 0 && now.rlim_cur == probe.rlim_cur;
    ::setrlimit(RLIMIT_AS, &before);
    return held;
}

SharedMemoryUse shared_memory_created_by(pid_t pid)
{
    // One line per segment under a header naming the columns; the kernel has added columns
    // over time, so they are found by name.
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    if (!std::getline(table, line))
        return {};
    auto header = fields_of(line);
    auto size = column(header, "size");
    auto creator = column(header, "cpid");
    if (!size || !creator)
        return {};
    SharedMemoryUse use;
    while (std::getline(table, line)) {
        auto fields = fields_of(line);
        // Checking the larger index covers both columns, so neither access below can run past a
        // short line.
        if (fields.size() <= std::max(*size, *creator) || std::stol(fields[*creator]) != long(pid))
            continue;
        ++use.segments;
        use.bytes += std::stoll(fields[*size]);
    }
    return use;
}

std::optional<ProcessUsage> usage_of(pid_t pid)
{
    std::string root = "/proc/" + std::to_string(pid);
    std::ifstream status(root + "/status");
    if (!status)
        return std::nullopt;
    ProcessUsage usage;
    int found = 0;
    struct Field {
        char const* name;
        long* value;
    } const fields[] = {
        { "VmRSS:", &usage.resident_kib },
        { "RssAnon:", &usage.anonymous_kib },
    };
    // std::stol skips the blanks after the name and stops at the unit, so "VmRSS:   1234 kB" gives
    // 1234.
    for (std::string line; std::getline(status, line);)
        for (auto const& field : fields)
            if (line.rfind(field.name, 0) == 0) {
                *field.value = std::stol(line.substr(std::strlen(field.name)));
                ++found;
            }
    std::error_code error;
    // If the caller measures itself, the count includes the descriptors opened here for the status
    // file and for this listing.
    for (auto it = std::filesystem::directory_iterator(root + "/fd", error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        ++usage.open_files;
    // A process that has exited but was not yet waited for still has a status file, but without
    // the memory lines, so the count of found fields catches it.
    if (found != int(std::size(fields)) || error)
        return std::nullopt;
    usage.shared_memory = shared_memory_created_by(pid);
    return usage;
}

}
