#pragma once

#include <string>

namespace render {

// The tool's signals, set once at the start of main, before any other thread starts:
// - SIGINT, SIGTERM and SIGHUP end the tool with the status of that signal, as they end any
//   program, but first the temporary files of the outputs being written are removed and one
//   line on standard error says what happened. They are blocked in every thread and taken by
//   a thread of their own, which needs no care for what is safe in a signal handler and
//   cannot land between a file's rename and its being forgotten. One that was ignored when
//   the tool started (nohup) stays ignored.
// - SIGPIPE ends the tool quietly, as it ends other tools, even where it was inherited
//   ignored or blocked: a closed reader of standard output is no error to report.
// - SIGXFSZ is ignored, so that a file-size limit fails the write with EFBIG, reported
//   like a full disk, instead of killing the tool with a temporary file left behind.
void set_up_signals();

// Who the interruption's line names: "varnholm-render movie".
void set_signal_speaker(std::string who);

}
