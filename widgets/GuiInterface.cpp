/*
 * Carries parameter changes from any thread to the widgets' receptors and serves lazily filled
 * tables of widget looks. Each registration is kept twice, as a pair in registry_ and as a (this,
 * id) record in the receptor's registrations_, and the destructor removes those records. A
 * dispatch on the GUI thread goes through route straight to the deliver hooks and on to
 * notifyReceptors. On another thread it is posted to pending_ and reaches the same hooks when
 * deliverPendingChanges drains it on the GUI thread.
 */
#include "widgets/GuiInterface.h"

#include <algorithm>
#include <cassert>
#include <vector>

GuiInterface::GuiInterface() : guiThread_(std::this_thread::get_id()) {}

GuiInterface::~GuiInterface() {
  // One back-record is removed per registry pair, so a receptor registered twice under an id loses
  // both records; the receptors are not touched otherwise.
  for (auto& [id, receptor] : registry_) {
    auto& records = receptor->registrations_;
    const auto it = std::find(records.begin(), records.end(), std::make_pair(this, id));
    if (it != records.end()) records.erase(it);
  }
  registry_.clear();
}

// ---- registry ----

void GuiInterface::registerReceptor(int id, AParameterReceptor* receptor) {
  assert(onGuiThread());
  if (receptor == nullptr) return;
  registry_.emplace(id, receptor);  // after the pairs already under id
  // The receptor's own list mirrors the pair, so this interface's destructor can find the record
  // and remove it.
  receptor->registrations_.emplace_back(this, id);
}

void GuiInterface::unregisterReceptor(int id, AParameterReceptor* receptor) {
  assert(onGuiThread());
  auto [first, last] = registry_.equal_range(id);
  for (auto it = first; it != last; ++it) {
    if (it->second != receptor) continue;
    // Erasing invalidates the iterator, so the loop returns right after the first matching pair.
    registry_.erase(it);
    auto& records = receptor->registrations_;
    const auto record = std::find(records.begin(), records.end(), std::make_pair(this, id));
    if (record != records.end()) records.erase(record);
    return;
  }
}

int GuiInterface::receptorCount(int id) const { return static_cast<int>(registry_.count(id)); }

bool GuiInterface::isRegistered(int id, const AParameterReceptor* receptor) const {
  auto [first, last] = registry_.equal_range(id);
  return std::any_of(first, last, [&](const auto& pair) { return pair.second == receptor; });
}

template <typename Call>
void GuiInterface::notifyReceptors(int id, Call call) {
  auto [first, last] = registry_.equal_range(id);
  if (first == last) return;
  // A receptor may register, leave or delete widgets while it hears the
  // change: call those registered now that are still registered.
  std::vector<AParameterReceptor*> heard;
  // A receptor registered twice is in the snapshot twice and is called twice; one that an earlier
  // call unregistered is skipped.
  for (auto it = first; it != last; ++it) heard.push_back(it->second);
  for (AParameterReceptor* receptor : heard) {
    if (isRegistered(id, receptor)) call(receptor);
  }
}

// ---- the bus ----

template <typename Value, typename Deliver>
void GuiInterface::route(int kind, int id, Value value, Deliver deliver) {
  const auto k = static_cast<PendingParameterChanges::Kind>(kind);
  if (!onGuiThread()) {
    // Off the GUI thread only the value is stored, and the receptors hear it at the next
    // deliverPendingChanges.
    pending_.post(k, id, value);
    return;
  }
  // Newer than anything another thread left waiting for this parameter.
  pending_.cancel(k, id);
  // deliver runs before route returns, so the lambdas' by-reference captures of id and value are
  // still alive.
  deliver();
}

void GuiInterface::dispatchParameterChange(int id, float value) {
  route(PendingParameterChanges::kValue, id, value, [&] { deliverParameterChange(id, value); });
}

void GuiInterface::dispatchParameterChangeInt(int id, int value) {
  route(PendingParameterChanges::kInteger, id, value, [&] { deliverParameterChangeInt(id, value); });
}

void GuiInterface::dispatchLearnState(int id, float state) {
  route(PendingParameterChanges::kLearnState, id, state, [&] { deliverLearnState(id, state); });
}

void GuiInterface::deliverPendingChanges() {
  if (!onGuiThread()) return;
  // The callback gets both a float and an integer; each kind reads only the one its deliver hook
  // takes.
  pending_.drain([this](PendingParameterChanges::Kind kind, int id, float value, int integer) {
    switch (kind) {
      case PendingParameterChanges::kValue: deliverParameterChange(id, value); break;
      case PendingParameterChanges::kInteger: deliverParameterChangeInt(id, integer); break;
      case PendingParameterChanges::kLearnState: deliverLearnState(id, value); break;
      default: break;
    }
  });
}

void GuiInterface::deliverParameterChange(int id, float value) {
  notifyReceptors(id, [&](AParameterReceptor* r) { r->parameterChanged(id, value); });
}

void GuiInterface::deliverParameterChangeInt(int id, int value) {
  notifyReceptors(id, [&](AParameterReceptor* r) { r->parameterChangedInt(id, value); });
}

void GuiInterface::deliverLearnState(int id, float state) {
  notifyReceptors(id, [&](AParameterReceptor* r) { r->learnStateChanged(state); });
}

// ---- look tables ----

namespace {
template <typename Table, typename Fill>
auto* lookAt(Table& table, Fill fill, int index) {
  // A table is filled at its first request. A fill that appends nothing leaves the table empty, so
  // the next request calls the fill again.
  if (table.empty()) fill();
  // An index outside the table gives null. The deque keeps returned addresses valid as records are
  // appended.
  return index >= 0 && index < static_cast<int>(table.size()) ? &table[static_cast<std::size_t>(index)] : nullptr;
}
}  // namespace

const SliderDescriptor* GuiInterface::sliderLookAt(int index) {
  return lookAt(sliderLooks_, [this] { fillSliderTable(); }, index);
}
const KnobDescriptor* GuiInterface::knobLookAt(int index) {
  return lookAt(knobLooks_, [this] { fillKnobTable(); }, index);
}
const SwitchDescriptor* GuiInterface::switchLookAt(int index) {
  return lookAt(switchLooks_, [this] { fillSwitchTable(); }, index);
}
const ButtonDescriptor* GuiInterface::buttonLookAt(int index) {
  return lookAt(buttonLooks_, [this] { fillButtonTable(); }, index);
}
const ADisplayStyle* GuiInterface::displayStyleAt(int index) {
  return lookAt(displayStyles_, [this] { fillDisplayStyleTable(); }, index);
}
const ChoiceDescriptor* GuiInterface::choiceLookAt(int index) {
  return lookAt(choiceLooks_, [this] { fillChoiceTable(); }, index);
}
