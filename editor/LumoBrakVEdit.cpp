#include "editor/LumoBrakVEdit.h"

#include <cstdio>
#include <thread>

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/OpenEditors.h"
#include "editor/artwork/Artwork.h"
#include "editor/panels/LumoBrakVpanel.h"
#include "editor/toolbar/LumoBrakVBar.h"
#include "editor/tables/ToolBarLayout.h"
#include "platform/gui/CFrame.h"
#include "platform/juce/GuiToolkit.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapCache.h"

LumoBrakVEdit::LumoBrakVEdit(AudioEffect* effect, ILumoBrakVServices* services)
    : AEffGUIEditor(effect), services_(services) {
  const bool extraHeight = services_ != nullptr && services_->hostNeedsExtraHeight();
  rect.top = 0;
  rect.left = 0;
  rect.bottom = VstInt16(kHeight + (extraHeight ? kExtraHeight : 0));
  rect.right = VstInt16(kWidth);
}

LumoBrakVEdit::~LumoBrakVEdit() {
  closing_ = true;
  closeFrame();
  LumoBrakVGuiInterface* gui = gui_.exchange(nullptr);
  if (instrument_ != nullptr) instrument_->setGuiInterface(nullptr);
  delete gui;
  delete instrument_;
  instrument_ = nullptr;
}

bool LumoBrakVEdit::open(void* ptr) {
  closeFrame();  // a host that opens twice without closing gets one frame
  // Every open editor of the process shares what editors bring into memory;
  // the last one to close gives it back.
  lumo::editor::editorOpening();
  countedOpen_ = true;
  // The first window of the process starts JUCE's GUI side (the last one to
  // close shuts it down).
  lumo::platform::ensureGuiToolkitStarted();
  if (instrument_ == nullptr) instrument_ = new LumoBrakVInterface(services_);
  if (gui_.load() == nullptr) gui_.store(new LumoBrakVGuiInterface());
  LumoBrakVGuiInterface* gui = gui_.load();
  // Changes made on this thread reach the widgets at once; the others wait
  // for the next idle.
  gui->setGuiThread(std::this_thread::get_id());
  instrument_->setGuiInterface(gui);
  gui->setInstrumentInterface(instrument_);

  AEffGUIEditor::open(ptr);
  int32_t x = 0;
  int32_t y = 0;
  if (services_ != nullptr) services_->getViewPosition(x, y);
  lumo::artwork::installArtwork();
  frame = new CFrame(CRect(x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)), ptr, this);
  buildPanels(x, y);
  frame->addView(aframe_);
  frame->addView(toolBar_);
  closing_ = false;
  return true;
}

void LumoBrakVEdit::buildPanels(int x, int y) {
  if (aframe_ != nullptr) return;
  LumoBrakVGuiInterface* gui = gui_.load();
  aframe_ = new AFrame(CRect(0, kToolBarHeight, kWidth, kHeight), this, 0, CPoint(0, 0), frame, instrument_, gui);
  aframe_->setParentFrame(frame);
  mainPanel_ = new LumoBrakVpanel(instrument_, gui);
  mainPanel_->setBounds(0, 0, LumoBrakVpanel::kWidth, LumoBrakVpanel::kHeight);
  aframe_->setRoot(mainPanel_);
  toolBar_ = new LumoBrakVBar(CRect(0, 0, kWidth, kToolBarHeight), frame,
                              BitmapCache::getBitmap(lumo::editor::tables::kToolBarInitialBackground), instrument_, gui);
  shownKeys_.fill(false);
  showLitKeys();
}

void LumoBrakVEdit::closeFrame() {
  if (aframe_ != nullptr) {
    // The Sound MAP window and the learn window go before the views they belong to.
    if (toolBar_ != nullptr) toolBar_->destroyWindow();
    if (instrument_ != nullptr) instrument_->releaseLearnWindows();
    aframe_->shutdown();
    // Each leaves the frame with its last reference and goes; the widget
    // frame takes the main panel and its whole tree with it, and every
    // widget leaves the GUI interface's registry on this thread.
    if (frame != nullptr) {
      frame->removeView(toolBar_, true);
      frame->removeView(aframe_, true);
    } else {
      toolBar_->forget();
      aframe_->forget();
    }
    toolBar_ = nullptr;
    aframe_ = nullptr;
    mainPanel_ = nullptr;
  }
  if (frame != nullptr) {
    CFrame* leaving = frame;
    frame = nullptr;
    leaving->forget();
  }
  if (countedOpen_) lumo::editor::editorClosed();
  countedOpen_ = false;
}

