// varnholm-render: looks at and checks the animation without a display. It works in the
// current directory, like the program, and loads the pictures from there.

#include "Commands.h"
#include "MovieCommand.h"
#include "RenderCommands.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char usage[] = "usage: varnholm-render trace [--frames LIST]\n"
                         "       varnholm-render frames [--frames LIST] [--out DIR]\n"
                         "       varnholm-render check FILE...\n"
                         "       varnholm-render decode FILE OUT.png\n"
                         "       varnholm-render movie OUT.webp|OUT.y4m|- [--frames LIST] [--fps N] [--scale F]\n"
                         "LIST is frame numbers and ranges from 0 to 700, e.g. 0,40,360,500-510,700\n";

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string_view command = argv[1];
    if (command == "trace")
        return render::run_trace(argc - 1, argv + 1);
    if (command == "frames")
        return render::run_frames(argc - 1, argv + 1);
    if (command == "check")
        return render::run_check(argc - 1, argv + 1);
    if (command == "decode")
        return render::run_decode(argc - 1, argv + 1);
    if (command == "movie")
        return render::run_movie(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fprintf(stderr, "varnholm-render: unknown command \"%s\"\n%s", argv[1], usage);
    return 2;
}
