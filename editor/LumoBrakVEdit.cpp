#include "editor/LumoBrakVEdit.h"

#include "editor/artwork/Artwork.h"
#include "editor/tables/ResourceIds.h"
#include "editor/tables/ToolBarLayout.h"
#include "platform/gui/CFrame.h"
#include "platform/juce/GuiToolkit.h"
#include "presets/UserDialogs.h"
#include "widgets/BitmapCache.h"

LumoBrakVEdit::LumoBrakVEdit(AudioEffect* effect, ILumoBrakVServices* services)
    : AEffGUIEditor(effect), services_(services) {
  const bool extraHeight = services_ != nullptr && services_->hostNeedsExtraHeight();
  rect.top = 0;
  rect.left = 0;
  rect.bottom = VstInt16(kHeight + (extraHeight ? kExtraHeight : 0));
  rect.right = VstInt16(kWidth);
  // Every editor of the process shares the cached pictures; the last one
  // to go releases them.
  BitmapCache::addUser();
}

LumoBrakVEdit::~LumoBrakVEdit() {
  closing_ = true;
  closeFrame();
  BitmapCache::removeUser();
}

bool LumoBrakVEdit::open(void* ptr) {
  // The first window of the process starts JUCE's GUI side (the last plug-in
  // instance shuts it down).
  lumo::platform::ensureGuiToolkitStarted();
  // Warnings posted while the plug-in was built can show now.
  lumo::presets::userDialogs().showWaitingWarnings();
  closing_ = false;
  AEffGUIEditor::open(ptr);
  closeFrame();  // a host that opens twice without closing gets one frame
  lumo::artwork::installArtwork();
  frame = new CFrame(CRect(0, 0, rect.right - rect.left, rect.bottom - rect.top), ptr, this);
  frame->setBackground(BitmapCache::getBitmap(lumo::editor::tables::kClosedBackground));
  auto* toolBar = new CViewContainer(CRect(0, 0, kWidth, kToolBarHeight));
  toolBar->setBackground(BitmapCache::getBitmap(lumo::editor::tables::kToolBarBackground));
  frame->addView(toolBar);
  return true;
}

void LumoBrakVEdit::closeFrame() {
  if (frame == nullptr) return;
  CFrame* leaving = frame;
  frame = nullptr;
  leaving->forget();
}

void LumoBrakVEdit::close() {
  closing_ = true;
  closeFrame();
  AEffGUIEditor::close();
  closing_ = false;
}

void LumoBrakVEdit::idle() {
  if (services_ != nullptr) {
    // The folder is looked at every so many idles, not at every one.
    if (++idlesSinceFolderLook_ >= kIdlesPerFolderLook) {
      idlesSinceFolderLook_ = 0;
      services_->controlManager().refreshConfigurations();
    }
    services_->controlManager().applyPendingAssignments();
  }
  AEffGUIEditor::idle();
  // Every so many idles, changes other processes made to the preset library.
  if (++idlesSinceLibrarySync_ < kIdleCallsPerLibrarySync) return;
  idlesSinceLibrarySync_ = 0;
  if (services_ != nullptr) services_->synchronisePresetLibrary();
}

void LumoBrakVEdit::setParameter(VstInt32 index, float value) {
  if (closing_) return;
  // Widgets that show the parameter are told here once the panels exist.
}

void LumoBrakVEdit::noteOn(int note) {
  if (closing_ || note < kFirstLitNote || note > kLastLitNote) return;
  litKeys_[note - kFirstLitNote] = true;
}

void LumoBrakVEdit::noteOff(int note) {
  if (closing_ || note < kFirstLitNote || note > kLastLitNote) return;
  litKeys_[note - kFirstLitNote] = false;
}

void LumoBrakVEdit::presetChanged() {
  if (closing_) return;
  presetChangePending_ = true;
}

bool LumoBrakVEdit::isKeyLit(int note) const {
  if (note < kFirstLitNote || note > kLastLitNote) return false;
  return litKeys_[note - kFirstLitNote];
}
