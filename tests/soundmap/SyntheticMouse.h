#pragma once
// Mouse gestures as the user makes them, fed to a component on the desktop
// through its window peer: JUCE finds the component under the pointer,
// sends enter, down, drag, up and click as it does for the real mouse.

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/juce/GuiToolkit.h"

namespace lumo::soundmap {

class SyntheticMouse {
 public:
  // The component is put on the desktop (a window of its own) when it is
  // not there yet, after the toolkit's start as the plug-in's windows are
  // (on a bare server, the window-manager atoms come with it); positions are
  // in its pixels.
  explicit SyntheticMouse(juce::Component& window) : window_(window) {
    if (!window_.isOnDesktop()) {
      lumo::platform::ensureGuiToolkitStarted();
      window_.addToDesktop(0);
    }
    window_.setVisible(true);
  }

  void move(juce::Point<float> p) { send(p, {}); }
  void press(juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) {
    buttons_ = mods;
    send(p, {});
    send(p, mods);
  }
  void drag(juce::Point<float> p) { send(p, buttons_); }
  void release(juce::Point<float> p) {
    send(p, buttons_.withoutMouseButtons());
    buttons_ = {};
  }
  void click(juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) {
    press(p, mods);
    release(p);
  }
  // A left click at a point of a component inside the window, with keys held
  // (Shift, Ctrl) during it; it comes a second after the last event, so two
  // of them never make a double click. The keys are let go afterwards.
  void clickOn(juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys = {}) {
    const juce::ModifierKeys keysBefore = juce::ModifierKeys::currentModifiers;
    const juce::Point<float> at = window_.getLocalPoint(&target, local).toFloat();
    clock() += 1000;
    press(at, keys.withFlags(juce::ModifierKeys::leftButtonModifier));
    release(at);
    juce::ModifierKeys::currentModifiers = keysBefore;
  }

 private:
  void send(juce::Point<float> p, juce::ModifierKeys mods) {
    juce::ModifierKeys::currentModifiers = mods;
    if (auto* peer = window_.getPeer())
      peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             clock() += 20);
  }

  // One clock for every mouse of a test: JUCE takes events that go back in
  // time for a double click.
  static juce::int64& clock() {
    static juce::int64 now = juce::Time::currentTimeMillis();
    return now;
  }

  juce::Component& window_;
  juce::ModifierKeys buttons_;
};

// Pumps the message loop until `done` holds (or a generous limit passes,
// which fails the test rather than hanging it).
template <typename Done>
bool pumpUntil(Done done) {
  for (int i = 0; i < 60000 && !done(); ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
  return done();
}

inline void pumpFor(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

// Writes the picture of a component as PNG into $LUMO_SOUNDMAP_PNG_DIR when
// that is set (to look at it); the picture is answered either way.
inline juce::Image renderComponent(juce::Component& component, const juce::String& name) {
  const juce::Image picture = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
  if (const char* dir = std::getenv("LUMO_SOUNDMAP_PNG_DIR")) {
    juce::File file = juce::File(dir).getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(picture, out);
  }
  return picture;
}

}  // namespace lumo::soundmap
