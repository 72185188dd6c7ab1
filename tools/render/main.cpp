// varnholm-render: looks at and checks the animation without a display. Like the program it
// loads the pictures from the current directory, unless --dir names another.

#include "Commands.h"
#include "OutputFile.h"
#include "Signals.h"

#include <iostream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    render::set_up_signals();
    // A WebP movie's encoder takes and frees tens of megabytes a frame on every worker, which
    // glibc by default hands back to the kernel, to be faulted in afresh for the next frame:
    // a tenth of the movie's time. Kept, they are only reused.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Buffered, as a whole run's trace is over 100,000 lines, and able to say why a write failed.
    render::OutputFile out(STDOUT_FILENO);
    std::vector<std::string> const args(argv + 1, argv + argc);
    return render::run_tool(args, out, std::cerr);
}
