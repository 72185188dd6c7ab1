#pragma once

#include <string>
#include <sys/stat.h>

namespace render {

// What an output's name leads to.
struct OutputName {
    int descriptor { -1 }; // the name is this open file of the process (/dev/stdout, /dev/fd/N)
    std::string target;    // else the path the name's links lead to
    bool exists { false };
    struct stat status {}; // its lstat, if it exists
};

// Follows symbolic links from `name`, relative to the folder `base` (or AT_FDCWD), to the
// file they end at, as opening it would. Returns an errno, or 0.
int resolve_output_name(int base, std::string const& name, OutputName& out);

// Whether two stats are of one file.
inline bool same_file(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}
