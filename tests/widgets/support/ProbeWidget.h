#pragma once
// Widgets for tree tests: a leaf that fills its rectangle with a colour,
// counts its paints and records the events it receives, answering as it is
// told; and a panel with a plain coloured background.

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/CDrawContext.h"
#include "widgets/APanel.h"
#include "widgets/AWindow.h"

namespace lumo::widgets::test {

class ProbeWidget : public AComponent {
 public:
  ProbeWidget(int x, int y, int w, int h, const CColor& color, bool* deleted = nullptr)
      : color_(color), deleted_(deleted) {
    setBounds(x, y, w, h);
  }
  ~ProbeWidget() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }

  bool takesDown = true;
  bool takesOver = true;
  int paints = 0;
  int idles = 0;
  std::vector<std::string> events;  // mouse events, in order
  std::function<void()> onIdle;

  void paint(CDrawContext* context, int ox, int oy) override {
    ++paints;
    if (!visible_) return;
    context->setFillColor(color_);
    context->fillRect(CRect(ox, oy, ox + width_, oy + height_));
  }
  void idle() override {
    ++idles;
    if (onIdle) onIdle();
  }
  void mouseEntered() override {
    AComponent::mouseEntered();
    events.push_back("entered");
  }
  void mouseExited() override {
    AComponent::mouseExited();
    events.push_back("exited");
  }
  bool onMouseOver(int x, int y) override {
    events.push_back(at("over", x, y));
    return takesOver;
  }
  bool onMouseLeave() override {
    events.push_back("leave");
    return true;
  }
  bool onMouseDown(int x, int y, int buttons) override {
    events.push_back(at("down", x, y) + " " + std::to_string(buttons));
    return takesDown;
  }
  bool onMouseDrag(int x, int y, int buttons) override {
    events.push_back(at("drag", x, y) + " " + std::to_string(buttons));
    return true;
  }
  bool onMouseUp(int x, int y, int buttons) override {
    events.push_back(at("up", x, y));
    return true;
  }
  void setColor(const CColor& color) {
    color_ = color;
    invalidate();
  }

 private:
  static std::string at(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  }
  CColor color_;
  bool* deleted_;
};

// A panel with a plain background colour; it deletes the children it still
// holds when it goes.
class ColourPanel : public APanel {
 public:
  ColourPanel(InstrumentInterface* instrument, GuiInterface* gui, const CColor& color)
      : APanel(instrument, gui), color_(color) {}
  ~ColourPanel() override { deleteChildren(); }
  int backgrounds = 0;
  void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) override {
    ++backgrounds;
    CColor c = color_;
    c.alpha = static_cast<std::uint8_t>(alpha);
    context->setFillColor(c);
    context->fillRect(area);
  }

 private:
  CColor color_;
};

// A popup window of a given size and transience that fills itself.
class ProbeWindow : public AWindow {
 public:
  ProbeWindow(int w, int h, bool transient, const CColor& color = CColor(250, 250, 0))
      : transient_(transient), color_(color) {
    setBounds(0, 0, w, h);
  }
  int shows = 0;
  bool isTransient() const override { return transient_; }
  void willShow() override { ++shows; }
  void paint(CDrawContext* context, int ox, int oy) override {
    context->setFillColor(color_);
    context->fillRect(CRect(ox, oy, ox + width_, oy + height_));
  }

 private:
  bool transient_;
  CColor color_;
};

}  // namespace lumo::widgets::test
