// The preferences store: reading "Lumo.prefs", case-insensitive keys, the
// delayed and coalesced save on JUCE's message thread (pumped here by the
// test thread), the temporary sibling, and failures that keep the old file.

#include "tests/support/TestDataFolder.h"
#include "presets/PreferencesStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace lumo::presets {
namespace {

using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;

class CapturingLogger : public juce::Logger {
 public:
  juce::StringArray lines;

 protected:
  void logMessage(const juce::String& message) override { lines.add(message); }
};

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // Runs the message loop until `done` holds; the limit only stops a
  // broken build from hanging.
  static bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
  }

  juce::File prefsFile() const { return data.file("Lumo.prefs"); }

  juce::ScopedJuceInitialiser_GUI juce;
  TestDataFolder data;
  jucePreferencesManagerImplementation store;
};

TEST_F(PreferencesStoreTest, LoadingReadsEveryLineEndingAndSchedulesNoSave) {
  writeBytes(prefsFile(), "Skin:1\r\na:b:c\rnocolon\n\n:novalue\nskin:2");
  store.setValue("kept", "yes");  // entries absent from the file stay
  ASSERT_TRUE(pumpUntil([&] { return !store.hasPendingChanges(); }));
  const int savesBefore = store.savesWritten();

  store.loadFile(prefsFile());
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_EQ(store.getValue("SKIN", "0"), "2");
  EXPECT_EQ(store.getValue("a", ""), "b:c");
  EXPECT_EQ(store.getValue("nocolon", "x"), "");
  EXPECT_EQ(store.getValue("kept", ""), "yes");
  EXPECT_EQ(store.getAllProperties().getAllKeys().joinIntoString(","), "kept,Skin,a,nocolon");
  EXPECT_FALSE(store.hasPendingChanges());

  // Setting a value it already has writes nothing.
  store.setValue("skin", "2");
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_EQ(store.savesWritten(), savesBefore);
}

TEST_F(PreferencesStoreTest, ChangesAreSavedOnceAfterTheLastOne) {
  store.loadFile(prefsFile());
  EXPECT_TRUE(prefsFile().existsAsFile());  // created empty
  EXPECT_EQ(readBytes(prefsFile()), "");

  store.setValue("skin", "3");
  store.setValue("Skin", "4");
  store.setValue("colour", "dark:blue");
  // Nothing is written before the message loop runs the timer.
  EXPECT_EQ(store.savesWritten(), 0);
  EXPECT_EQ(readBytes(prefsFile()), "");

  ASSERT_TRUE(pumpUntil([&] { return store.savesWritten() > 0; }));
  juce::MessageManager::getInstance()->runDispatchLoopUntil(2 * jucePreferencesManagerImplementation::kDefaultSaveDelayMs);
  EXPECT_EQ(store.savesWritten(), 1);
  EXPECT_EQ(readBytes(prefsFile()), "skin:4\r\ncolour:dark:blue\r\n");
}

TEST(PreferencesStoreSaveTime, ABurstIsWrittenOnceTheSaveDelayAfterItsLastChange) {
  // The clock is the test's; the timer's firing is played by calling what it does.
  std::int64_t now = 1000;
  juce::ScopedJuceInitialiser_GUI juce;  // the store's timer lives on JUCE's message thread
  TestDataFolder data;
  jucePreferencesManagerImplementation store([&now] { return now; });
  store.loadFile(data.file("Lumo.prefs"));
  const int delay = jucePreferencesManagerImplementation::kDefaultSaveDelayMs;

  store.setValue("skin", "1");
  now += 250;
  store.setValue("skin", "2");
  struct Fire {
    int afterFirstChange;
    int savesAfterwards;
  };
  // A timer started at the first change fires at 300 ms, early for the
  // change at 250 ms; the save waits until 550 ms, and happens once.
  const Fire fires[] = {{delay, 0}, {250 + delay - 1, 0}, {250 + delay, 1}, {250 + delay + 10, 1}, {5000, 1}};
  for (const Fire& fire : fires) {
    now = 1000 + fire.afterFirstChange;
    store.saveIfDue();
    EXPECT_EQ(store.savesWritten(), fire.savesAfterwards) << "timer fired " << fire.afterFirstChange << " ms in";
  }
  EXPECT_EQ(readBytes(data.file("Lumo.prefs")), "skin:2\r\n");

  // A later change starts a new burst.
  store.setValue("skin", "3");
  now += delay - 1;
  store.saveIfDue();
  EXPECT_EQ(store.savesWritten(), 1);
  now += 1;
  store.saveIfDue();
  EXPECT_EQ(store.savesWritten(), 2);
}

