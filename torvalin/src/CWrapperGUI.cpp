/*
 * Connects the host format's editor callbacks to the hosted plug-in. When the host makes its view
 * container, the GUI finds the instance's parameters object, keeps its hosted plug-in and opens
 * that plug-in's editor in the container. Later size queries, timer ticks and the container's
 * deletion go to the same object, each inside Guarded, so an exception ends in the log instead of
 * reaching the host.
 */
#include "torvalin/src/CWrapperGUI.h"

#include "torvalin/src/Torvalin_Parameters.h"
#include "torvalin/src/log/CLog.h"

#include <exception>

namespace {

constexpr const char* kCategory = "gui";

// Nothing may unwind into the host: a failed check inside the plug-in's
// editor calls ends in the log.
template <class Call>
void Guarded(const char* what, Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    LogError(kCategory, what, " failed: ", error.what());
  } catch (...) {
    LogError(kCategory, what, " failed");
  }
}

}  // namespace

AAX_IEffectGUI* CWrapperGUI::Create() {
  LogDebug(kCategory, "create gui aax callback");
  return new CWrapperGUI();
}

CWrapperGUI::CWrapperGUI() { LogDebug(kCategory, "CWrapperGUI::CTOR"); }

CWrapperGUI::~CWrapperGUI() {
  LogDebug(kCategory, "CWrapperGUI::DTOR");
  mHost = nullptr;
}

void CWrapperGUI::CreateViewContainer() {
  LogDebug(kCategory, "CWrapperGUI::CreateViewContainer");
  auto* parameters = dynamic_cast<Torvalin_Parameters*>(GetEffectParameters());
  // A parameters object of another type leaves mHost unset, and no editor opens.
  if (parameters == nullptr) return;
  mHost = parameters->Host();
  if (mHost != nullptr) Guarded("CreateGUI", [&] { mHost->CreateGUI(GetViewContainer()); });
}

void CWrapperGUI::CreateViewContents() { LogDebug(kCategory, "CWrapperGUI::CreateViewContents"); }

void CWrapperGUI::DeleteViewContainer() {
  LogDebug(kCategory, "CWrapperGUI::DeleteViewContainer");
  if (mHost != nullptr) Guarded("CloseGUI", [&] { mHost->CloseGUI(); });
}

AAX_Result CWrapperGUI::GetViewSize(AAX_Point* ioSize) {
  LogDebug(kCategory, "CWrapperGUI::GetViewSize");
  if (mHost == nullptr || ioSize == nullptr) return AAX_SUCCESS;
  Guarded("GetViewSize", [&] {
    // The host's values seed the query and are written back only after the plug-in answers, so an
    // exception leaves the point unchanged.
    float width = ioSize->horz;
    float height = ioSize->vert;
    mHost->GetViewSize(width, height);
    ioSize->horz = width;
    ioSize->vert = height;
  });
  return AAX_SUCCESS;
}

AAX_Result CWrapperGUI::TimerWakeup() {
  if (mHost != nullptr) Guarded("TimerWakeup", [&] { mHost->TimerWakeup(); });
  return AAX_SUCCESS;
}
