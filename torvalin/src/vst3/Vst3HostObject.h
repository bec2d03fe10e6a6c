#pragma once
// The base of host-side objects that live inside their owner (change lists,
// value queues, event lists): they answer FUnknown and their own interface
// and count no references, because the owner alone decides their lifetime
// and plug-ins use them only during the call that hands them over.

#include "pluginterfaces/base/funknown.h"

namespace torvalin::vst3 {

template <class Interface>
class Vst3HostObject : public Interface {
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override {
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid)) {
      *object = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

protected:
  Vst3HostObject() = default;
  ~Vst3HostObject() = default;
};

}  // namespace torvalin::vst3
