/*
 * Puts the presenter interface on JUCE. Each call first checks canShowWindows, then runs a
 * blocking modal loop on the message thread and maps its result back. popupMenu turns the
 * COptionMenu tree into a juce::PopupMenu and numbers the choosable entries, so the chosen id
 * leads back to a menu and an index. editText lays a FieldEditor over the field inside the frame's
 * component. The alert methods build an AlertWindow drawn with BoxLook.
 */
#include "platform/gui/JuceGuiPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"

namespace lumo::gui {

namespace {

// Needs the message thread and a non-empty DISPLAY environment variable. Without either, every
// method takes its fallback answer.
bool canShowWindows() {
  auto* messages = juce::MessageManager::getInstanceWithoutCreating();
  if (messages == nullptr || !messages->isThisTheMessageThread()) return false;
  return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

juce::MessageBoxIconType iconOf(AlertIcon icon) {
  switch (icon) {
    case AlertIcon::Info: return juce::MessageBoxIconType::InfoIcon;
    case AlertIcon::Warning: return juce::MessageBoxIconType::WarningIcon;
    case AlertIcon::Question: return juce::MessageBoxIconType::QuestionIcon;
    case AlertIcon::None: break;
  }
  return juce::MessageBoxIconType::NoIcon;
}

// Every std::string is read as UTF-8.
juce::String text(const std::string& s) { return juce::String::fromUTF8(s.c_str()); }

// Builds the JUCE menu of `menu` and its submenus; every choosable entry gets
// an id that `choices` maps back to its menu and index.
juce::PopupMenu buildMenu(COptionMenu& menu, std::map<int, MenuChoice>& choices) {
  juce::PopupMenu built;
  // When this is positive, a column break comes before each multiple of it. With 10 per column,
  // entries 10 and 20 start new columns; 0 or less keeps a single column.
  const long perColumn = menu.getNbItemsPerColumn();
  for (long i = 0; i < menu.getNbEntries(); ++i) {
    if (perColumn > 0 && i > 0 && i % perColumn == 0) built.addColumnBreak();
    const COptionMenu::Entry* entry = menu.getEntry(i);
    // The checks run in order: the separator flag wins over a submenu, and a submenu wins over the
    // title flag.
    if ((entry->flags & kMenuItemSeparator) != 0) {
      built.addSeparator();
    } else if (entry->submenu != nullptr) {
      // The recursion shares choices, so ids stay unique across the whole tree. The submenu entry
      // itself gets no id.
      built.addSubMenu(text(entry->text), buildMenu(*entry->submenu, choices), menu.isEntryEnabled(i), juce::Image(),
                       menu.showsTick(i));
    } else if ((entry->flags & kMenuItemTitle) != 0) {
      built.addSectionHeader(text(entry->text));
    } else {
      // Ids start at 1 because showMenu returns 0 on dismissal. Each leaf takes size + 1 in build
      // order. Example: a separator at index 0 and an item at index 1 give id 1 → {&menu, 1}.
      const int id = static_cast<int>(choices.size()) + 1;
      choices[id] = MenuChoice{&menu, i};
      built.addItem(id, text(entry->text), menu.isEntryEnabled(i), menu.showsTick(i));
    }
  }
  return built;
}

// The boxes' look: the icon whole, as a badge inside the box's top-left
// corner, not the stock look's large icon cut off by the box's edges.
class BoxLook : public juce::LookAndFeel_V4 {
 public:
  void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                    juce::TextLayout& textLayout) override {
    // Fills a rounded box, then draws a 2-pixel outline inset by 1 so the stroke stays inside the
    // bounds.
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(bounds.reduced(1.0f), 4.0f, 2.0f);
    int iconSpace = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon) {
      // A 44-pixel square at (18, 22) from the box's top-left.
      const juce::Rectangle<float> badge(kIconLeft, kIconTop, kIconSize, kIconSize);
      const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
      juce::Path icon;
      if (warning)
        icon.addTriangle(badge.getCentreX(), badge.getY(), badge.getRight(), badge.getBottom(), badge.getX(),
                         badge.getBottom());
      else
        icon.addEllipse(badge);
      g.setColour(warning ? juce::Colour(0xffd9822b) : juce::Colour(0xff2f7fd0));
      // Warnings get an upward triangle with rounded corners; the other icons get a circle.
      g.fillPath(warning ? icon.createPathWithRoundedCorners(4.0f) : icon);
      const char* mark = warning ? "!" : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?");
      g.setColour(juce::Colours::white);
      g.setFont(juce::Font(kIconSize * 0.62f, juce::Font::bold));
      // For the triangle, the top 0.22 × 44 ≈ 9.7 pixels are trimmed so the "!" sits in its wider
      // lower part.
      g.drawText(mark, badge.withTrimmedTop(warning ? kIconSize * 0.22f : 0.0f), juce::Justification::centred, false);
      iconSpace = static_cast<int>(kIconLeft + kIconSize);
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // Moves the text right of the badge: iconSpace is 62, so text starts at x ≥ 74. A textArea at
    // x = 20 is trimmed by 54; at x = 80 it is not trimmed. Without an icon the text starts at x ≥
    // 12.
    const auto text = textArea.withTrimmedLeft(std::max(0, iconSpace + 12 - textArea.getX()));
    // The text never starts above y = 24.
    textLayout.draw(g, text.withTop(std::max(text.getY(), 24)).toFloat());
  }

 private:
  static constexpr float kIconLeft = 18.0f;
  static constexpr float kIconTop = 22.0f;
  static constexpr float kIconSize = 44.0f;
};

// The in-place editor: Return or a click elsewhere confirms, Escape cancels.
class FieldEditor : public juce::TextEditor, private juce::TextEditor::Listener {
 public:
  // Listens to itself so the Return, Escape and focus callbacks below reach it.
  FieldEditor() { addListener(this); }
  // A click elsewhere while the editor is modal ends the loop with 1, the confirm result.
  void inputAttemptWhenModal() override { exitModalState(1); }

