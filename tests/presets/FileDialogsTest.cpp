// The import and export dialogs of the file layer, answered by the recording
// dialogs so nothing blocks: titles, filters, the overwrite question and the
// files they open.

#include "tests/support/TestDataFolder.h"
#include "presets/CCPFileIO.h"
#include "presets/JuceUserDialogs.h"
#include "presets/PresetFileSettings.h"
#include "presets/RecordingUserDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lumo::presets {
namespace {

using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;
using Kind = RecordingUserDialogs::Kind;

class FileDialogsTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  PresetFileSettings settings = makeInstrumentFileSettings();
  RecordingUserDialogs dialogs;
  ScopedUserDialogs installed{dialogs};
  std::unique_ptr<CCPFileIO> file = CCPFileIO::create(&settings);
};

TEST_F(FileDialogsTest, ImportFiltersOnTheBankExtensionAndOpensTheChoice) {
  EXPECT_EQ(file->openWithImportDialog(nullptr, nullptr, nullptr), -21);  // cancelled
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, Kind::OpenChooser);
  EXPECT_EQ(dialogs.shown()[0].title, "Please select the file you want to import...");
  EXPECT_EQ(dialogs.shown()[0].text, "*.lumobank");

  dialogs.forget();
  EXPECT_EQ(file->openWithImportDialog(nullptr, "*.txt", nullptr), -21);
  EXPECT_EQ(dialogs.shown()[0].text, "*.txt");

  writeBytes(data.file("Pads.lumobank"), "LUMO");
  dialogs.fileToOpen = data.file("Pads.lumobank");
  ASSERT_EQ(file->openWithImportDialog(nullptr, nullptr, nullptr), 0);
  char tag[4];
  EXPECT_EQ(file->read(tag, 4, 1), 1);
  EXPECT_EQ(std::string(tag, 4), "LUMO");
  EXPECT_EQ(file->close(), 0);
}

TEST_F(FileDialogsTest, ExportGivesTheExtensionAndAsksBeforeReplacing) {
  EXPECT_EQ(file->openWithExportDialog("ignored", nullptr), -21);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, Kind::SaveChooser);
  EXPECT_EQ(dialogs.shown()[0].title, "Please select the file you want to export...");
  EXPECT_EQ(dialogs.shown()[0].text, ".lumobank");

  // A new file: no question, the extension replaces the chosen one.
  dialogs.forget();
  dialogs.fileToSave = data.file("Strings.txt");
  ASSERT_EQ(file->openWithExportDialog(nullptr, nullptr), 0);
  EXPECT_EQ(file->write("new", 3, 1), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(readBytes(data.file("Strings.lumobank")), "new");

  // An existing file: declining keeps it, confirming replaces it.
  dialogs.forget();
  EXPECT_EQ(file->openWithExportDialog(nullptr, nullptr), -21);
  ASSERT_EQ(dialogs.shown().size(), 2u);
  const auto& question = dialogs.shown()[1];
  EXPECT_EQ(question.kind, Kind::Question);
  EXPECT_EQ(question.title, "Strings.lumobank already exists. Do you want to replace it ?");
  EXPECT_EQ(question.text,
            "A file or folder with the same name already exists. Replacing it will overwrite its contents.");
  EXPECT_EQ(question.buttons, "Replace|Cancel");
  EXPECT_EQ(readBytes(data.file("Strings.lumobank")), "new");

  dialogs.confirmQuestions = true;
  ASSERT_EQ(file->openWithExportDialog(nullptr, nullptr), 0);
  EXPECT_EQ(file->write("newer\n", 6, 1), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(readBytes(data.file("Strings.lumobank")), "newer\n");  // binary: no CR added
}

// Without a display (a host started headless, a render farm) no box may
// block: the JUCE dialogs write what they would show to the log.
TEST(JuceDialogsWithoutADisplay, WarningsGoToTheLogAndNothingWaits) {
  struct CapturingLogger : juce::Logger {
    juce::StringArray lines;
    void logMessage(const juce::String& message) override { lines.add(message); }
  } logger;
  juce::Logger::setCurrentLogger(&logger);
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");

  JuceUserDialogs dialogs;
  dialogs.showWarning("Import failed", "shown");
  dialogs.postWarning("Import failed", "posted");
  EXPECT_FALSE(dialogs.askQuestion("Replace?", "asked", "Replace", "Cancel"));

  if (display != nullptr) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  juce::Logger::setCurrentLogger(nullptr);
  EXPECT_EQ(logger.lines, juce::StringArray({"Import failed: shown", "Import failed: posted", "Replace?: asked"}));
}

}  // namespace
}  // namespace lumo::presets
