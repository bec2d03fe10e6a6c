#pragma once
// A small editor for widget tests, headless: a toolkit frame of the
// editor's size with the widget frame under a 31-pixel strip (as the editor
// places it), a root panel, the bridge (fake plug-in, instrument facade, GUI
// interface), scripted menus and a clock the test moves. Gestures are given
// in root coordinates and travel the whole way: toolkit frame, widget
// frame, tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "editor/artwork/Artwork.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/ScriptedGuiPresenter.h"
#include "tests/widgets/support/FakePlugin.h"
#include "tests/widgets/support/ProbeWidget.h"
#include "tests/widgets/support/TestInstrument.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapCache.h"
#include "widgets/GuiInterface.h"

namespace lumo::widgets::test {

class WidgetBench {
 public:
  static constexpr int kWidth = 1016;
  static constexpr int kHeight = 743;
  static constexpr int kTop = 31;  // the widget frame's top in the toolkit frame
  static constexpr CColor kPanelColour = CColor(40, 60, 80);

  WidgetBench() : presenting(script), instrument(&plugin) {
    lumo::artwork::installArtwork();
    BitmapCache::addUser();
    plugin.gui = &gui;
    instrument.setGuiInterface(&gui);
    gui.setInstrumentInterface(&instrument);
    frame = new CFrame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr);
    frame->setClock([this] { return clock; });
    aframe = new AFrame(CRect(0, kTop, kWidth, kHeight), nullptr, 0, CPoint(0, 0), frame, &instrument, &gui);
    root = new ColourPanel(&instrument, &gui, kPanelColour);
    root->setBounds(0, 0, kWidth, kHeight - kTop);
    aframe->setRoot(root);
    frame->addView(aframe);
  }
  ~WidgetBench() {
    aframe->shutdown();
    frame->forget();  // releases the widget frame, which deletes the tree
    BitmapCache::removeUser();
  }
  WidgetBench(const WidgetBench&) = delete;
  WidgetBench& operator=(const WidgetBench&) = delete;

  // Adds a widget to the root and returns it.
  template <typename W>
  W* add(W* widget, int x, int y) {
    widget->setPosition(x, y);
    root->addChild(widget);
    return widget;
  }

  // ---- gestures in root coordinates ----
  CPoint toFrame(int x, int y) const { return CPoint(x, y + kTop); }
  void down(int x, int y, long buttons = kLButton) {
    CPoint p = toFrame(x, y);
    frame->onMouseDown(p, buttons);
  }
  void moveTo(int x, int y, long buttons = kLButton) {
    CPoint p = toFrame(x, y);
    frame->onMouseMoved(p, buttons);
  }
  void up(int x, int y, long buttons = kLButton) {
    CPoint p = toFrame(x, y);
    frame->onMouseUp(p, buttons);
  }
  // Press at `from`, move in one-pixel steps to `to`, release there.
  void drag(CPoint from, CPoint to, long buttons = kLButton) {
    down(from.h, from.v, buttons);
    int x = from.h;
    int y = from.v;
    while (x != to.h || y != to.v) {
      x += (to.h > x) - (to.h < x);
      y += (to.v > y) - (to.v < y);
      moveTo(x, y, buttons);
    }
    up(to.h, to.v, buttons);
  }
  void click(int x, int y, long buttons = kLButton) {
    down(x, y, buttons);
    up(x, y, buttons);
  }
  // The pointer rests at (x, y): a move without buttons, then an idle.
  void hover(int x, int y) {
    moveTo(x, y, 0);
    idle();
  }
  void idle() { aframe->idle(); }
  void advance(std::int64_t ms) { clock += ms; }
  // An editor idle: the widget frame, then the toolkit frame's redraw.
  const juce::Image& render() {
    aframe->idle();
    return frame->render();
  }
  // The rendered picture in root coordinates: the pixel at root (x, y).
  juce::Colour pixel(int x, int y) { return frame->picture().getPixelAt(x, y + kTop); }

  lumo::gui::ScriptedGuiPresenter script;
  lumo::gui::ScopedPresenter presenting;
  std::int64_t clock = 1'000'000;
  FakePlugin plugin;
  TestInstrument instrument;
  GuiInterface gui;
  CFrame* frame = nullptr;
  AFrame* aframe = nullptr;
  ColourPanel* root = nullptr;
};

}  // namespace lumo::widgets::test
