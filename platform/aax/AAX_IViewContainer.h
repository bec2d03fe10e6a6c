#pragma once
// The native window area the host gives an effect's editor.

#include "platform/aax/AAX.h"

enum AAX_EViewContainer_Type : std::int32_t {
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NSView = 1,
  AAX_eViewContainer_Type_HIView = 2,
  AAX_eViewContainer_Type_HWND = 3,
  AAX_eViewContainer_Type_X11Window = 4,  // GetPtr is the X11 Window id
};

class AAX_IViewContainer {
public:
  virtual std::int32_t GetType() = 0;
  virtual void* GetPtr() = 0;
  // Asks the host to give the view this size.
  virtual AAX_Result SetViewSize(AAX_Point& inSize) = 0;

protected:
  ~AAX_IViewContainer() = default;
};
