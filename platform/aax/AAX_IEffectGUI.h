#pragma once
// The editor object of one open plug-in window, created by the host through
// the description's AAX_eProcPtrID_Create_EffectGUI procedure and deleted by
// the host (virtual destructor) after Uninitialize. The host hands it the
// instance's effect-parameters object, then a view container (and null when
// the window goes away), and calls TimerWakeup periodically.

#include "platform/aax/AAX.h"

class AAX_IEffectParameters;
class AAX_IViewContainer;

class AAX_IEffectGUI {
public:
  virtual ~AAX_IEffectGUI() = default;

  virtual AAX_Result Initialize(AAX_IEffectParameters* inEffectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result NotificationReceived(AAX_CTypeID inType, const void* inData, std::uint32_t inSize) = 0;
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* inContainer) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* ioSize) = 0;
  virtual AAX_Result Draw() = 0;
  virtual AAX_Result TimerWakeup() = 0;
  virtual AAX_Result ParameterUpdated(AAX_CParamID inID) = 0;
};
