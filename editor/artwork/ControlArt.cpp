// Knobs, wheels, switches, lamps, buttons, keys and the vocal filter's pad.

#include <cmath>

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/ArtPalette.h"

namespace lumo::artwork {

namespace {

constexpr float kPi = juce::MathConstants<float>::pi;

// Where a film-strip frame points: value 0 at lower left, 1 at lower right,
// clockwise, as angles measured clockwise from straight up.
float pointerAngle(int frame, int frames) {
  // Frames spread evenly over a 270-degree sweep from -135 to +135 degrees: with 5 frames, frame 2
  // gives v = 0.5 and an angle of 0, straight up. A single frame points to -135 and avoids
  // dividing by zero.
  const float v = frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 0.0f;
  return (-135.0f + 270.0f * v) * kPi / 180.0f;
}

juce::Point<float> onCircle(juce::Point<float> c, float r, float angle) {
  // Screen y grows downward, so the cosine is subtracted: angle 0 lands above the centre, and
  // positive angles turn clockwise.
  return {c.x + r * std::sin(angle), c.y - r * std::cos(angle)};
}

void paintKnob(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  // Only an unkeyed knob gets an opaque tile; a keyed one leaves its corners transparent, and the
  // keyed path turns those into the key colour.
  if (!s.keyed) {
    g.setColour(kTile);
    g.fillRect(0.0f, 0.0f, w, h);
  }
  // The centre uses integer halves, so an odd size puts it half a pixel up and left of the true
  // middle: a 31-pixel knob centres at 15, not 15.5.
  const juce::Point<float> c(static_cast<float>(s.width / 2), static_cast<float>(s.frameHeight / 2));
  const float outer = std::min(w, h) * 0.5f - 1.0f;
  const bool small = outer < 10.0f;
  // Below an outer radius of 10 the knob is small: it has no scale and its body nearly fills the
  // frame. Otherwise the body takes 72% of the outer radius and leaves a ring for the scale, so a
  // 40-pixel knob has outer 19 and body radius 13.68.
  const float radius = small ? outer - 1.0f : outer * 0.72f;
  // The scale: a dot per position for stepped knobs, ticks for the others.
  if (!small) {
    g.setColour(kScale);
    // Knobs of at most 8 frames get one dot per position, at the same angles their pointer takes;
    // others get 11 ticks over the sweep, with the ends and the middle (i % 5 == 0) thicker.
    if (s.frames <= 8) {
      for (int i = 0; i < s.frames; ++i) {
        const auto p = onCircle(c, outer - 1.5f, pointerAngle(i, s.frames));
        g.fillEllipse(p.x - 1.3f, p.y - 1.3f, 2.6f, 2.6f);
      }
    } else {
      for (int i = 0; i <= 10; ++i) {
        const float a = pointerAngle(i, 11);
        g.drawLine(juce::Line<float>(onCircle(c, outer - 3.0f, a), onCircle(c, outer, a)), i % 5 == 0 ? 1.4f : 0.8f);
      }
    }
  }
  // The body: a shaded disc with a rim.
  const juce::Rectangle<float> body(c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
  g.setColour(juce::Colours::black.withAlpha(0.6f));
  // A translucent shadow disc is drawn 1.2 pixels lower, under a body shaded diagonally from light
  // at the upper left to dark at the lower right.
  g.fillEllipse(body.translated(0.0f, 1.2f));
  g.setGradientFill(juce::ColourGradient(kKnobLight, body.getX(), body.getY(), kKnobDark, body.getRight(),
                                         body.getBottom(), false));
  g.fillEllipse(body);
  g.setColour(kKnobLight.brighter(0.3f).withAlpha(0.7f));
  g.drawEllipse(body.reduced(0.6f), 1.0f);
  // The cap is inset by 28% of the radius, so a ring of the body shows around it.
  const auto cap = body.reduced(radius * 0.28f);
  g.setGradientFill(juce::ColourGradient(kKnobDark.brighter(0.35f), cap.getX(), cap.getY(), kKnobDark,
                                         cap.getRight(), cap.getBottom(), false));
  g.fillEllipse(cap);
  if (s.variant > 0) {  // a motion track's knob wears its colour
    // Any positive variant draws a coloured ring; variants above 3 all fall to trackColour's
    // default colour.
    g.setColour(trackColour(s.variant));
    g.drawEllipse(body.reduced(0.3f), 1.4f);
  }
  // The pointer.
  const float a = pointerAngle(frame, s.frames);
  g.setColour(kPointer);
  // The pointer runs from a quarter of the radius to 92% of it; its width is radius / 7 but never
  // under 1.4 pixels.
  g.drawLine(juce::Line<float>(onCircle(c, radius * 0.25f, a), onCircle(c, radius * 0.92f, a)),
             std::max(1.4f, radius / 7.0f));
}

void paintWheel(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  g.setColour(kTile);
  g.fillRect(0.0f, 0.0f, w, h);
  // The wheel is the same on every skin: an opaque tile, then a dark slot inset 3 pixels.
  const juce::Rectangle<float> slot(3.0f, 3.0f, w - 6.0f, h - 6.0f);
  g.setColour(kSlotDark);
  g.fillRoundedRectangle(slot, 3.0f);
  const auto wheel = slot.reduced(2.0f, 1.0f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2c31), wheel.getX(), wheel.getY(), juce::Colour(0xff2a2c31),
                                         wheel.getX(), wheel.getBottom(), false));
  // This gradient is dark at the top and bottom and light in the middle (stop at 0.5), so the
  // wheel's face looks curved.
  juce::ColourGradient shade(juce::Colour(0xff17181b), wheel.getX(), wheel.getY(), juce::Colour(0xff17181b),
                             wheel.getX(), wheel.getBottom(), false);
  shade.addColour(0.5, juce::Colour(0xff4a4e56));
  g.setGradientFill(shade);
  g.fillRoundedRectangle(wheel, 2.0f);
  // Ridges turn with the value; the marker shows where the wheel stands.
  const float v = s.frames > 1 ? static_cast<float>(frame) / static_cast<float>(s.frames - 1) : 0.0f;
  const float spacing = 6.0f;
  // Over the whole range the ridges slide five spacings, and the offset wraps at each spacing: v =
  // 0.5 gives 15 mod 6 = 3 pixels.
  const float shift = std::fmod(v * spacing * 5.0f, spacing);
  g.setColour(juce::Colours::black.withAlpha(0.45f));
  for (float y = wheel.getY() + shift; y < wheel.getBottom(); y += spacing)
    g.drawLine(wheel.getX() + 1.0f, y, wheel.getRight() - 1.0f, y, 1.0f);
  // The marker rises from 6 pixels above the wheel's bottom at v = 0 to 6 pixels below its top at
  // v = 1.
  const float markerY = wheel.getBottom() - 6.0f - v * (wheel.getHeight() - 12.0f);
  g.setColour(kPointer);
  g.fillRect(wheel.getX() + 1.0f, markerY - 1.5f, wheel.getWidth() - 2.0f, 3.0f);
}

// A slide switch: a dark slot and a metal thumb at position `frame`.
void paintSlide(juce::Graphics& g, const ArtSpec& s, int frame, bool positionZeroAtTop) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  const bool horizontal = w > h;
  // At least two positions are assumed, so a one-frame switch divides by 1 and its frame 0 sits at
  // the start.
  const int n = std::max(2, s.frames);
  const float v = static_cast<float>(frame) / static_cast<float>(n - 1);
  auto plate = juce::Rectangle<float>(0.0f, 0.0f, w, h).reduced(1.0f);
  // A horizontal switch with a label shows the text and a row of n marks instead of a thumb;
  // vertical or unlabelled switches go on to the slot and thumb below.
  if (!s.label.empty() && horizontal) {
    // A switch with its name on it: the name across the face, readable, and
    // under it a row of marks, the one of the set position lit.
    bevelBox(g, plate, 3.0f, juce::Colour(0xff25272b), true);
    // The text is lit once the switch is past its first position, and 4 pixels are kept free at
    // the bottom for the marks.
    fittedText(g, s.label, plate.withTrimmedBottom(4.0f).reduced(1.0f, 0.0f),
               frame > 0 ? juce::Colour(0xffffc46b) : juce::Colour(0xffd2d4d8), false);
    // The face, less 4 pixels at each end, splits into n equal cells with each mark 1 pixel in
    // from its cell's edges: a 58-wide plate with 3 positions gives 16.67-pixel cells and
    // 14.67-pixel marks.
    const float markWidth = (plate.getWidth() - 8.0f) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      g.setColour(i == frame ? juce::Colour(0xffffb347) : juce::Colour(0xff45484e));
      g.fillRect(plate.getX() + 4.0f + markWidth * static_cast<float>(i) + 1.0f, plate.getBottom() - 3.5f,
                 markWidth - 2.0f, 2.0f);
    }
    return;
  }
  bevelBox(g, plate, 3.0f, juce::Colour(0xff25272b), true);
  // The slot is a groove along the long axis: 12% is trimmed off each end and 36% off each side.
  const auto slot = horizontal ? plate.reduced(plate.getWidth() * 0.12f, plate.getHeight() * 0.36f)
                               : plate.reduced(plate.getWidth() * 0.36f, plate.getHeight() * 0.12f);
  g.setColour(kSlotDark);
  g.fillRoundedRectangle(slot, 1.5f);
  // A two-position thumb covers 46% of the length and one with more positions covers 36%; across,
  // it spans the plate less 2 pixels on each side.
  const float thumbLong = (horizontal ? plate.getWidth() : plate.getHeight()) * (n == 2 ? 0.46f : 0.36f);
  const float thumbShort = (horizontal ? plate.getHeight() : plate.getWidth()) - 4.0f;
  juce::Rectangle<float> thumb;
  if (horizontal) {
    // The thumb travels between 2-pixel margins, from the left end at v = 0 to the right end at v
    // = 1.
    const float x = plate.getX() + 2.0f + v * (plate.getWidth() - 4.0f - thumbLong);
    thumb = {x, plate.getY() + 2.0f, thumbLong, thumbShort};
  } else {
    const float travel = plate.getHeight() - 4.0f - thumbLong;
    // Vertical switches put position 0 at the bottom unless positionZeroAtTop is set, which the
    // dispatcher sets for variant-1 selectors.
    const float y = positionZeroAtTop ? plate.getY() + 2.0f + v * travel : plate.getBottom() - 2.0f - thumbLong - v * travel;
    thumb = {plate.getX() + 2.0f, y, thumbShort, thumbLong};
  }
  g.setGradientFill(juce::ColourGradient(kLeverMetal, thumb.getX(), thumb.getY(), kLeverMetal.darker(0.7f),
                                         thumb.getRight(), thumb.getBottom(), false));
  g.fillRoundedRectangle(thumb, 2.0f);
  g.setColour(juce::Colours::black.withAlpha(0.6f));
  g.drawRoundedRectangle(thumb.reduced(0.5f), 2.0f, 1.0f);
  // A grip line across the thumb, lit amber when the switch is on.
  g.setColour(frame > 0 ? juce::Colour(0xffffb347) : juce::Colour(0xff55585e));
  if (horizontal) g.fillRect(thumb.getCentreX() - 1.0f, thumb.getY() + 3.0f, 2.0f, thumb.getHeight() - 6.0f);
  else g.fillRect(thumb.getX() + 3.0f, thumb.getCentreY() - 1.0f, thumb.getWidth() - 6.0f, 2.0f);
}

