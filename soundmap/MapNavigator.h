#pragma once
// The overview beside the map's viewport: a scaled snapshot of the whole
// viewed component with a red frame around the part the viewport shows.
// Dragging the frame scrolls the viewport; the frame follows when the
// viewport scrolls or changes size. The map's navigator also marks where the
// preset the browser shows lies on the map.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "soundmap/PresetMapButton.h"
#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

class ObservableViewport;

class ViewportListener {
 public:
  virtual ~ViewportListener() = default;
  virtual void viewedComponentChanged(ObservableViewport* viewport, juce::Component* viewed) = 0;
  // The new visible area, in the viewed component's pixels.
  virtual void visibleAreaChanged(ObservableViewport* viewport, int x, int y, int width, int height) = 0;
};

// A viewport that reports its visible area and viewed component to one
// listener.
class ObservableViewport : public juce::Viewport {
 public:
  explicit ObservableViewport(const juce::String& name = {});
  void setViewportListener(ViewportListener* listener) { listener_ = listener; }
  ViewportListener* viewportListener() const { return listener_; }

  void visibleAreaChanged(const juce::Rectangle<int>& area) override;
  void viewedComponentChanged(juce::Component* viewed) override;

 private:
  ViewportListener* listener_ = nullptr;
};

class ViewportNavigator : public juce::Component,
                          public ViewportListener,
                          public juce::ComponentListener,
                          public juce::Timer {
 public:
  // The snapshot is taken this long after the last change of size.
  static constexpr int kRefreshDelayMs = 500;

  explicit ViewportNavigator(ObservableViewport* viewport = nullptr);
  ~ViewportNavigator() override;

  void setViewport(ObservableViewport* viewport);
  ObservableViewport* viewport() const { return viewport_; }

  // The visible area as fractions of the viewed component (x, y, width,
  // height), and the picture of the whole viewed component.
  juce::Rectangle<float> visibleFraction() const { return {fx_, fy_, fw_, fh_}; }
  const juce::Image& snapshot() const { return snapshot_; }

  void updateSnapshot();
  void updateVisibleArea();

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseMove(const juce::MouseEvent& e) override;
  void mouseDown(const juce::MouseEvent& e) override;
  void mouseDrag(const juce::MouseEvent& e) override;
  void mouseUp(const juce::MouseEvent& e) override;
  void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
  void viewedComponentChanged(ObservableViewport* viewport, juce::Component* viewed) override;
  void visibleAreaChanged(ObservableViewport* viewport, int x, int y, int width, int height) override;
  void timerCallback() override;

 private:
  void detach();
  bool insideFrame(juce::Point<float> point) const;
  void updateCursor(juce::Point<float> point);

  ObservableViewport* viewport_ = nullptr;
  // The viewed component this navigator listens to (the viewport may change
  // it before telling).
  juce::Component* watched_ = nullptr;
  juce::Image snapshot_;
  float fx_ = 0.0f, fy_ = 0.0f, fw_ = 0.0f, fh_ = 0.0f;
  float anchorX_ = -1.0f, anchorY_ = -1.0f;
};

class CMapNavigator : public ViewportNavigator {
 public:
  static constexpr int kMarkerSize = 9;

  explicit CMapNavigator(ObservableViewport* viewport = nullptr);

  // Marks where the entry lies (its map position scaled to the navigator);
  // null hides the marker.
  void showEntry(const PresetMapEntry* entry);
  const PresetMapButton& marker() const { return *marker_; }

 private:
  std::unique_ptr<PresetMapButton> marker_;
};

}  // namespace lumo::soundmap
