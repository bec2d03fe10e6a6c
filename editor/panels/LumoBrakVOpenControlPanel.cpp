/*
 * Builds the open page from tables. It holds the vocal filter's formant pad, knobs, switches,
 * sliders and a lamp, an eight-row modulation matrix, a page-flip strip, a small automation-curve
 * view and four motion tracks whose settings share one place. The panel registers as receptor for
 * the curve-editor ids, the formant repaint id and TRAPPE_MODUL; parameterChanged uses them to
 * enable the matrix or to open the curve edit window, which the panel creates once and owns. Track
 * selection comes from the track buttons or from operated controls through selectTrack. idle polls
 * the engine's services for play positions and record states and turns changes into parameter
 * notices.
 */
#include "editor/panels/LumoBrakVOpenControlPanel.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/curves/AutomationCurveEditWindow.h"
#include "editor/curves/AutomationSmallCurveView.h"
#include "editor/curves/MotionCurveRules.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/SkinPreference.h"
#include "editor/tables/PanelLayouts.h"
#include "plugin/api/VstInstInterface.h"
#include "plugin/model/ParameterIds.h"
#include "widgets/AChoice.h"
#include "widgets/ADragableFormantGrid.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"

using namespace lumo::plugin;

namespace tables = lumo::editor::tables;

namespace {
constexpr int kFirstMatrixAmountKnob = 27;
constexpr int kFormantRepaintId = 186;
constexpr int kMotionRecorderOnId = 245;
constexpr int kFirstCurveEditorTrackId = 238;
constexpr int kLastCurveEditorTrackId = 241;
}  // namespace

template <typename W>
W* LumoBrakVOpenControlPanel::add(AComponent* control) {
  if (control == nullptr) return nullptr;
  if (control->getTag() != 0) control->setOperationListener(this);
  addChild(control);
  return static_cast<W*>(control);
}

LumoBrakVOpenControlPanel::LumoBrakVOpenControlPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui)
    : APanel(instrument, gui), instrument_(instrument), gui_(gui) {
  using lumo::editor::makeControl;

  // The vocal filter's pad: its background, five vowel points and the cursor's look.
  std::array<const SwitchDescriptor*, 7> padLooks{};
  // Slot 0 holds the pad's background look and slots 1 to 6 the point looks.
  padLooks[0] = LumoBrakVGuiInterface::getSwitchDescriptor(tables::kOpenFormantGrid.look);
  for (int i = 0; i < 6; ++i) padLooks[static_cast<std::size_t>(i + 1)] =
      LumoBrakVGuiInterface::getSwitchDescriptor(tables::kFormantPointLooks[i]);
  formantGrid_ = new ADragableFormantGrid(padLooks, instrument, tables::kOpenFormantGrid.parameter, instrument);
  formantGrid_->setPosition(tables::kOpenFormantGrid.x, tables::kOpenFormantGrid.y);
  addChild(formantGrid_);

  for (std::size_t i = 0; i < knobs_.size(); ++i) knobs_[i] = add<AKnob>(makeControl(tables::kOpenKnobs[i], instrument));
  for (std::size_t i = 0; i < switches_.size(); ++i)
    switches_[i] = add<ASwitch>(makeControl(tables::kOpenSwitches[i], instrument));
  lamp_ = add<ALamp>(makeControl(tables::kOpenLamp, instrument));
  if (lamp_ != nullptr) lamp_->setState(0);
  for (std::size_t i = 0; i < sliders_.size(); ++i)
    sliders_[i] = add<ASlider>(makeControl(tables::kOpenSliders[i], instrument));

  // The modulation matrix: source and destination of each routing, named by its amount knob's popup.
  for (int j = 0; j < 8; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    sources_[jj] = add<AChoice>(makeControl(tables::matrixSource(j), instrument));
    destinations_[jj] = add<AChoice>(makeControl(tables::matrixDestination(j), instrument));
    // The matrix's amount knobs are knobs_ 27 to 34; each is given its row's source and
    // destination choices.
    if (AKnob* amount = knobs_[static_cast<std::size_t>(kFirstMatrixAmountKnob + j)])
      amount->setRoutingChoices(sources_[jj], destinations_[jj]);
  }
  // The matrix starts enabled only when TRAPPE_MODUL is above 0.5; without an instrument it keeps
  // the controls' default state.
  if (instrument_ != nullptr) setModMatrixEnabled(instrument_->getParameter(TRAPPE_MODUL) > 0.5f);

  const auto& strip = tables::kOpenPageFlip;
  pageFlipLook_ = std::make_unique<ButtonDescriptor>(nullptr, 10, 10);
  pageFlip_ = new AButton(pageFlipLook_.get(), instrument);
  pageFlip_->setListener(this);
  pageFlip_->setBounds(strip.x, strip.y, strip.width, strip.height);
  addChild(pageFlip_);

  const auto& view = tables::kOpenCurveView;
  curveView_ = new AutomationSmallCurveView(instrument, view.width, view.height);
  curveView_->setBounds(view.x, view.y, view.width, view.height);
  addChild(curveView_);
  if (gui_ != nullptr) {
    // Every id from kOpenCurveEditorId up to the last track's id is registered.
    for (int id = kOpenCurveEditorId; id <= kLastCurveEditorTrackId; ++id) gui_->registerReceptor(id, this);
    gui_->registerReceptor(kFormantRepaintId, this);
  }

  // Only one track button can be down at a time.
  trackGroup_.multiSelectAllowed = false;
  trackGroup_.groupId = kTrackGroupId;
  trackGroup_.setListener(this);
  for (std::size_t k = 0; k < trackButtons_.size(); ++k) {
    const auto& row = tables::kOpenTrackButtons[k];
    trackButtons_[k] = addButton(row.look, row.x, row.y);
    // Each button is registered under its table tag, which buttonSelected later passes to
    // selectTrack.
    if (trackButtons_[k] != nullptr) trackGroup_.addButton(trackButtons_[k], row.tag);
  }
  for (std::size_t k = 0; k < trackDestinations_.size(); ++k)
    trackDestinations_[k] = add<AChoice>(makeControl(tables::kOpenTrackDestinations[k], instrument));
  // The four tracks' settings share one place; only the selected track's show.
  for (int k = 0; k < kTracks; ++k)
    trackQuantise_[static_cast<std::size_t>(k)] = add<AChoice>(makeControl(tables::trackQuantise(k), instrument));
  for (int k = 0; k < kTracks; ++k)
    trackLoop_[static_cast<std::size_t>(k)] = add<ASwitch>(makeControl(tables::trackLoop(k), instrument));
  for (int k = 0; k < kTracks; ++k)
    trackAmount_[static_cast<std::size_t>(k)] = add<AKnob>(makeControl(tables::trackAmount(k), instrument));
  for (int k = 0; k < kTracks; ++k)
    trackSpeed_[static_cast<std::size_t>(k)] = add<AKnob>(makeControl(tables::trackSpeed(k), instrument));

  // This runs after all track controls exist, so the settings of every track except track 0 are
  // hidden.
  selectTrack(0);
  if (gui_ != nullptr) gui_->registerReceptor(TRAPPE_MODUL, this);
  // The curve window is made now but shown only by openCurveEditor.
  createCurveWindow();
}

