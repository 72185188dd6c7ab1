#include "RunOptions.h"

#include <filesystem>

namespace render {

std::optional<RunOptions> parse_run_options(std::string_view command, std::span<std::string const> args, OutOption out_option, std::ostream& err)
{
    auto problem = [&]() -> std::ostream& { return err << "varnholm-render " << command << ": "; };
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        bool is_frames = arg == "--frames", is_dir = arg == "--dir";
        bool is_out = out_option == OutOption::Allowed && arg == "--out";
        if (!is_frames && !is_dir && !is_out) {
            problem() << "unknown argument \"" << arg << "\"\n";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            problem() << arg << " needs a value\n";
            return std::nullopt;
        }
        std::string const& value = args[++i];
        if (is_out) {
            options.out_dir = value;
        } else if (is_dir) {
            std::error_code ignored;
            if (!std::filesystem::is_directory(value, ignored)) {
                problem() << "picture folder \"" << value << "\" does not exist\n";
                return std::nullopt;
            }
            options.pictures = animation::PictureFolder(value);
        } else {
            std::string error;
            auto list = FrameList::parse(value, error);
            if (!list) {
                problem() << error << '\n';
                return std::nullopt;
            }
            options.frames = *list;
        }
    }
    return options;
}

}
