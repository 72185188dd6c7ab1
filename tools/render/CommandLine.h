#pragma once

#include "Commands.h"

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace render {

enum class Parsed { Run, Help, Refused };

enum class Operands {
    Anywhere,      // options may follow operands, as GNU tools take them
    EndTheOptions, // the first operand ends the options: the tool's own, before a command
};

// Parses `args` with getopt_long against `options` and --help (-h). A refused argument is
// reported as "PROGRAM: ..." on `err`; `program` is how the tool names itself there.
Parsed parse_options(std::string_view program, std::span<Option const> options, std::span<std::string const> args,
    Operands, Arguments& parsed, std::ostream& err);

}
