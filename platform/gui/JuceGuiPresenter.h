#pragma once
// The presenter for a user at a screen: JUCE popup menus, a JUCE text
// editor laid over the field, JUCE alert windows, all modal on JUCE's
// message thread. Where that cannot work (JUCE's GUI side not running on
// this thread, no display, a headless frame) it answers as if the user
// dismissed or cancelled, and a message box writes its text to the JUCE log.

#include "platform/gui/GuiPresenter.h"

namespace lumo::gui {

class JuceGuiPresenter : public IGuiPresenter {
 public:
  std::optional<MenuChoice> popupMenu(CFrame& frame, COptionMenu& menu, const CRect& area) override;
  std::optional<std::string> editText(CFrame& frame, CTextEdit& field) override;
  void showMessage(AlertIcon icon, const std::string& title, const std::string& message,
                   const std::string& button) override;
  bool askQuestion(AlertIcon icon, const std::string& title, const std::string& message,
                   const std::string& confirmButton, const std::string& cancelButton) override;
  std::optional<std::string> askText(AlertIcon icon, const std::string& title, const std::string& message,
                                     const std::string& fieldName, const std::string& fieldLabel,
                                     const std::string& initialText, const std::string& confirmButton,
                                     const std::string& cancelButton) override;
};

}  // namespace lumo::gui
