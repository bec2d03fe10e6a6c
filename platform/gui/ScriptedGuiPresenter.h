#pragma once
// A presenter that never blocks: it answers from a script set up beforehand
// and records everything it was asked to show. For tests and for tools that
// drive an editor without a screen. With no scripted answer left, menus are
// dismissed, text edits and text boxes cancelled and questions declined.

#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/gui/GuiPresenter.h"

namespace lumo::gui {

class ScriptedGuiPresenter : public IGuiPresenter {
 public:
  // ---- the script ----
  // The next menu answers the entry reached by these entry texts (submenu
  // titles, then the entry), or by these indices (separators counted).
  void chooseMenuEntry(std::vector<std::string> path);
  void chooseMenuIndex(std::vector<long> path);
  void dismissMenu();
  // The next text edit answers this text (nothing: cancelled).
  void answerTextEdit(std::optional<std::string> text);
  // The next question answers this.
  void answerQuestion(bool confirm);
  // The next text box answers this text (nothing: cancelled).
  void answerTextBox(std::optional<std::string> text);

  // ---- what was shown ----
  struct ShownMenu {
    COptionMenu* menu = nullptr;
    CRect area;
    // One line per entry of the popped-up menu: its text, "-" for a
    // separator, "[x] " before a checked one, "(off) " before a disabled one,
    // " >" after a submenu title.
    std::vector<std::string> entries;
    // What the frame's picture showed while the list was up.
    juce::Image screen;
  };
  struct ShownBox {
    enum class Kind { Message, Question, TextBox } kind;
    AlertIcon icon;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
  };
  const std::vector<ShownMenu>& menusShown() const { return menus_; }
  const std::vector<ShownBox>& boxesShown() const { return boxes_; }
  const std::vector<std::string>& fieldsEdited() const { return fields_; }
  void forget();

  // ---- IGuiPresenter ----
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

 private:
  struct MenuAnswer {
    bool dismiss = true;
    std::vector<std::string> texts;
    std::vector<long> indices;
  };
  std::deque<MenuAnswer> menuAnswers_;
  std::deque<std::optional<std::string>> textEdits_;
  std::deque<bool> questions_;
  std::deque<std::optional<std::string>> textBoxes_;
  std::vector<ShownMenu> menus_;
  std::vector<ShownBox> boxes_;
  std::vector<std::string> fields_;
};

}  // namespace lumo::gui
