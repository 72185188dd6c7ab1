#pragma once

#include <string>

namespace render {

// The hidden temporary files that stand in for a file being written where it cannot be
// written unnamed: ".NAME.XXXXXX" beside NAME, in the same file system so that it can be
// renamed onto it.

// A fresh such name for `leaf`.
std::string temporary_name_for(std::string const& leaf);

// Removes the temporary files of `leaf` in `folder` that a run which ended without finishing
// them left. A live writer keeps its own locked (flock) from its creation on, so only one that
// no process holds, of this user, is taken.
void remove_abandoned_temporaries(int folder, std::string const& leaf);

}
