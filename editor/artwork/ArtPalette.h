#pragma once
// The colours of the artwork: one scheme per skin (0, 100, 200) for the
// panels, fixed colours for the controls, which every skin shares.

#include <juce_graphics/juce_graphics.h>

namespace lumo::artwork {

struct SkinColours {
  juce::Colour panelTop;
  juce::Colour panelBottom;
  juce::Colour box;        // section boxes
  juce::Colour boxEdge;
  juce::Colour title;      // section titles
  juce::Colour caption;    // control captions
  juce::Colour accent;     // logo, hinge strip
};

inline SkinColours skinColours(int skin) {
  switch (skin) {
    case 100:  // brushed silver
      return {juce::Colour(0xffc4c7cc), juce::Colour(0xff9da1a8), juce::Colour(0xffb3b7bd),
              juce::Colour(0xff6d7279), juce::Colour(0xff1d3f73), juce::Colour(0xff1b1d21),
              juce::Colour(0xff8a2d1c)};
    case 200:  // midnight blue
      return {juce::Colour(0xff1d2b4a), juce::Colour(0xff0f1729), juce::Colour(0xff22345a),
              juce::Colour(0xff4a6aa3), juce::Colour(0xff7fd3ff), juce::Colour(0xffc8d6ee),
              juce::Colour(0xffffb347)};
    default:  // charcoal
      return {juce::Colour(0xff3a3d43), juce::Colour(0xff1f2125), juce::Colour(0xff2d3036),
              juce::Colour(0xff5b6069), juce::Colour(0xfff0aa3c), juce::Colour(0xffd2d4d8),
              juce::Colour(0xffe8573a)};
  }
}

// Controls.
inline const juce::Colour kTile(0xff2d3036);       // the square behind an opaque knob (the charcoal skin's plates)
inline const juce::Colour kTileEdge(0xff33363c);
inline const juce::Colour kKnobLight(0xff5a5e66);
inline const juce::Colour kKnobDark(0xff202226);
inline const juce::Colour kPointer(0xfff4f1ea);
inline const juce::Colour kScale(0xff8c919b);
inline const juce::Colour kLedOff(0xff4a1410);
inline const juce::Colour kLedOn(0xffff4a2e);
inline const juce::Colour kLeverMetal(0xffd9dde3);
inline const juce::Colour kSlotDark(0xff0c0d0f);
inline const juce::Colour kToolBarTop(0xff35322f);
inline const juce::Colour kToolBarBottom(0xff1e1c1a);
inline const juce::Colour kToolBarText(0xffcbbca9);  // the tool bar's menu text colour

// The four motion tracks.
inline juce::Colour trackColour(int track) {
  switch (track) {
    case 1: return juce::Colour(0xffe04040);
    case 2: return juce::Colour(0xff40c050);
    case 3: return juce::Colour(0xff5a8cf0);
    default: return juce::Colour(0xffe8e8e8);
  }
}

// The colour key of transparent pictures.
inline const juce::Colour kKey(0xffff00ff);

}  // namespace lumo::artwork
