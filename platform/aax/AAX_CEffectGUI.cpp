/*
 * Holds the GUI's link to the effect parameters and its view container, and counts itself among
 * live objects; swapping containers tears the old view down before building the new one, and
 * Uninitialize drops the container before the parameters.
 */
#include "platform/aax/AAX_CEffectGUI.h"

#include "platform/aax/AAX_CEffectParameters.h"

AAX_CEffectGUI::AAX_CEffectGUI() { ++AAX_LiveObjectCount(); }

AAX_CEffectGUI::~AAX_CEffectGUI() { --AAX_LiveObjectCount(); }

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* inEffectParameters) {
  mEffectParameters = inEffectParameters;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
  SetViewContainer(nullptr);
  mEffectParameters = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* inContainer) {
  // Setting the same container again returns here, so its views are not rebuilt; passing null only
  // tears down the current one.
  if (inContainer == mViewContainer) return AAX_SUCCESS;
  if (mViewContainer != nullptr) {
    DeleteViewContainer();
    mViewContainer = nullptr;
  }
  if (inContainer != nullptr) {
    mViewContainer = inContainer;
    CreateViewContainer();
    CreateViewContents();
  }
  return AAX_SUCCESS;
}
