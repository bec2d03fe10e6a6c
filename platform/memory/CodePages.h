#pragma once
// Which pages of this module's code (the shared object or program this file
// is linked into) the process has in memory. Code that only a window runs
// (the toolkit's drawing, the widgets) stays mapped after the window closes
// and counts in the process's resident memory until the process exits.
// Those pages are clean copies of the file: dropped from the process they
// stay in the system's file cache and come back at their next use, each
// with a minor fault.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::platform {

class CodePages {
 public:
  // The module's code pages mapped now. Empty when the system does not say
  // (no /proc/self/pagemap): dropping since an empty record drops nothing.
  static CodePages mappedNow();
  // A record of the module's code as before any of it ran: no page mapped.
  static CodePages noneMapped();

  // Drops from the process the module's code pages mapped now that `earlier`
  // did not have; pages the process changed (a debugger's breakpoint) stay.
  // Returns the bytes dropped.
  static std::size_t dropMappedSince(const CodePages& earlier);

  bool empty() const { return mapped_.empty(); }
  std::size_t mappedCount() const;
  // Whether every page mapped in `other` is mapped here too.
  bool includes(const CodePages& other) const;

 private:
  std::uintptr_t start_ = 0;  // the first page of the code's mapping
  std::vector<bool> mapped_;  // one flag per page of the mapping
  std::vector<bool> changed_; // pages the process wrote (copies of its own)
};

}  // namespace lumo::platform
