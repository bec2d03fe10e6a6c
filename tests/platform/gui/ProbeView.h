/*
 * A CView that fills its whole rectangle with one colour, counts each draw and logs every mouse,
 * wheel, key and focus call as a line of text in events, so tests can check what the frame
 * delivered and in what order. Its public fields set its answers: downAnswer for mouse-downs,
 * takesWheel for the wheel and takesKeys for keys. An optional flag pointer is set to true on
 * destruction, so a test can see that whoever owned the view deleted it.
 */
#pragma once
// A view for tests: fills its rectangle with its colour, counts its draws and
// records the events it receives, answering mouse-downs as it is told.

#include <string>
#include <vector>

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CView.h"

namespace lumo::gui::test {

class ProbeView : public CView {
 public:
  ProbeView(const CRect& size, const CColor& color, bool* deleted = nullptr)
      : CView(size), color_(color), deleted_(deleted) {}
  ~ProbeView() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }

  CMouseEventResult downAnswer = kMouseEventHandled;
  bool takesWheel = false;
  bool takesKeys = false;
  int draws = 0;
  std::vector<std::string> events;

  void draw(CDrawContext* context) override {
    ++draws;
    context->setFillColor(color_);
    context->fillRect(size_);
  }
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override {
    events.push_back(describe("down", where, buttons));
    return downAnswer;
  }
  CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override {
    events.push_back(describe("moved", where, buttons));
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override {
    events.push_back(describe("up", where, buttons));
    return kMouseEventHandled;
  }
  void onMouseEntered(CPoint& where, const long& buttons) override { events.push_back("entered"); }
  void onMouseExited(CPoint& where, const long& buttons) override { events.push_back("exited"); }
  bool onWheel(const CPoint& where, const float& distance, const long& buttons) override {
    events.push_back("wheel " + std::to_string(static_cast<int>(distance)));
    return takesWheel;
  }
  // Returns 1 when takesKeys is set and -1 otherwise, and logs the key's character as a number, so
  // 'a' is logged as key 97.
  long onKeyDown(VstKeyCode& key) override {
    events.push_back("key " + std::to_string(key.character));
    return takesKeys ? 1 : -1;
  }
  void takeFocus() override { events.push_back("focus"); }
  void looseFocus() override { events.push_back("unfocus"); }

 private:
  // Formats one event as its name, then h,v, then the buttons value, for example down 25,26 2.
  static std::string describe(const char* what, const CPoint& p, long buttons) {
    return std::string(what) + " " + std::to_string(p.h) + "," + std::to_string(p.v) + " " + std::to_string(buttons);
  }
  CColor color_;
  bool* deleted_;
};

}  // namespace lumo::gui::test
