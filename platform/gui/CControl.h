#pragma once
// A view with a value, a tag and a listener that hears the user's changes.

#include "platform/gui/CView.h"

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  // The user changed the control's value.
  virtual void valueChanged(CControl* control) = 0;
  // A click with modifiers the control does not use; non-zero when taken.
  virtual long controlModifierClicked(CControl* control, long buttons) { return 0; }
  // Around a gesture: a drag, a text edit, a menu popped up (also when it
  // is dismissed without a choice).
  virtual void controlBeginEdit(CControl* control) {}
  virtual void controlEndEdit(CControl* control) {}
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);

  virtual void setValue(float value);
  float getValue() const { return value_; }
  void setMin(float value) { min_ = value; }
  void setMax(float value) { max_ = value; }
  float getMin() const { return min_; }
  float getMax() const { return max_; }
  // The value as a fraction of min..max.
  float getValueNormalized() const;

  void setTag(long tag) { tag_ = tag; }
  long getTag() const { return tag_; }
  void setListener(CControlListener* listener) { listener_ = listener; }
  CControlListener* getListener() const { return listener_; }

  // Tells the listener that the value changed.
  void valueChanged();
  void beginEdit();
  void endEdit();

 protected:
  CControlListener* listener_;
  long tag_;
  float value_ = 0.0f;
  float min_ = 0.0f;
  float max_ = 1.0f;
};
