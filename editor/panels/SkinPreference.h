#pragma once
// The preference "skin": the offset (0, 100 or 200) of the main panel's
// pictures. A missing key is stored with "0"; a text that is no number,
// or a skin that has no pictures, gives 0.

namespace lumo::editor {

int readSkinPreference();

}  // namespace lumo::editor
