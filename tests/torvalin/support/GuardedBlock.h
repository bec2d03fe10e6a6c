#pragma once
// A block of memory that ends exactly where a page nobody may read begins,
// as a host's buffer can: anything reading or writing one byte past its end
// crashes the test, so a size field that lies is caught in the act. The
// block starts on a multiple of 4, as a chunk must: a size that is not a
// multiple of 4 leaves up to 3 bytes of slack before the page.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace torvalin_test {

class GuardedBlock {
public:
  explicit GuardedBlock(const std::vector<std::uint8_t>& bytes) : mSize(bytes.size()) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t placed = (mSize + 3) / 4 * 4;
    const std::size_t pages = (placed + page - 1) / page;
    mLength = (pages + 1) * page;
    void* mapping = ::mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    mMapping = static_cast<std::uint8_t*>(mapping);
    ::mprotect(mMapping + pages * page, page, PROT_NONE);
    mData = mMapping + pages * page - placed;
    std::memcpy(mData, bytes.data(), mSize);
  }
  ~GuardedBlock() {
    if (mMapping != nullptr) ::munmap(mMapping, mLength);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;

  std::uint8_t* data() const { return mData; }
  std::size_t size() const { return mSize; }
  std::vector<std::uint8_t> bytes() const { return {mData, mData + mSize}; }

private:
  std::uint8_t* mMapping = nullptr;
  std::size_t mLength = 0;
  std::uint8_t* mData = nullptr;
  std::size_t mSize = 0;
};

}  // namespace torvalin_test
