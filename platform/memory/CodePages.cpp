/*
 * Snapshots which pages of the executable mapping holding this code are resident, and drops the
 * clean ones that became resident since an earlier snapshot. mappedNow finds the mapping in
 * /proc/self/maps by its own address, then turns one pagemap entry per page into present and
 * written-copy flags. dropMappedSince compares a fresh snapshot with the earlier one, so that
 * record must be taken first. noneMapped gives the same shape with no page marked.
 */
#include "platform/memory/CodePages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace lumo::platform {
namespace {

// The bounds of the executable mapping holding `address`, from /proc/self/maps.
bool codeMappingOf(std::uintptr_t address, std::uintptr_t& start, std::uintptr_t& end) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
    std::uintptr_t from = 0, to = 0;
    char permissions[5] = {};
    // Each maps line begins "start-end perms"; the third permission letter is 'x' for an
    // executable mapping, as in "r-xp".
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &from, &to, permissions) != 3) continue;
    found = address >= from && address < to && permissions[2] == 'x';
    if (found) {
      start = from;
      end = to;
    }
  }
  std::fclose(maps);
  return found;
}

// The process's page table entries for [start, start + count pages), as
// /proc/self/pagemap gives them (64 bits a page); empty when it cannot.
std::vector<std::uint64_t> pageTableEntries(std::uintptr_t start, std::size_t count, std::size_t pageSize) {
  std::vector<std::uint64_t> entries(count);
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // pagemap holds one 8-byte entry per virtual page, so the offset is start / pageSize times 8.
  // With 4096-byte pages, start 0x400000 reads from byte 8192.
  const auto bytes = static_cast<ssize_t>(count * sizeof(std::uint64_t));
  const ssize_t read = ::pread(fd, entries.data(), static_cast<std::size_t>(bytes),
                               static_cast<off_t>(start / pageSize * sizeof(std::uint64_t)));
  ::close(fd);
  // A short read yields no entries rather than a partial record.
  if (read != bytes) return {};
  return entries;
}

// Bit 63 of a pagemap entry: the page is present in memory.
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
// Set for a page of the mapped file (or shared memory), clear for the
// process's own copy of a page it wrote.
constexpr std::uint64_t kFilePage = std::uint64_t{1} << 61;

}  // namespace

CodePages CodePages::mappedNow() {
  CodePages pages;
  std::uintptr_t start = 0, end = 0;
  if (!codeMappingOf(reinterpret_cast<std::uintptr_t>(&CodePages::mappedNow), start, end)) return pages;
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::vector<std::uint64_t> entries = pageTableEntries(start, (end - start) / pageSize, pageSize);
  if (entries.empty()) return pages;
  pages.start_ = start;
  pages.mapped_.resize(entries.size());
  pages.changed_.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    pages.mapped_[i] = (entries[i] & kPresent) != 0;
    pages.changed_[i] = pages.mapped_[i] && (entries[i] & kFilePage) == 0;
  }
  return pages;
}

CodePages CodePages::noneMapped() {
  CodePages pages = mappedNow();
  pages.mapped_.assign(pages.mapped_.size(), false);
  pages.changed_.assign(pages.changed_.size(), false);
  return pages;
}

std::size_t CodePages::dropMappedSince(const CodePages& earlier) {
  const CodePages now = mappedNow();
  // A record of another mapping (other start or page count) cannot be compared page by page, so
  // nothing is dropped.
  if (earlier.empty() || now.start_ != earlier.start_ || now.mapped_.size() != earlier.mapped_.size()) return 0;
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto droppable = [&](std::size_t i) { return now.mapped_[i] && !now.changed_[i] && !earlier.mapped_[i]; };
  std::size_t dropped = 0;
  // One call for each run of pages to drop.
  for (std::size_t i = 0; i < now.mapped_.size();) {
    if (!droppable(i)) {
      ++i;
      continue;
    }
    std::size_t run = i;
    while (run < now.mapped_.size() && droppable(run)) ++run;
    void* first = reinterpret_cast<void*>(now.start_ + i * pageSize);
    // MADV_DONTNEED unmaps these private file pages; a later access faults them back in from the
    // file. A failed call is simply not counted.
    if (::madvise(first, (run - i) * pageSize, MADV_DONTNEED) == 0) dropped += (run - i) * pageSize;
    i = run;
  }
  return dropped;
}

std::size_t CodePages::mappedCount() const {
  std::size_t count = 0;
  for (const bool page : mapped_) count += page ? 1 : 0;
  return count;
}

bool CodePages::includes(const CodePages& other) const {
  if (start_ != other.start_ || mapped_.size() != other.mapped_.size()) return false;
  for (std::size_t i = 0; i < mapped_.size(); ++i) {
    if (other.mapped_[i] && !mapped_[i]) return false;
  }
  return true;
}

}  // namespace lumo::platform
