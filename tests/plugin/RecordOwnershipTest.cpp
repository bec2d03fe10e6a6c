// Values set while another thread owns the program record: the setter never
// waits, reads its own value back at once, and the value lands in the record
// when the owner lets go, in the order values were set, whatever the thread
// that owned it; none is lost when setters and owners meet at every moment.
// Built with the thread sanitizer as well (label "threads").

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "tests/support/PluginFixture.h"

using namespace lumo::plugin;

namespace {

class RecordOwnership : public lumo::testing::PluginTest {
 protected:
  void SetUp() override {
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  }
  void TearDown() override { plugin.reset(); }

  float recorded(int index) {
    const RecordLock record = plugin->liveProgram().lockRecord();
    return plugin->parameterTable().getValue(index, *plugin->currentRecord());
  }

  // Runs `set` on a thread of its own while this thread owns the record;
  // false when it did not return within five seconds (it waited for the
  // record, which is let go then, so that it can end).
  template <class Set, class WhileOwned>
  bool returnsWithoutWaiting(Set set, WhileOwned whileOwned) {
    std::future<void> setter;
    bool returned = false;
    {
      const RecordLock owner = plugin->liveProgram().lockRecord();
      setter = std::async(std::launch::async, set);
      returned = setter.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
      if (returned) whileOwned();
    }
    setter.wait();
    return returned;
  }

  std::unique_ptr<LumoBrakV> plugin;
};

TEST_F(RecordOwnership, AValueSetWhileAnotherThreadOwnsTheRecordWaitsForItsOwner) {
  const float before = recorded(CUT_OFF);
  ASSERT_TRUE(returnsWithoutWaiting(
      [&] {
        plugin->setParameter(CUT_OFF, 0.25f);
        // The setter reads back what it set, though the record has not got it yet.
        EXPECT_FLOAT_EQ(plugin->getParameter(CUT_OFF), 0.25f);
      },
      [&] { EXPECT_FLOAT_EQ(plugin->parameterTable().getValue(CUT_OFF, *plugin->currentRecord()), before); }));
  EXPECT_FLOAT_EQ(recorded(CUT_OFF), 0.25f) << "applied as the owner let go";
  EXPECT_FLOAT_EQ(plugin->getParameter(CUT_OFF), 0.25f);
}

TEST_F(RecordOwnership, WaitingValuesLandInTheOrderTheyWereSet) {
  ASSERT_TRUE(returnsWithoutWaiting(
      [&] {
        plugin->setParameter(CUT_OFF, 0.1f);
        plugin->setParameter(EMPHASIS, 0.2f);
        plugin->setParameter(CUT_OFF, 0.3f);
      },
      // The owner's own value comes after them: it is the last word.
      [&] { plugin->setParameter(EMPHASIS, 0.9f); }));
  EXPECT_FLOAT_EQ(recorded(CUT_OFF), 0.3f);
  EXPECT_FLOAT_EQ(recorded(EMPHASIS), 0.9f);
}

// Setters on several threads (each its own parameters) against an owner
// that takes and lets go of the record without pause: after the last set,
// every parameter holds its setter's last value.
TEST_F(RecordOwnership, NoValueIsLostWhereSettersAndOwnersMeet) {
  const int parameters[] = {CUT_OFF, EMPHASIS, VOLUME, TUNE};
  constexpr int kRounds = 4000;
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    while (!stop.load(std::memory_order_acquire)) {
      const RecordLock record = plugin->liveProgram().lockRecord();
    }
  });
  std::vector<std::thread> setters;
  for (int index : parameters) {
    setters.emplace_back([&, index] {
      for (int round = 1; round <= kRounds; ++round) plugin->setParameter(index, float(round) / float(kRounds));
    });
  }
  for (std::thread& setter : setters) setter.join();
  stop.store(true, std::memory_order_release);
  owner.join();
  for (int index : parameters) {
    EXPECT_FLOAT_EQ(plugin->getParameter(index), 1.0f) << index;
    EXPECT_FLOAT_EQ(plugin->parameterTable().getValue(index, *plugin->currentRecord()), 1.0f) << index;
  }
}

}  // namespace
