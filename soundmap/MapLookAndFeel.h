#pragma once
// The look of the "Sound MAP" window and everything in it: two colours, a
// dark ground and a light ink, on JUCE's flat look, with our own toggle
// buttons (a square box, filled when on) and table headers (thin separators,
// a small triangle on the sorted column).

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumo::soundmap {

// The dark ground of the map window's panels, lists and menus.
inline const juce::Colour kMapDark{41, 43, 42};
// The light ink on that ground.
inline const juce::Colour kMapLight{220, 224, 223};

class MapLookAndFeel : public juce::LookAndFeel_V3 {
 public:
  MapLookAndFeel();

  int getDefaultScrollbarWidth() override { return 14; }

  void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver, bool buttonDown) override;
  void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                   bool enabled, bool mouseOver, bool buttonDown) override;
  // The tick box on whole pixels: an outline, and an inner square when ticked.
  virtual void drawTickBox(juce::Graphics& g, juce::Component& component, int x, int y, int width, int height,
                           bool ticked, bool enabled, bool mouseOver, bool buttonDown);

  void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
  void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                             int columnId, int width, int height, bool mouseOver, bool mouseDown,
                             int columnFlags) override;
};

}  // namespace lumo::soundmap
