#pragma once
// Reference counting shared by bitmaps, fonts and views. A new object holds
// one reference for its creator; whoever takes a further share calls
// remember(), and every holder gives its share back with forget(). The last
// forget() deletes the object.

class CBaseObject {
 public:
  CBaseObject() = default;
  virtual ~CBaseObject() = default;
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  void remember() { ++references_; }
  void forget() {
    if (--references_ <= 0) delete this;
  }
  int getNbReference() const { return references_; }

 private:
  int references_ = 1;
};
