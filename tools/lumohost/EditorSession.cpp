/*
 * Turns gesture text into Gesture values and plays them on an editor that has no window.
 * parseGesture checks a whole line and names the fault in error. runEditorSession snapshots every
 * parameter, opens the editor and sends each gesture as mouse events with idles between them. It
 * then takes the picture and the automation record before closing the editor, and diffs the
 * parameters. writePng stores a picture under a path relative to the working directory.
 */
#include "tools/lumohost/EditorSession.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "platform/vst2/HeadlessEditor.h"

namespace lumo::host {

namespace {

using Mouse = lumo::vst2::HeadlessMouseEvent;

// Button bits for the mouse events, combined by OR with the gesture's modifier bits.
constexpr int kLeft = 0x02;
constexpr int kRight = 0x08;
// A drag is sent as this many intermediate moves, so the editor sees motion rather than a jump.
constexpr int kDragSteps = 12;

bool parsePoint(const std::string& text, int& x, int& y) {
  char comma = 0;
  std::istringstream in(text);
  // The peek check rejects trailing text such as "10,20x", so the point must be the whole word.
  return static_cast<bool>(in >> x >> comma >> y) && comma == ',' && in.peek() == EOF;
}

void idle(VstHostedPlugin& plugin, int times = 1) {
  for (int i = 0; i < times; ++i) plugin.idleEditor();
}

}  // namespace

bool parseGesture(const std::string& text, Gesture& gesture, std::string& error) {
  std::istringstream in(text);
  std::string verb, first, second;
  in >> verb >> first;
  // Reset first, so fields left from an earlier use of gesture never leak into this one.
  gesture = Gesture{};
  const auto fail = [&error, &text](const char* why) {
    error = "gesture \"" + text + "\": " + why;
    return false;
  };
  if (verb == "wait") {
    gesture.kind = Gesture::Kind::Wait;
    std::istringstream number(first);
    // Fails for a missing number, trailing characters, a value outside 0..60000, or any further
    // word after it.
    if (!(number >> gesture.milliseconds) || number.peek() != EOF || gesture.milliseconds < 0 ||
        gesture.milliseconds > 60000 || (in >> second))
      return fail("wait wants a number of milliseconds up to 60000");
    return true;
  }
  // Checked before the verb, so an unknown verb with a malformed point is reported as a point
  // error.
  if (!parsePoint(first, gesture.x, gesture.y)) return fail("wants a point X,Y");
  if (verb == "click") {
    gesture.kind = Gesture::Kind::Click;
  } else if (verb == "rclick") {
    gesture.kind = Gesture::Kind::RightClick;
  } else if (verb == "move") {
    gesture.kind = Gesture::Kind::Move;
  } else if (verb == "drag") {
    gesture.kind = Gesture::Kind::Drag;
    if (!(in >> second) || !parsePoint(second, gesture.x2, gesture.y2)) return fail("drag wants a second point");
  } else if (verb == "wheel") {
    gesture.kind = Gesture::Kind::Wheel;
    if (!(in >> gesture.steps) || !std::isfinite(gesture.steps)) return fail("wheel wants a number of steps");
  } else {
    return fail("unknown gesture (click, rclick, drag, wheel, move, wait)");
  }
  std::string modifier;
  // Whatever words remain must be modifiers; naming one twice leaves its bit set once.
  while (in >> modifier) {
    if (modifier == "shift") gesture.modifiers |= 0x10;
    else if (modifier == "ctrl") gesture.modifiers |= 0x20;
    else if (modifier == "alt") gesture.modifiers |= 0x40;
    else return fail("unknown modifier (shift, ctrl, alt)");
  }
  return true;
}

bool runEditorSession(VstHostedPlugin& plugin, const std::vector<Gesture>& gestures, juce::Image& picture,
                      EditorReport& report, std::string& error) {
  if (!plugin.editorSize(report.width, report.height) || report.width <= 0 || report.height <= 0) {
    error = "the plug-in has no editor";
    return false;
  }
  std::vector<float> before;
  // Taken before the editor opens, so changes made by opening or idling it also show up in the
  // report.
  for (VstInt32 i = 0; i < plugin.numParams(); ++i) before.push_back(plugin.getParameter(i));
  if (!plugin.openEditor(nullptr)) {
    error = "the editor did not open";
    return false;
  }
  idle(plugin, 3);
  // Cleared after the settling idles, so the automation read back below starts with the first
  // gesture.
  plugin.clearRecords();
  for (const Gesture& g : gestures) {
    const int mods = g.modifiers;
    switch (g.kind) {
      case Gesture::Kind::Click:
      case Gesture::Kind::RightClick: {
        const int button = (g.kind == Gesture::Kind::Click ? kLeft : kRight) | mods;
        plugin.editorMouse(Mouse::Down, g.x, g.y, button);
        idle(plugin);
        plugin.editorMouse(Mouse::Up, g.x, g.y, button);
        break;
      }
      case Gesture::Kind::Drag:
        plugin.editorMouse(Mouse::Down, g.x, g.y, kLeft | mods);
        idle(plugin);
        for (int step = 1; step <= kDragSteps; ++step) {
          // Integer steps toward the end point: from 10 to 130, step 6 gives 10 + 120*6/12 = 70,
          // and the last step lands exactly on X2,Y2.
          const int x = g.x + (g.x2 - g.x) * step / kDragSteps;
          const int y = g.y + (g.y2 - g.y) * step / kDragSteps;
          plugin.editorMouse(Mouse::Moved, x, y, kLeft | mods);
          idle(plugin);
        }
        plugin.editorMouse(Mouse::Up, g.x2, g.y2, kLeft | mods);
        break;
      case Gesture::Kind::Wheel:
        plugin.editorMouse(Mouse::Wheel, g.x, g.y, mods, g.steps);
        break;
      case Gesture::Kind::Move:
        plugin.editorMouse(Mouse::Moved, g.x, g.y, mods);
        break;
      case Gesture::Kind::Wait: {
        // Waits by wall-clock time while idling every 20 ms, the pace a host keeps.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g.milliseconds);
        while (std::chrono::steady_clock::now() < end) {
          idle(plugin);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        break;
      }
    }
    idle(plugin, 2);
  }
  std::vector<std::uint32_t> pixels;
  // The picture and the automation are read while the editor is still open, before closeEditor.
  const bool pictured = plugin.editorPicture(report.width, report.height, pixels);
  report.automation = plugin.automation();
  plugin.closeEditor();
  if (!pictured) {
    error = "the editor gave no picture";
    return false;
  }
  picture = juce::Image(juce::Image::RGB, report.width, report.height, false);
  {
    juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < report.height; ++y)
      for (int x = 0; x < report.width; ++x)
        data.setPixelColour(x, y, juce::Colour(pixels[static_cast<std::size_t>(y * report.width + x)]));
  }
  for (VstInt32 i = 0; i < plugin.numParams(); ++i) {
    const float after = plugin.getParameter(i);
    // Differences of 1e-6 or less are not reported.
    if (std::fabs(after - before[static_cast<std::size_t>(i)]) > 1e-6f)
      report.changes.push_back({i, plugin.parameterName(i), before[static_cast<std::size_t>(i)], after});
  }
  return true;
}

bool writePng(const juce::Image& picture, const std::string& path, std::string& error) {
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
  // Deleted first because a JUCE FileOutputStream appends to an existing file instead of replacing
  // it.
  file.deleteFile();
  juce::FileOutputStream out(file);
  juce::PNGImageFormat png;
  if (!out.openedOk() || !png.writeImageToStream(picture, out)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace lumo::host
