// lumo_window_review: opens the instrument's editor in a real X11 window of a
// private Xvfb display, plays a script of pointer and key events through the
// server (as a user's hands would: menus, boxes and tooltips appear as they
// do in a host) and writes screenshots of the whole screen. Usage:
//   lumo_window_review <plugin.so> <folder> [step ...]
// Steps, in editor coordinates: "move X,Y", "click X,Y", "key NAME" (an X
// key name: Escape, Return, Down ...), "wait MS", "shot NAME" (writes
// NAME.png), "reopen" (the host closes the editor, idles the closed editor
// a moment and opens it again). Without steps it plays the review of every page, menu and
// window of the editor.
//
// The script runs on a thread of its own, so that a menu or box that runs
// its modal loop inside the editor's idle does not stop it; the main thread
// idles the editor every 20 ms, as a host does.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <juce_graphics/juce_graphics.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/testhost/VstHostedPlugin.h"
#include "tools/testhost/XvfbDisplay.h"

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 900;

const char* const kDefaultScript[] = {
    "wait 1500", "shot closed",
    // Tooltips, and the menus of the tool bar with their current entries.
    "move 570,12", "wait 1200", "shot tooltip-polyphony", "move 640,12", "click 640,12", "wait 700", "shot menu-mode",
    "key Escape", "wait 400", "click 496,12", "wait 700", "shot menu-channel", "key Escape", "wait 400",
    "click 570,12", "wait 700", "shot menu-polyphony", "key Escape", "wait 400", "click 77,12", "wait 700",
    "shot menu-bank", "key Escape", "wait 400", "click 175,12", "wait 700", "shot menu-subbank", "key Escape",
    "wait 400", "click 273,12", "wait 700", "shot menu-preset", "key Escape", "wait 400", "click 47,12", "wait 700",
    "shot menu-saveas", "key Escape", "wait 400", "click 405,12", "wait 700", "shot menu-export", "key Escape",
    "wait 400", "click 966,12", "wait 700", "shot menu-learn-configurations", "key Escape", "wait 400",
    // The about box on the keyboard panel's badge.
    "click 140,490", "wait 900", "shot about", "key Return", "wait 500",
    // MIDI learn: the learn button, then a knob.
    "click 944,12", "wait 300", "click 109,285", "wait 900", "shot learn-window", "click 944,12", "wait 500",
    // The open page.
    "click 994,12", "wait 1600", "shot open", "move 573,60", "wait 1200", "shot open-tooltip",
    "click 994,12", "wait 1600",
};

struct Step {
  std::string verb;
  std::string argument;
};

bool parsePoint(const std::string& text, int& x, int& y) {
  char comma = 0;
  std::istringstream in(text);
  return static_cast<bool>(in >> x >> comma >> y) && comma == ',';
}

// The script's side of the display: its own connection, used only by the
// script's thread.
class Hands {
 public:
  explicit Hands(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}
  ~Hands() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  void move(unsigned long window, int x, int y) {
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
    XSync(display_, False);
  }
  void click(unsigned long window, int x, int y) {
    move(window, x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }
  bool key(const std::string& name) {
    const KeySym symbol = XStringToKeysym(name.c_str());
    if (symbol == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    return true;
  }
  // The whole screen, popups and boxes included.
  juce::Image screen() {
    XSync(display_, False);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, kScreenWidth, kScreenHeight, AllPlanes,
                              ZPixmap);
    juce::Image picture(juce::Image::RGB, kScreenWidth, kScreenHeight, true);
    if (image == nullptr) return picture;
    juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        data.setPixelColour(x, y, juce::Colour(static_cast<juce::uint32>(0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu))));
    XDestroyImage(image);
    return picture;
  }

 private:
  ::Display* display_;
};

bool writePng(const juce::Image& picture, const juce::File& file) {
  file.deleteFile();
  juce::FileOutputStream out(file);
  juce::PNGImageFormat png;
  return out.openedOk() && png.writeImageToStream(picture, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lumo_window_review <plugin.so> <folder> [step ...]\n");
    return 2;
  }
  std::vector<Step> steps;
  const auto addStep = [&steps](const std::string& text) {
    const auto space = text.find(' ');
    steps.push_back({text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1)});
  };
  if (argc > 3) {
    for (int i = 3; i < argc; ++i) addStep(argv[i]);
  } else {
    for (const char* text : kDefaultScript) addStep(text);
  }
  const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
  if (!folder.createDirectory()) {
    std::fprintf(stderr, "lumo_window_review: cannot create %s\n", argv[2]);
    return 1;
  }
  lumo::host::XvfbDisplay display(kScreenWidth, kScreenHeight);
  if (!display.running()) {
    std::fprintf(stderr, "lumo_window_review: %s\n", display.error().c_str());
    return 1;
  }
  lumo::host::VstHostedPlugin plugin;
  if (!plugin.load(argv[1])) {
    std::fprintf(stderr, "lumo_window_review: %s\n", plugin.error().c_str());
    return 1;
  }
  plugin.open();
  int width = 0, height = 0;
  if (!plugin.editorSize(width, height)) {
    std::fprintf(stderr, "lumo_window_review: the plug-in has no editor\n");
    return 1;
  }
  const unsigned long window = display.createWindow(width, height);
  plugin.openEditor(reinterpret_cast<void*>(window));

  std::atomic<bool> done{false};
  std::atomic<bool> reopen{false};  // asked by the script, done by the host's thread
  int failures = 0;
  std::thread script([&] {
    Hands hands(display.name());
    if (!hands.ok()) {
      ++failures;
      done = true;
      return;
    }
    for (const Step& step : steps) {
      int x = 0, y = 0;
      if (step.verb == "wait") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(step.argument.c_str())));
      } else if ((step.verb == "move" || step.verb == "click") && parsePoint(step.argument, x, y)) {
        if (step.verb == "move") hands.move(window, x, y);
        else hands.click(window, x, y);
      } else if (step.verb == "key" && hands.key(step.argument)) {
      } else if (step.verb == "reopen") {
        reopen = true;
        while (reopen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else if (step.verb == "shot" && !step.argument.empty()) {
        const juce::File file = folder.getChildFile(juce::String(step.argument) + ".png");
        if (writePng(hands.screen(), file)) std::printf("%s\n", file.getFullPathName().toRawUTF8());
        else ++failures;
      } else {
        std::fprintf(stderr, "lumo_window_review: cannot do \"%s %s\"\n", step.verb.c_str(), step.argument.c_str());
        ++failures;
      }
    }
    done = true;
  });
  while (!done) {
    if (reopen) {
      plugin.closeEditor();
      for (int i = 0; i < 10; ++i) {
        plugin.idleEditor();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      plugin.openEditor(reinterpret_cast<void*>(window));
      reopen = false;
    }
    plugin.idleEditor();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  script.join();
  plugin.closeEditor();
  display.destroyWindow(window);
  plugin.close();
  if (lumo::host::XvfbDisplay::errorCount() > 0) {
    std::fprintf(stderr, "lumo_window_review: %d X error(s)\n", lumo::host::XvfbDisplay::errorCount());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
