// The file layer: open modes, raw reads and writes, the object's state,
// folder operations relative to the data folder, listings, and the guards
// that keep deletes and renames inside the data folder.

#include "tests/support/TestDataFolder.h"
#include "presets/CCPFileIO.h"
#include "presets/CJuceFileIO.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace lumo::presets {
namespace {

using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;

// Gives each test a file object without settings and a fresh data folder; the tests expect
// relative names to resolve under data.path().
class FileLayerTest : public ::testing::Test {
 protected:
  std::unique_ptr<CCPFileIO> file = CCPFileIO::create(nullptr);
  TestDataFolder data;
};

TEST_F(FileLayerTest, BinaryModeStoresBytesExactlyAndTextModeStoresCrLf) {
  const char bytes[] = {'\0', '\n', 'a', '\n'};
  struct Case {
    const char* mode;
    std::string stored;
  };
  // In text mode each of the two newlines gains a CR, so four bytes become six. The zero byte
  // passes through both modes unchanged.
  for (const Case& c : {Case{"wb", std::string("\0\na\n", 4)}, Case{"w", std::string("\0\r\na\r\n", 6)}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(file->openInDataFolder("out.bin", c.mode), 0);
    // write returns 0 on success, not the element count that read returns.
    EXPECT_EQ(file->write(bytes, 1, 4), 0);
    EXPECT_EQ(file->close(), 0);
    EXPECT_EQ(readBytes(data.file("out.bin")), c.stored);
  }
}

TEST_F(FileLayerTest, WritingReplacesTheOldContent) {
  writeBytes(data.file("f.txt"), "a much longer old content");
  // Replacement happens at close, not at open. A count of one file afterwards shows the save left
  // no second file in the folder.
  ASSERT_EQ(file->openInDataFolder("f.txt", "wb"), 0);
  // Until the close, readers still see the old file whole.
  EXPECT_EQ(readBytes(data.file("f.txt")), "a much longer old content");
  EXPECT_EQ(file->write("new", 3, 1), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(readBytes(data.file("f.txt")), "new");
  EXPECT_EQ(file->countFiles(""), 1);  // no temporary left behind
}

TEST_F(FileLayerTest, ReplacedFileKeepsItsAccessRights) {
  writeBytes(data.file("private.txt"), "old");
  namespace fs = std::filesystem;
  const fs::path path = data.file("private.txt").getFullPathName().toStdString();
  // Mode 0600 is set before the save, so the test can check that the replacement gets these same
  // bits rather than default ones.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(file->openInDataFolder("private.txt", "w"), 0);
  EXPECT_EQ(file->write("new", 3, 1), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(readBytes(data.file("private.txt")), "new");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Destroying the object while a write is still open must act like close and store the bytes.
TEST_F(FileLayerTest, FileWrittenButNeverClosedIsStoredWhenTheObjectGoes) {
  ASSERT_EQ(file->openInDataFolder("kept.txt", "wb"), 0);
  EXPECT_EQ(file->write("kept", 4, 1), 0);
  file.reset();
  EXPECT_EQ(readBytes(data.file("kept.txt")), "kept");
}

// A write that fails half-way (here: the file-size limit of the process)
// reports the failure and leaves the previous file untouched.
TEST_F(FileLayerTest, WriteFailingHalfWayKeepsTheOldFile) {
  writeBytes(data.file("bank.lumobank"), "previous bank");
  ASSERT_EQ(file->openInDataFolder("bank.lumobank", "wb"), 0);

  // Lowers the process file-size limit to 1000 bytes for this write only. SIGXFSZ is ignored, so
  // going past the limit makes the write call fail instead of ending the process.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);

  // 64 KiB is far beyond the 1000-byte limit, so the save cannot complete.
  const std::vector<char> big(64 * 1024, 'x');
  const int32_t written = file->write(big.data(), 1, static_cast<int32_t>(big.size()));
  const int32_t closed = file->close();

  // The limit and the signal handler are restored before the checks, so readBytes and countFiles
  // run under the usual limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  // Buffered data may fail at write or only when flushed at close; either is accepted here, but
  // close must report -29 in every case.
  EXPECT_TRUE(written == -29 || closed == -29) << "write " << written << ", close " << closed;
  EXPECT_EQ(closed, -29);
  EXPECT_EQ(readBytes(data.file("bank.lumobank")), "previous bank");
  EXPECT_EQ(file->countFiles(""), 1);
  // After the failure the object is back in state 2, the same state a closed object reports.
  EXPECT_EQ(file->getState(), 2);
}

TEST_F(FileLayerTest, ReadAnswersCountOrEndOfDataWithThePartialBytes) {
  writeBytes(data.file("r.bin"), "abcde");
  ASSERT_EQ(file->openInDataFolder("r.bin", "rb"), 0);
  char buffer[8] = {};
  // Two elements of two bytes each read four bytes, and the element count 2 is returned.
  EXPECT_EQ(file->read(buffer, 2, 2), 2);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_FALSE(file->isEndOfFile());
  // Only one byte is left, so the request for four fails with -27. That byte is still copied, and
  // end of file is set.
  EXPECT_EQ(file->read(buffer, 4, 1), -27);
  EXPECT_EQ(buffer[0], 'e');
  EXPECT_TRUE(file->isEndOfFile());
  EXPECT_EQ(file->read(nullptr, 1, 1), -14);
}

// Another process saves by writing aside and renaming into place: a reader
// that opened the file before keeps reading the file it opened, to its end,
// even when the path now names a longer file.
TEST_F(FileLayerTest, AReaderEndsWithTheFileItOpenedWhenTheNameIsReplacedByALongerFile) {
  writeBytes(data.file("p.txt"), "short");
  // The file is open before its name is replaced, so the reader holds the original five-byte file,
  // not the 4096-byte one now at the path.
  ASSERT_EQ(file->openInDataFolder("p.txt", "rb"), 0);
  writeBytes(data.file("longer.txt"), std::string(4096, 'x'));
  ASSERT_TRUE(data.file("longer.txt").moveFileTo(data.file("p.txt")));

  char token[64] = {};
  ASSERT_EQ(file->readToken(token), fileio::kOk);
  EXPECT_STREQ(token, "short");
  EXPECT_TRUE(file->isEndOfFile());
  // At the end, readToken must return kEndOfData and clear the token, so a loop reading tokens
  // stops.
  EXPECT_EQ(file->readToken(token), fileio::kEndOfData);  // not an empty token for ever
  EXPECT_STREQ(token, "");
  char byte = 0;
  EXPECT_EQ(file->read(&byte, 1, 1), fileio::kEndOfData);
}

TEST_F(FileLayerTest, OnlyRegularFilesOpenForReading) {
  const juce::File fifo = data.file("pipe");
  // Opening a FIFO for reading would normally wait for a writer; here the open must fail at once,
  // just as for a missing name or a directory.
  ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
  EXPECT_NE(file->openInDataFolder("pipe", "rb"), 0);  // refused at once, no writer awaited
  EXPECT_NE(file->openInDataFolder("missing", "rb"), 0);
  data.file("folder").createDirectory();
  EXPECT_NE(file->openInDataFolder("folder", "rb"), 0);
}

TEST_F(FileLayerTest, StateFollowsOpenAndClose) {
  // State 2 means closed and 0 means open for reading. Failed opens leave the object closed, and
  // close on a closed object gives -20.
  EXPECT_EQ(file->getState(), 2);
  EXPECT_EQ(file->openInDataFolder("missing.txt", "r"), -1);
  // The backslashes split the name into folders that do not exist, so the open for writing fails.
  EXPECT_EQ(file->openInDataFolder("no\\such\\folder\\x.txt", "w"), -1);
  EXPECT_EQ(file->getState(), 2);
  EXPECT_EQ(file->close(), -20);

  writeBytes(data.file("here.txt"), "x");
  ASSERT_EQ(file->openInDataFolder("here.txt", "r"), 0);
  EXPECT_EQ(file->getState(), 0);
  EXPECT_EQ(file->write("x", 1, 1), -21);  // not open for writing
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(file->getState(), 2);
  EXPECT_EQ(file->close(), -20);
  EXPECT_EQ(file->read(nullptr, 1, 1), -14);
}

TEST_F(FileLayerTest, PositionsOfReadAndWriteStreams) {
  writeBytes(data.file("p.bin"), "0123456789");
  ASSERT_EQ(file->openInDataFolder("p.bin", "rb"), 0);
  int32_t position = -1;
  ASSERT_EQ(file->setPosition(7), 0);
  ASSERT_EQ(file->getPosition(&position), 0);
  EXPECT_EQ(position, 7);
  char c = 0;
  EXPECT_EQ(file->read(&c, 1, 1), 1);
  EXPECT_EQ(c, '7');
  EXPECT_EQ(file->close(), 0);

  // After close there is no stream, so getPosition returns -14.
  EXPECT_EQ(file->getPosition(&position), -14);
  ASSERT_EQ(file->openInDataFolder("t.txt", "w"), 0);
  EXPECT_EQ(file->write("a\nb", 1, 3), 0);
  ASSERT_EQ(file->getPosition(&position), 0);
  EXPECT_EQ(position, 4);  // the stored CR counts
  EXPECT_EQ(file->flush(), 0);
  EXPECT_EQ(file->close(), 0);
}

TEST_F(FileLayerTest, LibraryPathsUseBackslashesAndResolveUnderTheDataFolder) {
  // The backslash separates folder levels, so this makes save/P0/B0 on disk, creating the parents.
  ASSERT_EQ(file->createFolder("save\\P0", "B0"), 0);
  EXPECT_TRUE(data.file("save/P0/B0").isDirectory());
  EXPECT_EQ(file->createFolder("save\\P0", "B0"), 0);  // existing is fine

  ASSERT_EQ(file->openInDataFolder("save\\P0\\B0\\NomBanque", "w"), 0);
  EXPECT_EQ(file->write("Bass", 4, 1), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(readBytes(data.file("save/P0/B0/NomBanque")), "Bass");

  std::string folder;
  EXPECT_EQ(file->getDataFolder(folder), 0);
  EXPECT_EQ(folder, data.path());

  // A full path made of the data folder and library components.
  ASSERT_EQ(file->open((folder + "\\save\\P0\\B0\\NomBanque").c_str(), "rb"), 0);
  char token[fileio::kTextBufferSize];
  EXPECT_EQ(file->readToken(token), 0);
  EXPECT_STREQ(token, "Bass");
  EXPECT_EQ(file->close(), 0);
}

TEST_F(FileLayerTest, NamesFromListingsAreNeverSplitAgain) {
  // "\" is an ordinary byte in a Linux file name.
  writeBytes(data.file("autoload").getChildFile("odd\\name.lumobank"), "x");
  FileNameBuffer names[2];
  // The capacity is 2 but only one file exists, so 1 is returned and the name comes back
  // unchanged, backslash included.
  ASSERT_EQ(file->listFiles("autoload", 2, names), 1);
  EXPECT_STREQ(names[0], "odd\\name.lumobank");

  // Both ways into CJuceFileIO, by juce::File and by raw path, must open the listed file without
  // treating its backslash as a separator.
  auto opener = std::make_unique<CJuceFileIO>(nullptr);
  const juce::File listed = data.file("autoload").getChildFile(juce::String::fromUTF8(names[0]));
  EXPECT_EQ(opener->openFile(listed, "rb"), 0);
  EXPECT_EQ(opener->open(listed.getFullPathName().toRawUTF8(), "rb"), 0);
  EXPECT_EQ(opener->close(), 0);
}

TEST_F(FileLayerTest, CountsAndListings) {
  // Three files, one of them a dot-file, and five folders; the hidden file counts like any other.
  for (const char* name : {"f1", "f2", ".hidden"}) writeBytes(data.file("dir").getChildFile(name), "x");
  for (const char* name : {"d1", "d2", "d3", "d4", "d5"}) data.file("dir").getChildFile(name).createDirectory();

  EXPECT_EQ(file->countFiles("dir"), 3);
  EXPECT_EQ(file->countFolders("dir"), 5);
  EXPECT_EQ(file->countFiles("nothing-here"), 0);

  FileNameBuffer names[8];
  std::memset(names, 0, sizeof names);
  // The return value is the total of five folders, although only two names fit. names[2] stays
  // zero from the memset.
  EXPECT_EQ(file->listFolders("dir", 2, names), 5);
  const std::set<std::string> folders = {"d1", "d2", "d3", "d4", "d5"};
  EXPECT_TRUE(folders.count(names[0]) && folders.count(names[1]));
  EXPECT_STREQ(names[2], "");  // beyond the capacity nothing is written

  // Files and folders together make eight, which exactly fills the buffer.
  EXPECT_EQ(file->listEntries("dir", 8, names), 8);
  EXPECT_EQ(file->listFiles("dir", 8, nullptr), -14);
}

TEST_F(FileLayerTest, DeletingFilesAndFolders) {
  // Deleting something that does not exist counts as success.
  EXPECT_EQ(file->deleteFile("never-there.txt"), 0);
  EXPECT_EQ(file->deleteFolder("never-there"), 0);

  writeBytes(data.file("save/P0/B0/I0/Parametres"), "VOLUME 1\n");
  // deleteFile refuses a folder that still holds files. deleteFolder below removes P0 with
  // everything in it and keeps its parent.
  EXPECT_EQ(file->deleteFile("save\\P0"), -21);  // a folder goes only when empty
  EXPECT_EQ(file->deleteFile("save\\P0\\B0\\I0\\Parametres"), 0);
  EXPECT_FALSE(data.file("save/P0/B0/I0/Parametres").exists());

  writeBytes(data.file("save/P0/B0/I0/NomInstrument"), "Lead");
  EXPECT_EQ(file->deleteFolder("save\\P0"), 0);
  EXPECT_FALSE(data.file("save/P0").exists());
  EXPECT_TRUE(data.file("save").isDirectory());
}

TEST_F(FileLayerTest, RenameReplacesOnlyWhatHoldsNothing) {
  data.file("save/P0/I2").createDirectory();
  writeBytes(data.file("save/P0/I2/NomInstrument"), "Pad");
  data.file("save/P0/0").createDirectory();  // empty target
  // An empty folder may be replaced by the renamed one, so I2 moves with its content to 0.
  EXPECT_EQ(file->rename("save\\P0", "I2", "0"), 0);
  EXPECT_EQ(readBytes(data.file("save/P0/0/NomInstrument")), "Pad");
  EXPECT_FALSE(data.file("save/P0/I2").exists());

  writeBytes(data.file("save/P0/I1/NomInstrument"), "Keep");
  // A target with content is refused, and both folders keep their files.
  EXPECT_EQ(file->rename("save\\P0", "0", "I1"), -21);  // non-empty target
  EXPECT_EQ(readBytes(data.file("save/P0/I1/NomInstrument")), "Keep");
  EXPECT_EQ(readBytes(data.file("save/P0/0/NomInstrument")), "Pad");

  writeBytes(data.file("save/a.txt"), "A");
  writeBytes(data.file("save/b.txt"), "B");
  // A file target is overwritten by the source file.
  EXPECT_EQ(file->rename("save", "a.txt", "b.txt"), 0);  // a file target is replaced
  EXPECT_EQ(readBytes(data.file("save/b.txt")), "A");

  // Renaming to the same name succeeds and changes nothing; a missing source returns -21.
  EXPECT_EQ(file->rename("save", "b.txt", "b.txt"), 0);
  EXPECT_EQ(file->rename("save", "missing", "x"), -21);
}

TEST_F(FileLayerTest, DeletesAndRenamesNeverLeaveTheDataFolder) {
  // A sibling of the data folder holding one file; none of the attempts below may touch it.
  const juce::File outside = data.root().getSiblingFile(data.root().getFileName() + "-outside");
  writeBytes(outside.getChildFile("victim.txt"), "precious");
  const std::string outsideName = outside.getFileName().toStdString();
  writeBytes(data.file("save/x.txt"), "x");

  struct Attempt {
    const char* name;
    std::function<int32_t()> run;
  };
  // Each ".." climbs one level from the folder it starts in. "..\\name" from the data folder
  // reaches the sibling, while from save two are needed.
  const std::string up = "..\\" + outsideName;
  const std::string absolute = outside.getFullPathName().toStdString();
  // Covers ".." paths, absolute paths, a drive-letter path, and the data folder itself given as ""
  // or ".\\."; every one must return -21.
  const std::vector<Attempt> attempts = {
      {"deleteFile with ..", [&] { return file->deleteFile((up + "\\victim.txt").c_str()); }},
      {"deleteFile absolute", [&] { return file->deleteFile((absolute + "/victim.txt").c_str()); }},
      {"deleteFolder with ..", [&] { return file->deleteFolder(("save\\..\\" + up).c_str()); }},
      {"deleteFolder absolute", [&] { return file->deleteFolder(absolute.c_str()); }},
      {"deleteFolder of the data folder", [&] { return file->deleteFolder(""); }},
      {"deleteFolder of . ", [&] { return file->deleteFolder(".\\."); }},
      {"rename out of the folder", [&] { return file->rename("save", "x.txt", ("..\\" + up + "\\x.txt").c_str()); }},
      {"rename onto an outside file", [&] { return file->rename("save", "x.txt", ("..\\" + up + "\\victim.txt").c_str()); }},
      {"rename from outside", [&] { return file->rename("save", ("..\\" + up + "\\victim.txt").c_str(), "y.txt"); }},
      {"rename in an absolute folder", [&] { return file->rename(absolute.c_str(), "victim.txt", "z.txt"); }},
      {"drive-letter path", [&] { return file->deleteFile("C:\\victim.txt"); }},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    EXPECT_EQ(attempt.run(), -21);
  }
  // The outside file, the inside file and the data folder itself must all be unchanged after the
  // refusals.
  EXPECT_EQ(readBytes(outside.getChildFile("victim.txt")), "precious");
  EXPECT_EQ(readBytes(data.file("save/x.txt")), "x");
  EXPECT_TRUE(data.root().isDirectory());
  // The sibling lies outside data.root(), so the test removes it itself.
  outside.deleteRecursively();
}

TEST_F(FileLayerTest, ReservedSlotsDoNothing) {
  // These entry points do nothing and report 0.
  EXPECT_EQ(file->reservedOperation(), 0);
  EXPECT_EQ(file->moveFolder("a", "b"), 0);
  EXPECT_EQ(file->flush(), 0);
}

}  // namespace
}  // namespace lumo::presets
