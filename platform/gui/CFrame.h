#pragma once
// The root of the views of one editor window.
//
// A frame redraws only what changed: areas asked for with CView::invalid()
// or invalidRect(), and the areas of views marked with setDirty(true). It
// collects them at every idle() (or at render()).
//
// Two ways to show the views:
//  - embedded: made with the host's native window (an X11 window id), the
//    frame opens a JUCE component inside it, hands it the changed areas,
//    draws the views into the window's picture when the window paints, and
//    turns JUCE's mouse, wheel and key events into the calls below; it keeps
//    no picture of its own (the widget frame keeps the tree's);
//  - headless: made with no window, it draws the changed areas into a
//    picture of its own size (render()), and tests or tools feed the same
//    calls with events of their own.
//
// The frame's own coordinates start at (0, 0) at its top-left corner; its
// place inside the parent window is getPosition().

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "platform/gui/CViewContainer.h"

class VSTGUIEditorInterface;
class CTooltipSupport;

namespace juce {
class Component;
}
namespace lumo::gui {
class FrameWindow;
}

class CFrame : public CViewContainer {
 public:
  // size: the frame's rectangle in the parent window. systemWindow: the
  // native parent (null for a headless frame).
  CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
  ~CFrame() override;

  VSTGUIEditorInterface* getEditor() const { return editor_; }
  void* getSystemWindow() const { return systemWindow_; }
  bool isEmbedded() const { return window_ != nullptr; }
  // The native window of the frame's own component (null when headless).
  void* getNativeWindow() const;
  // The JUCE component showing the frame (null when headless).
  juce::Component* getComponent() const;
  // The frame's top-left corner within its parent window.
  bool getPosition(CCoord& x, CCoord& y) const;
  // A point of the frame in screen coordinates (the frame's own when headless).
  CPoint toScreen(const CPoint& framePoint) const;

  CFrame* getFrame() const override { return const_cast<CFrame*>(this); }

  // ---- redraw ----
  void invalidRect(const CRect& rect);
  // Called by views marked dirty, from any thread.
  void noteDirtyView() { dirtyViews_ = true; }
  // Redraws what changed and shows it.
  void idle();
  bool isInsideIdle() const { return insideIdle_; }
  // Redraws what changed and returns the picture (an embedded frame draws
  // one whole for the call).
  const juce::Image& render();
  // Redraws everything at the next redraw.
  void invalidateAll() { invalidRect(size_); }
  // The picture as last redrawn (no redraw; an embedded frame's only after
  // a render()).
  const juce::Image& picture() const { return picture_; }
  // The window's paint: draws the views inside g's clip.
  void paintWindow(juce::Graphics& g);
  // The areas the redraws handed to the window (a headless frame: would
  // have) since the last call, and forgets them.
  juce::RectangleList<int> takeShownRegion();

  // ---- focus and keys ----
  void setFocusView(CView* view);
  CView* getFocusView() const { return focusView_; }
  // Keys go to the focus view first, then to the views from the top.
  long onKeyDown(VstKeyCode& key) override;
  long onKeyUp(VstKeyCode& key) override;

  // ---- mouse (frame coordinates) ----
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
  void onMouseExited(CPoint& where, const long& buttons) override;
  // The pointer position last seen, frame coordinates.
  const CPoint& getLastMousePosition() const { return lastMouse_; }
  // Queues a click (press, then release) at `where`, delivered at the next
  // idle: what a window message posted to the editor's window does, for
  // code that must hand the tree a complete click after a modal box.
  void postClick(const CPoint& where, long buttons);

  // Told by any container before it lets a view go: the frame forgets the
  // view and its children wherever it keeps them (focus, tooltip).
  void viewLeaving(const CView* view);

  // ---- time and tooltips ----
  // Milliseconds of a steady clock; tests put a clock of their own in.
  std::int64_t now() const { return clock_(); }
  void setClock(std::function<std::int64_t()> clock);
  void setTooltipSupport(CTooltipSupport* support) { tooltips_ = support; }
  CTooltipSupport* getTooltipSupport() const { return tooltips_; }
  // The tooltip box drawn above the views (empty text: none).
  void showTooltip(const std::string& text, const CPoint& where);
  void hideTooltip();
  const std::string& getShownTooltip() const { return tooltipText_; }

  void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;

 private:
  void collectDirty(CView* view);
  void redraw();
  void drawArea(CDrawContext& context, const CRect& area);
  juce::Image blankPicture() const;
  CRect tooltipRect() const;

  CPoint position_;
  void* systemWindow_;
  VSTGUIEditorInterface* editor_;
  juce::Image picture_;
  juce::RectangleList<int> invalid_;
  juce::RectangleList<int> shown_;
  std::atomic<bool> dirtyViews_{false};
  bool insideIdle_ = false;
  CView* focusView_ = nullptr;
  CTooltipSupport* tooltips_ = nullptr;
  std::string tooltipText_;
  CPoint tooltipAt_;
  CPoint lastMouse_;
  std::vector<std::pair<CPoint, long>> postedClicks_;
  std::function<std::int64_t()> clock_;
  std::unique_ptr<lumo::gui::FrameWindow> window_;
};
