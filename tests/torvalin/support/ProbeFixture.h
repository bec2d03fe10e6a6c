#pragma once
// The wrapper hosting the recording probe: the probe's folder is the only
// plug-in folder, the probe is configured before the wrapper loads.

#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/ProbeLibrary.h"
#include "tests/torvalin/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace torvalin_test {

class ProbeFixture : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(probe.loaded()) << TORVALIN_PROBE_PLUGIN; }

  void configure(const std::function<void(ProbeConfig&)>& change) {
    ProbeConfig config = probe.config();
    change(config);
    probe.configure(&config);
  }

  // Loads the wrapper (once) and creates an instance of it.
  std::unique_ptr<HostedEffect> start(EffectSettings settings = {}) {
    if (!wrapper) wrapper = std::make_unique<LoadedWrapper>(TORVALIN_MODULE);
    return wrapper->instance(settings);
  }

  // The journal entries after the first `from`.
  std::vector<std::int32_t> journalSince(std::size_t from) const {
    const std::vector<std::int32_t> all = probe.journal();
    return from < all.size() ? std::vector<std::int32_t>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                             : std::vector<std::int32_t>();
  }

  static bool contains(const std::vector<std::int32_t>& journal, std::int32_t entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
  }

  TestFolders folders{TORVALIN_PROBE_DIR};
  ProbeLibrary probe{TORVALIN_PROBE_PLUGIN};
  std::unique_ptr<LoadedWrapper> wrapper;
};

}  // namespace torvalin_test