void paintLamp(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  if (s.variant == 1) {  // the tool bar's MIDI lamp: on the bar's colour
    g.setGradientFill(juce::ColourGradient(kToolBarTop, 0.0f, 0.0f, kToolBarBottom, 0.0f, h, false));
    g.fillAll();
    // The LED is square, centred, and as wide as the frame's shorter side less 2 pixels; it is lit
    // on any frame above 0.
    const float d = std::min(w, h) - 2.0f;
    led(g, juce::Rectangle<float>((w - d) / 2.0f, (h - d) / 2.0f, d, d), juce::Colour(0xff4cff6a), frame > 0);
    return;
  }
  const float d = std::min(w, h) - 2.0f;
  const juce::Rectangle<float> r((w - d) / 2.0f, (h - d) / 2.0f, d, d);
  g.setColour(juce::Colour(0xff50545b));
  g.fillEllipse(r);
  // Other lamps put the LED on a disc, inset by 16% of the disc's diameter.
  led(g, r.reduced(d * 0.16f), kLedOn, frame > 0);
}

void paintLedButton(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight));
  bevelBox(g, r, 2.0f, juce::Colour(0xff45484e), false);
  // The LED takes the middle of the button, inset by 28% of the width on each side.
  led(g, r.reduced(r.getWidth() * 0.28f), juce::Colour(0xffffb347), frame > 0);
}

