#pragma once
// Whether a failed system call's errno says the disk (or the user's quota)
// is full: the one file failure the user can do something about by freeing
// room, so the file layer tells it apart (fileio::kNoSpace).

#include <cerrno>

namespace lumo::presets {

inline bool meansDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace lumo::presets
