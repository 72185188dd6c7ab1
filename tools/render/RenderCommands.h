#pragma once

namespace render {

// Each takes its command's name in argv[0] and returns the process's exit status.
int run_trace(int argc, char** argv);
int run_frames(int argc, char** argv);

}
