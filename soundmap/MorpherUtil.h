#pragma once
// The morph state shared by the map view and the morph pad: four slots, each
// a preset's entry, a copy of its sound and a position in the host's
// pixels. Pressing the mouse weights every filled slot by the inverse of its
// distance, blends the four sounds and makes the blend the live program;
// dragging blends again and sends the live parameters only; releasing leaves
// a cyan arrow from the press point to the release point.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "plugin/api/ISoundMapSupport.h"
#include "soundmap/MorphEngine.h"
#include "soundmap/MorpherArrowsComponent.h"
#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

class CMorpherUtil {
 public:
  using ProgramRecord = ISoundMapSupport::ProgramRecord;

  CMorpherUtil();
  virtual ~CMorpherUtil();
  CMorpherUtil(const CMorpherUtil&) = delete;
  CMorpherUtil& operator=(const CMorpherUtil&) = delete;

  // Completes the state: the host shows the morph, the support is the
  // instrument. Empties the slots, gives them the default sound, adds the
  // arrow overlay to the host and gives the host the morph cursor.
  void attach(juce::Component* host, ISoundMapSupport* support);

  // Weights the filled slots for the point (host pixels) and blends their
  // sounds into the blend record. False when no slot is filled.
  bool computeMorphWeights(float x, float y);
  // The blend record becomes the live program, under the process lock.
  void applyBlend();
  // Sends the host-visible parameters of the blend record to the instrument
  // as live changes.
  void sendLiveParameters();

  // The gesture, with the point in host pixels; the host's own mouse
  // handlers call these after JUCE's default handling.
  void morphMouseDown(juce::Point<float> point);
  void morphMouseDrag(juce::Point<float> point);
  void morphMouseUp();
  // Draws the arrow of the last gesture while it is shown.
  void paintTrace(juce::Graphics& g);

  bool isMorphing() const { return morphing_; }
  bool isTraceShown() const { return traceShown_; }
  // Forgets the arrow of the last gesture (the browser showed a preset).
  void clearTrace();

  PresetMapEntry* slotEntry(int k) const { return slotEntries_[k]; }
  juce::Point<float> slotPosition(int k) const { return slotPositions_[k]; }
  const ProgramRecord& slotRecord(int k) const { return slotRecords_[k]; }
  const ProgramRecord& blendRecord() const { return blendRecord_; }
  // Bit k set: slot k holds a preset.
  int filledSlotMask() const;
  juce::Point<float> pressPoint() const { return pressPoint_; }  // fractions of the host's size
  juce::Point<float> lastPoint() const { return lastPoint_; }
  const CMorpherArrowsComponent* arrows() const { return arrows_.get(); }

 protected:
  PresetMapEntry* slotEntries_[kMorphSlots] = {};
  juce::Point<float> slotPositions_[kMorphSlots];
  ProgramRecord slotRecords_[kMorphSlots];
  ISoundMapSupport* support_ = nullptr;
  juce::Component* host_ = nullptr;

 private:
  juce::Point<float> fraction(juce::Point<float> point) const;

  std::unique_ptr<CMorpherArrowsComponent> arrows_;
  ProgramRecord blendRecord_;
  CMorphEngine engine_;
  bool morphing_ = false;
  bool traceShown_ = false;
  juce::Point<float> pressPoint_;
  juce::Point<float> lastPoint_;
};

// The cursor over a morph host: four small arrowheads pointing to the
// corners, its hot spot in the middle.
juce::MouseCursor morphCursor();

}  // namespace lumo::soundmap
