/*
 * Builds the tool bar's preset menus from the library: a bank menu whose entries open sub-bank
 * submenus, each opening a preset submenu, and a parallel Save As tree for user banks only. For
 * each menu, rebuild records its bank, sub-bank, item count and the entry indices of its New and
 * Delete items, so the lookup methods can map a chosen menu back by pointer. The container holds
 * the two top menus plus the submenus of the current bank and sub-bank; clear takes them out again
 * before every rebuild.
 */
#include "editor/toolbar/PresetMenus.h"

#include "editor/tables/ToolBarLayout.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CViewContainer.h"
#include "plugin/api/VstInstInterface.h"
#include "widgets/BitmapCache.h"

namespace {

constexpr long kListStyle = 3073;    // pictures only, the current entry checked
constexpr long kFaceStyle = 2048;    // pictures only
constexpr int kArrowPicture = 165;
constexpr int kSaveAsPicture = 130;
constexpr int kSaveAsOpenPicture = 131;
const CRect kBankRect(74, 3, 81, 20);
const CRect kSubBankRect(172, 3, 179, 20);
const CRect kPresetRect(270, 3, 277, 20);
const CRect kSaveAsRect(32, 0, 63, 24);

COptionMenu* makeMenu(const CRect& rect, CControlListener* listener, long tag, long style, int picture,
                      int openPicture = 0) {
  // The open picture is used only when one is given.
  auto* menu = new COptionMenu(rect, listener, tag, BitmapCache::getBitmap(picture),
                               openPicture != 0 ? BitmapCache::getBitmap(openPicture) : nullptr, style);
  const auto& color = lumo::editor::tables::kMenuTextColor;
  menu->setFontColor(CColor(color[0], color[1], color[2]));
  return menu;
}

// Names come through zero-filled 32-byte buffers, so each string ends at the first NUL. The
// library's argument orders differ: sub-bank before bank, and preset before bank and sub-bank.
std::string bankName(ILumoBrakVServices& library, int bank) {
  char name[32] = {};
  library.copyBankName(name, bank);
  return name;
}
std::string subBankName(ILumoBrakVServices& library, int bank, int subBank) {
  char name[32] = {};
  library.copySubBankName(name, subBank, bank);
  return name;
}
std::string presetName(ILumoBrakVServices& library, int bank, int subBank, int preset) {
  char name[32] = {};
  library.copyPresetName(name, preset, bank, subBank);
  return name;
}

// Appends and answers the entry's index.
long append(COptionMenu* menu, const std::string& text) {
  menu->addEntry(text);
  // The new entry's index is the entry count less one, separators included.
  return menu->getNbEntries() - 1;
}

template <typename Record>
const Record* find(const std::vector<Record>& records, const COptionMenu* menu) {
  for (const Record& r : records) {
    if (r.menu == menu) return &r;
  }
  return nullptr;
}

}  // namespace

PresetMenus::~PresetMenus() = default;

void PresetMenus::clear(CViewContainer* container) {
  if (container != nullptr) {
    // Each shown submenu is also held by its parent menu; the two top menus
    // go with the container's reference and release their submenus.
    for (COptionMenu* shown : {shownPresetMenu_, shownSubBankMenu_, saveAsMenu_, bankMenu_}) {
      if (shown != nullptr && container->isChild(shown)) container->removeView(shown, true);
    }
  }
  // -1 marks an absent entry; with a null container only the pointers and records are forgotten.
  bankMenu_ = saveAsMenu_ = shownSubBankMenu_ = shownPresetMenu_ = nullptr;
  subBankMenus_.clear();
  presetMenus_.clear();
  saveAsSubBankMenus_.clear();
  saveAsPresetMenus_.clear();
  newBankEntry_ = deleteBankEntry_ = saveAsNewBankEntry_ = -1;
}

