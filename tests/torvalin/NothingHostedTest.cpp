// A wrapper instance that hosts no plug-in says why, where a user sees it:
// on the host's standard error and in the wrapper's log. It stays sane
// towards its host (the bypass alone, silence) and keeps the state a
// session gives it, so that saving that session again loses no sound.

#include "tests/torvalin/support/ProbeFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace torvalin_test;

// Whatever the process writes to its standard error while it lives.
class StderrCapture {
public:
  explicit StderrCapture(const fs::path& file) : mFile(file) {
    std::fflush(stderr);
    mSaved = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    return TestFolders::readFile(mFile);
  }

private:
  void restore() {
    if (mSaved < 0) return;
    std::fflush(stderr);
    ::dup2(mSaved, STDERR_FILENO);
    ::close(mSaved);
    mSaved = -1;
  }
  fs::path mFile;
  int mSaved = -1;
};

enum class Missing { NoFolderHoldsIt, NotAPlugin, ForeignVendor, ForeignIdentifier, Nothing };

struct NothingHostedCase {
  const char* name;
  Missing what;
};

void PrintTo(const NothingHostedCase& c, std::ostream* os) { *os << c.name; }

class NothingHosted : public ProbeFixture, public ::testing::WithParamInterface<NothingHostedCase> {
protected:
  // Arranges the case; answers the texts the user must read, each taken
  // from what the test set up.
  std::vector<std::string> arrange(Missing what) {
    const std::string probeFile = (fs::path(TORVALIN_PROBE_DIR) / "Lumo V2.so").string();
    switch (what) {
      case Missing::NoFolderHoldsIt: {
        const fs::path empty = folders.root() / "empty";
        fs::create_directories(empty);
        ::setenv("VST_PATH", ("build/plugin:" + empty.string()).c_str(), 1);
        return {"\"Lumo V2.so\" is in none of the folders searched: " + empty.string() + "/, " +
                    (folders.home() / ".vst").string() + "/, /usr/local/lib/vst/, /usr/lib/vst/.",
                "Ignored in VST_PATH: \"build/plugin\", not absolute", "\"$PWD/build/plugin\""};
      }
      case Missing::NotAPlugin: {
        const fs::path folder = folders.root() / "notaplugin";
        folders.writeFile(folder / "Lumo V2.so", "not a shared object\n");
        ::setenv("VST_PATH", folder.c_str(), 1);
        return {"\"" + (folder / "Lumo V2.so").string() + "\" could not be loaded as a plug-in"};
      }
      case Missing::ForeignVendor:
        configure([](ProbeConfig& c) { std::strcpy(c.vendor, "Someone Else"); });
        return {"\"" + probeFile + "\" is refused: its vendor is \"Someone Else\", not Corvane."};
      case Missing::ForeignIdentifier:
        configure([](ProbeConfig& c) { c.uniqueId = 12345; });
        return {"\"" + probeFile + "\" is refused: its unique identifier 12345 is not Lumo V2's."};
      case Missing::Nothing: return {};
    }
    return {};
  }

  std::string log() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(folders.logFolder()))
      if (entry.path().filename().string().rfind("wrapper.log_", 0) == 0) text += TestFolders::readFile(entry.path());
    return text;
  }
};

TEST_P(NothingHosted, TheUserIsToldWhyOnTheConsoleAndInTheLog) {
  const NothingHostedCase c = GetParam();
  folders.writeLogConf("OutputFile wrapper.log\nfakehost error\n");
  const std::vector<std::string> expected = arrange(c.what);
  std::string console;
  {
    StderrCapture capture(folders.root() / "stderr.txt");
    auto effect = start();
    ASSERT_NE(effect, nullptr);
    if (c.what == Missing::Nothing) {
      EXPECT_GT(effect->parameterIDs().size(), 1u) << "the probe is hosted";
    } else {
      EXPECT_EQ(effect->parameterIDs(), std::vector<std::string>{kBypassID}) << "only the bypass is shown";
    }
    console = capture.text();
  }
  wrapper.reset();  // the last instance gone: the log is drained and closed
  const std::string logged = log();

  const std::string headline = "no plug-in to host; this instance stays silent. ";
  if (c.what == Missing::Nothing) {
    EXPECT_EQ(console.find(headline), std::string::npos) << console;
    EXPECT_EQ(logged.find(headline), std::string::npos) << logged;
    return;
  }
  EXPECT_NE(console.find("torvalin.so: " + headline), std::string::npos) << console;
  EXPECT_NE(logged.find("| fakehost        | error  | " + headline), std::string::npos) << logged;
  for (const auto& text : expected) {
    EXPECT_NE(console.find(text), std::string::npos) << "console lacks: " << text << "\n" << console;
    EXPECT_NE(logged.find(text), std::string::npos) << "log lacks: " << text << "\n" << logged;
  }
}

INSTANTIATE_TEST_SUITE_P(Wrapper, NothingHosted,
                         ::testing::Values(NothingHostedCase{"NoFolderHoldsIt", Missing::NoFolderHoldsIt},
                                           NothingHostedCase{"NotAPlugin", Missing::NotAPlugin},
                                           NothingHostedCase{"ForeignVendor", Missing::ForeignVendor},
                                           NothingHostedCase{"ForeignIdentifier", Missing::ForeignIdentifier},
                                           NothingHostedCase{"Hosted", Missing::Nothing}),
                         [](const auto& info) { return std::string(info.param.name); });

// A session saved with the instrument, opened where the wrapper finds none
// and saved again, then opened with the instrument: the sound is the one
// first saved.
class UnhostedState : public ProbeFixture {};

TEST_F(UnhostedState, AnInstanceWithoutAPluginKeepsTheStateItIsGiven) {
  std::vector<std::uint8_t> saved;
  {
    auto hosted = start();
    ASSERT_NE(hosted, nullptr);
    saved = hosted->getChunk(kProductCode);
  }
  // The payload: from its offset, as long as the size beyond the fixed part says.
  const auto payloadOf = [](const std::vector<std::uint8_t>& block) {
    if (block.size() <= static_cast<std::size_t>(kAAX_ChunkFixedSize)) return std::vector<std::uint8_t>();
    const auto from = block.begin() + static_cast<std::ptrdiff_t>(kAAX_ChunkPayloadOffset);
    return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(block.size() - kAAX_ChunkFixedSize));
  };
  const std::vector<std::uint8_t> payload = payloadOf(saved);
  ASSERT_FALSE(payload.empty()) << "the probe's state has a payload";
  wrapper.reset();

  std::vector<std::uint8_t> resaved;
  {
    const fs::path empty = folders.root() / "empty";
    fs::create_directories(empty);
    ::setenv("VST_PATH", empty.c_str(), 1);
    auto unhosted = start();
    ASSERT_NE(unhosted, nullptr);
    ASSERT_EQ(unhosted->parameterIDs(), std::vector<std::string>{kBypassID});
    ASSERT_EQ(unhosted->setChunk(kProductCode, saved), AAX_SUCCESS);
    resaved = unhosted->getChunk(kProductCode);
  }
  wrapper.reset();
  EXPECT_EQ(payloadOf(resaved), payload)
      << "the state survives a save where the plug-in was missing";

  ::setenv("VST_PATH", TORVALIN_PROBE_DIR, 1);
  auto again = start();
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->setChunk(kProductCode, resaved), AAX_SUCCESS);
  const std::vector<unsigned char> restored = probe.lastChunk();
  EXPECT_EQ(std::vector<std::uint8_t>(restored.begin(), restored.end()), payload) << "the plug-in gets its state back";
}

}  // namespace