LumoBrakVOpenControlPanel::~LumoBrakVOpenControlPanel() {
  using lumo::editor::dropControl;
  using lumo::editor::dropControls;
  // Every control leaves the panel before the curve window is deleted.
  dropControls(*this, sources_);
  dropControls(*this, destinations_);
  dropControls(*this, sliders_);
  dropControls(*this, knobs_);
  dropControls(*this, switches_);
  dropControl(*this, lamp_);
  dropControl(*this, formantGrid_);
  dropControl(*this, pageFlip_);
  dropControls(*this, trackButtons_);
  dropControls(*this, trackDestinations_);
  dropControls(*this, trackQuantise_);
  dropControls(*this, trackLoop_);
  dropControls(*this, trackAmount_);
  dropControls(*this, trackSpeed_);
  dropControl(*this, curveView_);
  // The window closes itself when it is still shown.
  delete curveWindow_;
  curveWindow_ = nullptr;
}

void LumoBrakVOpenControlPanel::createCurveWindow() {
  // The window is created only once and later calls keep it; the skin preference is read only at
  // creation.
  if (curveWindow_ == nullptr) curveWindow_ = new AutomationCurveEditWindow(instrument_, gui_, 0, lumo::editor::readSkinPreference());
}

void LumoBrakVOpenControlPanel::selectTrack(int track) {
  // Masking with 3 keeps the track between 0 and 3: a tag of 5 selects track 1, and -1 selects
  // track 3.
  const int t = track & 3;
  selectedTrack_ = t;
  trackGroup_.select(t, false);
  if (curveView_ != nullptr) curveView_->selectTrack(t);
  for (int k = 0; k < kTracks; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    // Only the selected track's loop, amount, quantise and speed controls stay visible.
    const bool shown = k == t;
    for (AComponent* c : {static_cast<AComponent*>(trackLoop_[kk]), static_cast<AComponent*>(trackAmount_[kk]),
                          static_cast<AComponent*>(trackQuantise_[kk]), static_cast<AComponent*>(trackSpeed_[kk])})
      if (c != nullptr) c->setVisible(shown);
  }
}

void LumoBrakVOpenControlPanel::setModMatrixEnabled(bool on) {
  for (int j = 0; j < 8; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    for (AComponent* c : {static_cast<AComponent*>(knobs_[static_cast<std::size_t>(kFirstMatrixAmountKnob + j)]),
                          static_cast<AComponent*>(sources_[jj]), static_cast<AComponent*>(destinations_[jj])})
      if (c != nullptr) c->setEnabled(on);
  }
  // The whole page is invalidated so the new enabled state is redrawn.
  invalidate();
}

