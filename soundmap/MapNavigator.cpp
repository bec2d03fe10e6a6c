/*
 * Keeps a small overview of a viewport's content in step with it and lets the user scroll by
 * dragging a frame. ObservableViewport forwards its visible-area and viewed-component callbacks to
 * one ViewportListener. ViewportNavigator is that listener and also a ComponentListener on both
 * the viewport and the viewed component. Scrolling updates the frame fractions at once, while a
 * resize of the navigator or a new viewed component restarts a timer, so the snapshot is retaken
 * once things settle. CMapNavigator adds a marker button that takes no clicks and is placed from a
 * map entry's coordinates.
 */
#include "soundmap/MapNavigator.h"

#include <algorithm>

namespace lumo::soundmap {
namespace {

const juce::Colour kFrame = juce::Colours::red.withAlpha(0.55f);
constexpr float kFrameThickness = 2.0f;
// Map coordinates run over this many units on each axis; showEntry scales them to the navigator's
// pixels.
constexpr float kMapUnits = 1024.0f;

}  // namespace

ObservableViewport::ObservableViewport(const juce::String& name) : juce::Viewport(name) {}

void ObservableViewport::visibleAreaChanged(const juce::Rectangle<int>& area) {
  if (listener_ != nullptr) listener_->visibleAreaChanged(this, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

void ObservableViewport::viewedComponentChanged(juce::Component* viewed) {
  if (listener_ != nullptr) listener_->viewedComponentChanged(this, viewed);
}

ViewportNavigator::ViewportNavigator(ObservableViewport* viewport) {
  // The navigator is opaque because paint covers every pixel, with either the stretched snapshot
  // or black.
  setOpaque(true);
  setWantsKeyboardFocus(false);
  setViewport(viewport);
}

ViewportNavigator::~ViewportNavigator() {
  // The timer is stopped before detaching so no refresh is left pending.
  stopTimer();
  detach();
}

void ViewportNavigator::detach() {
  // With no viewport nothing was registered, so there is nothing to remove.
  if (viewport_ == nullptr) return;
  if (watched_ != nullptr) watched_->removeComponentListener(this);
  viewport_->removeComponentListener(this);
  // The viewport's listener is cleared only if it is still this navigator, so a listener set since
  // then stays in place.
  if (viewport_->viewportListener() == this) viewport_->setViewportListener(nullptr);
  watched_ = nullptr;
}

void ViewportNavigator::setViewport(ObservableViewport* viewport) {
  const bool had = viewport_ != nullptr;
  detach();
  viewport_ = viewport;
  if (viewport_ != nullptr) {
    // The viewed component is remembered so its listener can still be removed after the viewport
    // swaps it.
    watched_ = viewport_->getViewedComponent();
    if (watched_ != nullptr) watched_->addComponentListener(this);
    viewport_->addComponentListener(this);
    viewport_->setViewportListener(this);
  }
  // resized only restarts the refresh timer, so the snapshot and the frame are rebuilt after the
  // delay. Nothing is scheduled when there was and is no viewport.
  if (had || viewport_ != nullptr) resized();
}

void ViewportNavigator::updateSnapshot() {
  // The update is skipped while the navigator or the viewed component has no area, and any earlier
  // snapshot stays.
  if (viewport_ == nullptr || getWidth() <= 0 || getHeight() <= 0) return;
  juce::Component* viewed = viewport_->getViewedComponent();
  if (viewed == nullptr || viewed->getWidth() <= 0 || viewed->getHeight() <= 0) return;
  // The snapshot is taken at scale 1, at the content's full size, and paint stretches it over the
  // navigator.
  snapshot_ = viewed->createComponentSnapshot(viewed->getLocalBounds(), false, 1.0f);
}

void ViewportNavigator::updateVisibleArea() {
  if (viewport_ == nullptr) return;
  juce::Component* viewed = viewport_->getViewedComponent();
  if (viewed == nullptr || viewed->getWidth() <= 0 || viewed->getHeight() <= 0) return;
  const auto area = viewport_->getViewArea();
  const float w = float(viewed->getWidth());
  const float h = float(viewed->getHeight());
  // The frame is kept as fractions so it scales to any navigator size. A 400x300 view at (200, 0)
  // over 1600x600 content gives fx 0.125, fy 0, fw 0.25 and fh 0.5.
  fx_ = float(area.getX()) / w;
  fy_ = float(area.getY()) / h;
  fw_ = float(area.getWidth()) / w;
  fh_ = float(area.getHeight()) / h;
}

void ViewportNavigator::paint(juce::Graphics& g) {
  const float w = float(getWidth());
  const float h = float(getHeight());
  if (snapshot_.isValid()) {
    g.drawImage(snapshot_, getLocalBounds().toFloat());
  } else {
    g.fillAll(juce::Colours::black);
  }
  if (viewport_ != nullptr) {
    g.setColour(kFrame);
    // With fx 0.125 and a 160-pixel-wide navigator, the frame starts at x 20.
    g.drawRect(juce::Rectangle<float>(w * fx_, h * fy_, w * fw_, h * fh_), kFrameThickness);
  }
}

// Each resize restarts the timer, so a run of resizes leads to one refresh, kRefreshDelayMs after
// the last.
void ViewportNavigator::resized() { startTimer(kRefreshDelayMs); }

void ViewportNavigator::timerCallback() {
  // The timer is stopped at once so the refresh runs a single time for each burst of changes.
  stopTimer();
  updateSnapshot();
  updateVisibleArea();
  repaint();
}

void ViewportNavigator::viewedComponentChanged(ObservableViewport* viewport, juce::Component* viewed) {
  // Listen to the new viewed component from now on.
  if (viewport == viewport_ && viewed != watched_) {
    if (watched_ != nullptr) watched_->removeComponentListener(this);
    watched_ = viewed;
    if (watched_ != nullptr) watched_->addComponentListener(this);
  }
  // A refresh is scheduled even when the same component is reported again.
  startTimer(kRefreshDelayMs);
}

void ViewportNavigator::visibleAreaChanged(ObservableViewport*, int, int, int, int) {
  // Scrolling only moves the frame, so the snapshot is not retaken.
  updateVisibleArea();
  repaint();
}

void ViewportNavigator::componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) {
  // A resize of the content refreshes at once rather than through the timer, because both the
  // picture and the fractions change.
  if (wasResized && viewport_ != nullptr && &component == viewport_->getViewedComponent()) {
    updateSnapshot();
    updateVisibleArea();
    repaint();
    return;
  }
  // A viewport resize changes the fractions but not the picture, and a bare move only repaints.
  const bool viewportResized = wasResized && &component == viewport_;
  if (viewportResized) updateVisibleArea();
  if (wasMoved || viewportResized) repaint();
}

bool ViewportNavigator::insideFrame(juce::Point<float> p) const {
  const float w = float(getWidth());
  const float h = float(getHeight());
  // Edges count as inside, so a press on the frame line picks the frame up.
  return w * fx_ <= p.x && p.x <= w * fx_ + w * fw_ && h * fy_ <= p.y && p.y <= h * fy_ + h * fh_;
}

void ViewportNavigator::updateCursor(juce::Point<float> point) {
  setMouseCursor(insideFrame(point) ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void ViewportNavigator::mouseMove(const juce::MouseEvent& e) { updateCursor(e.position); }

void ViewportNavigator::mouseDown(const juce::MouseEvent& e) {
  // Only a left press inside the frame starts a drag, and the frame's position at the press
  // becomes the anchor.
  if (!e.mods.isLeftButtonDown() || viewport_ == nullptr || !insideFrame(e.position)) return;
  anchorX_ = fx_;
  anchorY_ = fy_;
  setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void ViewportNavigator::mouseDrag(const juce::MouseEvent& e) {
  // An anchor below zero means no drag was started, so a drag begun outside the frame does
  // nothing.
  if (!e.mods.isLeftButtonDown() || anchorX_ < 0.0f || viewport_ == nullptr) return;
  juce::Component* viewed = viewport_->getViewedComponent();
  if (viewed == nullptr || getWidth() <= 0 || getHeight() <= 0) return;
  // The new position is the anchor plus the drag as a fraction of the navigator, clamped so the
  // frame stays inside. An anchor of 0.125 plus 40 pixels of 160 gives 0.375; with fw 0.25 it can
  // never exceed 0.75.
  const float nx = std::max(0.0f, std::min(1.0f - fw_, anchorX_ + float(e.getDistanceFromDragStartX()) / float(getWidth())));
  const float ny = std::max(0.0f, std::min(1.0f - fh_, anchorY_ + float(e.getDistanceFromDragStartY()) / float(getHeight())));
  // The position is converted back to content pixels, truncated; the viewport's visible-area
  // callback then moves the frame.
  viewport_->setViewPosition(int(float(viewed->getWidth()) * nx), int(float(viewed->getHeight()) * ny));
}

void ViewportNavigator::mouseUp(const juce::MouseEvent& e) {
  // Resetting to -1 ends the drag, so a later drag without a press in the frame is ignored.
  anchorX_ = anchorY_ = -1.0f;
  updateCursor(e.position);
}

CMapNavigator::CMapNavigator(ObservableViewport* viewport) : ViewportNavigator(viewport) {
  // The marker always shows ticked, and it passes clicks through so the frame can still be dragged
  // beneath it.
  marker_ = std::make_unique<PresetMapButton>(nullptr, 0);
  marker_->setSize(kMarkerSize, kMarkerSize);
  marker_->setToggleState(true, juce::dontSendNotification);
  marker_->setInterceptsMouseClicks(false, false);
  addChildComponent(*marker_);
}

void CMapNavigator::showEntry(const PresetMapEntry* entry) {
  if (entry == nullptr) {
    marker_->setVisible(false);
    return;
  }
  marker_->setVisible(true);
  marker_->setCategory(entry->category);
  // A preset on the map's far edge would put the marker outside the
  // navigator but for a pixel; it stays inside, as the map's buttons do.
  const auto corner = [this](float place, int size) {
    // The map coordinate is scaled to pixels and clamped so the whole marker fits. An x of 1024 on
    // a 200-pixel navigator gives 200, clamped to 191 for a 9-pixel marker.
    return std::max(0, std::min(int(float(size) * place / kMapUnits), size - marker_->getWidth()));
  };
  // The scaled point sets the marker's top-left corner, not its centre.
  marker_->setTopLeftPosition(corner(entry->x, getWidth()), corner(entry->y, getHeight()));
}

}  // namespace lumo::soundmap
