#pragma once
// The vocal filter's pad: five vowel points the user drags and the
// listener cursor, which follows the engine and leaves a short red trail.
// The pad is 110 x 96 points of centre (0..109, 0..95); a point's centre
// (cx, cy) stands for the parameter pair (cx / 109, cy / 95), and each point
// has a 16 x 16 box around its centre. A click on empty pad moves the
// cursor there. Every move sends the point's two parameters and sets the
// client's "moved" parameter to 0. The client's repaint notice (parameter
// k = 0, sent at every idle) repaints the pad only when the picture would change.

#include <array>

#include "widgets/AComponent.h"
#include "widgets/AParameterReceptor.h"

class InstrumentInterface;
struct SwitchDescriptor;

// What the grid asks of the instrument.
class ADragableFormantGridClient {
 public:
  virtual ~ADragableFormantGridClient() = default;
  // The live position (0..1) of vowel point 0..4, or of the cursor for 5.
  virtual bool getPointPosition(int index, float* x, float* y) = 0;
  // The cursor's distance from the pad centre.
  virtual bool getCursorAmount(float* amount) = 0;
  // k = 0: a parameter whose changes only repaint; 1..10: x and y of vowel
  // points 0..4 (x of point i is 2i + 1, y is 2i + 2, and the y id is the x
  // id + 1); 11, 12: the cursor's x and y; 13: set to 0 after every move.
  virtual int parameterIdFor(int k) = 0;
};

class ADragableFormantGrid : public AComponent, public AParameterReceptor {
 public:
  static constexpr int kPoints = 6;  // five vowels, then the cursor
  static constexpr int kCursor = 5;
  static constexpr int kMaxX = 109;
  static constexpr int kMaxY = 95;
  static constexpr int kBoxHalf = 8;
  static constexpr int kTrail = 6;

  // looks: the pad's background, five vowel points, and one kept but not drawn.
  ADragableFormantGrid(const std::array<const SwitchDescriptor*, 7>& looks, InstrumentInterface* instrument,
                       int padParameter, ADragableFormantGridClient* client);

  void paint(CDrawContext* context, int ox, int oy) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  void refresh() {}

  void parameterChanged(int id, float value) override;

  // A point's centre in pad pixels.
  float pointX(int point) const { return x_pos_[point]; }
  float pointY(int point) const { return y_pos_[point]; }
  int getGrabbed() const { return grabbed_; }
  // The background frame the pad value selects, kept within the strip.
  int backgroundFrame() const;

 private:
  struct Ring {
    int rx = -1;
    int ry = -1;
  };
  static Ring ringFor(float amount);
  // Whether a paint now would differ from the last: the live cursor moved,
  // the trail has not reached it yet, or the ring changed.
  bool showsStale() const;
  int xParameterOf(int point) const { return ids_[point == kCursor ? 11 : 2 * point + 1]; }
  void moveGrabbed(int x, int y);

  std::array<const SwitchDescriptor*, 7> looks_;
  InstrumentInterface* instrument_;
  int padParameter_;
  ADragableFormantGridClient* client_;
  std::array<int, 14> ids_{};
  std::array<float, kPoints> x_pos_{};
  std::array<float, kPoints> y_pos_{};
  int grabbed_ = -1;
  int grabX_ = 0;
  int grabY_ = 0;
  std::array<float, kTrail> trailX_{};
  std::array<float, kTrail> trailY_{};
  bool padLearnable_ = false;
  Ring drawnRing_;
};
