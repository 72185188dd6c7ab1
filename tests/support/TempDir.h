/*
 * Gives a test its own directory for the length of a scope: the constructor creates it, write()
 * puts files in it, and the destructor deletes the lot.
 */
#pragma once

#include "BmpBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace test_support {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "varnholm-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary directory");
        m_path = pattern;
    }
    ~TempDir()
    {
        // The error_code overload reports failure without throwing an error out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

    std::string write(std::string const& name, Bytes const& bytes) const
    {
        std::filesystem::path file = m_path / name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

}