void PresetMenus::rebuild(CViewContainer& container, CControlListener* listener, ILumoBrakVServices& library) {
  clear(&container);
  bankMenu_ = makeMenu(kBankRect, listener, kBankMenuTag, kListStyle, kArrowPicture);
  saveAsMenu_ = makeMenu(kSaveAsRect, listener, kSaveAsMenuTag, kFaceStyle, kSaveAsPicture, kSaveAsOpenPicture);

  bankCount_ = library.bankCount();
  factoryBankCount_ = 0;
  while (factoryBankCount_ < bankCount_ && !library.isUserBank(factoryBankCount_)) ++factoryBankCount_;
  userBankCount_ = bankCount_ - factoryBankCount_ - 1 > 0 ? bankCount_ - factoryBankCount_ - 1 : 0;
  const int currentBank = library.currentBankIndex();
  const int currentSubBank = library.currentSubBankIndex();
  const int currentPreset = library.currentPresetIndex();

  long currentBankEntry = -1;
  bool firstUserBank = true;
  for (int b = 0; b < bankCount_; ++b) {
    // Only user banks other than the last get New and Delete entries and a Save As submenu.
    const bool user = library.isUserBank(b) && b < bankCount_ - 1;
    auto* subMenu = makeMenu(kSubBankRect, listener, kSubBankMenuTag, kListStyle, kArrowPicture);
    COptionMenu* saveAsSubMenu =
        user ? makeMenu(kSaveAsRect, listener, kSaveAsSubBankMenuTag, kFaceStyle, kSaveAsPicture) : nullptr;
    const int subBanks = library.subBankCount(b);
    for (int s = 0; s < subBanks; ++s) {
      const int presets = library.presetCount(b, s);
      auto* presetMenu = makeMenu(kPresetRect, listener, kPresetMenuTag, kListStyle, kArrowPicture);
      COptionMenu* saveAsPresetMenu =
          user ? makeMenu(kPresetRect, listener, kSaveAsPresetMenuTag, kListStyle, kArrowPicture) : nullptr;
      // Presets are added first, so a preset entry's index equals the preset's index; New and
      // Delete follow after a separator.
      for (int i = 0; i < presets; ++i) {
        const std::string name = presetName(library, b, s, i);
        presetMenu->addEntry(name);
        if (saveAsPresetMenu != nullptr) saveAsPresetMenu->addEntry(name);
      }
      PresetMenu record{presetMenu, b, s, presets, -1, -1};
      if (user) {
        presetMenu->addSeparator();
        record.newEntry = append(presetMenu, "New preset ...");
        saveAsPresetMenu->addSeparator();
        saveAsPresetMenus_.push_back(PresetMenu{saveAsPresetMenu, b, s, presets, append(saveAsPresetMenu, "New preset ..."), -1});
        // Delete is offered only in the current sub-bank while it holds more than one preset, and
        // it names the current preset.
        if (b == currentBank && s == currentSubBank && presets > 1) {
          presetMenu->addSeparator();
          record.deleteEntry =
              append(presetMenu, "Delete preset \"" + presetName(library, b, s, currentPreset) + "\"");
        }
      }
      presetMenus_.push_back(record);
      const std::string title = subBankName(library, b, s);
      subMenu->addEntry(presetMenu, title);
      if (saveAsSubMenu != nullptr) saveAsSubMenu->addEntry(saveAsPresetMenu, title);
      if (b == currentBank && s == currentSubBank) {
        presetMenu->setCurrent(currentPreset);
        shownPresetMenu_ = presetMenu;
      }
    }
    SubBankMenu record{subMenu, b, subBanks, -1, -1};
    if (user) {
      subMenu->addSeparator();
      record.newEntry = append(subMenu, "New subbank ...");
      saveAsSubMenu->addSeparator();
      saveAsSubBankMenus_.push_back(SubBankMenu{saveAsSubMenu, b, subBanks, append(saveAsSubMenu, "New subbank ..."), -1});
      if (b == currentBank && subBanks > 1) {
        subMenu->addSeparator();
        record.deleteEntry =
            append(subMenu, "Delete sub bank \"" + subBankName(library, b, currentSubBank) + "\"");
      }
      // A single separator sets the user banks apart from the factory banks.
      if (firstUserBank) bankMenu_->addSeparator();
      firstUserBank = false;
    }
    subBankMenus_.push_back(record);
    // The last bank is "All".
    if (b == bankCount_ - 1) bankMenu_->addSeparator();
    const std::string title = bankName(library, b);
    bankMenu_->addEntry(subMenu, title);
    if (b == currentBank) {
      // Separators count as entries and shift the bank entries, so the current entry is read from
      // the entry count rather than taken from b.
      currentBankEntry = bankMenu_->getNbEntries() - 1;
      subMenu->setCurrent(currentSubBank);
      shownSubBankMenu_ = subMenu;
    }
    if (saveAsSubMenu != nullptr) saveAsMenu_->addEntry(saveAsSubMenu, title);
  }
  bankMenu_->addSeparator();
  newBankEntry_ = append(bankMenu_, "New bank ...");
  saveAsMenu_->addSeparator();
  saveAsNewBankEntry_ = append(saveAsMenu_, "New bank ...");
  // Delete bank needs the current bank to be a user bank other than the last, and at least two
  // user banks to exist.
  if (library.isUserBank(currentBank) && currentBank < bankCount_ - 1 && userBankCount_ > 1) {
    bankMenu_->addSeparator();
    deleteBankEntry_ = append(bankMenu_, "Delete bank \"" + bankName(library, currentBank) + "\"");
  }
  bankMenu_->setCurrent(currentBankEntry);
  saveAsMenu_->setCurrent(-1);

  // The container takes over the two top menus; the shown submenus stay
  // with their parents too.
  container.addView(saveAsMenu_);
  container.addView(bankMenu_);
  // Each shown submenu gets an extra reference for the container, since its parent menu keeps its
  // own; clear removes it with a release.
  for (COptionMenu* shown : {shownSubBankMenu_, shownPresetMenu_}) {
    if (shown == nullptr) continue;
    shown->remember();
    container.addView(shown);
  }
}

const PresetMenus::SubBankMenu* PresetMenus::subBankMenu(const COptionMenu* menu) const {
  return find(subBankMenus_, menu);
}
const PresetMenus::PresetMenu* PresetMenus::presetMenu(const COptionMenu* menu) const {
  return find(presetMenus_, menu);
}
const PresetMenus::SubBankMenu* PresetMenus::saveAsSubBankMenu(const COptionMenu* menu) const {
  return find(saveAsSubBankMenus_, menu);
}
const PresetMenus::PresetMenu* PresetMenus::saveAsPresetMenu(const COptionMenu* menu) const {
  return find(saveAsPresetMenus_, menu);
}
