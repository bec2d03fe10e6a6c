/*
 * Creates and drives the tool bar's learn button and configuration menu against an
 * IControlManager. build makes both controls, sets the button from the current learn mode and
 * fills the menu. valueChanged then either toggles learn mode for the button or acts on the chosen
 * menu entry, and every menu path ends in refill, so the list and its checkmark match the manager.
 * Name prompts and delete confirmations go through the GUI presenter, and runtime errors from the
 * manager are shown in an information box.
 */
#include "editor/learn/LearnMenuSupport.h"

#include <stdexcept>

#include "editor/tables/ToolBarLayout.h"
#include "platform/gui/COnOffButton.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CViewContainer.h"
#include "platform/gui/GuiPresenter.h"
#include "plugin/api/IControlManager.h"
#include "widgets/BitmapCache.h"

namespace {
using lumo::gui::AlertIcon;
using lumo::gui::presenter;

constexpr int kMenuPicture = 99100;
constexpr int kMenuOpenPicture = 99101;
constexpr int kButtonPicture = 99102;
constexpr long kMenuStyle = 3073;

// Every message here uses the information icon and a single OK button.
void showInfo(const std::string& title, const std::string& message) {
  presenter().showMessage(AlertIcon::Info, title, message, "OK");
}
}  // namespace

void LearnMenuSupport::build(CViewContainer* container, const CRect& menuRect, const CRect& buttonRect,
                             CControlListener* listener, IControlManager& maps) {
  const auto& color = lumo::editor::tables::kMenuTextColor;
  // The raw pointers are handed to the container at the end of build; menu_ and button_ stay as
  // handles that do not own the controls.
  menu_ = new COptionMenu(menuRect, listener, kMenuTag, BitmapCache::getBitmap(kMenuPicture),
                          BitmapCache::getBitmap(kMenuOpenPicture), kMenuStyle);
  menu_->setFontColor(CColor(color[0], color[1], color[2]));
  menu_->setTooltipText("MIDI assignment menu");
  button_ = new COnOffButton(buttonRect, listener, kLearnButtonTag, BitmapCache::getBitmap(kButtonPicture));
  button_->setTooltipText("Learn MIDI assignment");
  button_->setValue(maps.isLearnModeOn() ? 1.0f : 0.0f);
  refill(maps);
  container->addView(menu_);
  container->addView(button_);
}

void LearnMenuSupport::refill(IControlManager& maps) {
  // Before build there is no menu, so refill does nothing.
  if (menu_ == nullptr) return;
  menu_->removeAllEntry();
  menu_->addEntry("New Config");
  menu_->addEntry("Save Config As");
  menu_->addEntry("Delete Current Config");
  menu_->addSeparator();
  // Names follow the three commands and a separator, so the first name sits at the index
  // kFirstConfigurationEntry expects. Only the current configuration is checked.
  for (const std::string& name : maps.configurationNames())
    menu_->addEntry(name, -1, maps.isCurrentConfiguration(name) ? long{kMenuItemChecked} : 0L);
  // After a fill, no entry is left current.
  menu_->setCurrent(-1);
  menu_->setDirty();
}

void LearnMenuSupport::valueChanged(CControl* control, IControlManager& maps) {
  if (control == nullptr) return;
  if (control == button_) {
    // The listener hears of it only when learning is about to be switched off, and before
    // setLearnMode flips it.
    const bool wasOn = maps.isLearnModeOn();
    if (wasOn && listener_ != nullptr) listener_->learnMenuClosing();
    maps.setLearnMode(!wasOn);
    refill(maps);
    // The button is set from the mode read back from the manager, not from !wasOn, so it shows
    // what the manager actually holds.
    button_->setValue(maps.isLearnModeOn() ? 1.0f : 0.0f);
    button_->setDirty();
    return;
  }
  if (control != menu_) return;
  const long index = menu_->getCurrent();
  if (index == kNewEntry) {
    if (const auto name = askName()) {
      try {
        maps.createConfiguration(*name);
      } catch (const std::runtime_error& error) {
        showInfo("Error", error.what());
      }
    }
  } else if (index == kSaveAsEntry) {
    if (const auto name = askName()) {
      try {
        maps.saveConfigurationAs(*name);
      } catch (const std::runtime_error& error) {
        showInfo("Error", error.what());
      }
    }
  } else if (index == kDeleteEntry) {
    deleteCurrent(maps);
  } else if (index >= kFirstConfigurationEntry && index < menu_->getNbEntries()) {
    // Choosing a configuration ends learning; the button follows the mode.
    maps.setLearnMode(false);
    maps.selectConfiguration(menu_->getEntryText(index));
    if (button_ != nullptr) {
      button_->setValue(0.0f);
      button_->setDirty();
    }
  }
  // This runs on every menu path, including an index that matched nothing, so the checkmark
  // follows the current configuration.
  refill(maps);
}

std::optional<std::string> LearnMenuSupport::askName() {
  if (listener_ != nullptr) listener_->learnMenuClosing();
  // Nothing is created or saved unless this returns a name.
  return presenter().askText(AlertIcon::Question, "New configuration name",
                             "Please enter the name of the configuration being saved", "configName",
                             "Configuration name:", "New Config", "Save", "Cancel");
}

void LearnMenuSupport::deleteCurrent(IControlManager& maps) {
  const int count = maps.configurationCount();
  // With only one configuration left, the user is told why nothing is removed.
  if (count == 1) {
    showInfo("Cannot remove the last configuration", "There must be one configuration at least");
    return;
  }
  const std::string name = maps.currentConfigurationName();
  // A count of zero, or an empty current name, also ends here but without a message.
  if (count < 2 || name.empty()) return;
  if (!presenter().askQuestion(AlertIcon::Info, "Remove " + name + "?",
                               "Are you sure you want to remove " + name + "?", "Yes", "No"))
    return;
  // Deletion happens only after the user answers Yes.
  try {
    maps.deleteCurrentConfiguration();
  } catch (const std::runtime_error& error) {
    showInfo("Error", error.what());
  }
}
