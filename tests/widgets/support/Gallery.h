#pragma once
// A test panel with every kind of widget, in the real looks: the closed
// page's knobs, coarse-and-fine knobs and switches at their table places,
// and below them a keyboard, the arpeggiator slider, a choice, a lamp,
// buttons in a group, a kick button, a close box, a display and a curve
// pane (left without a range); a hit zone over the logo and the vocal
// filter's pad in the logo strip's empty right part. Built into a panel of
// the bench's tree, in the free places of the closed page's picture.

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ResourceIds.h"
#include "platform/gui/CBitmap.h"
#include "tests/widgets/support/TableLooks.h"
#include "tests/widgets/support/WidgetBench.h"
#include "widgets/AButtonGroup.h"
#include "widgets/AChoice.h"
#include "widgets/ADisplay.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/ADragableFormantGrid.h"
#include "widgets/AButton.h"
#include "widgets/AHitZone.h"
#include "widgets/AKickButton.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ALumoBrakKeyboard.h"
#include "widgets/LumoACurvePane.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"
#include "widgets/ChoiceDescriptor.h"

namespace lumo::widgets::test {

// The main panel's look: the closed page's picture, which is editor-sized
// and so starts 31 pixels above the panel. It deletes the children it
// still holds when it goes.
class PicturePanel : public APanel {
 public:
  PicturePanel(InstrumentInterface* instrument, GuiInterface* gui, int pictureId, int pictureTop)
      : APanel(instrument, gui), picture_(BitmapCache::getBitmap(pictureId)), pictureTop_(pictureTop) {}
  ~PicturePanel() override { deleteChildren(); }
  void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) override {
    const CPoint from(offset.h, offset.v + pictureTop_);
    if (alpha >= 255) picture_->draw(context, area, from);
    else picture_->drawAlphaBlend(context, area, from, static_cast<unsigned char>(alpha));
  }

 private:
  CBitmap* picture_;
  int pictureTop_;
};

class Gallery : public ADragableFormantGridClient, public AHitZoneListener {
 public:
  // Vocal filter pad: the pad parameter and the ids the pad asks for.
  static constexpr int kPadParameter = 166;

  explicit Gallery(WidgetBench& bench) : bench_(bench) {
    choiceLook_.addItem("Sine", 0);
    choiceLook_.addItem("Triangle", 1);
    choiceLook_.addItem("-GShapes", 2);
    choiceLook_.addItem("Square", 3);
  }

  // Fills `panel` (which must be empty) with every widget kind.
  void build(APanel* panel) {
    panel_ = panel;
    InstrumentInterface* instrument = &bench_.instrument;
    using editor::tables::Widget;
    for (const auto& p : editor::tables::kClosedPanel) {
      if (p.widget == Widget::Knob) {
        add(new AKnob(looks_.knob(p.look), instrument, p.parameter, -1, true), p.x, p.y);
      } else if (p.widget == Widget::DoubleKnob) {
        add(new ADoubleKnob(looks_.knob(p.look), instrument, p.parameter, p.second, true), p.x, p.y);
      } else if (p.widget == Widget::Switch) {
        add(new ASwitch(looks_.switchLook(p.look), instrument, p.parameter, true), p.x, p.y);
      } else if (p.widget == Widget::Lamp) {
        lamp = add(new ALamp(looks_.switchLook(p.look)), p.x, p.y);
      }
      if (p.parameter >= 0) parameters.insert(p.parameter);
      if (p.second >= 0) parameters.insert(p.second);
    }
    keyboard = add(new ALumoBrakKeyboard(instrument), 133, 509);
    slider = add(new ASlider(looks_.slider(), instrument, 105, true), 20, 440);
    kick = add(new AKickButton(looks_.switchLook(17), instrument, 242), 220, 440);
    choice = add(new AChoice(&choiceLook_, instrument, 165), 255, 452);
    choice->setBounds(255, 452, 60, 14);
    group_ = std::make_unique<AButtonGroup>();
    for (int i = 0; i < 3; ++i) {
      AButton* b = add(new AButton(looks_.button(1 + i), instrument), 330 + 24 * i, 445);
      b->setName(i == 0 ? "Save" : i == 1 ? "Load" : "");
      group_->addButton(b, i);
    }
    display = add(new ADisplay(style_.get(), "Lumo widgets", false), 420, 448);
    closeBox = add(new ACloseButton(), 545, 449);
    curve = add(new GalleryCurve(), 575, 440);
    zone = add(new AHitZone(1, this), 0, 0);
    zone->setBounds(79, 5, 126, 54);
    std::array<const SwitchDescriptor*, 7> pad{};
    pad[0] = looks_.switchLook(51);
    for (int i = 0; i < 6; ++i) pad[1 + i] = looks_.switchLook(editor::tables::kFormantPointLooks[i]);
    grid = add(new ADragableFormantGrid(pad, instrument, kPadParameter, this), 800, 22);
    for (int id : {105, 165, 242, kPadParameter}) parameters.insert(id);
    for (int k = 0; k < 14; ++k) parameters.insert(parameterIdFor(k));
  }

  // ---- ADragableFormantGridClient ----
  bool getPointPosition(int index, float* x, float* y) override {
    *x = bench_.plugin.value(parameterIdFor(11));
    *y = bench_.plugin.value(parameterIdFor(12));
    return true;
  }
  bool getCursorAmount(float* amount) override {
    *amount = 0.35f;
    return true;
  }
  int parameterIdFor(int k) override { return k == 13 ? 183 : 170 + k; }  // 170: repaint only
  // ---- AHitZoneListener ----
  void hitZoneClicked(int id) override { ++zoneClicks; }

  std::set<int> parameters;  // every parameter a widget of the gallery is bound to
  ALumoBrakKeyboard* keyboard = nullptr;
  ASlider* slider = nullptr;
  AChoice* choice = nullptr;
  AKickButton* kick = nullptr;
  AHitZone* zone = nullptr;
  ALamp* lamp = nullptr;
  ADragableFormantGrid* grid = nullptr;
  ADisplay* display = nullptr;
  ACloseButton* closeBox = nullptr;
  LumoACurvePane* curve = nullptr;
  int zoneClicks = 0;

 private:
  // A curve pane whose owner only counts.
  class GalleryCurve : public LumoACurvePane {
   public:
    GalleryCurve() : LumoACurvePane(100, 60, 10, 10, CColor(60, 60, 60), CColor(200, 200, 200)) {}
    void curveEdited() override { ++edits; }
    int edits = 0;
  };

  template <typename W>
  W* add(W* widget, int x, int y) {
    widget->setPosition(x, y);
    panel_->addChild(widget);
    return widget;
  }

  WidgetBench& bench_;
  TableLooks looks_;
  ChoiceDescriptor choiceLook_{nullptr, 11, kNormalFace, CColor(250, 250, 250), CColor(120, 120, 120), nullptr};
  std::unique_ptr<AButtonGroup> group_;
  std::unique_ptr<ADisplayStyle> style_ =
      std::make_unique<ADisplayStyle>(nullptr, 110, 14, 11, CColor(240, 240, 240), kCenterText, kBoldFace);
  APanel* panel_ = nullptr;
};

}  // namespace lumo::widgets::test
