#pragma once
// The wrapper's editor object, one per open plug-in window. It draws
// nothing itself: the hosted plug-in's own editor opens inside the host's
// view container (its X11 window becomes the editor's parent), the host's
// timer becomes editor idle time, and the editor closes with the container.

#include "platform/aax/AAX_CEffectGUI.h"

class IFakeHost;

class CWrapperGUI final : public AAX_CEffectGUI {
public:
  // The creation procedure registered with the effect description.
  static AAX_IEffectGUI* Create();

  CWrapperGUI();
  ~CWrapperGUI() override;

  // The editor's size; the point stays as passed without a hosted plug-in.
  AAX_Result GetViewSize(AAX_Point* ioSize) override;
  AAX_Result TimerWakeup() override;

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  IFakeHost* mHost = nullptr;  // the instance's hosted plug-in, not owned
};
