#pragma once
// A view container backed by a top-level X11 window of our own: the effect's
// editor opens inside it (GetPtr is the Window id) and size requests resize
// it. The display connection stays open for the container's lifetime. Like
// a plain host, it creates no window-manager atoms: on a bare X server the
// wrapper makes the ones its modules' toolkits expect.

#include "platform/aax/AAX_IViewContainer.h"

#include <string>

namespace lumo::torvalinhost {

class X11ViewContainer final : public AAX_IViewContainer {
public:
  X11ViewContainer() = default;
  ~X11ViewContainer();

  X11ViewContainer(const X11ViewContainer&) = delete;
  X11ViewContainer& operator=(const X11ViewContainer&) = delete;

  // Opens the display (null: $DISPLAY) and maps a window of the given size.
  bool open(const char* displayName, int width, int height, std::string& error);
  void close();

  std::int32_t GetType() override { return AAX_eViewContainer_Type_X11Window; }
  void* GetPtr() override;
  AAX_Result SetViewSize(AAX_Point& size) override;

  // The window's current size as the server reports it.
  bool windowSize(int& width, int& height) const;
  // Child windows the editor created inside ours.
  int childCount() const;
  int sizeRequests() const { return mSizeRequests; }
  // Handles pending events (keeps the connection serviced).
  void pump();

private:
  void* mDisplay = nullptr;  // Display*
  unsigned long mWindow = 0;
  int mSizeRequests = 0;
};

}  // namespace lumo::torvalinhost
