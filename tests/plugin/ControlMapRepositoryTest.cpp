// The control folder as the process-wide repository reads and writes it:
// good, damaged and hostile files, duplicate ids, case clashes, the default
// configuration, and names that must not leave the folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "plugin/controlmaps/ControlManager.h"
#include "plugin/controlmaps/ControlMapRepository.h"
#include "tests/support/PluginTestAccess.h"
#include "tests/support/ControlMapFiles.h"
#include "tests/support/TestDataFolder.h"

namespace {

using lumo::testing::controlMapXml;
using lumo::testing::readBytes;
using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;

constexpr int kRepositoryCc = ControlMap::kController;

std::string propsFile(const std::string& values) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>";
}

// Every regular file of a folder with its bytes.
// The files of a control folder, but for the lock file that orders the
// processes changing it (empty, never a configuration).
std::map<std::string, std::string> filesIn(const juce::File& folder) {
  std::map<std::string, std::string> files;
  for (const juce::File& f : folder.findChildFiles(juce::File::findFiles, false, "*"))
    if (f.getFileName() != ControlMapRepository::kLockFileName) files[f.getFileName().toStdString()] = readBytes(f);
  return files;
}

// One control manager over the folder, as a plug-in instance has it.
struct Instance {
  explicit Instance(const juce::File& folder) {
    manager.openConfigurations(folder.getFullPathName().toStdString());
  }
  ControlManager manager;
};

class ControlMapRepositoryTest : public ::testing::Test {
 protected:
  juce::File control() const { return data.file("control"); }
  void put(const std::string& name, const std::string& bytes) const {
    writeBytes(control().getChildFile(juce::String::fromUTF8(name.c_str())), bytes);
  }
  void TearDown() override { EXPECT_EQ(lumo::plugin::TestAccess::controlMapRepositoryReferences(), 0); }

  TestDataFolder data;
};

struct FolderCase {
  const char* what;
  std::map<std::string, std::string> files;
  std::vector<std::string> names;                 // the configurations, in order
  std::string defaultName;                        // "" = none
  std::map<std::string, int> ids;                 // of some configurations
  std::size_t problems;                           // reported
  std::vector<std::string> rewritten;             // files written back at the end; all others unchanged
};

