#pragma once
// What the host offers an effect-parameters object: the instance's sample
// rate and the delivery of packets to the algorithm's data-in ports (the
// host copies the latest packet of a port into its context field before the
// next process call).

#include "platform/aax/AAX.h"

class AAX_IController {
public:
  virtual AAX_Result GetSampleRate(float* outSampleRate) const = 0;
  virtual AAX_Result PostPacket(AAX_CFieldIndex inField, const void* inPayload, std::uint32_t inSize) = 0;

protected:
  ~AAX_IController() = default;
};
