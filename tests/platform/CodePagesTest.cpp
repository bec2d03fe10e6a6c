// Dropping the code pages that ran since a record: the pages mapped at the
// record stay, the others leave the process's page table, and the code runs
// on as before (its pages come back from the file). A record the system
// could not give drops nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/memory/CodePages.h"

namespace {

using lumo::platform::CodePages;

bool systemShowsPages() { return !CodePages::mappedNow().empty(); }

// Code of this program (the module the records are about) with a known result.
std::string sortedWords() {
  std::vector<std::string> words{"pear", "apple", "fig", "banana"};
  std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  return std::accumulate(words.begin(), words.end(), std::string(), [](std::string all, const std::string& w) {
    return all.empty() ? w : all + " " + w;
  });
}

TEST(CodePages, EveryPageMappedSinceARecordOfNoneIsDroppedAndTheCodeRunsOn) {
  if (!systemShowsPages()) GTEST_SKIP() << "the system does not show the page table (/proc/self/pagemap)";
  ASSERT_EQ(sortedWords(), "fig pear apple banana");
  const CodePages before = CodePages::mappedNow();
  ASSERT_GT(before.mappedCount(), 0u);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // What runs between the two records (this test) maps a few pages again.
  EXPECT_GE(CodePages::dropMappedSince(CodePages::noneMapped()), page * before.mappedCount() / 2);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(sortedWords(), "fig pear apple banana");
    EXPECT_GT(CodePages::dropMappedSince(CodePages::noneMapped()), 0u);
  }
}

TEST(CodePages, ThePagesMappedAtTheRecordStay) {
  if (!systemShowsPages()) GTEST_SKIP() << "the system does not show the page table (/proc/self/pagemap)";
  const CodePages record = CodePages::mappedNow();
  ASSERT_EQ(sortedWords(), "fig pear apple banana");
  CodePages::dropMappedSince(record);
  EXPECT_TRUE(CodePages::mappedNow().includes(record));
}

TEST(CodePages, ARecordWithoutPagesDropsNothing) {
  const CodePages before = CodePages::mappedNow();
  EXPECT_EQ(CodePages::dropMappedSince(CodePages()), 0u);
  EXPECT_TRUE(CodePages::mappedNow().includes(before));
}

}  // namespace
