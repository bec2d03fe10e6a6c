// The X error check of the test display (tests/support/TestDisplay.h), seen
// from outside: a program whose tests make bad requests on purpose must fail
// each of those tests with the error named, and pass its clean test.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProbeRun {
  int status = -1;
  std::string output;
};

ProbeRun runProbe() {
  ProbeRun run;
  const std::string command = std::string("'") + LUMO_X_ERROR_PROBE + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  run.status = ::pclose(pipe);
  return run;
}

// The output of one test: from its start to its result line.
std::string reportOf(const std::string& output, const std::string& test) {
  const std::size_t start = output.find("[ RUN      ] " + test + "\n");
  if (start == std::string::npos) return {};
  const std::size_t result = output.find("] " + test, start + 14 + test.size());
  if (result == std::string::npos) return output.substr(start);
  return output.substr(start, output.find('\n', result) - start);
}

TEST(XErrorCheck, FailsEveryTestThatMadeAnXErrorNamingItAndNoOther) {
  const ProbeRun run = runProbe();
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
  const struct {
    const char* test;
    bool fails;
  } cases[] = {
      {"XErrorProbe.ABadRequestOnTheDisplaysConnection", true},
      {"XErrorProbe.ACleanTestAfterIt", false},
      {"XErrorProbe.ABadRequestOnAnotherConnection", true},
      // Windows often close there, after the test's body.
      {"BadRequestAtTheEnd.InTheFixturesDestruction", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    const std::string report = reportOf(run.output, c.test);
    ASSERT_FALSE(report.empty()) << run.output;
    if (c.fails) {
      EXPECT_NE(report.find("X error during the test (1x): BadAtom (invalid Atom parameter), error code 5"), std::string::npos) << report;
      EXPECT_NE(report.find("X_ChangeProperty (major code 18, minor code 0)"), std::string::npos) << report;
      EXPECT_NE(report.find("[  FAILED  ] " + std::string(c.test)), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("X error"), std::string::npos) << report;
      EXPECT_NE(report.find("[       OK ] " + std::string(c.test)), std::string::npos) << report;
    }
  }
}

}  // namespace
