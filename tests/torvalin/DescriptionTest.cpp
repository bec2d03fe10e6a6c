// The wrapper's description as a host of its format records it, call by
// call, and what the wrapper does when the host has no descriptor to give.

#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/TestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace torvalin_test;
using lumo::torvalinhost::DescriptionFailures;
using lumo::torvalinhost::RecordingCollection;
using lumo::torvalinhost::WrapperModule;

// Sixteen auxiliary output stem calls, numbered 0 to 15 in order.
std::vector<std::string> Stems() {
  std::vector<std::string> calls;
  for (int i = 0; i < 16; ++i) calls.push_back("AddAuxOutputStem(0, 0x10002, OutputStem_" + std::to_string(i) + ")");
  return calls;
}

// Joins the lists in order, so each case below reads as the full sequence of calls.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The order matters: the recorded calls are compared as whole vectors.
const std::vector<std::string> kComponentFields = {
    "AddAudioIn(5)",
    "AddAudioOut(6)",
    "AddAudioBufferLength(7)",
    "AddMIDINode(2, 0, Lumo V2, 0xffff)",
    "AddMIDINode(3, 1, Lumo V2, 0xffff)",
    "AddMIDINode(4, 3, Lumo V2, 0xffff)",
    "AddSampleRate(1)",
    "AddDataInPort(0, 4, 1)",
    "AddPrivateData(8, 8, 0)",
};

const std::vector<std::string> kProperties = {
    "NewPropertyMap",
    "AddProperty(11, 0x436f7276)",  // manufacturer 'Corv'
    "AddProperty(12, 0x4c554a)",    // product 'LUJ'
    "AddProperty(60, 0x1)",
    "AddProperty(151, 0x0)",
    "AddProperty(51, 0x10002)",
    "AddProperty(52, 0x10002)",
    "AddProperty(13, 0x4c554a)",    // native plug-in 'LUJ'
    "AddProperty(58, 0x7fffffff)",
    "AddProcessProc_Native(proc, properties, null, null, null)",
};

// The last three calls of every case, including the failing ones.
const std::vector<std::string> kPackage = {"SetManufacturerName(Corvane)", "AddPackageName(Lumo V2)",
                                           "SetPackageVersion(1)"};

// failures tells the recording collection which creations to refuse. The "-> null" entries in each
// case's calls show which one each case refuses.
struct DescriptionCase {
  const char* name;
  DescriptionFailures failures;
  AAX_Result result;
  std::vector<std::string> calls;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class Description : public ::testing::TestWithParam<DescriptionCase> {};

// Each case gets fresh folders, a freshly loaded module and a new collection, so no recording
// carries over between cases.
TEST_P(Description, RecordsTheCallsInOrder) {
  const DescriptionCase& c = GetParam();
  TestFolders folders;
  WrapperModule module;
  ASSERT_TRUE(module.load(TORVALIN_MODULE)) << module.error();
  RecordingCollection collection(c.failures);
  EXPECT_EQ(module.describe(collection), c.result);
  // Exact vector equality: the count, order and arguments of every call must all match.
  EXPECT_EQ(collection.calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Wrapper, Description,
    ::testing::Values(
        DescriptionCase{"complete",
                        {},
                        AAX_SUCCESS,
                        Concat({{"NewDescriptor", "NewComponentDescriptor", "AddName(Lumo V2)", "AddCategory(0x800)"},
                                kComponentFields,
                                Stems(),
                                kProperties,
                                {"AddComponent", "AddProcPtr(0)", "AddProcPtr(1)",
                                 "AddEffect(com.corvane.lumov2.torvalin)"},
                                kPackage})},
        // No property map: fields and stems, no properties, no process procedure, still a success.
        DescriptionCase{"no property map",
                        {false, false, true},
                        AAX_SUCCESS,
                        Concat({{"NewDescriptor", "NewComponentDescriptor", "AddName(Lumo V2)", "AddCategory(0x800)"},
                                kComponentFields,
                                Stems(),
                                {"NewPropertyMap -> null", "AddComponent", "AddProcPtr(0)", "AddProcPtr(1)",
                                 "AddEffect(com.corvane.lumov2.torvalin)"},
                                kPackage})},
        DescriptionCase{"no component descriptor",
                        {false, true, false},
                        AAX_ERROR_NULL_OBJECT,
                        Concat({{"NewDescriptor", "NewComponentDescriptor -> null"}, kPackage})},
        // The package is named whatever the result.
        DescriptionCase{"no effect descriptor",
                        {true, false, false},
                        AAX_ERROR_NULL_OBJECT,
                        Concat({{"NewDescriptor -> null"}, kPackage})}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) {
      // Test names allow only letters, digits and underscores, so "no property map" becomes
      // "no_property_map".
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// canUnloadNow reports busy while any instance lives. The braces destroy the instance before the
// last check, which must then succeed again.
TEST(WrapperModule, ExportsTheEntryPointsAndCountsLiveObjects) {
  TestFolders folders;
  LoadedWrapper wrapper(TORVALIN_MODULE);
  ASSERT_TRUE(wrapper.loaded) << wrapper.module.error();
  ASSERT_EQ(wrapper.described, AAX_SUCCESS);
  EXPECT_EQ(wrapper.module.canUnloadNow(), AAX_SUCCESS);
  {
    auto effect = wrapper.instance();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(wrapper.module.canUnloadNow(), AAX_ERROR_BUSY) << "an instance lives";
  }
  EXPECT_EQ(wrapper.module.canUnloadNow(), AAX_SUCCESS);
}

}  // namespace
