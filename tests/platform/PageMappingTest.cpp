// Mapping a block's pages in one call: every whole page inside the range is
// resident afterwards, the partial pages at its ends and what lies outside
// are not touched, and the bytes keep their values. Fresh pages for a block
// come mapped and zeroed, go back to the system, and are kept out of every
// child the process forks, from whichever thread.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/memory/PageMapping.h"

namespace {

std::vector<bool> residentPages(unsigned char* start, std::size_t pages) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags(pages);
  EXPECT_EQ(::mincore(start, pages * page, flags.data()), 0);
  std::vector<bool> resident(pages);
  for (std::size_t i = 0; i < pages; ++i) resident[i] = (flags[i] & 1) != 0;
  return resident;
}

TEST(PageMapping, MapsTheWholePagesInsideTheRangeOnly) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 12;
  void* area = ::mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  auto* base = static_cast<unsigned char*>(area);
  base[5 * page + 7] = 42;  // page 5 mapped and holding a value before

  // From inside page 1 to inside page 9: pages 2..8 are whole.
  ASSERT_TRUE(lumo::platform::mapPagesForWriting(base + page + 100, 8 * page));
  const std::vector<bool> resident = residentPages(base, kPages);
  for (std::size_t i = 0; i < kPages; ++i) EXPECT_EQ(resident[i], i >= 2 && i <= 8) << "page " << i;
  EXPECT_EQ(base[5 * page + 7], 42);
  EXPECT_EQ(base[3 * page], 0);

  // No whole page inside: nothing to map.
  EXPECT_FALSE(lumo::platform::mapPagesForWriting(base + 10 * page + 1, page - 2));
  EXPECT_FALSE(lumo::platform::mapPagesForWriting(base + 10 * page, 0));
  EXPECT_FALSE(residentPages(base, kPages)[10]);
  ::munmap(area, kPages * page);
}

TEST(PageMapping, FreshPagesComeMappedAndZeroedAndGoBack) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = 5 * page + 100;  // not a whole number of pages
  auto* pages = static_cast<unsigned char*>(lumo::platform::takeFreshPages(bytes));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % page, 0u);
  const std::vector<bool> resident = residentPages(pages, 6);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(resident[i]) << "page " << i;
  for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(pages[i], 0u) << i;
  pages[bytes - 1] = 1;
  lumo::platform::giveBackPages(pages, bytes);
  std::vector<unsigned char> flags(6);
  EXPECT_NE(::mincore(pages, 6 * page, flags.data()), 0) << "unmapped";
  EXPECT_EQ(lumo::platform::takeFreshPages(0), nullptr);
}

}  // namespace

// ---- Kept out of forked children ----

namespace forks {

std::size_t pageBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// In the child only: whether the page at `start` is mapped there.
bool mappedHere(const void* start) {
  unsigned char flags = 0;
  return ::mincore(const_cast<void*>(start), pageBytes(), &flags) == 0;
}

// Forks from the calling thread; the child answers `inChild` by its exit
// status (1 true, 0 false) and is ended by an alarm if it hangs. -1: no
// child, or one that did not end by itself.
int askAChild(const std::function<bool()>& inChild) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(inChild() ? 1 : 0);
  }
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The same from a thread of its own, as a host's other thread forks.
int askAChildFromAnotherThread(const std::function<bool()>& inChild) {
  int answer = -1;
  std::thread forker([&] { answer = askAChild(inChild); });
  forker.join();
  return answer;
}

TEST(PageMappingForks, FreshPagesAreKeptOutOfChildrenForkedFromAnyThread) {
  const std::size_t bytes = 3 * pageBytes();
  void* first = lumo::platform::takeFreshPages(bytes);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(askAChild([&] { return mappedHere(first); }), 0) << "forked from the thread that mapped them";
  void* second = lumo::platform::takeFreshPages(bytes);  // after a fork: marked at the next
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(askAChildFromAnotherThread([&] { return mappedHere(first) || mappedHere(second); }), 0)
      << "forked from another thread";
  EXPECT_EQ(askAChild([] { return true; }), 1) << "a child that says so is heard";
  lumo::platform::giveBackPages(first, bytes);
  lumo::platform::giveBackPages(second, bytes);
}

// What takes the place of pages given back is not ours to keep from
// children: a host's own mapping at the same address goes with them.
TEST(PageMappingForks, AnAddressGivenBackIsLeftToChildren) {
  const std::size_t bytes = 4 * pageBytes();
  void* pages = lumo::platform::takeFreshPages(bytes);
  ASSERT_NE(pages, nullptr);
  lumo::platform::giveBackPages(pages, bytes);
  void* hosts = ::mmap(pages, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(hosts, pages) << "the same address, mapped by the host";
  static_cast<unsigned char*>(hosts)[0] = 7;
  EXPECT_EQ(askAChild([&] { return mappedHere(hosts) && static_cast<unsigned char*>(hosts)[0] == 7; }), 1);
  ::munmap(hosts, bytes);
}

// A child has one thread: what a fork held for its start is free there, so
// the child takes pages of its own and keeps them from its children too.
TEST(PageMappingForks, AChildTakesPagesAndForksAgain) {
  const std::size_t bytes = 2 * pageBytes();
  void* parents = lumo::platform::takeFreshPages(bytes);
  ASSERT_NE(parents, nullptr);
  EXPECT_EQ(askAChildFromAnotherThread([bytes] {
              void* own = lumo::platform::takeFreshPages(bytes);
              if (own == nullptr) return false;
              static_cast<unsigned char*>(own)[0] = 1;
              return askAChild([own] { return !mappedHere(own); }) == 1;
            }),
            1);
  lumo::platform::giveBackPages(parents, bytes);
}

// Forks from one thread while others take and give back blocks: every fork
// ends, and no child has a block that was held at its fork.
TEST(PageMappingForks, ForksWhileOtherThreadsTakeAndGiveBackPagesEndAndKeepTheBlocksOut) {
  constexpr int kMappers = 2;
  constexpr int kForks = 40;
  const std::size_t bytes = 2 * pageBytes();
  std::atomic<bool> stop{false};
  std::atomic<void*> held[kMappers] = {};
  std::vector<std::thread> mappers;
  for (int m = 0; m < kMappers; ++m)
    mappers.emplace_back([&, m] {
      while (!stop.load()) {
        void* pages = lumo::platform::takeFreshPages(bytes);
        if (pages == nullptr) continue;
        held[m].store(pages);  // shown while held, hidden before it goes back
        std::this_thread::yield();
        held[m].store(nullptr);
        lumo::platform::giveBackPages(pages, bytes);
      }
    });
  int keptOut = 0;
  std::thread forker([&] {
    for (int f = 0; f < kForks; ++f)
      keptOut += askAChild([&] {
        for (const std::atomic<void*>& h : held)
          if (void* pages = h.load(); pages != nullptr && mappedHere(pages)) return false;
        return true;
      });
  });
  forker.join();
  stop = true;
  for (std::thread& t : mappers) t.join();
  EXPECT_EQ(keptOut, kForks);
}

}  // namespace forks
