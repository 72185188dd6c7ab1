/*
 * Turns the parsed arguments of a frame-playing command into RunOptions and gets its output folder
 * ready. Both functions print the problem themselves, so a caller has only to stop with an exit
 * status. Parsing leaves the output folder untouched; prepare_output_folder creates, opens and
 * checks it.
 */
#include "RunOptions.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace render {

std::optional<RunOptions> parse_run_options(std::string_view command, Arguments const& args, std::ostream& err)
{
    RunOptions options;
    if (!args.operands.empty()) {
        report(err, command) << "unknown argument \"" << args.operands.front() << "\"\n";
        return std::nullopt;
    }
    if (auto list = args.last("frames")) {
        std::string error;
        auto frames = FrameList::parse(*list, error);
        if (!frames) {
            report(err, command) << error << '\n';
            return std::nullopt;
        }
        options.frames = *frames;
    }
    if (auto dir = args.last("dir")) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(*dir, ignored)) {
            report(err, command) << "picture folder \"" << *dir << "\" does not exist\n";
            return std::nullopt;
        }
        // The new folder takes over the decoding of the default one it replaces, so --dir changes
        // where pictures come from and not how they are kept.
        options.pictures = animation::PictureFolder(*dir, options.pictures.decoding());
    }
    if (auto out = args.last("out"))
        options.out_dir = *out;
    return options;
}

int prepare_output_folder(std::string_view command, std::string const& folder, std::optional<OpenFolder>& opened, std::ostream& err)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A check that fails counts as "not there" and falls through to create_directories, which sets
    // `error` afresh.
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        report(err, command) << "output folder \"" << folder << "\" is not a folder\n";
        return 2;
    }
    fs::create_directories(folder, error);
    if (error) {
        report(err, command) << "cannot make the output folder \"" << folder << "\": " << error.message() << '\n';
        return 1;
    }
    // The files go into the folder opened here, also if it is renamed during the run.
    opened.emplace(folder);
    int problem = opened->error();
    // Asked of the opened descriptor, not the name, and for the effective user; making entries in
    // a folder takes both write and search permission.
    if (problem == 0 && ::faccessat(opened->fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        problem = errno;
    if (problem != 0) {
        report(err, command) << "cannot write to \"" << folder << "\": " << std::strerror(problem) << '\n';
        return 1;
    }
    return 0;
}

}
