#pragma once
// The instrument's parameter bus to its widgets. On top of the base it
// fills the button looks, tells the tool bar when the current preset counts
// as modified, switches the main panel between its two pages, and holds the
// process-wide look tables every panel builds its controls from (built on
// first use, released with the last GUI interface of the process).
//
// Threads: changes from other threads reach the widgets, and the modified
// mark, on the GUI thread at the next idle (the base's hand-over); nothing
// here runs on another thread.

#include "widgets/GuiInterface.h"

class LumoBrakVpanel;

// The tool bar's side of the modified mark.
class LumoBrakVPresetModifListener {
 public:
  virtual void presetModified() = 0;
  virtual void presetUnmodified() = 0;

 protected:
  ~LumoBrakVPresetModifListener() = default;
};

class PageChangedListener {
 public:
  virtual void pageChanged(int page) = 0;

 protected:
  ~PageChangedListener() = default;
};

class LumoBrakVGuiInterface : public GuiInterface {
 public:
  static constexpr int kChoiceLooks = 13;
  static constexpr int kKnobLooks = 82;
  static constexpr int kSliderLooks = 1;
  static constexpr int kSwitchLooks = 71;
  static constexpr int kFirstEditorOnlyId = 235;

  LumoBrakVGuiInterface();
  ~LumoBrakVGuiInterface() override;

  void setPresetModifListener(LumoBrakVPresetModifListener* listener) { modifListener_ = listener; }
  void setPageChangedListener(PageChangedListener* listener) { pageListener_ = listener; }
  void setMainPanel(LumoBrakVpanel* panel) { mainPanel_ = panel; }
  LumoBrakVpanel* getMainPanel() const { return mainPanel_; }

  // The preset-modified filter: every change but those of the performance,
  // sync and recorder-arm ids and the editor-only ids marks the preset.
  void notifyParameterEdited(int id);
  void notifyPresetUnmodified();
  static bool marksPresetModified(int id);

  // 0 closed, 1 open. setPage tells the main panel and the page listener
  // even when the page does not change.
  void setPage(int page);
  int getPage() const;

  // The shared looks; the index must lie inside the table.
  static const ChoiceDescriptor* getChoiceDescriptor(int index);
  static const KnobDescriptor* getKnobDescriptor(int index);
  static const SliderDescriptor* getSliderDescriptor(int index);
  static const SwitchDescriptor* getSwitchDescriptor(int index);
  // Whether the shared tables exist now (tests).
  static bool tablesBuilt();
  static int instanceCount();

 protected:
  void fillButtonTable() override;
  void deliverParameterChange(int id, float value) override;

 private:
  LumoBrakVPresetModifListener* modifListener_ = nullptr;
  PageChangedListener* pageListener_ = nullptr;
  LumoBrakVpanel* mainPanel_ = nullptr;
};
