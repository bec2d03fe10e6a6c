#pragma once
// The parameters of one effect-parameters object, in the order added, found
// by identifier without allocating (safe on the audio thread), and the
// data-in packets that follow some of them.

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_CParameter.h"

#include <memory>
#include <vector>

class AAX_IController;

class AAX_CParameterManager {
public:
  // Takes ownership. A parameter whose identifier is already present is
  // deleted and false is answered.
  bool AddParameter(AAX_IParameter* inParameter);
  void RemoveAllParameters() { mParameters.clear(); }

  std::int32_t NumParameters() const { return static_cast<std::int32_t>(mParameters.size()); }
  AAX_IParameter* GetParameter(std::int32_t inIndex) const;
  AAX_IParameter* GetParameterByID(AAX_CParamID inID) const;

private:
  std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};

// Data-in packets generated from parameters: the default generator sends the
// parameter's real value as one 32-bit integer (0 or 1 for a switch).
class AAX_CPacketDispatcher {
public:
  void Initialize(AAX_IController* inController, AAX_CParameterManager* inParameters);
  AAX_Result RegisterPacket(AAX_CParamID inID, AAX_CFieldIndex inField);
  // Posts the packet of that parameter, if one is registered.
  AAX_Result Dispatch(AAX_CParamID inID);

private:
  struct Packet {
    std::string id;
    AAX_CFieldIndex field;
  };
  AAX_IController* mController = nullptr;
  AAX_CParameterManager* mParameters = nullptr;
  std::vector<Packet> mPackets;
};
