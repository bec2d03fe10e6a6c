/*
 * Measures this process's memory from /proc/self and glibc's mallinfo2, and prints how it changed
 * between two snapshots. readMemoryMap walks smaps, adding each mapping's Rss and Anonymous lines
 * to the entry named by that mapping's header line. It then sums the entries into a total and
 * records the allocator's figures. printMemoryGrowth compares two such maps: it prints the total
 * changes, then the per-name changes at or above a threshold, largest first.
 */
#include "bench/ProcessMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumo::bench {

double residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // statm's second field counts resident pages; for example, 5000 pages of 4096 bytes give 20000
  // kB. A file that cannot be opened or parsed gives 0.
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

namespace {

// "Rss:   123 kB" -> 123 when the line starts with `field`.
bool fieldKb(const char* line, const char* field, long& kb) {
  const std::size_t n = std::strlen(field);
  // The colon must follow the name directly, so a field whose name only begins with the same
  // letters is not taken.
  if (std::strncmp(line, field, n) != 0 || line[n] != ':') return false;
  // strtol skips the spaces after the colon and stops at " kB".
  kb = std::strtol(line + n + 1, nullptr, 10);
  return true;
}

// The name of a mapping from its header line
// ("start-end perms offset dev inode [path]"); false when the line is not one.
bool headerName(const char* line, std::string& name) {
  unsigned long start = 0, end = 0;
  int consumed = 0;
  // Fails unless the line opens with a hex range; %n, which sscanf does not count in its result,
  // stays 0 if the five fields were not all read.
  if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s%n", &start, &end, &consumed) < 2 || consumed == 0) return false;
  const char* path = line + consumed;
  while (*path == ' ') ++path;
  name.assign(path, std::strcspn(path, "\n"));
  // Every nameless mapping shares this one name, so their pages add up in a single entry.
  if (name.empty()) name = "[anonymous]";
  return true;
}

void add(MappingMemory& to, const MappingMemory& from) {
  to.rssKb += from.rssKb;
  to.anonymousKb += from.anonymousKb;
}

}  // namespace

MemoryMap readMemoryMap() {
  MemoryMap map;
  if (FILE* f = std::fopen("/proc/self/smaps", "r")) {
    char line[4096];
    MappingMemory* current = nullptr;
    std::string name;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      // A mapping's header starts with its address (lower-case hex), its
      // fields with a capitalised name.
      if (!std::isupper(static_cast<unsigned char>(line[0]))) {
        // Mappings with the same name, such as a library's several segments, accumulate in one
        // entry; an unparsable header sets current to null, so its fields are ignored.
        current = headerName(line, name) ? &map.byName[name] : nullptr;
        continue;
      }
      if (current == nullptr) continue;
      long kb = 0;
      if (fieldKb(line, "Rss", kb)) current->rssKb += kb;
      else if (fieldKb(line, "Anonymous", kb)) current->anonymousKb += kb;
    }
    std::fclose(f);
  }
  for (const auto& [name, memory] : map.byName) add(map.total, memory);
  const struct mallinfo2 info = ::mallinfo2();
  map.heapArenaKb = static_cast<long>(info.arena / 1024);
  map.heapMappedKb = static_cast<long>(info.hblkhd / 1024);
  // In use counts both the bytes handed out from the heap and the mmap'd blocks.
  map.heapInUseKb = static_cast<long>((info.uordblks + info.hblkhd) / 1024);
  return map;
}

void printMemoryGrowth(const char* title, const MemoryMap& before, const MemoryMap& after, long thresholdKb) {
  const auto mb = [](long kb) { return double(kb) / 1024.0; };
  std::printf("%s: resident %+.1f MB (anonymous %+.1f, file pages %+.1f); "
              "allocator: heap pages %+.1f, mmap'd blocks %+.1f, in use %+.1f MB\n",
              title, mb(after.total.rssKb - before.total.rssKb), mb(after.total.anonymousKb - before.total.anonymousKb),
              mb(after.total.filePagesKb() - before.total.filePagesKb()), mb(after.heapArenaKb - before.heapArenaKb),
              mb(after.heapMappedKb - before.heapMappedKb), mb(after.heapInUseKb - before.heapInUseKb));
  struct Change {
    std::string name;
    MappingMemory delta;
  };
  std::vector<Change> changes;
  auto note = [&](const std::string& name, const MappingMemory& was, const MappingMemory& is) {
    const MappingMemory delta{is.rssKb - was.rssKb, is.anonymousKb - was.anonymousKb};
    if (std::labs(delta.rssKb) >= thresholdKb) changes.push_back({name, delta});
  };
  for (const auto& [name, is] : after.byName) {
    const auto was = before.byName.find(name);
    // A name that exists only after the change counts as growth from zero.
    note(name, was == before.byName.end() ? MappingMemory{} : was->second, is);
  }
  for (const auto& [name, was] : before.byName) {
    // A name that is gone counts as a drop to zero; names present in both maps were already
    // handled by the first loop.
    if (after.byName.count(name) == 0) note(name, was, MappingMemory{});
  }
  // Sorted by absolute change, so a large drop ranks with a large growth.
  std::sort(changes.begin(), changes.end(),
            [](const Change& a, const Change& b) { return std::labs(a.delta.rssKb) > std::labs(b.delta.rssKb); });
  for (const auto& c : changes) {
    std::printf("  %+8.1f MB  (anonymous %+.1f, file pages %+.1f)  %s\n", mb(c.delta.rssKb),
                mb(c.delta.anonymousKb), mb(c.delta.filePagesKb()), c.name.c_str());
  }
}

}  // namespace lumo::bench
