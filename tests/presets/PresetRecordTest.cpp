// Preset records with their parameters and attributes, and the value codec.

#include "presets/PresetRecord.h"
#include "presets/PresetValueCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace lumo::presets {
namespace {

// A new record has the placeholder name, -1 for its own index and for each of its three origin
// coordinates, and empty parameter and attribute lists. Out-of-range lookups return null, both
// index 0 on an empty list and a negative index.
TEST(PresetRecordTest, NewRecordDefaults) {
  PresetRecord record;
  EXPECT_EQ(record.name(), "Preset?");
  EXPECT_EQ(record.index, -1);
  EXPECT_EQ(record.originBank, -1);
  EXPECT_EQ(record.originSubBank, -1);
  EXPECT_EQ(record.originPreset, -1);
  EXPECT_EQ(record.parameterCount(), 0);
  EXPECT_EQ(record.attributeCount(), 0);
  EXPECT_EQ(record.parameterAt(0), nullptr);
  EXPECT_EQ(record.attributeAt(-1), nullptr);
  EXPECT_EQ(record.setName("Lead"), 0);
  EXPECT_EQ(record.name(), "Lead");
}

// Each case gives the input text, the code addAttributeText should return, and the name and value
// expected afterwards. A null expected name marks a refused text, which must return -1 and leave
// the list empty.
TEST(PresetRecordTest, AttributeTextsSplitAtTheFirstEquals) {
  struct Case {
    const char* text;
    int32_t code;
    const char* name;
    const char* value;
  };
  // Only the first '=' splits, so "a=b=c" keeps "b=c" as its value. An empty name or an empty
  // value on either side of it is still accepted. Text with no '=', empty text and a null pointer
  // are all refused.
  const Case cases[] = {
      {"a=b=c", 0, "a", "b=c"}, {"=x", 0, "", "x"}, {"x=", 0, "x", ""},
      {"abc", -1, nullptr, nullptr}, {"", -1, nullptr, nullptr}, {nullptr, -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE needs a printable label, so the null case is traced as "(null)" instead of
    // being passed through as a null pointer.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    PresetRecord record;
    EXPECT_EQ(record.addAttributeText(c.text), c.code);
    if (c.name == nullptr) {
      EXPECT_EQ(record.attributeCount(), 0);
      continue;
    }
    ASSERT_EQ(record.attributeCount(), 1);
    EXPECT_STREQ(record.attributeAt(0)->name(), c.name);
    EXPECT_STREQ(record.attributeAt(0)->value(), c.value);
  }
}

// A repeated name still returns 0 but keeps the first value. Three additions with "k", "k" and "K"
// therefore leave two attributes, and "k" keeps "1".
TEST(PresetRecordTest, FirstValueOfAnAttributeNameStays) {
  PresetRecord record;
  EXPECT_EQ(record.addAttributeText("k=1"), 0);
  EXPECT_EQ(record.addAttributeText("k=2"), 0);
  EXPECT_EQ(record.addAttributeText("K=3"), 0);  // names compare byte for byte
  ASSERT_EQ(record.attributeCount(), 2);
  EXPECT_STREQ(record.attributeAt(0)->value(), "1");
  // Lookup also matches exact bytes: "K" is found, but "k " with a trailing space is not.
  EXPECT_TRUE(record.hasAttribute("K"));
  EXPECT_FALSE(record.hasAttribute("k "));
  record.clearAttributes();
  EXPECT_EQ(record.attributeCount(), 0);
}

// A parameter name holds at most 255 bytes before its terminator. At 256 bytes setName returns -1
// and the earlier 255-byte name stays.
TEST(PresetRecordTest, ParametersHoldTextsUnder256Bytes) {
  PresetParameter parameter;
  EXPECT_EQ(parameter.name(), "");
  EXPECT_EQ(parameter.setName("VOLUME"), 0);
  EXPECT_EQ(parameter.setName(std::string(255, 'n').c_str()), 0);
  EXPECT_EQ(parameter.name().size(), 255u);
  EXPECT_EQ(parameter.setName(std::string(256, 'm').c_str()), -1);
  EXPECT_EQ(parameter.name(), std::string(255, 'n'));
  // A null value is refused. A value text is kept exactly as written, not reformatted as a number.
  EXPECT_EQ(parameter.setValue(nullptr), -1);
  EXPECT_EQ(parameter.setValue("7.5e-01"), 0);
  EXPECT_EQ(parameter.value(), "7.5e-01");

  PresetRecord record;
  // The record owns a copy of the parameter. A null pointer is ignored, so the count stays 1 and
  // index 1 still returns null.
  record.addParameter(std::make_unique<PresetParameter>(parameter));
  record.addParameter(nullptr);
  ASSERT_EQ(record.parameterCount(), 1);
  EXPECT_EQ(record.parameterAt(0)->value(), "7.5e-01");
  EXPECT_EQ(record.parameterAt(1), nullptr);
}

// setName stores its own copy: changing the caller's buffer afterwards leaves "type" in place.
// Setting null returns the name to its unset state.
TEST(PresetRecordTest, AttributesStartUnsetAndCopyTheirTexts) {
  PresetAttribute attribute;
  EXPECT_EQ(attribute.name(), nullptr);
  EXPECT_EQ(attribute.value(), nullptr);
  char text[] = "type";
  attribute.setName(text);
  text[0] = 'X';
  EXPECT_STREQ(attribute.name(), "type");
  attribute.setName(nullptr);
  EXPECT_EQ(attribute.name(), nullptr);
}

// These helpers move a float to its 32-bit pattern and back through memcpy. Results are then
// compared bit for bit, which separates -0 from 0 and checks NaN payloads where == on floats could
// not.
uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float floatOf(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Each byte is coded on its own, so every byte value in every position
// coming back proves every bit pattern comes back.
TEST(PresetValueCodecTest, EveryBitPatternComesBackExactly) {
  const PresetValueCodec& codec = PresetValueCodec::instance();
  EXPECT_EQ(&codec, &PresetValueCodec::instance());
  // For each byte position k, every byte value is placed there while a fixed byte fills position
  // (k+1) mod 4. For example, k=3 with byte 0x80 gives the pattern 0x8000005A.
  for (int k = 0; k < 4; ++k) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      const uint32_t pattern = (byte << (8 * k)) | (0x5Au << (8 * ((k + 1) % 4)));
      const PresetValueCodec::Words words = codec.encode(floatOf(pattern));
      ASSERT_EQ(bitsOf(codec.decode(words)), pattern) << "byte " << k;
      // Every encoded word must be strictly positive, whatever bits the float had.
      for (int32_t w : words) ASSERT_GT(w, 0);
    }
  }
  // Zeros of both signs, the extremes, the smallest normal and subnormal values, both infinities
  // and three raw patterns go through the out-parameter overloads. Each must come back with every
  // bit equal.
  const float specials[] = {0.0f, -0.0f, 0.5f, 1.0f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            floatOf(0x7FC00001u), floatOf(0xFFFFFFFFu), floatOf(0x7F800001u)};
  for (float value : specials) {
    int32_t w0, w1, w2, w3;
    codec.encode(value, w0, w1, w2, w3);
    EXPECT_EQ(bitsOf(codec.decode(w0, w1, w2, w3)), bitsOf(value));
  }
}

// Word 0 is set to INT32_MIN. Only the lowest byte of the decoded pattern may then differ; the
// upper 24 bits must still match those of 0.25f.
TEST(PresetValueCodecTest, DamagedWordsDecodeWithoutSpillingAcrossBytes) {
  const PresetValueCodec& codec = PresetValueCodec::instance();
  const PresetValueCodec::Words good = codec.encode(0.25f);
  PresetValueCodec::Words damaged = good;
  damaged[0] = std::numeric_limits<int32_t>::min();
  const uint32_t bits = bitsOf(codec.decode(damaged));
  EXPECT_EQ(bits & 0xFFFFFF00u, bitsOf(0.25f) & 0xFFFFFF00u);
  // This set mixes negative, maximal and zero words that no encode produces. Only the fact that
  // decoding completes is tested, not its result.
  damaged = {-1, std::numeric_limits<int32_t>::max(), 0, -5};
  (void)codec.decode(damaged);  // defined for any input
}

}  // namespace
}  // namespace lumo::presets
