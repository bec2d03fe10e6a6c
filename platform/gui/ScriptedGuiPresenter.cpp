/*
 * Stands in for the GUI presenter. Script calls fill four first-in, first-out queues of answers
 * beforehand, and every presenter call is logged. Each presenter call first appends its record,
 * then pops the front of its own queue. When that queue is empty it falls back to a no-answer
 * result. Menu answers are resolved against the live menu at popup time by walking a path of texts
 * or indices through submenus.
 */
#include "platform/gui/ScriptedGuiPresenter.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"

namespace lumo::gui {

void ScriptedGuiPresenter::chooseMenuEntry(std::vector<std::string> path) {
  // Texts only: with indices left empty, popupMenu matches this answer by entry text.
  menuAnswers_.push_back(MenuAnswer{false, std::move(path), {}});
}

void ScriptedGuiPresenter::chooseMenuIndex(std::vector<long> path) {
  menuAnswers_.push_back(MenuAnswer{false, {}, std::move(path)});
}

// A default MenuAnswer has dismiss set, so the next popup returns no choice.
void ScriptedGuiPresenter::dismissMenu() { menuAnswers_.push_back(MenuAnswer{}); }

void ScriptedGuiPresenter::answerTextEdit(std::optional<std::string> text) { textEdits_.push_back(std::move(text)); }

void ScriptedGuiPresenter::answerQuestion(bool confirm) { questions_.push_back(confirm); }

void ScriptedGuiPresenter::answerTextBox(std::optional<std::string> text) { textBoxes_.push_back(std::move(text)); }

// Only the records are cleared; answers still queued stay for later calls.
void ScriptedGuiPresenter::forget() {
  menus_.clear();
  boxes_.clear();
  fields_.clear();
}

namespace {
// Entries are listed in menu order. For example, a checked, disabled submenu title "Scale" gives
// "[x] (off) Scale >".
std::vector<std::string> describe(const COptionMenu& menu) {
  std::vector<std::string> lines;
  for (long i = 0; i < menu.getNbEntries(); ++i) {
    const COptionMenu::Entry* e = menu.getEntry(i);
    if ((e->flags & kMenuItemSeparator) != 0) {
      lines.push_back("-");
      continue;
    }
    std::string line;
    if (menu.showsTick(i)) line += "[x] ";
    if (!menu.isEntryEnabled(i)) line += "(off) ";
    line += e->text;
    if (e->submenu != nullptr) line += " >";
    lines.push_back(line);
  }
  return lines;
}

// Follows a path of entries; the last step must be a choosable entry.
template <typename Step, typename Find>
std::optional<MenuChoice> follow(COptionMenu& root, const std::vector<Step>& path, Find find) {
  COptionMenu* menu = &root;
  for (std::size_t step = 0; step < path.size(); ++step) {
    // A negative index from find ends the walk with no choice.
    const long index = find(*menu, path[step]);
    if (index < 0) return std::nullopt;
    // Every step but the last must name a submenu title. For example, indices {2, 0} descend into
    // entry 2's submenu, then pick its entry 0 only if that entry has no submenu and is enabled.
    if (step + 1 < path.size()) {
      menu = menu->getSubMenu(index);
      if (menu == nullptr) return std::nullopt;
    } else {
      if (menu->getSubMenu(index) != nullptr || !menu->isEntryEnabled(index)) return std::nullopt;
      return MenuChoice{menu, index};
    }
  }
  // Reached only for an empty path.
  return std::nullopt;
}
}  // namespace

std::optional<MenuChoice> ScriptedGuiPresenter::popupMenu(CFrame& frame, COptionMenu& menu, const CRect& area) {
  // Recorded before any answer is consumed, so a popup with an empty script is still logged, with
  // a copy of the frame's picture at that moment.
  menus_.push_back(ShownMenu{&menu, area, describe(menu), frame.picture().createCopy()});
  if (menuAnswers_.empty()) return std::nullopt;
  const MenuAnswer answer = menuAnswers_.front();
  menuAnswers_.pop_front();
  if (answer.dismiss) return std::nullopt;
  // A non-empty index path wins over texts; an index outside the entries maps to -1 and fails the
  // walk.
  if (!answer.indices.empty()) {
    return follow(menu, answer.indices, [](COptionMenu& m, long i) { return i >= 0 && i < m.getNbEntries() ? i : -1; });
  }
  return follow(menu, answer.texts, [](COptionMenu& m, const std::string& text) {
    for (long i = 0; i < m.getNbEntries(); ++i) {
      // Separators are skipped; with duplicate texts the first match is taken.
      if (!m.isSeparator(i) && m.getEntryText(i) == text) return i;
    }
    return -1L;
  });
}

std::optional<std::string> ScriptedGuiPresenter::editText(CFrame& frame, CTextEdit& field) {
  // The field's text as it was before any answer.
  fields_.push_back(field.getText());
  if (textEdits_.empty()) return std::nullopt;
  auto answer = textEdits_.front();
  textEdits_.pop_front();
  return answer;
}

void ScriptedGuiPresenter::showMessage(AlertIcon icon, const std::string& title, const std::string& message,
                                       const std::string& button) {
  boxes_.push_back(ShownBox{ShownBox::Kind::Message, icon, title, message, {button}});
}

bool ScriptedGuiPresenter::askQuestion(AlertIcon icon, const std::string& title, const std::string& message,
                                       const std::string& confirmButton, const std::string& cancelButton) {
  // Buttons are kept confirm first, then cancel.
  boxes_.push_back(ShownBox{ShownBox::Kind::Question, icon, title, message, {confirmButton, cancelButton}});
  if (questions_.empty()) return false;
  const bool answer = questions_.front();
  questions_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedGuiPresenter::askText(AlertIcon icon, const std::string& title,
                                                         const std::string& message, const std::string& fieldName,
                                                         const std::string& fieldLabel, const std::string& initialText,
                                                         const std::string& confirmButton,
                                                         const std::string& cancelButton) {
  boxes_.push_back(ShownBox{ShownBox::Kind::TextBox, icon, title, message, {confirmButton, cancelButton}});
  if (textBoxes_.empty()) return std::nullopt;
  auto answer = textBoxes_.front();
  textBoxes_.pop_front();
  return answer;
}

}  // namespace lumo::gui
