#pragma once
// torvalin.so loaded and described through the test host, ready to create
// instances. Declare it after the TestFolders of the test (the environment
// must be in place before the wrapper loads).

#include "tools/torvalinhost/HostedEffect.h"
#include "tools/torvalinhost/WrapperModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace torvalin_test {

using lumo::torvalinhost::EffectSettings;
using lumo::torvalinhost::HostedEffect;

class LoadedWrapper {
public:
  explicit LoadedWrapper(const std::string& path) {
    loaded = module.load(path);
    if (loaded) described = module.describe(collection);
  }

  // A created instance, or null (with a test failure) when creation fails.
  std::unique_ptr<HostedEffect> instance(EffectSettings settings = {}) {
    if (!loaded || collection.effects().empty()) {
      ADD_FAILURE() << "the wrapper did not load or describe: " << module.error();
      return nullptr;
    }
    auto effect = std::make_unique<HostedEffect>(*collection.effects().front().second, settings);
    std::string error;
    if (!effect->create(error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return effect;
  }

  lumo::torvalinhost::WrapperModule module;
  lumo::torvalinhost::RecordingCollection collection;
  bool loaded = false;
  AAX_Result described = AAX_ERROR_NULL_OBJECT;
};

// The product code the wrapper and the instrument share ('LUJ').
constexpr AAX_CTypeID kProductCode = AAX_FourCC('\0', 'L', 'U', 'J');
constexpr const char* kBypassID = "MasterBypassID";

}  // namespace torvalin_test