void paintPedalButton(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight)).reduced(1.0f);
  // On frames above 0 the box turns sunken with another face colour and the LED lights; the label
  // fills the space right of the 16-pixel LED area.
  bevelBox(g, r, 4.0f, frame > 0 ? juce::Colour(0xff3f4a56) : juce::Colour(0xff34373c), frame > 0);
  led(g, juce::Rectangle<float>(r.getX() + 5.0f, r.getCentreY() - 4.0f, 8.0f, 8.0f), juce::Colour(0xffffb347), frame > 0);
  fittedText(g, s.label, r.withTrimmedLeft(16.0f).withTrimmedRight(3.0f), juce::Colour(0xffe2e4e8), false);
}

void paintTrackToggle(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight)).reduced(0.5f);
  const juce::Colour c = trackColour(s.variant);
  // Off, the face is dark and the loop is in the track's colour; on, the face takes that colour
  // slightly darkened and the loop turns translucent black.
  bevelBox(g, r, 2.5f, frame > 0 ? c.darker(0.2f) : juce::Colour(0xff2c2e33), frame > 0);
  g.setColour(frame > 0 ? juce::Colours::black.withAlpha(0.7f) : c);
  // A loop arrow: a ring with a notch.
  const auto ring = r.withSizeKeepingCentre(std::min(r.getWidth(), r.getHeight()) * 0.6f,
                                            std::min(r.getWidth(), r.getHeight()) * 0.6f);
  juce::Path p;
  // Angles run clockwise from straight up, so an arc from 0.4 to 2π − 0.2 radians leaves a
  // 0.6-radian notch around the top.
  p.addCentredArc(ring.getCentreX(), ring.getCentreY(), ring.getWidth() / 2.0f, ring.getHeight() / 2.0f, 0.0f,
                  0.4f, 2.0f * kPi - 0.2f, true);
  g.strokePath(p, juce::PathStrokeType(1.2f));
}

