#pragma once
// The parameter changes of one process call: one value queue per changed
// parameter, each a list of (sample offset, value) points in offset order.
// Storage is fixed when the parameter count is known (setMaxParameters on the
// main thread); filling, reading and clearing on the audio thread allocate
// nothing: a queue beyond the count or a point beyond a queue's room is refused.

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "torvalin/src/vst3/Vst3HostObject.h"

#include <memory>
#include <vector>

namespace torvalin::vst3 {

class ParamValueQueue final : public Vst3HostObject<Steinberg::Vst::IParamValueQueue> {
public:
  static constexpr Steinberg::int32 kMaxPoints = 16;

  ParamValueQueue() { mPoints.reserve(kMaxPoints); }

  void reset(Steinberg::Vst::ParamID id) {
    mId = id;
    mPoints.clear();
  }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                         Steinberg::Vst::ParamValue& value) override;
  // Keeps the points in offset order; a point at an offset already present replaces its value.
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

private:
  struct Point {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };
  Steinberg::Vst::ParamID mId = Steinberg::Vst::kNoParamId;
  std::vector<Point> mPoints;
};

class ParameterChanges final : public Vst3HostObject<Steinberg::Vst::IParameterChanges> {
public:
  // Room for this many queues (at least one). Not while a process call uses the list.
  void setMaxParameters(Steinberg::int32 count);
  void clearQueue() { mUsed = 0; }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  // The queue of that parameter (the existing one, or a new one); null when the list is full.
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

private:
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
  Steinberg::int32 mUsed = 0;
};

}  // namespace torvalin::vst3
