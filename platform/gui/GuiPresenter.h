#pragma once
// Every modal exchange with the user that the editor starts goes through
// this one interface: popup menus, in-place text edits and message boxes.
// The JUCE presenter shows them on screen; tests and headless tools install
// a presenter that answers from a script (ScriptedGuiPresenter), so nothing
// blocks without a display.

#include <optional>
#include <string>

#include "platform/gui/CGeometry.h"

class CFrame;
class COptionMenu;
class CTextEdit;

namespace lumo::gui {

struct MenuChoice {
  COptionMenu* menu = nullptr;  // the menu holding the chosen entry (a submenu, possibly)
  long index = -1;              // its index in that menu, separators counted
};

enum class AlertIcon { None, Info, Warning, Question };

class IGuiPresenter {
 public:
  virtual ~IGuiPresenter() = default;

  // Pops `menu` up next to `area` (frame coordinates; an empty area is a
  // point). The chosen entry, or nothing when the user dismissed the menu.
  virtual std::optional<MenuChoice> popupMenu(CFrame& frame, COptionMenu& menu, const CRect& area) = 0;
  // Lets the user edit the field's text in place; the new text when the
  // user confirmed (Return, or a click elsewhere), nothing when cancelled.
  virtual std::optional<std::string> editText(CFrame& frame, CTextEdit& field) = 0;
  // A box with one button; returns when the user closed it.
  virtual void showMessage(AlertIcon icon, const std::string& title, const std::string& message,
                           const std::string& button) = 0;
  // A box with two buttons; true for the confirm button.
  virtual bool askQuestion(AlertIcon icon, const std::string& title, const std::string& message,
                           const std::string& confirmButton, const std::string& cancelButton) = 0;
  // A box with one text field (named fieldName, labelled fieldLabel); its
  // text when the user confirmed (confirm button or Return), else nothing.
  virtual std::optional<std::string> askText(AlertIcon icon, const std::string& title, const std::string& message,
                                             const std::string& fieldName, const std::string& fieldLabel,
                                             const std::string& initialText, const std::string& confirmButton,
                                             const std::string& cancelButton) = 0;
};

// The installed presenter, or the JUCE one when none is installed.
IGuiPresenter& presenter();
// Installs `presenter` (not owned) for the whole process; null restores JUCE's.
void installPresenter(IGuiPresenter* presenter);

// Installs a presenter for the life of the object, then restores the previous one.
class ScopedPresenter {
 public:
  explicit ScopedPresenter(IGuiPresenter& presenter);
  ~ScopedPresenter();
  ScopedPresenter(const ScopedPresenter&) = delete;
  ScopedPresenter& operator=(const ScopedPresenter&) = delete;

 private:
  IGuiPresenter* previous_;
};

}  // namespace lumo::gui
