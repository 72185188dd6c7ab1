#pragma once

#include <optional>
#include <sys/types.h>

namespace test_support {

// The System V shared-memory segments a process created that still exist: attached, or
// never marked for removal.
struct SharedMemoryUse {
    int segments { 0 };
    long long bytes { 0 };
    friend bool operator==(SharedMemoryUse const&, SharedMemoryUse const&) = default;
};

// What a process holds that a leak makes grow, read from /proc.
struct ProcessUsage {
    long resident_kib { 0 };  // VmRSS: anonymous, file-backed and shared pages
    long anonymous_kib { 0 }; // RssAnon: the heap, stacks and private mappings
    int open_files { 0 };     // entries of /proc/<pid>/fd
    SharedMemoryUse shared_memory;
};

// How much resident memory may differ between two idle moments of a process that holds
// nothing more. glibc's malloc raises its mmap threshold when it frees its first large block
// and from then on keeps blocks of that size in its heap, resident after they are freed, so
// repeated runs may settle once about one picture (the model view picture is 377 KiB
// decoded) above the first; pages of the libraries' code add a few dozen KiB as they are
// first used. A leak of one picture per run, or of a few bytes per frame, over hundreds of
// runs is far above this.
inline constexpr long resident_noise_kib = 512;

// AddressSanitizer holds freed memory in quarantine and keeps its allocator's pages, so under
// it resident memory grows whatever the program does; LeakSanitizer checks for leaks there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool resident_memory_shows_growth = false;
#else
inline constexpr bool resident_memory_shows_growth = true;
#endif

// Whether an address-space limit (setrlimit RLIMIT_AS, ulimit -v) holds for this process and
// the programs it starts. A user-mode emulator accepts the limit and applies none, since it
// would fall on the emulator's own memory; the tests of running out of memory skip there.
bool address_space_limits_hold();

SharedMemoryUse shared_memory_created_by(pid_t);
// Nothing once the process is gone.
std::optional<ProcessUsage> usage_of(pid_t);

}
