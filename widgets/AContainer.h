#pragma once
// The child list of a panel, in insertion order: the order of drawing, so
// the last child lies on top. The list does not own its children; only
// deleteChildren deletes them.

#include <vector>

class AComponent;
class APanel;

class AContainer {
 public:
  // Frees the list, not the children; they are left without a parent.
  virtual ~AContainer();
  AContainer(const AContainer&) = delete;
  AContainer& operator=(const AContainer&) = delete;

  // Appends the child, makes the panel its parent and marks it dirty.
  virtual void addChild(AComponent* child);
  // Detaches the child and removes every occurrence of it from the list.
  virtual void removeChild(AComponent* child);
  // A child changed and must be repainted.
  virtual void childChanged(AComponent* child) = 0;

  bool contains(const AComponent* child) const;
  // Deletes every child, in list order, and empties the list.
  void deleteChildren();
  const std::vector<AComponent*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }

 protected:
  // `owner`: the panel the children see as their parent.
  explicit AContainer(APanel* owner) : owner_(owner) {}
  // Told before a child leaves the list (removed or deleted).
  virtual void childLeaving(AComponent* child) {}

  // Set whenever the list changes; a panel's idle walk stops on it.
  bool listChanged_ = false;

 private:
  APanel* owner_;
  std::vector<AComponent*> children_;
};
