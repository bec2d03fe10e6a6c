#include "editor/LumoBrakVEdit.h"

#include "platform/vst2/AudioEffectX.h"

LumoBrakVEdit::LumoBrakVEdit(AudioEffectX* effect, IEditorHost* host) : AEffEditor(effect) {
  const bool extraHeight = host != nullptr && host->hostNeedsExtraHeight();
  rect_.top = 0;
  rect_.left = 0;
  rect_.bottom = VstInt16(kHeight + (extraHeight ? kExtraHeight : 0));
  rect_.right = VstInt16(kWidth);
}

LumoBrakVEdit::~LumoBrakVEdit() { closing_ = true; }

bool LumoBrakVEdit::getRect(ERect** rect) {
  if (rect == nullptr) return false;
  *rect = &rect_;
  return true;
}

bool LumoBrakVEdit::open(void* ptr) {
  // Nothing is drawn into the host's window yet; accepting it keeps hosts
  // that always open the editor of a plug-in with the editor flag happy.
  closing_ = false;
  AEffEditor::open(ptr);
  return true;
}

void LumoBrakVEdit::close() {
  closing_ = true;
  AEffEditor::close();
  closing_ = false;
}

void LumoBrakVEdit::setParameter(int index, float value) {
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