void paintFormantPad(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  // A later frame starts the gradient from a lighter colour. Over it go a 6 by 6 grid, a brighter
  // cross through the centre, and a border.
  g.setGradientFill(juce::ColourGradient(juce::Colour(frame > 0 ? 0xff10302a : 0xff0d1f1c), 0.0f, 0.0f,
                                         juce::Colour(0xff060d0c), w, h, false));
  g.fillAll();
  g.setColour(juce::Colour(0xff1f4a42));
  for (int i = 1; i < 6; ++i) {
    g.drawLine(w * i / 6.0f, 0.0f, w * i / 6.0f, h, 0.8f);
    g.drawLine(0.0f, h * i / 6.0f, w, h * i / 6.0f, 0.8f);
  }
  g.setColour(juce::Colour(0xff2f7a6b));
  g.drawLine(w / 2.0f, 0.0f, w / 2.0f, h, 1.0f);
  g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, 1.0f);
  g.setColour(juce::Colour(0xff3a8f7e));
  g.drawRect(0.0f, 0.0f, w, h, 1.0f);
}

void paintVowelPoint(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight)).reduced(1.0f);
  g.setColour(frame > 0 ? juce::Colour(0xffffd166) : juce::Colour(0xff6fe3c8));
  g.fillEllipse(r);
  g.setColour(juce::Colour(0xff08201c));
  g.drawEllipse(r.reduced(0.5f), 1.0f);
  // The label is centred at a height of 10 and squeezed to fit the point's width if needed.
  centredText(g, s.label, r, juce::Colour(0xff08201c), 10.0f);
}

void paintCursor(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight)).reduced(2.0f);
  g.setColour(frame > 0 ? juce::Colour(0xffffd166) : juce::Colour(0xffff5a4a));
  g.drawEllipse(r, 2.0f);
  // The cross-hair lines run the full frame, past the ring's 2-pixel inset, out to the edges.
  g.drawLine(r.getCentreX(), 0.0f, r.getCentreX(), static_cast<float>(s.frameHeight), 1.0f);
  g.drawLine(0.0f, r.getCentreY(), static_cast<float>(s.width), r.getCentreY(), 1.0f);
}