TEST_F(ControlMapRepositoryTest, FilesBecomeConfigurationsOrAreLeftAsTheyAre) {
  const std::string entries = R"(<control type="cc" id="74"><entry param="26" min="0" max="1"/></control>)";
  const std::vector<FolderCase> cases = {
      {"good files, no properties: name order, the first is the default",
       {{"B.xml", controlMapXml("B", 1)}, {"a.xml", controlMapXml("a", 0, entries)}},
       {"B", "a"}, "B", {{"a", 0}, {"B", 1}}, 0, {"configurations.props"}},
      {"the properties name the default and keep their other keys",
       {{"A.xml", controlMapXml("A", 0)}, {"B.xml", controlMapXml("B", 1)},
        {"configurations.props", propsFile(R"(<VALUE name="default" val="B"/><VALUE name="other" val="kept"/>)")}},
       {"A", "B"}, "B", {}, 0, {}},
      {"a file that does not parse is reported and never written",
       {{"Good.xml", controlMapXml("Good", 0)}, {"Broken.xml", "<map name=\"Broken\" id=\"4\"><map name=\"map\">"},
        {"configurations.props", propsFile(R"(<VALUE name="default" val="Good"/>)")}},
       {"Good"}, "Good", {}, 1, {}},
      {"a document type is refused",
       {{"Dtd.xml", "<?xml version=\"1.0\"?><!DOCTYPE map SYSTEM \"/etc/passwd\"><map name=\"&x;\"/>"},
        {"Good.xml", controlMapXml("Good", 0)}},
       {"Good"}, "Good", {}, 1, {"configurations.props"}},
      {"hostile file names stay where they are",
       {{"..xml", controlMapXml(".", 0)}, {"a\\b.xml", controlMapXml("a\\b", 1)}, {"ok.xml", controlMapXml("ok", 2)}},
       {"ok"}, "ok", {{"ok", 2}}, 2, {"configurations.props"}},
      {"duplicate ids: the later file gets the smallest free id and is written with it",
       {{"A.xml", controlMapXml("A", 3)}, {"B.xml", controlMapXml("B", 3)}, {"C.xml", controlMapXml("C", 0)}},
       {"A", "B", "C"}, "A", {{"A", 3}, {"B", 1}, {"C", 0}}, 1, {"B.xml", "configurations.props"}},
      {"a copy a writer of an older version left beside its file is no configuration and is left",
       {{"A.xml", controlMapXml("A", 0)}, {"A_temp3f2a1b0c.xml", controlMapXml("A", 0)},
        {"A_temp3f2a1b0c_temp77.xml", controlMapXml("A_temp3f2a1b0c", 1)}, {"B_temp12.xml", controlMapXml("B", 1)}},
       {"A", "B_temp12"}, "A", {{"A", 0}, {"B_temp12", 1}}, 2, {"configurations.props"}},
      {"names that differ only in the case of .xml: the exact one is read, the other left",
       {{"a.XML", controlMapXml("upper", 5)}, {"a.xml", controlMapXml("lower", 6)}},
       {"a"}, "a", {{"a", 6}}, 1, {"configurations.props"}},
      {"a file that differs only in case is read when it is the only one",
       {{"Only.XML", controlMapXml("Only", 2)}},
       {"Only"}, "Only", {{"Only", 2}}, 0, {"configurations.props"}},
      {"invalid entries are left out and reported; the file is not rewritten",
       {{"M.xml", controlMapXml("M", 0, R"(<control type="cc" id="7"><entry param="-4" min="1" max="1"/>)"
                                  R"(<entry param="13" min="0.5" max="1"/></control>)")},
        {"configurations.props", propsFile(R"(<VALUE name="default" val="M"/>)")}},
       {"M"}, "M", {}, 1, {}},
      {"a properties file that cannot be read is left and the default is the first name",
       {{"A.xml", controlMapXml("A", 0)}, {"configurations.props", "<PROPERTIES"}},
       {"A"}, "A", {}, 1, {}},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder folder;
    const juce::File dir = folder.file("control");
    for (const auto& [name, bytes] : c.files) writeBytes(dir.getChildFile(juce::String::fromUTF8(name.c_str())), bytes);
    {
      Instance instance(dir);
      ControlManager& manager = instance.manager;
      EXPECT_EQ(manager.configurationNames(), c.names);
      EXPECT_EQ(manager.currentConfigurationName(), c.defaultName) << "the default is current";
      for (const auto& [name, id] : c.ids) {
        manager.selectConfiguration(name);
        EXPECT_EQ(manager.currentMapId(), id) << name;
      }
      EXPECT_EQ(manager.configurationProblems().size(), c.problems);
      for (const std::string& problem : manager.configurationProblems()) SCOPED_TRACE(problem);
    }
    const auto after = filesIn(dir);
    for (const auto& [name, bytes] : c.files) {
      const bool rewritten = std::find(c.rewritten.begin(), c.rewritten.end(), name) != c.rewritten.end();
      ASSERT_EQ(after.count(name), 1u) << name << " is still there";
      if (!rewritten) {
        EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
      }
    }
    for (const auto& [name, bytes] : after) {
      if (c.files.count(name) == 0) {
        EXPECT_NE(std::find(c.rewritten.begin(), c.rewritten.end(), name), c.rewritten.end()) << name << " was made";
      }
    }
  }
}

TEST_F(ControlMapRepositoryTest, WhatIsWrittenIsWhatWasRead) {
  put("A.xml", controlMapXml("A", 3));
  put("B.xml", controlMapXml("B", 3));
  put("configurations.props", propsFile(R"(<VALUE name="default" val="Gone"/><VALUE name="other" val="kept"/>)"));
  { Instance instance(control()); }
  // B was given id 0 (the smallest free one) and keeps it from now on.
  Instance again(control());
  again.manager.selectConfiguration("B");
  EXPECT_EQ(again.manager.currentMapId(), 0);
  EXPECT_TRUE(again.manager.configurationProblems().empty());
  // The default named a configuration that is gone: the first one took its
  // place, and the key nobody here knows is still there.
  const std::string props = readBytes(control().getChildFile("configurations.props"));
  EXPECT_NE(props.find(R"(name="default" val="A")"), std::string::npos) << props;
  EXPECT_NE(props.find(R"(name="other" val="kept")"), std::string::npos) << props;
}

