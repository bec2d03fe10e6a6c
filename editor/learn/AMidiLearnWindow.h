#pragma once
// The MIDI-learn window, titled "MIDI Control Setup": the learn panel of one
// parameter and a close box. It is no transient popup: value popups never
// replace it. The instrument interface makes it, shows it beside the widget
// that was clicked and owns it (LumoBrakVInterface::openLearnWindow); the
// close box asks the interface to close it.

#include <memory>

#include "widgets/AButton.h"
#include "widgets/AWindow.h"

class AMidiLearnPanel;
class CBitmap;

class AMidiLearnWindow : public AWindow, public AButtonListener {
 public:
  AMidiLearnWindow(InstrumentInterface* instrument, int parameter, int minId, int maxId);
  ~AMidiLearnWindow() override;

  void paint(CDrawContext* context, int ox, int oy) override;
  void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) override;
  bool isTransient() const override { return false; }

  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override {}

  AMidiLearnPanel* panel() const { return panel_.get(); }
  AButton* closeButton() const { return close_.get(); }

 private:
  InstrumentInterface* instrument_;
  CBitmap* background_;
  std::unique_ptr<AMidiLearnPanel> panel_;
  std::unique_ptr<ButtonDescriptor> closeLook_;
  std::unique_ptr<AButton> close_;
};
