// The text primitives of the file layer on real files: tokens, numbers and
// lines, with every line ending the library's readers accept.

#include "tests/support/TestDataFolder.h"
#include "presets/CCPFileIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumo::presets {
namespace {

using testing::TestDataFolder;
using testing::writeBytes;

// Fixture giving each test its own data folder. openWith rewrites the same "text.bin" each time,
// so a case's file must be closed before the next case writes it. It checks the open with EXPECT
// rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
class TextReadingTest : public ::testing::Test {
 protected:
  // A file object open for reading on a file holding exactly `bytes`.
  std::unique_ptr<CCPFileIO> openWith(const std::string& bytes) {
    writeBytes(data.file("text.bin"), bytes);
    auto file = CCPFileIO::create(nullptr);
    // Zero is the success code of openInDataFolder; the returned object is handed back even if the
    // open failed, so later reads report errors instead of crashing the helper.
    EXPECT_EQ(file->openInDataFolder("text.bin", "rb"), 0);
    return file;
  }

  TestDataFolder data;
};

// One expected call: the code readToken returns and the text left in the buffer. In these cases
// -27 marks the end of the file and always comes with an empty buffer.
struct TokenStep {
  int32_t code;
  std::string token;
};

struct TokenCase {
  const char* name;
  std::string bytes;
  std::vector<TokenStep> steps;
};

TEST_F(TextReadingTest, TokensAreRunsOfPrintableBytes) {
  const std::string longToken(300, 'a');
  // Blanks, CR, LF, braces, '|', '~', DEL and high bytes all end a token. A NUL standing alone
  // between blanks reads as an empty token with code 0. A run of 300 'a' comes back cut to 255
  // characters, and the rest of the run is skipped, so the next call yields "b".
  const std::vector<TokenCase> cases = {
      {"delimiters and braces", std::string("  abc{def\r\n"), {{0, "abc"}, {0, "def"}, {-27, ""}}},
      {"high bytes split", std::string("na\xE9me "), {{0, "na"}, {0, "me"}, {-27, ""}}},
      {"end of file right after a token", "last", {{0, "last"}, {-27, ""}}},
      {"empty file", "", {{-27, ""}}},
      {"LF, CR LF and CR", "one\ntwo\r\nthree\rfour", {{0, "one"}, {0, "two"}, {0, "three"}, {0, "four"}, {-27, ""}}},
      {"NUL inside a file", std::string("x \0 y", 5), {{0, "x"}, {0, ""}, {0, "y"}, {-27, ""}}},
      {"NUL ends a token", std::string("ab\0cd", 5), {{0, "ab"}, {0, "cd"}, {-27, ""}}},
      {"over-long token is cut and passed over", longToken + " b", {{0, std::string(255, 'a')}, {0, "b"}, {-27, ""}}},
      {"only delimiters", " \t\r\n~|}{\x7F\x80\xFF", {{-27, ""}}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openWith(c.bytes);
    for (const TokenStep& step : c.steps) {
      char buffer[fileio::kTextBufferSize];
      // The buffer is filled with 'x' so that a reader that leaves old bytes or writes no
      // terminator shows stray 'x's in the comparison, even on the -27 steps.
      std::memset(buffer, 'x', sizeof buffer);
      EXPECT_EQ(file->readToken(buffer), step.code);
      EXPECT_EQ(std::string(buffer), step.token);
    }
    // Closing before the next case rewrites text.bin.
    file->close();
  }
}

// With a size of 4, at most 3 characters plus the terminator are stored: "abcdefgh" yields "abc",
// and the rest of that run is skipped, so the second call yields "ij".
TEST_F(TextReadingTest, SmallTokenBufferIsNeverOverrun) {
  auto file = openWith("abcdefgh ij");
  char buffer[6] = {0, 0, 0, 0, 0, 0};
  char guard[4] = {'G', 'G', 'G', 'G'};
  EXPECT_EQ(file->readToken(buffer, 4), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(file->readToken(buffer, 4), 0);
  EXPECT_STREQ(buffer, "ij");
  EXPECT_EQ(std::string(guard, 4), "GGGG");
}

struct FloatStep {
  int32_t code;
  float value;
};

struct FloatCase {
  const char* name;
  std::string bytes;
  std::vector<FloatStep> steps;
};

// As with atof, text without a number reads as 0 with code 0, "12abc" reads as 12, and values
// beyond the float range become plus or minus infinity.
TEST_F(TextReadingTest, FloatsReadLikeAtofInTheCLocale) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<FloatCase> cases = {
      {"scientific with three-digit exponent", "5.000000e-001\n", {{0, 0.5f}, {-27, 0.0f}}},
      {"no number reads as zero", "abc ", {{0, 0.0f}}},
      {"signs and CR LF", "-1.5e+02\r\n+2\r\n", {{0, -150.0f}, {0, 2.0f}}},
      {"CR alone", "7.5e-01\r2.5e-01\r", {{0, 0.75f}, {0, 0.25f}}},
      {"number at the very end of the file", "0.75", {{0, 0.75f}, {-27, 0.0f}}},
      {"beyond the float range", "1e300 -1e300", {{0, inf}, {0, -inf}}},
      {"leading number text", "12abc", {{0, 12.0f}}},
      {"empty file", "", {{-27, 0.0f}}},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openWith(c.bytes);
    for (const FloatStep& step : c.steps) {
      float value = -99.0f;
      EXPECT_EQ(file->readFloat(&value), step.code);
      // On a failing step the value must keep its -99 sentinel, so a reader may store only on
      // success.
      if (step.code == 0) EXPECT_EQ(value, step.value);
      else EXPECT_EQ(value, -99.0f);  // nothing stored on failure
    }
  }
}

struct IntLineCase {
  const char* name;
  std::string bytes;
  std::vector<std::pair<int32_t, int32_t>> steps;  // code, value
};

// An empty line returns -27 yet the next call still reads 5, so -27 here is not only the end of
// the file. Values past 32 bits clamp to INT32_MAX or INT32_MIN.
TEST_F(TextReadingTest, IntegerLinesTakeTheLeadingInteger) {
  const std::vector<IntLineCase> cases = {
      {"blanks, sign, trailing text", "  -42xyz\n", {{0, -42}, {-27, 0}}},
      {"empty line", "\n5\n", {{-27, 0}, {0, 5}}},
      {"LF, CR LF, CR and end of file", "12\r\n34\r56\n78", {{0, 12}, {0, 34}, {0, 56}, {0, 78}, {-27, 0}}},
      {"no digits", "abc\n", {{0, 0}}},
      {"too large saturates", "99999999999\n-99999999999\n", {{0, INT32_MAX}, {0, INT32_MIN}}},
  };
  for (const IntLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openWith(c.bytes);
    for (const auto& [code, value] : c.steps) {
      int32_t got = -7;
      EXPECT_EQ(file->readIntLine(&got), code);
      EXPECT_EQ(got, code == 0 ? value : -7);
    }
  }
}

// A preset file's header, a comment and parameter lines read the same with
// every line ending.
TEST_F(TextReadingTest, PresetLinesReadAlikeWithEveryLineEnding) {
  for (const std::string eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : eol == "\r\n" ? "CR LF" : "CR");
    auto file = openWith("Nom du fichier      : Bank" + eol + "# a comment" + eol + "VOLUME 7.500000e-001" + eol +
                         "ENC 2" + eol + "ENC 3" + eol + "CUTOFF 2.5e-01" + eol);
    char token[fileio::kTextBufferSize];
    char scratch[fileio::kTextBufferSize];
    float value = 0.0f;
    int32_t whole = 0;

    ASSERT_EQ(file->readToken(token), 0);
    EXPECT_STREQ(token, "Nom");
    // skipLine drops the rest of the header line after "Nom", up to and including its line end,
    // whichever of the three it is.
    EXPECT_EQ(file->skipLine(sizeof scratch, scratch), 0);
    ASSERT_EQ(file->readToken(token), 0);
    EXPECT_STREQ(token, "#");
    EXPECT_EQ(file->skipLine(sizeof scratch, scratch), 0);

    ASSERT_EQ(file->readToken(token), 0);
    EXPECT_STREQ(token, "VOLUME");
    ASSERT_EQ(file->readFloat(&value), 0);
    EXPECT_EQ(value, 0.75f);

    ASSERT_EQ(file->readToken(token), 0);
    EXPECT_STREQ(token, "ENC");
    ASSERT_EQ(file->readToken(token), 0);
    EXPECT_STREQ(token, "2");
    // The second "ENC" is read and ignored. readIntLine then takes "3" and consumes the line end,
    // so "CUTOFF" is the next token.
    ASSERT_EQ(file->readToken(token), 0);  // the repeated name
    ASSERT_EQ(file->readIntLine(&whole), 0);
    EXPECT_EQ(whole, 3);

    ASSERT_EQ(file->readToken(token), 0);
    EXPECT_STREQ(token, "CUTOFF");
    ASSERT_EQ(file->readFloat(&value), 0);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(file->readToken(token), -27);
    EXPECT_TRUE(file->isEndOfFile());
  }
}

// Token, float and integer readers return -21 with no open file or a null buffer. skipLine returns
// -14 in both cases, and so does readToken on a file opened only for writing.
TEST_F(TextReadingTest, TextReadersRefuseWithoutAnOpenFileOrBuffer) {
  auto closed = CCPFileIO::create(nullptr);
  char token[fileio::kTextBufferSize];
  float value = 0.0f;
  int32_t whole = 0;
  EXPECT_EQ(closed->readToken(token), -21);
  EXPECT_EQ(closed->readFloat(&value), -21);
  EXPECT_EQ(closed->readIntLine(&whole), -21);
  EXPECT_EQ(closed->readIntLine2(&whole), -21);
  EXPECT_EQ(closed->skipLine(sizeof token, token), -14);

  auto open = openWith("abc\n");
  EXPECT_EQ(open->readToken(nullptr, 10), -21);
  EXPECT_EQ(open->readFloat(nullptr), -21);
  EXPECT_EQ(open->readIntLine(nullptr), -21);
  EXPECT_EQ(open->skipLine(10, nullptr), -14);

  // A file open only for writing has no read stream.
  auto writing = CCPFileIO::create(nullptr);
  ASSERT_EQ(writing->openInDataFolder("out.txt", "wb"), 0);
  EXPECT_EQ(writing->readToken(token), -14);
  EXPECT_EQ(writing->close(), 0);
}

}  // namespace
}  // namespace lumo::presets
