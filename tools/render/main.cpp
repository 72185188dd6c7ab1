// varnholm-render: looks at and checks the animation without a display. Like the program it
// loads the pictures from the current directory, unless --dir names another.

#include "Commands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A whole run's trace is over 100,000 lines.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> const args(argv + 1, argv + argc);
    int status = render::run_tool(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