void paintPushButton(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight));
  const bool on = frame > 0;
  if (s.variant == 1) {  // a check box
    bevelBox(g, r.reduced(0.5f), 1.5f, juce::Colour(0xff1a1b1e), true);
    if (on) {
      juce::Path tick;
      // The tick is drawn only when on: from the middle of the left side down near the bottom,
      // then up to near the upper right corner.
      tick.startNewSubPath(r.getX() + 3.0f, r.getCentreY());
      tick.lineTo(r.getX() + 5.5f, r.getBottom() - 3.0f);
      tick.lineTo(r.getRight() - 2.5f, r.getY() + 2.5f);
      g.setColour(juce::Colour(0xff7cf28c));
      g.strokePath(tick, juce::PathStrokeType(1.8f));
    }
    return;
  }
  if (s.variant == 2) {  // a close box
    bevelBox(g, r.reduced(0.5f), 2.0f, on ? juce::Colour(0xff8a2d1c) : juce::Colour(0xff3a3c41), on);
    g.setColour(juce::Colour(0xffe6e6e6));
    // The cross is inset 3.5 pixels from each corner and drawn in the same colour whether on or
    // off.
    g.drawLine(r.getX() + 3.5f, r.getY() + 3.5f, r.getRight() - 3.5f, r.getBottom() - 3.5f, 1.4f);
    g.drawLine(r.getRight() - 3.5f, r.getY() + 3.5f, r.getX() + 3.5f, r.getBottom() - 3.5f, 1.4f);
    return;
  }
  bevelBox(g, r.reduced(0.5f), 3.0f, on ? juce::Colour(0xff5a3a22) : juce::Colour(0xff3b3e44), on);
  // The text height is at most 10 and otherwise the button's height less 6, so a 14-pixel button
  // gets 8-pixel text.
  centredText(g, s.label, r.reduced(2.0f, 0.0f), on ? juce::Colour(0xffffc46b) : juce::Colour(0xffe0e2e6),
              std::min(10.0f, r.getHeight() - 6.0f));
}

