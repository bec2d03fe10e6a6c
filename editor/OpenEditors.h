#pragma once
// The editors open in this process. What an editor brings into memory stays
// while any editor is open, for the others and the next: the pictures, the
// toolkit's typefaces and rendered glyphs, the pages of the plug-in's code
// that editors ran, the toolkit's GUI side. The last editor to close gives all
// of that back (the toolkit once no other window of ours is up, such as a
// warning box), so the process is about where it was before the first
// opening. Editors open and close on the host's GUI thread.

namespace lumo::editor {

// An editor opens: before it starts the toolkit or draws.
void editorOpening();
// An editor closed, its window and views gone.
void editorClosed();

int openEditors();

}  // namespace lumo::editor
