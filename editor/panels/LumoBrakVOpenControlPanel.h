#pragma once
// The extended page (page 1): besides the sound controls of the classic
// page it carries the modulation matrix, the LFO, the arpeggiator, chorus
// and delay, the vocal filter with its pad, and the motion recorder: track
// buttons and destinations, the selected track's settings, the small view
// of the four curves and the large curve editor window it opens as its
// popup. Operating a control of a section asks the tool bar (through an
// editor-only id) to switch that section on; the record states of the
// motion tracks are passed on to the editor's widgets.
// GUI thread only, like every panel.

#include <array>
#include <memory>

#include "widgets/AButton.h"
#include "widgets/AButtonGroup.h"
#include "widgets/APanel.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/WidgetDescriptors.h"

class AChoice;
class ADragableFormantGrid;
class AKnob;
class ALamp;
class ASlider;
class ASwitch;
class AutomationCurveEditWindow;
class AutomationSmallCurveView;
class LumoBrakVGuiInterface;
class LumoBrakVInterface;

class LumoBrakVOpenControlPanel : public APanel,
                                  public AButtonListener,
                                  public AButtonGroupListener,
                                  public AParameterReceptor,
                                  public IComponentOperationListener {
 public:
  // Tags of the sections whose controls ask for their section to be on.
  static constexpr int kVocalFilterTag = 101;
  static constexpr int kMotionRecorderTag = 102;
  static constexpr int kModulationTag = 103;
  static constexpr int kChorusTag = 104;
  static constexpr int kDelayTag = 105;
  // The editor-only ids: 237 opens the curve editor as it is, 238..241 on
  // track 0..3; 244..248 ask for a section to be switched on.
  static constexpr int kOpenCurveEditorId = 237;
  static constexpr int kFirstSwitchOnId = 244;
  static constexpr int kTrackGroupId = 0;
  static constexpr int kTracks = 4;

  LumoBrakVOpenControlPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui);
  ~LumoBrakVOpenControlPanel() override;

  void idle() override;

  // Shows the settings of one motion track and selects it for the curve views.
  void selectTrack(int track);
  int selectedTrack() const { return selectedTrack_; }
  void setModMatrixEnabled(bool on);
  // -1 keeps the editor's track.
  void openCurveEditor(int track);
  void closeCurveEditor();

  // ---- listeners ----
  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override {}
  void buttonSelected(AButtonGroup* group, AButton* button) override;
  void buttonToggled(AButtonGroup* group, AButton* button) override {}
  void parameterChanged(int id, float value) override;
  void componentOperated(int tag, int parameter) override;

  // ---- the controls (tests) ----
  AButton* pageFlipButton() const { return pageFlip_; }
  const std::array<AKnob*, 49>& knobs() const { return knobs_; }
  const std::array<ASwitch*, 24>& switches() const { return switches_; }
  const std::array<ASlider*, 3>& sliders() const { return sliders_; }
  const std::array<AChoice*, 8>& sourceChoices() const { return sources_; }
  const std::array<AChoice*, 8>& destinationChoices() const { return destinations_; }
  ALamp* lamp() const { return lamp_; }
  ADragableFormantGrid* formantGrid() const { return formantGrid_; }
  AutomationSmallCurveView* curveView() const { return curveView_; }
  AutomationCurveEditWindow* curveWindow() const { return curveWindow_; }
  const std::array<AButton*, kTracks>& trackButtons() const { return trackButtons_; }
  const std::array<AChoice*, kTracks>& trackDestinations() const { return trackDestinations_; }
  const std::array<AChoice*, kTracks>& trackQuantise() const { return trackQuantise_; }
  const std::array<ASwitch*, kTracks>& trackLoop() const { return trackLoop_; }
  const std::array<AKnob*, kTracks>& trackAmount() const { return trackAmount_; }
  const std::array<AKnob*, kTracks>& trackSpeed() const { return trackSpeed_; }

 private:
  // Adds a built control; a tagged one reports its operation to the panel.
  template <typename W>
  W* add(AComponent* control);
  void createCurveWindow();
  // Redraws the curve views when the voices' play positions moved.
  void followPlayPositions();

  LumoBrakVInterface* instrument_;
  LumoBrakVGuiInterface* gui_;
  std::array<AKnob*, 49> knobs_{};
  std::array<ASwitch*, 24> switches_{};
  std::array<AChoice*, 8> sources_{};
  std::array<AChoice*, 8> destinations_{};
  std::array<ASlider*, 3> sliders_{};
  ALamp* lamp_ = nullptr;
  ADragableFormantGrid* formantGrid_ = nullptr;
  AButton* pageFlip_ = nullptr;
  std::unique_ptr<ButtonDescriptor> pageFlipLook_;
  AutomationCurveEditWindow* curveWindow_ = nullptr;
  AutomationSmallCurveView* curveView_ = nullptr;
  int selectedTrack_ = 0;
  std::array<AButton*, kTracks> trackButtons_{};
  AButtonGroup trackGroup_;
  std::array<AChoice*, kTracks> trackDestinations_{};
  std::array<AChoice*, kTracks> trackQuantise_{};
  std::array<ASwitch*, kTracks> trackLoop_{};
  std::array<AKnob*, kTracks> trackAmount_{};
  std::array<AKnob*, kTracks> trackSpeed_{};
  std::array<int, kTracks> lastRecordStates_{-1, -1, -1, -1};
  // The newest play position of every voice of every track at the last idle.
  std::array<float, kTracks * 32> lastPlayPositions_{};
};
