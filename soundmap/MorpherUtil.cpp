/*
 * Holds the morph state behind a host component: four slots, each with an entry, a copy of its
 * program and a position, plus a blend record that the engine fills. attach must run first,
 * because it sets the host, the support and the engine's support, creates the arrow overlay and
 * resets every slot. A press weights the filled slots, makes the blend the live program and shows
 * the arrows. Each drag blends again but sends only the live parameters. The release hides the
 * arrows and keeps the press and last points, as fractions of the host's size, for paintTrace to
 * draw.
 */
#include "soundmap/MorpherUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/api/ProcessLockImpl.h"

namespace lumo::soundmap {
namespace {

// A slot on the very point weighs 1 / 1e-6: it dominates, and nothing
// divides by zero.
constexpr float kSmallestDistance = 0.000001f;
constexpr float kTraceThickness = 3.0f;

void clearNames(ISoundMapSupport::ProgramRecord& record) {
  record.libraryPath[0] = 0;
  record.programName[0] = 0;
}

juce::Image drawCursorPicture() {
  // The final true clears the image, so everything outside the four arrowheads stays transparent.
  juce::Image picture(juce::Image::ARGB, 16, 16, true);
  juce::Graphics g(picture);
  // One arrowhead pointing to the top-left corner, turned to the others.
  juce::Path head;
  head.addTriangle(0.5f, 0.5f, 6.5f, 1.5f, 1.5f, 6.5f);
  for (int turn = 0; turn < 4; ++turn) {
    // Quarter turns about the centre (8, 8) carry the top-left arrowhead to the other three
    // corners; turn 2 points it to the bottom-right.
    const auto rotation = juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi * float(turn), 8.0f, 8.0f);
    juce::Path p(head);
    p.applyTransform(rotation);
    g.setColour(juce::Colours::white);
    g.fillPath(p);
    g.setColour(juce::Colour(30, 30, 30));
    g.strokePath(p, juce::PathStrokeType(1.0f));
  }
  return picture;
}

}  // namespace

// The hot spot sits at the picture's centre, where the four arrowheads meet.
juce::MouseCursor morphCursor() { return juce::MouseCursor(drawCursorPicture(), 8, 8); }

CMorpherUtil::CMorpherUtil() {
  // The slot records and the blend start as all-zero bytes until attach and the first blend fill
  // them.
  std::memset(static_cast<void*>(slotRecords_), 0, sizeof slotRecords_);
  std::memset(static_cast<void*>(&blendRecord_), 0, sizeof blendRecord_);
}

CMorpherUtil::~CMorpherUtil() {
  // The overlay may still be a child of the host, so it is detached before the unique_ptr deletes
  // it and the host keeps no pointer to a destroyed child.
  if (arrows_ != nullptr && arrows_->getParentComponent() != nullptr)
    arrows_->getParentComponent()->removeChildComponent(arrows_.get());
}

void CMorpherUtil::attach(juce::Component* host, ISoundMapSupport* support) {
  host_ = host;
  support_ = support;
  engine_.setSupport(support);
  arrows_ = std::make_unique<CMorpherArrowsComponent>();
  arrows_->attach(host, slotPositions_);
  for (int k = 0; k < kMorphSlots; ++k) {
    slotEntries_[k] = nullptr;
    slotRecords_[k].setDefaults();
    clearNames(slotRecords_[k]);
  }
  clearNames(blendRecord_);
  if (host != nullptr) host->setMouseCursor(morphCursor());
}

int CMorpherUtil::filledSlotMask() const {
  int mask = 0;
  // Example: slots 0 and 2 filled give 1 | 4 = 5.
  for (int k = 0; k < kMorphSlots; ++k)
    if (slotEntries_[k] != nullptr) mask |= 1 << k;
  return mask;
}

