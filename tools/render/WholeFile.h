#pragma once

#include "OutputFile.h"

#include <optional>
#include <string>
#include <vector>

namespace render {

// A folder opened once, so that the files made in it by name stay in it if it is renamed
// or moved while they are written.
class OpenFolder {
public:
    explicit OpenFolder(std::string const& path);
    ~OpenFolder();
    OpenFolder(OpenFolder const&) = delete;
    OpenFolder& operator=(OpenFolder const&) = delete;

    // 0 once open; otherwise why not, as an errno.
    int error() const { return m_fd < 0 ? m_error : 0; }
    int fd() const { return m_fd; }

private:
    int m_fd { -1 };
    int m_error { 0 };
};

// A file that appears under its name whole or not at all. It is written unnamed in the
// folder of its name (of the file a symbolic link leads to, so that the link stays) and
// given its name by commit(), once complete and on the disk: until then whatever the name
// held stays as it was. Where the file system cannot hold an unnamed file, a hidden
// temporary file beside the name stands in for it, locked while it is written; the next
// WholeFile of the same name removes those that no live process holds any more, as a
// killed run leaves them. Destroyed without a commit, or when the tool is interrupted (see
// Signals.h), it leaves nothing behind.
//
// A name that holds neither a regular file nor nothing, such as /dev/null or a named pipe,
// and a name of one of the process's open files (/dev/stdout, /dev/fd/N), is a stream: it
// is written straight through, so that a pipe gets the bytes and an appended file stays
// appended.
class WholeFile {
public:
    explicit WholeFile(std::string name);
    // `name` is relative to `folder`, an open folder; `shown` names the file in messages.
    WholeFile(OpenFolder const& folder, std::string const& name, std::string shown);
    ~WholeFile();
    WholeFile(WholeFile const&) = delete;
    WholeFile& operator=(WholeFile const&) = delete;

    // 0 once the file is open; otherwise why it could not be created, as an errno.
    int error() const { return m_error; }

    // Where the file is written; only while error() is 0 and before commit().
    OutputFile& stream() { return *m_stream; }

    // A stream, whose bytes once written are the reader's; a file otherwise, whose start may
    // be written again.
    bool is_stream() const { return !m_pending; }

    // For a file, not a stream: writes out what the stream holds, then `bytes` over the
    // start of the file. Returns 0 or the errno of the write that failed.
    int rewrite_start(char const* bytes, std::size_t count);

    // Writes out what the stream holds, puts the file on the disk and gives it its name.
    // Returns 0, or the errno of the first step that failed, nothing then left behind.
    // Once only.
    int commit();

    // For an interruption: removes the temporary file of every WholeFile not yet committed
    // and returns the names they were for. No file is created or named after this: the
    // process is to end.
    static std::vector<std::string> abandon_all();

    // How the files made from now on are held until committed: unnamed where the file
    // system can, or always in named temporary files, as where it cannot.
    enum class Temporaries { UnnamedWherePossible, Named };
    static void hold_in(Temporaries);

private:
    void open(int base, std::string const& name);
    void create();
    int give_name(int file);
    void forget();

    std::string m_shown;     // for messages
    int m_folder { -1 };     // the folder of the file named
    std::string m_leaf;      // its name there
    std::string m_temporary; // a named temporary in m_folder, if any
    bool m_replaces { false }; // a regular file has the name
    bool m_pending { false };  // not yet committed, as abandon_all() sees it
    int m_fd { -1 };
    int m_error { 0 };
    std::optional<OutputFile> m_stream;
};

}