 private:
  void textEditorReturnKeyPressed(juce::TextEditor&) override { exitModalState(1); }
  void textEditorEscapeKeyPressed(juce::TextEditor&) override { exitModalState(0); }
  void textEditorFocusLost(juce::TextEditor&) override {
    // Losing focus confirms only while the loop is still running.
    if (isCurrentlyModal()) exitModalState(1);
  }
};

}  // namespace

std::optional<MenuChoice> JuceGuiPresenter::popupMenu(CFrame& frame, COptionMenu& menu, const CRect& area) {
  juce::Component* component = frame.getComponent();
  // A frame without a component (headless) or no display gives the dismissed answer.
  if (component == nullptr || !canShowWindows()) return std::nullopt;
  std::map<int, MenuChoice> choices;
  juce::PopupMenu built = buildMenu(menu, choices);
  // area is in frame coordinates; JUCE needs a screen area.
  const CPoint topLeft = frame.toScreen(CPoint(area.left, area.top));
  // An empty area grows to 1 × 1, so a point still works as a target.
  const juce::Rectangle<int> target(topLeft.h, topLeft.v, std::max(1, area.getWidth()), std::max(1, area.getHeight()));
  const int chosen = built.showMenu(juce::PopupMenu::Options().withTargetScreenArea(target));
  const auto it = choices.find(chosen);
  // 0 (dismissed) or any unknown id means no choice.
  if (it == choices.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> JuceGuiPresenter::editText(CFrame& frame, CTextEdit& field) {
  juce::Component* component = frame.getComponent();
  if (component == nullptr || !canShowWindows()) return std::nullopt;
  FieldEditor editor;
  const CRect area = field.getFrameRect();
  // The field's frame rect is used directly as bounds inside the frame's component.
  editor.setBounds(area.left, area.top, area.getWidth(), area.getHeight());
  if (const CFontDesc* font = field.getFont()) editor.setFont(toJuceFont(*font));
  editor.setColour(juce::TextEditor::textColourId, toJuceColour(field.getFontColor()));
  editor.setColour(juce::TextEditor::backgroundColourId, toJuceColour(field.getBackColor()));
  editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
  // false: setting the text sends no change message.
  editor.setText(text(field.getText()), false);
  component->addAndMakeVisible(editor);
  // The whole text is selected, so typing replaces it.
  editor.selectAll();
  editor.grabKeyboardFocus();
  // Blocks until FieldEditor calls exitModalState: 1 confirms, 0 cancels.
  const int result = editor.runModalLoop();
  const std::string edited = editor.getText().toStdString();
  // The editor is a local, so it must be taken out of the component before it is destroyed at
  // return.
  component->removeChildComponent(&editor);
  if (result != 1) return std::nullopt;
  return edited;
}

void JuceGuiPresenter::showMessage(AlertIcon icon, const std::string& title, const std::string& message,
                                   const std::string& button) {
  if (!canShowWindows()) {
    juce::Logger::writeToLog(text(title + ": " + message));
    return;
  }
  BoxLook look;  // outlives the box
  juce::AlertWindow box(text(title), text(message), iconOf(icon));
  box.setLookAndFeel(&look);
  // Return and Escape both trigger the single button, so either one closes the box.
  box.addButton(text(button), 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
  box.runModalLoop();
}

bool JuceGuiPresenter::askQuestion(AlertIcon icon, const std::string& title, const std::string& message,
                                   const std::string& confirmButton, const std::string& cancelButton) {
  if (!canShowWindows()) {
    juce::Logger::writeToLog(text(title + ": " + message));
    return false;
  }
  BoxLook look;  // outlives the box
  juce::AlertWindow box(text(title), text(message), iconOf(icon));
  box.setLookAndFeel(&look);
  box.addButton(text(confirmButton), 1, juce::KeyPress(juce::KeyPress::returnKey));
  box.addButton(text(cancelButton), 0, juce::KeyPress(juce::KeyPress::escapeKey));
  // Escape, or anything else that ends the loop without 1, counts as cancel.
  return box.runModalLoop() == 1;
}

std::optional<std::string> JuceGuiPresenter::askText(AlertIcon icon, const std::string& title,
                                                     const std::string& message, const std::string& fieldName,
                                                     const std::string& fieldLabel, const std::string& initialText,
                                                     const std::string& confirmButton,
                                                     const std::string& cancelButton) {
  if (!canShowWindows()) {
    juce::Logger::writeToLog(text(title + ": " + message));
    return std::nullopt;
  }
  BoxLook look;  // outlives the box
  juce::AlertWindow window(text(title), text(message), iconOf(icon));
  window.setLookAndFeel(&look);
  // fieldName is the key used again at the end to read the text back.
  window.addTextEditor(text(fieldName), text(initialText), text(fieldLabel));
  window.addButton(text(confirmButton), 1, juce::KeyPress(juce::KeyPress::returnKey));
  window.addButton(text(cancelButton), 0, juce::KeyPress(juce::KeyPress::escapeKey));
  if (window.runModalLoop() != 1) return std::nullopt;
  return window.getTextEditorContents(text(fieldName)).toStdString();
}

}  // namespace lumo::gui