void paintToolIcon(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight));
  // A tool icon labelled "disabled" is never drawn on whatever its frame, and its ink is dimmed.
  const bool disabled = s.label == "disabled";
  const bool on = frame > 0 && !disabled;
  bevelBox(g, r.reduced(0.5f), 3.0f, on ? juce::Colour(0xff23506a) : juce::Colour(0xff3a3d43), on);
  const auto a = r.reduced(4.0f);
  const juce::Colour ink = disabled ? juce::Colour(0xff6a6d73) : (on ? juce::Colour(0xffbfe8ff) : juce::Colour(0xffe6e6e6));
  g.setColour(ink);
  juce::Path p;
  // Each case builds p for the single stroke at the end; the eraser fills a block instead, and
  // undo/redo also fills an arrow head.
  switch (s.variant) {
    case 0:  // free drawing: a pencil stroke
      p.startNewSubPath(a.getX(), a.getBottom());
      p.cubicTo(a.getX() + 3.0f, a.getY(), a.getCentreX(), a.getBottom(), a.getRight(), a.getY());
      break;
    case 1:  // eraser: a block
      g.fillRect(a.reduced(1.0f, 3.0f));
      break;
    case 2:  // line
      p.startNewSubPath(a.getX(), a.getBottom());
      p.lineTo(a.getRight(), a.getY());
      break;
    case 3:  // parable: an exponential rise
      p.startNewSubPath(a.getX(), a.getBottom());
      for (int i = 1; i <= 10; ++i) {
        const float u = static_cast<float>(i) / 10.0f;
        // The curve 1 − e^(−3u), divided by its value at u = 1, runs exactly from the bottom-left
        // corner to the top-right one, rising steeply at first.
        p.lineTo(a.getX() + u * a.getWidth(), a.getBottom() - a.getHeight() * (1.0f - std::exp(-3.0f * u)) / (1.0f - std::exp(-3.0f)));
      }
      break;
    case 4: {  // noise
      // Fixed heights, as fractions of the icon's height, so every render of the noise icon is the
      // same.
      static const float ys[] = {0.5f, 0.1f, 0.8f, 0.3f, 0.95f, 0.2f, 0.6f, 0.05f, 0.7f};
      p.startNewSubPath(a.getX(), a.getY() + ys[0] * a.getHeight());
      for (int i = 1; i < 9; ++i) p.lineTo(a.getX() + a.getWidth() * static_cast<float>(i) / 8.0f, a.getY() + ys[i] * a.getHeight());
      break;
    }
    case 5:  // sine
      p.startNewSubPath(a.getX(), a.getCentreY());
      for (int i = 1; i <= 16; ++i) {
        const float u = static_cast<float>(i) / 16.0f;
        // One full sine period spans the width, with an amplitude of half the height.
        p.lineTo(a.getX() + u * a.getWidth(), a.getCentreY() - std::sin(2.0f * kPi * u) * a.getHeight() / 2.0f);
      }
      break;
    case 6:  // square
      p.startNewSubPath(a.getX(), a.getCentreY());
      p.lineTo(a.getX(), a.getY());
      p.lineTo(a.getCentreX(), a.getY());
      p.lineTo(a.getCentreX(), a.getBottom());
      p.lineTo(a.getRight(), a.getBottom());
      p.lineTo(a.getRight(), a.getCentreY());
      break;
    default: {  // 7 undo, 8 redo: a curved arrow
      const bool redo = s.variant == 8;
      // Undo's arc sweeps from 1.6 radians (right side) up to 0, and redo's from −1.6 (left side);
      // the downward head sits at that side end, at the centre's height plus 1.
      p.addCentredArc(a.getCentreX(), a.getCentreY() + 1.0f, a.getWidth() / 2.0f, a.getHeight() / 2.0f, 0.0f,
                      redo ? -1.6f : 1.6f, 0.0f, true);
      const float tipX = a.getCentreX() + (redo ? -a.getWidth() / 2.0f : a.getWidth() / 2.0f);
      juce::Path head;
      head.addTriangle(tipX - 3.0f, a.getCentreY() + 1.0f, tipX + 3.0f, a.getCentreY() + 1.0f, tipX,
                       a.getCentreY() + 5.0f);
      g.fillPath(head);
      break;
    }
  }
  // Lines are drawn with curved joints and rounded ends, which soften the ends of strokes that fit
  // closely into the icon area.
  g.strokePath(p, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintTrackButton(juce::Graphics& g, const ArtSpec& s, int frame) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight)).reduced(1.0f);
  g.setColour(juce::Colour(0xff55585f));
  g.fillEllipse(r);
  // A disc with a lit or dark LED inset 2 pixels inside it.
  led(g, r.reduced(2.0f), juce::Colour(0xfff3f3f3), frame > 0);
}

void paintHandle(juce::Graphics& g, const ArtSpec& s) {
  const auto r = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight));
  g.setGradientFill(juce::ColourGradient(kLeverMetal, 0.0f, 0.0f, kLeverMetal.darker(0.8f), 0.0f, r.getHeight(), false));
  g.fillRoundedRectangle(r.reduced(0.5f), 1.5f);
  g.setColour(juce::Colours::black);
  g.drawRoundedRectangle(r.reduced(0.5f), 1.5f, 1.0f);
  g.setColour(juce::Colour(0xffe8573a));
  // A 1-pixel line across the middle, 2 pixels in from each end.
  g.fillRect(r.getX() + 2.0f, r.getCentreY() - 0.5f, r.getWidth() - 4.0f, 1.0f);
}

void paintSlot(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  g.setColour(juce::Colour(0xff24262a));
  g.fillAll();
  g.setColour(kSlotDark);
  // A 4-pixel groove centred across the width and kept 4 pixels from the top and bottom; five
  // pairs of ticks follow, evenly spaced from 5 pixels below the top to 5 above the bottom, on
  // both sides.
  g.fillRoundedRectangle(w / 2.0f - 2.0f, 4.0f, 4.0f, h - 8.0f, 2.0f);
  g.setColour(kScale);
  for (int i = 0; i <= 4; ++i) {
    const float y = 5.0f + (h - 10.0f) * static_cast<float>(i) / 4.0f;
    g.drawLine(2.0f, y, 6.0f, y, 1.0f);
    g.drawLine(w - 6.0f, y, w - 2.0f, y, 1.0f);
  }
}

