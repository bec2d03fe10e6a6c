/*
 * Builds once, on first use, a map from resource number to picture description by walking the
 * editor's look, keyboard, tool-bar, popup and panel tables, and answers lookups from it. Each add
 * helper feeds the shared map through add, which keys entries by tables::resourceOf and keeps the
 * first description seen for a number. The call order in build therefore decides which table wins
 * when two describe the same strip. Spares come last, so they only fill numbers no table claimed,
 * and at the end every number without a bitmap resource is dropped.
 */
#include "editor/artwork/ArtCatalog.h"

#include <map>

#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/PopupLayouts.h"
#include "editor/tables/ResourceIds.h"
#include "editor/tables/ToolBarLayout.h"

namespace lumo::artwork {

namespace tables = lumo::editor::tables;

namespace {

using Catalog = std::map<int, ArtSpec>;

// Keys the entry by the resource that id maps to, not by id itself; a later call for a resource
// already present changes nothing, whatever sizes or label it carries.
void add(Catalog& c, int id, ArtKind kind, int w, int h, int frames, bool keyed, int variant = 0,
         std::string label = {}, int step = 0) {
  const int resource = tables::resourceOf(id);
  if (c.count(resource) != 0) return;  // several looks share a strip
  c[resource] = ArtSpec{resource, kind, w, h, frames, keyed, variant, step, std::move(label)};
}

void addKnobs(Catalog& c) {
  for (std::size_t i = 0; i < tables::kKnobLooks.size(); ++i) {
    const auto& look = tables::kKnobLooks[i];
    // Looks that may turn circularly are knobs; all others are drawn as linear wheels.
    const ArtKind kind = look.circularAllowed ? ArtKind::Knob : ArtKind::Wheel;
    // The motion tracks' knobs (5001, 5101, ...) carry their track's colour.
    const int track = look.strip >= 5000 && look.strip < 6000 ? (look.strip - 5001) / 100 + 1 : 0;
    // The track is derived from the strip's hundreds: strip 5101 gives (5101 - 5001) / 100 + 1 =
    // 2, and strips outside 5000..5999 give 0.
    add(c, look.strip, kind, look.frameWidth, look.frameHeight, look.frames, look.transparent, track);
  }
}

void addSwitches(Catalog& c) {
  static const char* const kVowels[] = {"A", "E", "I", "O", "U"};
  for (int i = 0; i < static_cast<int>(tables::kSwitchLooks.size()); ++i) {
    const auto& s = tables::kSwitchLooks[static_cast<std::size_t>(i)];
    ArtKind kind = ArtKind::Toggle;
    int variant = 0;
    std::string label;
    // The kind follows the look's index in the table; indices not named here fall to a track
    // toggle (59 and up), a selector (any three-position look, variant 1 when its click mode is 1)
    // or stay a plain toggle.
    if (i == 17 || i == 34) kind = ArtKind::Lamp;
    else if (i == 51) kind = ArtKind::FormantPad;
    else if (i >= 52 && i <= 56) kind = ArtKind::VowelPoint, label = kVowels[i - 52];
    else if (i == 57) kind = ArtKind::Cursor;
    else if (i == 58) kind = ArtKind::LedButton;
    else if (i == 45) kind = ArtKind::PedalButton, label = "PEDAL GLIDE";
    else if (i == 46) kind = ArtKind::PedalButton, label = "PEDAL REL.";
    else if (i >= 59) kind = ArtKind::TrackToggle, variant = (s.strip - 5000) / 100 + 1;
    else if (s.positions == 3) kind = ArtKind::Selector, variant = s.clickMode == 1 ? 1 : 0;
    // The keyboard panel's glide, release and legato switches carry their names.
    if (i == 42) label = "GLIDE";
    if (i == 43) label = "RELEASE";
    if (i == 44) label = "LEGATO";
    // Frames are the switch's positions, and every switch is colour-keyed except the pad; a track
    // toggle on strip 5102 gets variant (5102 - 5000) / 100 + 1 = 2.
    add(c, s.strip, kind, s.frameWidth, s.frameHeight, s.positions, kind != ArtKind::FormantPad, variant, label);
  }
}

void addButtons(Catalog& c) {
  static const char* const kSpareLabels[] = {"1", "2", "3", "4"};
  for (int i = 1; i < static_cast<int>(tables::kButtonLooks.size()); ++i) {
    const auto& b = tables::kButtonLooks[static_cast<std::size_t>(i)];
    // Index 0 is skipped; 1..4 become buttons labelled 1 to 4, 5..11 tool icons 0 to 6, and
    // anything past 13 a motion-track button.
    if (i >= 1 && i <= 4) add(c, b.image, ArtKind::PushButton, b.width, b.height, 2, true, 0, kSpareLabels[i - 1]);
    else if (i >= 5 && i <= 11) add(c, b.image, ArtKind::ToolIcon, b.width, b.height, 2, true, i - 5);
    else if (i == 12 || i == 13) {
      // Buttons 12 and 13 are tools 7 and 8 and also bring a one-frame picture for their disabled
      // state.
      add(c, b.image, ArtKind::ToolIcon, b.width, b.height, 2, true, i == 12 ? 7 : 8);
      add(c, b.disabledImage, ArtKind::ToolIcon, b.width, b.height, 1, true, i == 12 ? 7 : 8, "disabled");
    } else add(c, b.image, ArtKind::TrackButton, b.width, b.height, 2, true);
  }
  add(c, tables::kSliderLook.handle, ArtKind::Handle, tables::kSliderLook.handleWidth,
      tables::kSliderLook.handleHeight, 1, true);
}

void addKeyboard(Catalog& c) {
  const int w = tables::kWhiteKeyWidth, h = tables::kWhiteKeyHeight;
  // The left-edge key has two frames, the last white key its own width; every other white key
  // shares the common size with three frames.
  add(c, 7005, ArtKind::WhiteKey, w, h, 2, true, 1);
  add(c, 7002, ArtKind::WhiteKey, tables::kLastWhiteKeyWidth, h, 3, true, 2);
  for (int id : {7000, 7001, 7003, 7004, 7006, 7007, 7008, 7010}) add(c, id, ArtKind::WhiteKey, w, h, 3, true, 0);
  add(c, 7009, ArtKind::BlackKey, tables::kBlackKeyWidth, tables::kBlackKeyHeight, 2, true);
}

void addToolBar(Catalog& c) {
  add(c, tables::kToolBarBackground, ArtKind::ToolBarBackground, tables::kEditorWidth, tables::kToolBarHeight, 1,
      false);
  static const std::map<int, const char*> kButtonLabels = {
      {129, "SAVE"}, {139, "IMPORT"}, {144, "DELAY"}, {145, "CHORUS"}, {146, "next"}, {147, "previous"},
      {149, "MATRIX"}, {150, "OPEN"}, {151, "CLOSE"}, {152, "MAP"}, {153, "MOTION"}, {154, "record"},
      {155, "VOCAL"}, {33566, "LEARN"}};
  static const std::map<int, const char*> kMenuLabels = {{130, "SAVE AS"}, {131, "SAVE AS"}, {140, "EXPORT"},
                                                         {141, "EXPORT"}, {158, ""}, {159, ""}, {160, ""}};
  for (const auto& control : tables::kToolBarControls) {
    // Each control's picture size is the width and height of its rectangle on the tool bar.
    const int w = control.right - control.left, h = control.bottom - control.top;
    switch (control.control) {
      case tables::ToolControl::KickButton:
      case tables::ToolControl::OnOffButton:
        // Labels are found by the picture's resource number; a picture missing from the list gets
        // an empty label.
        add(c, control.picture, ArtKind::ToolButton, w, h, 2, false, 0,
            kButtonLabels.count(tables::resourceOf(control.picture)) ? kButtonLabels.at(tables::resourceOf(control.picture)) : "");
        // The control tagged 5008 also needs its open-state picture, labelled CLOSE, at the same
        // size.
        if (control.tag == 5008) add(c, tables::kPageButtonOpen, ArtKind::ToolButton, w, h, 2, false, 0, "CLOSE");
        break;
      case tables::ToolControl::Lamp:
        add(c, control.picture, ArtKind::Lamp, w, h, 2, false, 1);
        break;
      case tables::ToolControl::OptionMenu:
        // A menu narrower than 15 pixels is the tiny arrow of a preset menu, a wider one a
        // labelled face; a second picture, when present, is the open state with variant 1.
        if (w < 15) {
          add(c, control.picture, ArtKind::MenuArrow, w, h, 1, false, 0);
          if (control.secondPicture != 0) add(c, control.secondPicture, ArtKind::MenuArrow, w, h, 1, false, 1);
        } else {
          const auto label = [&](int id) {
            const auto it = kMenuLabels.find(id);
            return std::string(it != kMenuLabels.end() ? it->second : "");
          };
          add(c, control.picture, ArtKind::MenuFace, w, h, 1, false, 0, label(control.picture));
          if (control.secondPicture != 0)
            add(c, control.secondPicture, ArtKind::MenuFace, w, h, 1, false, 1, label(control.secondPicture));
        }
        break;
      case tables::ToolControl::TextEdit:
        break;
    }
  }
  for (const auto& p : tables::kToolBarPictures) {
    const int w = p.right - p.left, h = p.bottom - p.top;
    // Pictures 162 and 163 are name fields; the rest are static labels, 166 reading CH and 168
    // POLY.
    if (p.picture == 162 || p.picture == 163) add(c, p.picture, ArtKind::NameField, w, h, 1, false);
    else add(c, p.picture, ArtKind::ToolBarLabel, w, h, 1, false, 0, p.picture == 166 ? "CH" : (p.picture == 168 ? "POLY" : ""));
  }
  const auto& mode = tables::kToolBarModePicture;
  add(c, mode.picture, ArtKind::ToolBarLabel, mode.right - mode.left, mode.bottom - mode.top, 1, false, 0, "MODE");
  add(c, tables::kSeparatorPicture, ArtKind::Separator, tables::kSeparatorWidth, tables::kSeparatorHeight, 1, false);
}

void addPopups(Catalog& c) {
  add(c, tables::kLearnSliderHandle, ArtKind::Handle, 16, 8, 1, true);
  add(c, 99001, ArtKind::Slot, 22, 61, 1, false);
  // These push buttons are told apart by variant: 0 the REMOVE button, 1 the check box, 2 the
  // close box.
  add(c, 99002, ArtKind::PushButton, 64, 20, 2, true, 0, "REMOVE");
  add(c, 99003, ArtKind::PushButton, 13, 13, 2, true, 1);  // check box
  add(c, tables::kLearnCloseImage, ArtKind::PushButton, 13, 13, 2, true, 2);  // close box
  add(c, tables::kLearnWindowBackground, ArtKind::LearnWindow, tables::kLearnWindowWidth,
      tables::kLearnWindowHeight, 1, false);
  // One curve-window background per skin, numbered base plus skin offset, with the offset as its
  // variant.
  for (int skin : tables::kSkinOffsets)
    add(c, tables::kCurveWindowBackground + skin, ArtKind::CurveWindow, tables::kCurveWindowWidth,
        tables::kCurveWindowHeight, 1, false, skin);
  add(c, tables::kCurveShade, ArtKind::Shade, tables::kCurveWindowWidth, tables::kCurveWindowHeight, 1, false);
}

void addPanels(Catalog& c) {
  for (int skin : tables::kSkinOffsets) {
    add(c, tables::kClosedBackground + skin, ArtKind::PanelBackground, tables::kEditorWidth, tables::kEditorHeight,
        1, false, skin, "closed");
    add(c, tables::kOpenBackground + skin, ArtKind::PanelBackground, tables::kEditorWidth, tables::kEditorHeight, 1,
        false, skin, "open");
    // Ten page-flip frames follow each skin's base number, each with its index in step: frame 3 of
    // skin offset s is kPageFlipFrames + s + 3.
    for (int i = 0; i < 10; ++i)
      add(c, tables::kPageFlipFrames + skin + i, ArtKind::PageFlipFrame, tables::kEditorWidth,
          tables::kPageFlipFrameHeight, 1, false, skin, {}, i);
  }
}

void addSpares(Catalog& c) {
  for (const auto& [first, last] : tables::kBitmapResourceRanges) {
    // Since add keeps existing entries, a spare appears only for a number in these ranges that no
    // table above claimed.
    for (int id = first; id <= last; ++id) add(c, id, ArtKind::Spare, 24, 24, 1, false);
  }
}

Catalog build() {
  Catalog c;
  addKnobs(c);
  addSwitches(c);
  addButtons(c);
  addKeyboard(c);
  addToolBar(c);
  addPopups(c);
  addPanels(c);
  addSpares(c);
  // Only numbers that have a resource keep a picture.
  for (auto it = c.begin(); it != c.end();) it = tables::hasBitmapResource(it->first) ? std::next(it) : c.erase(it);
  return c;
}

const Catalog& catalog() {
  // Built on the first call; C++ initialises a function-local static once even if first calls
  // race, and later calls only read it.
  static const Catalog c = build();
  return c;
}

}  // namespace

const ArtSpec* findArt(int resourceId) {
  const auto it = catalog().find(resourceId);
  // The pointer refers into the static map and stays valid for the rest of the program.
  return it != catalog().end() ? &it->second : nullptr;
}

const std::vector<ArtSpec>& allArt() {
  static const std::vector<ArtSpec> all = [] {
    std::vector<ArtSpec> v;
    // The map is ordered by key, so the vector comes out by rising resource number, copied once.
    for (const auto& [id, spec] : catalog()) v.push_back(spec);
    return v;
  }();
  return all;
}

}  // namespace lumo::artwork