TEST_F(ControlMapRepositoryTest, AMissingFolderIsMadeWithAFirstConfiguration) {
  {
    Instance instance(control());
    EXPECT_EQ(instance.manager.configurationNames(), std::vector<std::string>{"Default"});
    EXPECT_EQ(instance.manager.currentMapId(), 0) << "the id a fresh program record names";
  }
  EXPECT_TRUE(control().getChildFile("Default.xml").existsAsFile());
  EXPECT_NE(readBytes(control().getChildFile("configurations.props")).find(R"(name="default" val="Default")"),
            std::string::npos);

  // An existing folder without configurations stays without.
  control().getChildFile("Default.xml").deleteFile();
  Instance empty(control());
  EXPECT_EQ(empty.manager.configurationCount(), 0);
  EXPECT_EQ(empty.manager.currentMapId(), -1);
}

TEST_F(ControlMapRepositoryTest, NamesStayInsideTheControlFolder) {
  put("Start.xml", controlMapXml("Start", 0));
  Instance instance(control());
  ControlManager& manager = instance.manager;
  struct NameCase {
    std::string name;
    bool accepted;
  };
  const std::vector<NameCase> cases = {
      {"..", false}, {".", false}, {"", false}, {"../escape", false}, {"a/b", false}, {"/abs", false},
      {"a\\b", false}, {"..\\up", false}, {"line\nbreak", false}, {std::string(201, 'x'), false},
      {std::string("bad\xff utf8"), false},
      {"~home", true}, {"...", true}, {"spaced name", true}, {"Ünïcode", true}, {std::string(200, 'y'), true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new configuration and a copy under the name: both accept or refuse it.
    for (bool copy : {false, true}) {
      manager.selectConfiguration("Start");
      try {
        if (copy)
          manager.saveConfigurationAs(c.name);
        else
          manager.createConfiguration(c.name);
        EXPECT_TRUE(c.accepted);
        EXPECT_EQ(manager.currentConfigurationName(), c.name);
        if (!copy) manager.deleteCurrentConfiguration();
      } catch (const ControlMapNameRefused&) {
        EXPECT_FALSE(c.accepted);
        EXPECT_EQ(manager.currentConfigurationName(), "Start") << "nothing changed";
      }
    }
  }
  // Every file lies directly in the control folder, and nothing else was made.
  const juce::File root = data.root();
  for (const juce::File& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*")) {
    const juce::String path = f.getRelativePathFrom(root);
    EXPECT_TRUE(path == "control" || (path.startsWith("control/") && !path.fromFirstOccurrenceOf("control/", false, false).containsChar('/')))
        << path;
  }
  // (Looked up by full path: JUCE takes a child path beginning with "~" for the home folder.)
  EXPECT_TRUE(juce::File(control().getFullPathName() + "/~home.xml").existsAsFile());
  EXPECT_TRUE(juce::File(control().getFullPathName() + "/....xml").existsAsFile());
}

TEST_F(ControlMapRepositoryTest, CreatingUnderAnExistingNameKeepsItsAssignments) {
  put("Live.xml", controlMapXml("Live", 0, R"(<control type="cc" id="74"><entry param="26" min="0" max="1"/></control>)"));
  put("Broken.xml", "not a map");
  Instance instance(control());
  ControlManager& manager = instance.manager;
  manager.createConfiguration("Other");
  manager.createConfiguration("Live");
  EXPECT_EQ(manager.currentConfigurationName(), "Live");
  EXPECT_EQ(manager.controllerForParameter(26), 74) << "selected as it is, not emptied";
  EXPECT_THROW(manager.saveConfigurationAs("Live"), ControlMapAlreadyExists);
  // The name of a file that could not be read is taken.
  EXPECT_THROW(manager.createConfiguration("Broken"), ControlMapAlreadyExists);
  EXPECT_THROW(manager.saveConfigurationAs("Broken"), ControlMapAlreadyExists);
  EXPECT_EQ(manager.currentConfigurationName(), "Live");
  EXPECT_EQ(readBytes(control().getChildFile("Broken.xml")), "not a map");
}

TEST_F(ControlMapRepositoryTest, ChangesReachTheDiskAtOnce) {
  put("A.xml", controlMapXml("A", 0));
  put("B.xml", controlMapXml("B", 1));
  Instance instance(control());
  ControlManager& manager = instance.manager;
  manager.selectConfiguration("B");
  manager.assignControl(kRepositoryCc, 74, 26);
  manager.setEditedParameter(26);
  manager.setEditedMax(0.75f);
  manager.saveConfigurationAs("C");
  {
    // Another process starting now reads what this one has.
    ControlMap b(-1, ""), c(-1, "");
    ASSERT_TRUE(b.loadFromXml(control().getChildFile("B.xml")).parsed);
    ASSERT_TRUE(c.loadFromXml(control().getChildFile("C.xml")).parsed);
    EXPECT_EQ(b.getAssignmentMax(kRepositoryCc, 74, 26), 0.75f);
    EXPECT_EQ(c.getAssignmentMax(kRepositoryCc, 74, 26), 0.75f);
    EXPECT_EQ(c.getId(), 2);
  }
  // Removing the default: its file goes, the next name becomes the default.
  manager.selectConfiguration("A");
  manager.deleteCurrentConfiguration();
  EXPECT_FALSE(control().getChildFile("A.xml").exists());
  EXPECT_EQ(manager.currentConfigurationName(), "B");
  EXPECT_NE(readBytes(control().getChildFile("configurations.props")).find(R"(val="B")"), std::string::npos);

  // Removed and made again under the same name: the new one is on disk.
  manager.selectConfiguration("C");
  manager.deleteCurrentConfiguration();
  manager.createConfiguration("C");
  ControlMap c(-1, "");
  ASSERT_TRUE(c.loadFromXml(control().getChildFile("C.xml")).parsed);
  EXPECT_EQ(c.assignmentCount(), 0u);
}

TEST_F(ControlMapRepositoryTest, RenamingKeepsTheIdTheAssignmentsAndTheDefault) {
  put("A.xml", controlMapXml("A", 4, R"(<control type="cc" id="74"><entry param="26" min="0.25" max="1"/></control>)"));
  put("B.xml", controlMapXml("B", 1));
  put("Broken.xml", "not a map");
  put("configurations.props", propsFile(R"(<VALUE name="default" val="A"/>)"));
  Instance first(control());
  Instance second(control());
  ControlManager& manager = first.manager;
  ASSERT_EQ(manager.currentConfigurationName(), "A");

  manager.renameCurrentConfiguration("Live");
  EXPECT_EQ(manager.configurationNames(), (std::vector<std::string>{"B", "Live"}));
  EXPECT_EQ(manager.currentMapId(), 4) << "saved programs still find it";
  EXPECT_EQ(second.manager.currentConfigurationName(), "Live") << "the other instance keeps it current";
  EXPECT_EQ(second.manager.getAssignmentMin(kRepositoryCc, 74, 26), 0.25f);
  EXPECT_FALSE(control().getChildFile("A.xml").exists());
  ControlMap live(-1, "");
  ASSERT_TRUE(live.loadFromXml(control().getChildFile("Live.xml")).parsed);
  EXPECT_EQ(live.getId(), 4);
  EXPECT_EQ(live.getAssignmentMin(kRepositoryCc, 74, 26), 0.25f);
  EXPECT_NE(readBytes(control().getChildFile("configurations.props")).find(R"(val="Live")"), std::string::npos) << readBytes(control().getChildFile("configurations.props"));

  // Refused names and taken names change nothing.
  EXPECT_THROW(manager.renameCurrentConfiguration("B"), ControlMapAlreadyExists);
  EXPECT_THROW(manager.renameCurrentConfiguration("Broken"), ControlMapAlreadyExists);
  EXPECT_THROW(manager.renameCurrentConfiguration("../Live"), ControlMapNameRefused);
  manager.renameCurrentConfiguration("Live");  // its own name: nothing to do
  EXPECT_EQ(manager.configurationNames(), (std::vector<std::string>{"B", "Live"}));
  EXPECT_EQ(readBytes(control().getChildFile("Broken.xml")), "not a map");
  manager.selectConfigurationById(99);
  EXPECT_THROW(manager.renameCurrentConfiguration("Other"), ControlMapNotFound) << "the empty map has no file";
}

// Another host on the same data folder writes, adds and deletes files and
// names another default; this process takes that up before it changes
// anything itself, so nothing either of them wrote is lost.
TEST_F(ControlMapRepositoryTest, WhatAnotherProcessWritesIsTakenUp) {
  put("A.xml", controlMapXml("A", 0, R"(<control type="cc" id="74"><entry param="26" min="0" max="1"/></control>)"));
  put("B.xml", controlMapXml("B", 1));
  Instance first(control());
  Instance second(control());
  second.manager.selectConfiguration("B");
  ControlManager& manager = first.manager;
  ASSERT_EQ(manager.currentConfigurationName(), "A");

  // The other process learnt two controllers in A and made C.
  put("A.xml", controlMapXml("A", 0,
                             R"(<control type="cc" id="1"><entry param="26" min="0" max="1"/></control>)"
                             R"(<control type="cc" id="7"><entry param="13" min="0" max="0.5"/></control>)"));
  put("C.xml", controlMapXml("C", 1));  // its id is taken here: C gets a free one
  manager.assignControl(kRepositoryCc, 10, 40);
  EXPECT_EQ(manager.controllerForParameter(26), 1);
  EXPECT_EQ(manager.controllerForParameter(13), 7);
  EXPECT_EQ(manager.controllerForParameter(40), 10);
  ASSERT_NE(manager.smoothing().find(13), nullptr) << "the controllers learnt elsewhere drive here";
  ControlMap a(-1, "");
  ASSERT_TRUE(a.loadFromXml(control().getChildFile("A.xml")).parsed);
  EXPECT_EQ(a.assignmentCount(), 3u) << "both processes' assignments are on disk";
  EXPECT_EQ(a.getAssignmentMax(kRepositoryCc, 7, 13), 0.5f);
  EXPECT_EQ(manager.configurationNames(), (std::vector<std::string>{"A", "B", "C"}));
  manager.selectConfiguration("C");
  EXPECT_EQ(manager.currentMapId(), 2);
  ControlMap c(-1, "");
  ASSERT_TRUE(c.loadFromXml(control().getChildFile("C.xml")).parsed);
  EXPECT_EQ(c.getId(), 2) << "written with the id it has here";

  // The other process deleted B, which the second instance has current,
  // and made C its default.
  ASSERT_TRUE(control().getChildFile("B.xml").deleteFile());
  put("configurations.props", propsFile(R"(<VALUE name="default" val="C"/><VALUE name="theirs" val="1"/>)"));
  manager.refreshConfigurations();
  EXPECT_EQ(manager.configurationNames(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(second.manager.currentConfigurationName(), "C") << "moved to the default, not left on a freed map";

  // An instance made later sees what another process wrote meanwhile.
  put("D.xml", controlMapXml("D", 9));
  Instance third(control());
  EXPECT_EQ(third.manager.configurationNames(), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(third.manager.currentConfigurationName(), "C") << "the default";

  // The other process renamed D: the map keeps its id under its new name,
  // here and on disk, so saved programs still find it.
  ASSERT_TRUE(control().getChildFile("D.xml").moveFileTo(control().getChildFile("E.xml")));
  manager.refreshConfigurations();
  EXPECT_EQ(manager.configurationNames(), (std::vector<std::string>{"A", "C", "E"}));
  manager.selectConfiguration("E");
  EXPECT_EQ(manager.currentMapId(), 9);
  ControlMap e(-1, "");
  ASSERT_TRUE(e.loadFromXml(control().getChildFile("E.xml")).parsed);
  EXPECT_EQ(e.getId(), 9);

  // A file another process made unreadable is left as it is, here and on disk.
  put("A.xml", "<map name=\"A\"");
  manager.selectConfiguration("A");
  manager.assignControl(kRepositoryCc, 11, 41);
  EXPECT_EQ(readBytes(control().getChildFile("A.xml")), "<map name=\"A\"");
  EXPECT_FALSE(manager.configurationProblems().empty());
}

TEST_F(ControlMapRepositoryTest, IdsAreHandedOutOnceAndMapsFoundById) {
  put("A.xml", controlMapXml("A", 0));
  put("B.xml", controlMapXml("B", 1));
  put("D.xml", controlMapXml("D", 3));
  put("NoId.xml", R"(<map name="x"><map name="map"/></map>)");
  Instance instance(control());
  ControlMapRepository* repository = ControlMapRepository::acquire();
  EXPECT_EQ(repository->nextFreeId(), 2);
  EXPECT_EQ(repository->nextFreeId(), 4) << "a reserved id is not handed out again";
  EXPECT_EQ(repository->nameForId(-1), "NoId");
  EXPECT_EQ(repository->nameForId(99), "");
  EXPECT_EQ(repository->getConfiguration("nothing"), repository->emptyMap());
  EXPECT_EQ(repository->emptyMap()->getId(), -1);
  ControlMapRepository::release(repository);

  ControlManager& manager = instance.manager;
  manager.selectConfigurationById(3);
  EXPECT_EQ(manager.currentConfigurationName(), "D");
  manager.selectConfigurationById(99);
  EXPECT_EQ(manager.currentConfigurationName(), "") << "the empty map";
  EXPECT_FALSE(manager.isCurrentConfiguration("A"));
  EXPECT_THROW(manager.deleteCurrentConfiguration(), ControlMapNotFound);
  EXPECT_EQ(manager.configurationCount(), 4);
}

}  // namespace
