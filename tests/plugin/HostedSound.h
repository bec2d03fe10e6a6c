#pragma once
// Sounds for tests that play the built instrument through our test host:
// the instance's sound read and replaced through the state chunk, as a host
// saves and restores it; and the plain sawtooth sound to start from
// (SawSound.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "plugin/model/ProgramRecord.h"
#include "tests/plugin/SawSound.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace lumo::testing {

// The instance's sound as its state chunk holds it.
inline lumo::plugin::ProgramRecord currentSound(lumo::host::VstHostedPlugin& host) {
  const std::vector<std::uint8_t> chunk = host.getChunk();
  lumo::plugin::ProgramRecord record;
  EXPECT_EQ(chunk.size(), sizeof record);
  std::memcpy(&record, chunk.data(), std::min(chunk.size(), sizeof record));
  return record;
}

// The instance takes this sound through its state chunk.
inline void restoreSound(lumo::host::VstHostedPlugin& host, const lumo::plugin::ProgramRecord& record) {
  std::vector<std::uint8_t> chunk(sizeof record);
  std::memcpy(chunk.data(), &record, sizeof record);
  EXPECT_EQ(host.setChunk(chunk), 0);
}

}  // namespace lumo::testing
