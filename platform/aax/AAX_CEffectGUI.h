#pragma once
// The base of every editor object: keeps the instance's effect-parameters
// object and the current view container, and turns container changes into
// the three steps a subclass implements: a new container is created (then
// its contents), or the old one is deleted (on null, and on Uninitialize).

#include "platform/aax/AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;

  AAX_Result Initialize(AAX_IEffectParameters* inEffectParameters) override;
  AAX_Result Uninitialize() override;
  AAX_Result NotificationReceived(AAX_CTypeID, const void*, std::uint32_t) override { return AAX_SUCCESS; }
  AAX_Result SetViewContainer(AAX_IViewContainer* inContainer) override;
  // Leaves the size as the caller passed it.
  AAX_Result GetViewSize(AAX_Point*) override { return AAX_SUCCESS; }
  AAX_Result Draw() override { return AAX_SUCCESS; }
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

protected:
  virtual void CreateViewContents() = 0;
  virtual void CreateViewContainer() = 0;
  virtual void DeleteViewContainer() = 0;

  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};