void LumoBrakVOpenControlPanel::openCurveEditor(int track) {
  createCurveWindow();
  // A negative track opens the window without changing the selected track or curve.
  if (track >= 0) {
    // The window edits the selected track: opening it on a track selects that track.
    selectTrack(track);
    curveWindow_->selectCurve(track);
  }
  // The window always opens at the table's fixed position.
  curveWindow_->setPosition(tables::kCurveWindowX, tables::kCurveWindowY);
  showPopup(curveWindow_);
}

void LumoBrakVOpenControlPanel::closeCurveEditor() {
  if (curveWindow_ != nullptr) curveWindow_->closeIfShown();
}

void LumoBrakVOpenControlPanel::buttonPressed(AButton* button, int buttons) {
  // The strip goes back to page 0, and any open learn window closes.
  if (gui_ != nullptr) gui_->setPage(0);
  if (instrument_ != nullptr) instrument_->closeLearnWindow();
}

void LumoBrakVOpenControlPanel::buttonSelected(AButtonGroup* group, AButton* button) {
  // Groups other than the track group are ignored.
  if (group == nullptr || group->groupId != kTrackGroupId || button == nullptr) return;
  selectTrack(button->getTag());
  // Choosing a track also sets the motion recorder's on parameter to 1.
  if (instrument_ != nullptr) instrument_->setParameter(kMotionRecorderOnId, 1.0f);
}

void LumoBrakVOpenControlPanel::parameterChanged(int id, float value) {
  if (id == TRAPPE_MODUL) {
    setModMatrixEnabled(value > 0.5f);
  } else if (id >= kOpenCurveEditorId && id <= kLastCurveEditorTrackId) {
    // The track is the id minus kFirstCurveEditorTrackId, so id 240 opens track 2. An id below 238
    // gives a negative track and opens the window without changing tracks.
    openCurveEditor(id - kFirstCurveEditorTrackId);
  }
}

void LumoBrakVOpenControlPanel::componentOperated(int tag, int parameter) {
  // Only tags from kVocalFilterTag to kDelayTag count. Each switches on its section's parameter at
  // kFirstSwitchOnId plus the tag's offset, so kVocalFilterTag + 2 sets kFirstSwitchOnId + 2.
  if (tag < kVocalFilterTag || tag > kDelayTag) return;
  if (instrument_ != nullptr) instrument_->setParameter(kFirstSwitchOnId + (tag - kVocalFilterTag), 1.0f);
  if (tag == kMotionRecorderTag) {
    for (int t = 0; t < kTracks; ++t)
      if (parameter == lumo::editor::curves::trackParameter(COURBE1_DEST, t)) selectTrack(t);
  }
}

void LumoBrakVOpenControlPanel::followPlayPositions() {
  ILumoBrakVServices* services = instrument_ != nullptr ? instrument_->services() : nullptr;
  if (services == nullptr || gui_ == nullptr) return;
  bool moved = false;
  for (int t = 0; t < kTracks; ++t) {
    // Tracks without a history are skipped and keep their last positions.
    const float* history = services->getMotionPlayHistory(t);
    if (history == nullptr) continue;
    for (int v = 0; v < lumo::editor::curves::kVoices; ++v) {
      float& last = lastPlayPositions_[static_cast<std::size_t>(t * lumo::editor::curves::kVoices + v)];
      // Each voice's trail is kTrailLength floats long, and its first value is taken as the
      // current position. The value is stored at t × kVoices + v.
      const float now = history[v * lumo::editor::curves::kTrailLength];
      if (now != last) moved = true;
      last = now;
    }
  }
  // One notice is sent however many voices moved, and none when all of them stayed.
  if (moved) gui_->dispatchParameterChange(COURBE1_RECORDER, 0.0f);
}

void LumoBrakVOpenControlPanel::idle() {
  // The lamp is handled as on the closed page.
  if (lamp_ != nullptr && instrument_ != nullptr) lamp_->setState(instrument_->takeExternalInputOverload() ? 1 : 0);
  followPlayPositions();
  if (gui_ != nullptr) {
    // A notice at every idle: the vocal filter's pad repaints.
    gui_->dispatchParameterChange(kFormantRepaintId, 0.0f);
    ILumoBrakVServices* services = instrument_ != nullptr ? instrument_->services() : nullptr;
    // Each track's record state is compared with the one seen at the last idle, so each change is
    // sent only once.
    for (int t = 0; services != nullptr && t < kTracks; ++t) {
      const int state = services->getMotionRecordState(t);
      auto& last = lastRecordStates_[static_cast<std::size_t>(t)];
      // To the editor's widgets only: the engine already is in this state,
      // and an arm sent back to it would cut a recording pass short.
      if (state != last) gui_->dispatchParameterChange(lumo::editor::curves::trackParameter(COURBE1_RECORD_ARM, t), static_cast<float>(state));
      last = state;
    }
  }
  // The children's idle runs after this tick's notices.
  APanel::idle();
}
