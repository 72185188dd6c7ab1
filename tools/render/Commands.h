#pragma once

#include <ostream>

namespace render {

// `check FILE...`: one line per file on standard output, either its picture format or the
// text the program's message box would show for it. Returns 1 if any file failed, 2 for bad
// arguments.
int run_check(int argc, char** argv);

// `decode FILE OUT.png`: writes the decoded picture as an 8-bit RGB PNG. An empty picture
// is reported and nothing is written. Returns 1 if the file fails to load or the PNG cannot
// be written, 2 for bad arguments.
int run_decode(int argc, char** argv);

// The same, writing to the given streams instead of standard output and error.
int run_check(int argc, char** argv, std::ostream& out, std::ostream& err);
int run_decode(int argc, char** argv, std::ostream& out, std::ostream& err);

}