void paintWhiteKey(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  // Frame 0 up; 1 down (or lit); 2 down beside a key that is down too (no
  // shadow on its left).
  const bool down = frame > 0;
  // The key leaves its last column for the gap. Its rounded shape starts 4 pixels above the frame,
  // so only the bottom corners show round.
  const auto key = juce::Rectangle<float>(0.0f, 0.0f, w - 1.0f, h);
  const juce::Colour face = down ? juce::Colour(0xffffd9a0) : juce::Colour(0xfff4f0e6);
  g.setGradientFill(juce::ColourGradient(face.darker(down ? 0.15f : 0.05f), 0.0f, 0.0f, face, 0.0f, h * 0.8f, false));
  g.fillRoundedRectangle(key.withTrimmedTop(-4.0f), 3.0f);
  g.setColour(juce::Colour(0xff2a2622));
  g.fillRect(w - 1.0f, 0.0f, 1.0f, h);  // the gap to the next key
  // Only frame 1 gets the 2-pixel shadow on its left edge.
  if (frame == 1) {
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.fillRect(0.0f, 0.0f, 2.0f, h);
  }
  g.setColour(juce::Colours::black.withAlpha(down ? 0.35f : 0.2f));
  // The bottom lip is 3 pixels when down and 6 when up, so a pressed key looks lower.
  g.fillRect(0.0f, h - (down ? 3.0f : 6.0f), w - 1.0f, down ? 3.0f : 6.0f);
}

void paintBlackKey(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float h = static_cast<float>(s.frameHeight);
  // The body is 20 pixels wide and 6 from the left whatever the frame's width, and starts 3 pixels
  // above the frame. Its lit top stops 6 pixels above the bottom when down and 10 when up.
  const juce::Rectangle<float> body(6.0f, 0.0f, 20.0f, h);
  g.setColour(juce::Colour(0xff050505));
  g.fillRoundedRectangle(body.withTrimmedTop(-3.0f), 2.5f);
  const auto top = body.reduced(2.0f, 0.0f).withTrimmedBottom(frame > 0 ? 6.0f : 10.0f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(frame > 0 ? 0xff5a3c1e : 0xff3a3a3e), top.getX(), 0.0f,
                                         juce::Colour(0xff101012), top.getRight(), 0.0f, false));
  g.fillRoundedRectangle(top, 2.0f);
}

void paintSpare(juce::Graphics& g, const ArtSpec& s) {
  // A plain outlined box, drawn for any kind that has no painter of its own.
  g.setColour(juce::Colour(0xff3a3c40));
  g.fillAll();
  g.setColour(juce::Colour(0xff5a5d63));
  g.drawRect(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.frameHeight), 1.0f);
}

}  // namespace

void paintControlFrame(juce::Graphics& g, const ArtSpec& spec, int frame) {
  // Toggle always puts position 0 at the bottom, while Selector puts it at the top only for
  // variant 1; Handle and Slot ignore the frame.
  switch (spec.kind) {
    case ArtKind::Knob: paintKnob(g, spec, frame); break;
    case ArtKind::Wheel: paintWheel(g, spec, frame); break;
    case ArtKind::Toggle: paintSlide(g, spec, frame, false); break;
    case ArtKind::Selector: paintSlide(g, spec, frame, spec.variant == 1); break;
    case ArtKind::Lamp: paintLamp(g, spec, frame); break;
    case ArtKind::LedButton: paintLedButton(g, spec, frame); break;
    case ArtKind::PedalButton: paintPedalButton(g, spec, frame); break;
    case ArtKind::TrackToggle: paintTrackToggle(g, spec, frame); break;
    case ArtKind::FormantPad: paintFormantPad(g, spec, frame); break;
    case ArtKind::VowelPoint: paintVowelPoint(g, spec, frame); break;
    case ArtKind::Cursor: paintCursor(g, spec, frame); break;
    case ArtKind::PushButton: paintPushButton(g, spec, frame); break;
    case ArtKind::ToolIcon: paintToolIcon(g, spec, frame); break;
    case ArtKind::TrackButton: paintTrackButton(g, spec, frame); break;
    case ArtKind::Handle: paintHandle(g, spec); break;
    case ArtKind::Slot: paintSlot(g, spec); break;
    case ArtKind::WhiteKey: paintWhiteKey(g, spec, frame); break;
    case ArtKind::BlackKey: paintBlackKey(g, spec, frame); break;
    default: paintSpare(g, spec); break;
  }
}

}  // namespace lumo::artwork
