// Runs the fuzz entry point over files, or over every file in the directories given.
// Exits 77 (skipped) when none of the paths exists.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Reads each file whole into memory and passes it to the entry point, which aborts on a failed
// check, so a bad input ends the process before later files run; exit status 1 means some file
// could not be opened.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

namespace {

bool run_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}

int main(int argc, char** argv)
{
    int files = 0;
    bool any_path = false;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path = argv[i];
        std::error_code error;
        // With the error code, a missing path yields false instead of throwing.
        if (std::filesystem::is_directory(path, error)) {
            any_path = true;
            for (auto const& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    // run_file stands first so that an earlier failure does not short-circuit it.
                    ok = run_file(entry.path()) && ok;
                    ++files;
                }
            }
        } else if (std::filesystem::exists(path, error)) {
            any_path = true;
            ok = run_file(path) && ok;
            ++files;
        } else {
            std::fprintf(stderr, "no such file or directory: %s\n", path.c_str());
        }
    }
    // An empty directory still counts as a path: it gives 0 files run and status 0, not 77.
    if (!any_path)
        return 77;
    std::printf("%d files run\n", files);
    return ok ? 0 : 1;
}