void LumoBrakVEdit::close() {
  closing_ = true;
  closeFrame();
  AEffGUIEditor::close();
  closing_ = false;
}

void LumoBrakVEdit::idle() {
  if (aframe_ != nullptr) {
    CCoord wx = 0;
    CCoord wy = 0;
    if (frame != nullptr && frame->getPosition(wx, wy)) {
      aframe_->notifyMouseLocation(static_cast<int>(wx), static_cast<int>(wy));
    }
    showLitKeys();
    if (presetChangePending_.exchange(false)) {
      if (LumoBrakVGuiInterface* gui = gui_.load()) gui->notifyPresetUnmodified();
      if (toolBar_ != nullptr) toolBar_->presetChanged();
    }
    aframe_->idle();
  }
  if (toolBar_ != nullptr) toolBar_->idle();
  if (librarySync_.tick() && services_ != nullptr) services_->synchronisePresetLibrary();
  AEffGUIEditor::idle();
  if (services_ != nullptr) {
    // Control maps another process changed: looked for every so many idles.
    if (++idlesSinceFolderLook_ >= kIdlesPerFolderLook) {
      idlesSinceFolderLook_ = 0;
      services_->controlManager().refreshConfigurations();
    }
    // The MIDI-learn assignments the audio thread queued since the last idle.
    services_->controlManager().applyPendingAssignments();
  }
}

bool LumoBrakVEdit::onKeyDown(VstKeyCode& keyCode) {
  if (closing_) return false;
  return AEffGUIEditor::onKeyDown(keyCode);
}

void LumoBrakVEdit::setParameter(VstInt32 index, float value) {
  if (closing_) return;
  LumoBrakVGuiInterface* gui = gui_.load();
  if (gui == nullptr) return;
  if (index < kLearnStateBase) {
    gui->dispatchParameterChange(index, value);
  } else {
    gui->dispatchLearnState(index - kLearnStateBase, value);
  }
}

void LumoBrakVEdit::noteOn(int note) {
  if (closing_ || note < kFirstLitNote || note > kLastLitNote) return;
  litKeys_[static_cast<std::size_t>(note - kFirstLitNote)] = true;
}

void LumoBrakVEdit::noteOff(int note) {
  if (closing_ || note < kFirstLitNote || note > kLastLitNote) return;
  litKeys_[static_cast<std::size_t>(note - kFirstLitNote)] = false;
}

void LumoBrakVEdit::showLitKeys() {
  if (mainPanel_ == nullptr) return;
  for (std::size_t i = 0; i < litKeys_.size(); ++i) {
    const bool lit = litKeys_[i].load();
    if (lit == shownKeys_[i]) continue;
    shownKeys_[i] = lit;
    const int note = kFirstLitNote + static_cast<int>(i);
    if (lit) {
      mainPanel_->keyOn(note);
    } else {
      mainPanel_->keyOff(note);
    }
  }
}

void LumoBrakVEdit::presetChanged() {
  if (closing_) return;
  presetChangePending_ = true;
}

void LumoBrakVEdit::closeSoundMap() {
  if (toolBar_ != nullptr) toolBar_->closeWindow();
}

void LumoBrakVEdit::skinChanged() {
  if (mainPanel_ != nullptr) mainPanel_->reloadSkin();
}

void LumoBrakVEdit::valueChanged(CControl* control) { std::fputs("Lumo edit value changed\n", stdout); }

bool LumoBrakVEdit::isKeyLit(int note) const {
  if (note < kFirstLitNote || note > kLastLitNote) return false;
  return litKeys_[static_cast<std::size_t>(note - kFirstLitNote)];
}
