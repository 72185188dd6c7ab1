// varnholm-render: looks at and checks the animation without a display. Like the program it
// loads the pictures from the current directory, unless --dir names another.

#include "Commands.h"
#include "OutputFile.h"
#include "Signals.h"

#include <movie/WebpMovie.h>

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    movie::keep_freed_blocks();
    render::set_up_signals();
    // Buffered, as a whole run's trace is over 100,000 lines, and able to say why a write failed.
    render::OutputFile out(STDOUT_FILENO);
    std::vector<std::string> const args(argv + 1, argv + argc);
    return render::run_tool(args, out, std::cerr);
}
