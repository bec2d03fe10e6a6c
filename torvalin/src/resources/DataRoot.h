#pragma once
// The data root: the product's data folder, shared with the instrument. It
// holds the "log.conf" the log engine reads first, and every log file the
// wrapper writes. $LUMO_DATA_DIR when set (relative values from the current
// directory), else $XDG_DATA_HOME/Corvane/Lumo V2 when that variable is an
// absolute path, else ~/.local/share/Corvane/Lumo V2.

#include <string>

namespace Corvane {

// The user's home folder ($HOME, else the password database's entry).
std::string GetHomeFolder();

// The data root's path, without a trailing separator.
std::string GetDataRoot();

// Creates the data root (and its parents) when missing; false when it still
// is not a folder afterwards.
bool CreateDataRoot(const std::string& root);

}  // namespace Corvane
