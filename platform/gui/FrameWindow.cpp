/*
 * Connects JUCE to the toolkit's frame. buttonsFrom and keyCodeFrom turn JUCE's modifier and key
 * state into the toolkit's button word and VST 2.4 key codes. The private View component passes
 * JUCE's paint, pointer, wheel and key callbacks on to the CFrame it references. open builds that
 * component on the desktop inside the host's native parent, and only on JUCE's message thread.
 * FrameWindow owns the component, and repaint, nativeHandle and component all reach it; the
 * destructor takes it off the desktop.
 */
#include "platform/gui/FrameWindow.h"

#include "platform/gui/CFrame.h"

namespace lumo::gui {

// Each pressed mouse button and held modifier sets its own bit, so they combine: a left drag with
// Shift gives kLButton | kShift, and nothing held gives 0.
long buttonsFrom(const juce::ModifierKeys& mods) {
  long buttons = 0;
  if (mods.isLeftButtonDown()) buttons |= kLButton;
  if (mods.isMiddleButtonDown()) buttons |= kMButton;
  if (mods.isRightButtonDown()) buttons |= kRButton;
  if (mods.isShiftDown()) buttons |= kShift;
  if (mods.isCtrlDown()) buttons |= kControl;
  if (mods.isAltDown()) buttons |= kAlt;
  return buttons;
}

// Modifiers are set first, then the table below is searched. A key found there sets only virt, so
// Space gives VKEY_SPACE with character 0, not ' '. Other keys need a text character from 1 to
// 127; otherwise the result is false and only the modifier is filled.
bool keyCodeFrom(const juce::KeyPress& key, VstKeyCode& code) {
  struct Virtual {
    int juceCode;
    unsigned char virt;
  };
  static const Virtual virtuals[] = {
      {juce::KeyPress::backspaceKey, VKEY_BACK}, {juce::KeyPress::tabKey, VKEY_TAB},
      {juce::KeyPress::returnKey, VKEY_RETURN},  {juce::KeyPress::escapeKey, VKEY_ESCAPE},
      {juce::KeyPress::spaceKey, VKEY_SPACE},    {juce::KeyPress::endKey, VKEY_END},
      {juce::KeyPress::homeKey, VKEY_HOME},      {juce::KeyPress::leftKey, VKEY_LEFT},
      {juce::KeyPress::upKey, VKEY_UP},          {juce::KeyPress::rightKey, VKEY_RIGHT},
      {juce::KeyPress::downKey, VKEY_DOWN},      {juce::KeyPress::pageUpKey, VKEY_PAGEUP},
      {juce::KeyPress::pageDownKey, VKEY_PAGEDOWN}, {juce::KeyPress::insertKey, VKEY_INSERT},
      {juce::KeyPress::deleteKey, VKEY_DELETE},
  };
  // Clears whatever the caller passed in. After this, at most one of virt and character gets set.
  code = VstKeyCode{0, 0, 0};
  const auto mods = key.getModifiers();
  if (mods.isShiftDown()) code.modifier |= MODIFIER_SHIFT;
  if (mods.isAltDown()) code.modifier |= MODIFIER_ALTERNATE;
  if (mods.isCtrlDown()) code.modifier |= MODIFIER_CONTROL;
  for (const auto& v : virtuals) {
    if (key.getKeyCode() == v.juceCode) {
      code.virt = v.virt;
      return true;
    }
  }
  const juce::juce_wchar c = key.getTextCharacter();
  // A character of 0 (no text) or one beyond ASCII has no VST form.
  if (c > 0 && c < 128) {
    code.character = static_cast<VstInt32>(c);
    return true;
  }
  return false;
}

// The component shown in the host window. It holds the frame by reference, so the frame must
// outlive it. Mouse positions are passed in this component's own pixels.
class FrameWindow::View : public juce::Component {
 public:
  explicit View(CFrame& frame) : frame_(frame) {
    // Being opaque tells JUCE that paint covers every pixel. Keyboard focus is needed for
    // keyPressed to be called at all.
    setOpaque(true);
    setWantsKeyboardFocus(true);
  }

  void paint(juce::Graphics& g) override { frame_.paintWindow(g); }

  void mouseDown(const juce::MouseEvent& e) override {
    CPoint where = pointOf(e);
    frame_.onMouseDown(where, buttonsFrom(e.mods));
  }
  // Drags and plain moves both reach onMouseMoved; only the button bits in the word tell them
  // apart.
  void mouseDrag(const juce::MouseEvent& e) override {
    CPoint where = pointOf(e);
    frame_.onMouseMoved(where, buttonsFrom(e.mods));
  }
  void mouseMove(const juce::MouseEvent& e) override {
    CPoint where = pointOf(e);
    frame_.onMouseMoved(where, buttonsFrom(e.mods));
  }
  void mouseUp(const juce::MouseEvent& e) override {
    CPoint where = pointOf(e);
    frame_.onMouseUp(where, buttonsFrom(e.mods));
  }
  void mouseExit(const juce::MouseEvent& e) override {
    CPoint where = pointOf(e);
    frame_.onMouseExited(where, buttonsFrom(e.mods));
  }
  void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override {
    // One notch of an X11 wheel moves JUCE's delta by 50/256: one step here.
    const float distance = wheel.deltaY * 256.0f / 50.0f;
    frame_.onWheel(pointOf(e), distance, buttonsFrom(e.mods));
  }
  bool keyPressed(const juce::KeyPress& key) override {
    VstKeyCode code{};
    // A key with no VST form returns false, so JUCE can offer it elsewhere. Otherwise the key
    // counts as used only when the frame's handler returns 1.
    if (!keyCodeFrom(key, code)) return false;
    return frame_.onKeyDown(code) == 1;
  }

 private:
  static CPoint pointOf(const juce::MouseEvent& e) { return CPoint(e.getPosition().x, e.getPosition().y); }
  CFrame& frame_;
};

// Returns null and creates nothing unless a JUCE MessageManager exists and this thread is its
// message thread. position, width and height are in the parent window's pixels.
std::unique_ptr<FrameWindow> FrameWindow::open(CFrame& frame, void* nativeParent, CPoint position, int width,
                                               int height) {
  auto* messages = juce::MessageManager::getInstanceWithoutCreating();
  if (messages == nullptr || !messages->isThisTheMessageThread()) return nullptr;
  auto view = std::make_unique<View>(frame);
  view->setBounds(position.h, position.v, width, height);
  // Style flags 0 give no title bar or border. Attaching to nativeParent places the window inside
  // the host's window.
  view->addToDesktop(0, nativeParent);
  view->setVisible(true);
  // Uses new rather than make_unique because the constructor is private, and make_unique cannot
  // reach it.
  return std::unique_ptr<FrameWindow>(new FrameWindow(std::move(view)));
}

FrameWindow::FrameWindow(std::unique_ptr<View> view) : view_(std::move(view)) {}

FrameWindow::~FrameWindow() {
  // Removes the native window before the unique_ptr deletes the component.
  if (view_ != nullptr) view_->removeFromDesktop();
}

void FrameWindow::repaint(const juce::RectangleList<int>& region) {
  // Marks each rectangle of the region dirty, in the view's coordinates; the drawing itself
  // happens later in paint.
  for (const auto& r : region) view_->repaint(r);
}

void* FrameWindow::nativeHandle() const { return view_->getWindowHandle(); }

juce::Component& FrameWindow::component() { return *view_; }

}  // namespace lumo::gui
