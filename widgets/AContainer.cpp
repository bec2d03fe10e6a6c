/*
 * Holds the child list of the panel owner_ and keeps each child's parent pointer in step with it;
 * only deleteChildren deletes children.
 */
#include "widgets/AContainer.h"

#include <algorithm>

#include "widgets/AComponent.h"

AContainer::~AContainer() {
  for (AComponent* child : children_) {
    // Only children still pointing at this owner are detached; none are deleted.
    if (child->getParent() == owner_) child->setParent(nullptr);
  }
}

void AContainer::addChild(AComponent* child) {
  if (child == nullptr) return;
  child->setParent(owner_);
  children_.push_back(child);
  child->setClean(false);
  listChanged_ = true;
}

void AContainer::removeChild(AComponent* child) {
  childLeaving(child);
  if (child->getParent() == owner_) child->setParent(nullptr);
  // Removes every copy of a child added twice.
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  listChanged_ = true;
}

bool AContainer::contains(const AComponent* child) const {
  return std::find(children_.begin(), children_.end(), child) != children_.end();
}

void AContainer::deleteChildren() {
  std::vector<AComponent*> leaving;
  leaving.swap(children_);
  listChanged_ = true;
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    AComponent* child = leaving[i];
    // A child added twice is deleted once.
    if (std::find(leaving.begin(), leaving.begin() + static_cast<long>(i), child) != leaving.begin() + static_cast<long>(i))
      continue;
    childLeaving(child);
    // Cleared before delete, so the child's destructor does not call removeChild here; the swap
    // above keeps children_ empty meanwhile.
    child->setParent(nullptr);
    delete child;
  }
}
