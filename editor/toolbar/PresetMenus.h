#pragma once
// The tool bar's preset menus, made afresh from the library whenever it
// changes: the bank menu with every bank's sub-bank menu and every sub-bank's
// preset menu as submenus (plus "New ..." and "Delete ..." entries where
// they apply), and the "Save As" menu over the user banks. Shown on the tool
// bar are the bank menu, the "Save As" menu and the current bank's sub-bank
// and current sub-bank's preset menus; the rest live only as submenus.
//
// Every menu reports to the tool bar; the tool bar tells from the menu that
// answered (and the entry) what to do, through the lookups below. The
// entries' places are remembered as they are made, so a library without
// user or factory banks finds its entries too. GUI thread only.

#include <string>
#include <vector>

#include "platform/gui/CGeometry.h"

class COptionMenu;
class CControlListener;
class CViewContainer;
class ILumoBrakVServices;

class PresetMenus {
 public:
  // Menu tags.
  static constexpr long kBankMenuTag = 120;
  static constexpr long kSubBankMenuTag = 121;
  static constexpr long kPresetMenuTag = 122;
  static constexpr long kSaveAsMenuTag = 5009;
  static constexpr long kSaveAsSubBankMenuTag = 5010;
  static constexpr long kSaveAsPresetMenuTag = 5011;

  PresetMenus() = default;
  ~PresetMenus();
  PresetMenus(const PresetMenus&) = delete;
  PresetMenus& operator=(const PresetMenus&) = delete;

  // Takes the shown menus off the container and drops every menu, then
  // makes them again from the library and shows the current ones.
  void rebuild(CViewContainer& container, CControlListener* listener, ILumoBrakVServices& library);
  // Takes the shown menus off the container and drops every menu.
  void clear(CViewContainer* container);

  struct SubBankMenu {
    COptionMenu* menu = nullptr;
    int bank = -1;
    int subBanks = 0;
    long newEntry = -1;     // "New subbank ..."
    long deleteEntry = -1;  // the delete-sub-bank entry, -1 when absent
  };
  struct PresetMenu {
    COptionMenu* menu = nullptr;
    int bank = -1;
    int subBank = -1;
    int presets = 0;
    long newEntry = -1;     // "New preset ..."
    long deleteEntry = -1;  // the delete-preset entry, -1 when absent
  };

  COptionMenu* bankMenu() const { return bankMenu_; }
  COptionMenu* saveAsMenu() const { return saveAsMenu_; }
  COptionMenu* shownSubBankMenu() const { return shownSubBankMenu_; }
  COptionMenu* shownPresetMenu() const { return shownPresetMenu_; }
  long newBankEntry() const { return newBankEntry_; }
  long deleteBankEntry() const { return deleteBankEntry_; }
  long saveAsNewBankEntry() const { return saveAsNewBankEntry_; }
  int bankCount() const { return bankCount_; }
  int factoryBankCount() const { return factoryBankCount_; }
  int userBankCount() const { return userBankCount_; }

  // The menu's record, or null for a menu of another kind.
  const SubBankMenu* subBankMenu(const COptionMenu* menu) const;
  const PresetMenu* presetMenu(const COptionMenu* menu) const;
  const SubBankMenu* saveAsSubBankMenu(const COptionMenu* menu) const;
  const PresetMenu* saveAsPresetMenu(const COptionMenu* menu) const;

 private:
  COptionMenu* bankMenu_ = nullptr;
  COptionMenu* saveAsMenu_ = nullptr;
  COptionMenu* shownSubBankMenu_ = nullptr;
  COptionMenu* shownPresetMenu_ = nullptr;
  std::vector<SubBankMenu> subBankMenus_;
  std::vector<PresetMenu> presetMenus_;
  std::vector<SubBankMenu> saveAsSubBankMenus_;
  std::vector<PresetMenu> saveAsPresetMenus_;
  long newBankEntry_ = -1;
  long deleteBankEntry_ = -1;
  long saveAsNewBankEntry_ = -1;
  int bankCount_ = 0;
  int factoryBankCount_ = 0;
  int userBankCount_ = 0;
};
