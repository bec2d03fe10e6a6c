#pragma once
// The tool bar's bank, sub-bank and preset name fields: a text field that
// shows a whole name of up to 31 characters in its own width. A name that
// does not fit in one line at the tool bar's face is squeezed a little; a
// longer one is set on two lines of a slightly smaller face.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "platform/gui/CTextEdit.h"

namespace lumo::editor {

struct NameLines {
  std::vector<std::string> lines;  // one or two, together the whole name
  float fontHeight = 0.0f;         // the face's em size, in pixels
  float scale = 1.0f;              // horizontal squeeze
};

// How `name` is set in a field `width` pixels wide and `height` high.
NameLines layoutName(const std::string& name, float width, float height);
// The face of a name at an em size.
juce::Font nameFont(float emHeight);

class NameField : public CTextEdit {
 public:
  NameField(const CRect& size, CControlListener* listener, long tag);
  void draw(CDrawContext* context) override;
};

}  // namespace lumo::editor
