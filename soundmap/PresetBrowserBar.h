#pragma once
// The strip across the top of the preset browser: back and forward through
// the browsing history, the current preset's name, four snapshot memories
// and the three views (map, list, morpher). It only reports what the user
// does, as action messages the browser receives through the message loop:
// "<", ">", "SM", "SL", "SMo", and "FW", "FN", "FS", "FE" for the snapshot
// keys ("fw", "fn", "fs", "fe" with Shift held: store over a filled memory).

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace lumo::soundmap {

class PresetBrowserBar : public juce::Component, public juce::ActionBroadcaster, private juce::Button::Listener {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 30;

  PresetBrowserBar();
  ~PresetBrowserBar() override;

  // "<", ">", "SM", "SL", "SMo", or a snapshot memory's "FW", "FN", "FS",
  // "FE" (its store key); other identifiers are ignored.
  void setButtonEnabled(const juce::String& identifier, bool enabled);
  // Shows the recall key of "FW", "FN", "FS" or "FE" over its store key.
  void setRecallButtonVisible(const juce::String& identifier, bool visible);
  void showPresetName(const juce::String& name);

  // The key sending `identifier` that the user sees (the recall key of a
  // filled memory), or null.
  juce::Button* buttonFor(const juce::String& identifier);
  const juce::TextEditor& presetNameField() const { return presetName_; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  // An image key that remembers the modifier keys of its last click.
  class KeyButton : public juce::ImageButton {
   public:
    bool shiftWasDown() const { return shift_; }

   private:
    using juce::ImageButton::clicked;
    void clicked(const juce::ModifierKeys& modifiers) override { shift_ = modifiers.isShiftDown(); }
    bool shift_ = false;
  };

  struct Key {
    KeyButton button;
    juce::String identifier;       // sent without Shift
    juce::String shiftIdentifier;  // sent with Shift (the snapshot keys)
    juce::Rectangle<int> bounds;
  };

  void buttonClicked(juce::Button* button) override;
  Key* keyFor(const juce::String& identifier, bool recall);

  // In the order they are added: the four store keys, the four recall keys
  // lying on them, back, forward, then the three view keys.
  std::array<Key, 13> keys_;
  juce::TextEditor presetName_;
  juce::Image background_;
};

}  // namespace lumo::soundmap