TEST_F(PreferencesStoreTest, ReadingAMissingKeyStoresItsDefault) {
  store.loadFile(prefsFile());
  EXPECT_EQ(store.getValue(kSkinPreferenceKey, "0"), "0");
  ASSERT_TRUE(pumpUntil([&] { return store.savesWritten() > 0; }));
  EXPECT_EQ(readBytes(prefsFile()), "skin:0\r\n");
  store.setValue("", "refused");
  EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(PreferencesStoreTest, SaveGoesThroughTheFirstFreeNumberedSibling) {
  writeBytes(prefsFile(), "skin:1\r\n");
  writeBytes(data.file("Lumo2.prefs"), "someone else's");
  store.loadFile(prefsFile());
  store.setValue("skin", "5");
  EXPECT_TRUE(store.save());
  EXPECT_EQ(readBytes(prefsFile()), "skin:5\r\n");
  EXPECT_EQ(readBytes(data.file("Lumo2.prefs")), "someone else's");
  EXPECT_FALSE(data.file("Lumo3.prefs").exists());
  EXPECT_TRUE(store.save());  // nothing pending
  EXPECT_EQ(store.savesWritten(), 1);
}

TEST_F(PreferencesStoreTest, FailedSaveKeepsTheOldFileAndIsLogged) {
  writeBytes(prefsFile(), "skin:1\r\n");
  store.loadFile(prefsFile());
  store.setValue("a long key that does not fit", std::string(4000, 'v'));

  CapturingLogger logger;
  juce::Logger::setCurrentLogger(&logger);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);

  const bool pumped = pumpUntil([&] { return !store.hasPendingChanges(); });

  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  juce::Logger::setCurrentLogger(nullptr);

  ASSERT_TRUE(pumped);
  EXPECT_EQ(store.savesWritten(), 0);
  EXPECT_TRUE(logger.lines.contains("Cannot save preferences file"));
  EXPECT_EQ(readBytes(prefsFile()), "skin:1\r\n");
  EXPECT_EQ(data.root().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);  // no temporary left
  EXPECT_EQ(store.getValue("skin", ""), "1");  // the table keeps its values
}

TEST_F(PreferencesStoreTest, ProcessStoreSavesPendingChangesWhenReleased) {
  ASSERT_EQ(thePreferences, nullptr);
  jucePreferencesManagerImplementation& shared = loadPreferences(prefsFile());
  EXPECT_EQ(&shared, thePreferences);
  EXPECT_EQ(&loadPreferences(prefsFile()), &shared);  // every instance loads; one store
  EXPECT_EQ(&preferencesStore(), &shared);
  shared.setValue("skin", "7");
  releasePreferences();  // the last instance: saved at once, no message loop needed
  EXPECT_EQ(thePreferences, nullptr);
  EXPECT_EQ(readBytes(prefsFile()), "skin:7\r\n");
}

// The GUI toolkit shuts JUCE's message loop down when the last window closes
// and starts it again at the next opening. A change waiting for its save is
// written at the shutdown, one made while the loop is down waits for the
// restart, and the timer works in the new loop (one left running across the
// shutdown would stay marked running, and no later change would be saved).
TEST(PreferencesAcrossTheMessageLoop, PendingChangesAreWrittenAtItsShutdownAndSavedByTimerAfterItsRestart) {
  TestDataFolder data;
  const juce::File file = data.file("Lumo.prefs");
  auto pumpUntil = [](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
  };
  jucePreferencesManagerImplementation& store = loadPreferences(file);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    juce::initialiseJuce_GUI();
    resumePreferenceSaves();
    const int saves = store.savesWritten();
    store.setValue("skin", juce::String(10 * round + 1));
    ASSERT_TRUE(pumpUntil([&] { return store.savesWritten() == saves + 1; })) << "saved by the timer";
    store.setValue("skin", juce::String(10 * round + 2));  // its save is waiting
    holdPreferenceSaves();
    EXPECT_EQ(readBytes(file), "skin:" + std::to_string(10 * round + 2) + "\r\n") << "written at the shutdown";
    juce::shutdownJuce_GUI();
    store.setValue("skin", juce::String(10 * round + 3));  // the loop is down
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_EQ(readBytes(file), "skin:" + std::to_string(10 * round + 2) + "\r\n");
  }
  releasePreferences();
  EXPECT_EQ(readBytes(file), "skin:13\r\n");
  resumePreferenceSaves();
}

}  // namespace
}  // namespace lumo::presets
