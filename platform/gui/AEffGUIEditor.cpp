/*
 * Connects the host's editor calls to the frame a subclass builds. open and close only track
 * whether the window is open. idle pumps JUCE messages and then runs the frame's idle. Keys and
 * headless requests go to the frame when there is one, and edit gestures reach the effect only
 * when it is an AudioEffectX. The knob mode is a single value shared by every editor in the
 * process.
 */
#include "platform/gui/AEffGUIEditor.h"

#include <algorithm>

#include "platform/gui/CFrame.h"
#include "platform/gui/MessagePump.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/HeadlessEditor.h"

namespace {
// A function-local static, so every editor reads and writes the same mode; it is 0 until the host
// sets one.
VstInt32& processKnobMode() {
  static VstInt32 mode = 0;
  return mode;
}
}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
  // A subclass that did not close its frame leaves it here.
  if (frame != nullptr) {
    // frame is cleared before forget(), so anything the frame's deletion calls back into finds no
    // frame here.
    CFrame* leaving = frame;
    frame = nullptr;
    leaving->forget();
  }
}

bool AEffGUIEditor::getRect(ERect** r) {
  if (r == nullptr) return false;
  *r = &rect;
  return true;
}

bool AEffGUIEditor::open(void* ptr) {
  AEffEditor::open(ptr);
  opened_ = true;
  return true;
}

void AEffGUIEditor::close() {
  opened_ = false;
  AEffEditor::close();
}

void AEffGUIEditor::idle() {
  // Guards against re-entry: pumping messages can run code that calls idle again, and such a
  // nested call returns at once.
  if (inIdle_) return;
  inIdle_ = true;
  lumo::gui::pumpMessages();
  // The frame's idle is skipped while one is already running further up the stack, so a redraw is
  // never nested inside another.
  if (frame != nullptr && !frame->isInsideIdle()) frame->idle();
  inIdle_ = false;
}

// Only a result of exactly 1 from the frame counts as a key the views used.
bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame != nullptr && frame->onKeyDown(keyCode) == 1; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame != nullptr && frame->onKeyUp(keyCode) == 1; }

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
  processKnobMode() = mode;
  return true;
}

VstInt32 AEffGUIEditor::knobMode() { return processKnobMode(); }

void AEffGUIEditor::beginEdit(long index) {
  // An effect that is not an AudioEffectX gets no gesture notification.
  if (auto* x = dynamic_cast<AudioEffectX*>(effect)) x->beginEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index) {
  if (auto* x = dynamic_cast<AudioEffectX*>(effect)) x->endEdit(static_cast<VstInt32>(index));
}

VstIntPtr AEffGUIEditor::headlessRequest(VstIntPtr command, void* data) {
  using namespace lumo::vst2;
  // Both requests need an open frame and a data block; without either the answer is 0.
  if (frame == nullptr || data == nullptr) return 0;
  if (command == kHeadlessRender) {
    auto* out = static_cast<HeadlessPicture*>(data);
    if (out->pixels == nullptr || out->width <= 0 || out->height <= 0) return 0;
    const juce::Image& picture = frame->render();
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    // Only the overlap is copied, with rows still stepped by out->width: a 200 x 100 buffer and a
    // 150 x 120 picture give 150 x 100 pixels, and the rest of the buffer is left as it was.
    const int w = std::min<int>(out->width, picture.getWidth());
    const int h = std::min<int>(out->height, picture.getHeight());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out->pixels[y * out->width + x] = pixels.getPixelColour(x, y).getARGB();
    }
    return 1;
  }
  if (command == kHeadlessMouse) {
    const auto* event = static_cast<const HeadlessMouseEvent*>(data);
    CPoint where(event->x, event->y);
    const long buttons = event->buttons;
    switch (event->kind) {
      case HeadlessMouseEvent::Down: frame->onMouseDown(where, buttons); break;
      case HeadlessMouseEvent::Moved: frame->onMouseMoved(where, buttons); break;
      case HeadlessMouseEvent::Up: frame->onMouseUp(where, buttons); break;
      case HeadlessMouseEvent::Wheel: frame->onWheel(where, event->distance, buttons); break;
      // An unknown event kind answers 0 without touching the frame.
      default: return 0;
    }
    return 1;
  }
  return 0;
}
