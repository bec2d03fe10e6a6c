#pragma once
// Whether a failed system call's errno says the disk (or the user's quota)
// is full: the one file failure the user can do something about by freeing
// room, so the file layer tells it apart (fileio::kNoSpace).

#include <cerrno>

namespace lumo::presets {

inline bool meansDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Why an operation failed when the disk (or the user's quota) is full, as the
// user is told it.
inline constexpr const char* kDiskFullReason = "the disk is full. Free some room on it and try again.";

}  // namespace lumo::presets
