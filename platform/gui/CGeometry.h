#pragma once
// Points and rectangles in whole pixels, x to the right and y downwards.
// A rectangle's right and bottom edges lie outside it: (0, 0, 10, 5) covers
// ten columns and five rows. (-1, -1, -1, -1) is the usual "no rectangle".

#include <algorithm>

using CCoord = int;

struct CPoint {
  CCoord h = 0;  // x
  CCoord v = 0;  // y

  constexpr CPoint() = default;
  constexpr CPoint(CCoord x, CCoord y) : h(x), v(y) {}

  constexpr CCoord x() const { return h; }
  constexpr CCoord y() const { return v; }
  CPoint& offset(CCoord dx, CCoord dy) {
    h += dx;
    v += dy;
    return *this;
  }
  constexpr bool operator==(const CPoint& o) const { return h == o.h && v == o.v; }
  constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
};

struct CRect {
  CCoord left = 0;
  CCoord top = 0;
  CCoord right = 0;
  CCoord bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
  constexpr CRect(const CPoint& origin, const CPoint& size)
      : left(origin.h), top(origin.v), right(origin.h + size.h), bottom(origin.v + size.v) {}

  // The value that stands for "no rectangle".
  static constexpr CRect none() { return CRect(-1, -1, -1, -1); }

  constexpr CCoord getWidth() const { return right - left; }
  constexpr CCoord getHeight() const { return bottom - top; }
  constexpr CCoord width() const { return getWidth(); }
  constexpr CCoord height() const { return getHeight(); }
  constexpr CPoint getTopLeft() const { return CPoint(left, top); }
  constexpr CPoint getSize() const { return CPoint(getWidth(), getHeight()); }

  // Empty when it covers no pixel (right <= left or bottom <= top).
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }

  CRect& offset(CCoord dx, CCoord dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  // Moves the top-left corner to (x, y), keeping the size.
  CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
  CRect& setWidth(CCoord w) {
    right = left + w;
    return *this;
  }
  CRect& setHeight(CCoord h) {
    bottom = top + h;
    return *this;
  }
  CRect& inset(CCoord dx, CCoord dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
  }
  // Swaps edges where needed so that left <= right and top <= bottom.
  CRect& normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return *this;
  }
  // Whether the pixel at p lies inside (left and top inclusive).
  constexpr bool pointInside(const CPoint& p) const {
    return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
  }
  // Whether the two rectangles share at least one pixel.
  constexpr bool rectOverlap(const CRect& o) const {
    return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  // Becomes the intersection with o (empty, as (0, 0, 0, 0) placed at the
  // nearest corner, when they do not overlap).
  CRect& bound(const CRect& o) {
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::max(left, std::min(right, o.right));
    bottom = std::max(top, std::min(bottom, o.bottom));
    return *this;
  }
  // Becomes the bounding box of both; an empty rectangle adds nothing.
  CRect& unite(const CRect& o) {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
  }

  constexpr bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  constexpr bool operator!=(const CRect& o) const { return !(*this == o); }
};
