/*
 * Opens the probe's shared library inside the test process and looks up its exported entry points
 * by name. dlopen on a file that is already loaded returns the same handle and raises its count,
 * so the wrapper's later load shares this copy and its state. The test's own handle keeps the
 * library mapped after the wrapper releases it. journal, events and lastChunk wrap entry points
 * that copy into a caller's buffer and return a count.
 */
#pragma once
// The recording probe, loaded by the test itself: the wrapper loading the
// same file gets the same copy, so the test configures it before and reads
// its journal after (even once the wrapper closed and released it).

#include "tests/torvalin/fixtures/ProbeControl.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace torvalin_test {

class ProbeLibrary {
public:
  explicit ProbeLibrary(const std::string& path) {
    // RTLD_NOW resolves every symbol at once, so an unresolved dependency fails here and leaves
    // mHandle null.
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) return;
    resolve("probe_defaults", defaults);
    resolve("probe_configure", configure);
    resolve("probe_reset", reset);
    resolve("probe_journal", journalProc);
    resolve("probe_events", eventsProc);
    resolve("probe_last_parameter", lastParameter);
    resolve("probe_last_chunk", lastChunkProc);
    resolve("probe_overlaps", overlaps);
    resolve("probe_hold_set_chunk", hold);
    resolve("probe_in_set_chunk", inSetChunk);
    resolve("probe_editor_parent", editorParent);
    // Resets the probe before any test code configures or reads it.
    reset();
  }
  ~ProbeLibrary() {
    if (mHandle != nullptr) ::dlclose(mHandle);
  }
  ProbeLibrary(const ProbeLibrary&) = delete;
  ProbeLibrary& operator=(const ProbeLibrary&) = delete;

  // A failed dlopen counts as not loaded, and so does a library that lacks the reset export.
  bool loaded() const { return mHandle != nullptr && reset != nullptr; }

  ProbeConfig config() const {
    ProbeConfig c{};
    defaults(&c);
    return c;
  }

  std::vector<std::int32_t> journal() const {
    // There is room for 65536 entries; the call returns how many it wrote, and the vector shrinks
    // to that count.
    std::vector<std::int32_t> entries(1 << 16);
    entries.resize(static_cast<std::size_t>(journalProc(entries.data(), static_cast<int>(entries.size()))));
    return entries;
  }
  std::vector<ProbeEvent> events() const {
    std::vector<ProbeEvent> list(4096);
    list.resize(static_cast<std::size_t>(eventsProc(list.data(), static_cast<int>(list.size()))));
    return list;
  }
  std::vector<unsigned char> lastChunk() const {
    // This takes two calls: the first, with no buffer, returns the size, and the second fills a
    // buffer of exactly that size.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(lastChunkProc(nullptr, 0)));
    lastChunkProc(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }
  int count(std::int32_t entry) const {
    int n = 0;
    for (std::int32_t e : journal()) n += e == entry ? 1 : 0;
    return n;
  }

  ProbeDefaultsProc defaults = nullptr;
  ProbeConfigureProc configure = nullptr;
  ProbeResetProc reset = nullptr;
  ProbeLastParameterProc lastParameter = nullptr;
  ProbeOverlapsProc overlaps = nullptr;
  ProbeHoldProc hold = nullptr;
  ProbeInSetChunkProc inSetChunk = nullptr;
  ProbeLastEditorParentProc editorParent = nullptr;

private:
  template <class Proc>
  void resolve(const char* name, Proc& proc) {
    // A symbol that is not found leaves the member null.
    proc = reinterpret_cast<Proc>(::dlsym(mHandle, name));
  }

  void* mHandle = nullptr;
  ProbeJournalProc journalProc = nullptr;
  ProbeEventsProc eventsProc = nullptr;
  ProbeLastChunkProc lastChunkProc = nullptr;
};

}  // namespace torvalin_test
