#pragma once

#include "OutputFile.h"

#include <optional>
#include <string>
#include <vector>

namespace render {

// A file that appears under its name whole or not at all. It is written to a temporary file
// beside the name (beside the file a symbolic link leads to, so that the link stays) and
// renamed onto it by commit(), once complete and on the disk: until then whatever the name
// held stays as it was. Destroyed without a commit, or when the tool is interrupted (see
// Signals.h), it removes its temporary file. A name that holds neither a regular file nor
// nothing, such as /dev/null or a named pipe, is a stream, and is written directly.
class WholeFile {
public:
    explicit WholeFile(std::string name);
    ~WholeFile();
    WholeFile(WholeFile const&) = delete;
    WholeFile& operator=(WholeFile const&) = delete;

    // 0 once the file is open; otherwise why it could not be created, as an errno.
    int error() const { return m_error; }

    // Where the file is written; only while error() is 0 and before commit().
    OutputFile& stream() { return *m_stream; }

    // Writes out what the stream holds, puts the file on the disk and renames it onto its
    // name. Returns 0, or the errno of the first step that failed, the temporary file then
    // removed. Once only.
    int commit();

    // For an interruption: removes the temporary file of every WholeFile not yet committed
    // and returns the names they were for. No file is created or renamed after this: the
    // process is to end.
    static std::vector<std::string> abandon_all();

private:
    void forget_temporary();

    std::string m_name;      // as given, for messages
    std::string m_target;    // the file renamed onto: m_name, or where its links lead
    std::string m_temporary; // empty when the file is written directly
    int m_fd { -1 };
    int m_error { 0 };
    std::optional<OutputFile> m_stream;
};

}
