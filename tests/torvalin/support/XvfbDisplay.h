#pragma once
// A private X server for one test: starts Xvfb on the first free display
// number from 50 upwards, waits for its socket, and stops it at the end.

#include <string>
#include <sys/types.h>

namespace torvalin_test {

class XvfbDisplay {
public:
  XvfbDisplay();
  ~XvfbDisplay();

  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool running() const { return mServer > 0; }
  // ":N", for XOpenDisplay.
  const std::string& name() const { return mName; }

private:
  pid_t mServer = -1;
  std::string mName;
};

}  // namespace torvalin_test
