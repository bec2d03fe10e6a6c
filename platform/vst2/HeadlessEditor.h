#pragma once
// A small protocol of our own, over effVendorSpecific, through which our
// hosts (lumohost, the tests) drive a plug-in's editor opened without a
// window (effEditOpen with a null parent): read its picture and send it
// mouse and wheel events. Keys use effEditKeyDown / effEditKeyUp and idle
// effEditIdle, as for any editor.
//
//   dispatcher(effVendorSpecific, kHeadlessEditorSelector, command, data, 0)
//
// answers 1 when done, 0 when the plug-in has no such editor open.

#include <cstdint>

#include "platform/vst2/VstInterface.h"

namespace lumo::vst2 {

constexpr VstInt32 kHeadlessEditorSelector = CCONST('L', 'u', 'H', 'e');

enum HeadlessEditorCommand : VstIntPtr {
  // data: HeadlessPicture. Redraws what changed and copies the picture.
  kHeadlessRender = 1,
  // data: HeadlessMouseEvent.
  kHeadlessMouse = 2,
};

// The host allocates width x height pixels, 0xAARRGGBB, rows top to bottom.
// The editor fills the overlap of its picture and the buffer.
struct HeadlessPicture {
  VstInt32 width = 0;
  VstInt32 height = 0;
  std::uint32_t* pixels = nullptr;
};

struct HeadlessMouseEvent {
  enum Kind : VstInt32 { Down = 1, Moved = 2, Up = 3, Wheel = 4 };
  VstInt32 kind = Down;
  VstInt32 x = 0;  // editor coordinates
  VstInt32 y = 0;
  VstInt32 buttons = 0;  // the toolkit's button word (2 left, 4 middle, 8 right, 0x10 Shift, 0x20 Control, 0x40 Alt)
  float distance = 0.0f;  // wheel steps
};

}  // namespace lumo::vst2