bool CMorpherUtil::computeMorphWeights(float x, float y) {
  float weights[kMorphSlots] = {};
  const ProgramRecord* records[kMorphSlots] = {};
  int first = -1;
  for (int k = 0; k < kMorphSlots; ++k) {
    if (slotEntries_[k] == nullptr) continue;
    const float dx = x - slotPositions_[k].x;
    const float dy = y - slotPositions_[k].y;
    // Example: a slot 100 pixels away weighs 0.01 and one 300 away about 0.0033, so the nearer
    // slot counts three times as much; empty slots keep weight 0 and a null record.
    const float d = std::max(kSmallestDistance, std::sqrt(dy * dy + dx * dx));
    weights[k] = 1.0f / d;
    records[k] = &slotRecords_[k];
    if (first < 0) first = k;
  }
  if (first < 0) return false;
  // Whatever the blend does not set (curves, routing, names) comes from the
  // first filled slot's preset.
  blendRecord_ = slotRecords_[first];
  // The engine gets all kMorphSlots weights and records, nulls included, and its result becomes
  // this method's.
  return engine_.blendPresets(blendRecord_, records, weights, kMorphSlots);
}

void CMorpherUtil::applyBlend() {
  // The instrument keeps its audio silent for the length of the swap itself;
  // a hold here would silence it while the swap waits for the library.
  if (support_ != nullptr) support_->setCurrentProgram(blendRecord_);
}

void CMorpherUtil::sendLiveParameters() {
  if (support_ == nullptr) return;
  // getNextParameterIndex(-1) yields the first index and -1 ends the walk; each live parameter
  // takes the value read from the blend record.
  for (int p = support_->getNextParameterIndex(-1); p != -1; p = support_->getNextParameterIndex(p))
    if (support_->isLiveParameter(p)) support_->setParameterValue(p, nullptr, support_->getParameterValue(p, blendRecord_));
}

juce::Point<float> CMorpherUtil::fraction(juce::Point<float> point) const {
  // A missing host, or one with no size, divides by 1, so the point stays in pixels instead of
  // dividing by zero.
  const float w = host_ != nullptr && host_->getWidth() > 0 ? float(host_->getWidth()) : 1.0f;
  const float h = host_ != nullptr && host_->getHeight() > 0 ? float(host_->getHeight()) : 1.0f;
  return {point.x / w, point.y / h};
}

void CMorpherUtil::morphMouseDown(juce::Point<float> point) {
  morphing_ = true;
  traceShown_ = false;
  // The press swaps the whole program; later drags send parameters only.
  if (computeMorphWeights(point.x, point.y)) applyBlend();
  if (arrows_ != nullptr) arrows_->show(point, filledSlotMask());
  // Both points are kept as fractions so the trace scales with the host if it is resized.
  pressPoint_ = lastPoint_ = fraction(point);
  if (host_ != nullptr) host_->repaint();
}

void CMorpherUtil::morphMouseDrag(juce::Point<float> point) {
  // A drag whose press never reached morphMouseDown changes nothing.
  if (!morphing_) return;
  if (computeMorphWeights(point.x, point.y)) sendLiveParameters();
  if (arrows_ != nullptr) arrows_->moveTo(point);
  lastPoint_ = fraction(point);
}

void CMorpherUtil::morphMouseUp() {
  // The overlay hides on every release, even one without a press.
  if (arrows_ != nullptr) arrows_->hide();
  // A release without its press (the press went to a child) leaves no trace.
  if (!morphing_) return;
  morphing_ = false;
  traceShown_ = true;
  if (host_ != nullptr) host_->repaint();
}

void CMorpherUtil::clearTrace() {
  traceShown_ = false;
  if (host_ != nullptr) host_->repaint();
}

void CMorpherUtil::paintTrace(juce::Graphics& g) {
  if (!traceShown_ || host_ == nullptr) return;
  const float w = float(host_->getWidth());
  const float h = float(host_->getHeight());
  const juce::Graphics::ScopedSaveState saved(g);
  g.setColour(juce::Colours::cyan);
  // Fractions times the current size give pixels: a press at (0.25, 0.5) on a 512-pixel host
  // starts at (128, 256).
  drawArrowLine(g, pressPoint_.x * w, pressPoint_.y * h, lastPoint_.x * w, lastPoint_.y * h, kTraceThickness);
}

}  // namespace lumo::soundmap
