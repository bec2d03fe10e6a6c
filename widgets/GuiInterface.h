#pragma once
// The parameter bus from the plug-in to the widgets, and the tables of
// widget looks.
//
// Every widget that shows a parameter registers an AParameterReceptor under
// the parameter's id; the editor hands each change the plug-in reports to
// dispatchParameterChange, and every receptor registered under that id
// hears it, in registration order.
//
// Threads. The registry belongs to the GUI thread (the thread that made the
// interface, or the one given to setGuiThread): receptors register, leave
// and hear changes there only. A change dispatched on the GUI thread (the
// user's own edits, which come back through the plug-in) reaches the
// receptors at once. A change dispatched on any other thread (host
// automation, MIDI on the audio thread) only stores the value, lock-free;
// the GUI thread delivers the latest value of each such parameter at its
// next deliverPendingChanges, which the frame calls at every idle.
//
// Look tables: six tables of widget looks held by value, filled by the
// subclass's fill operation at the first request of a table.

#include <atomic>
#include <deque>
#include <map>
#include <thread>

#include "widgets/ADisplayStyle.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/ChoiceDescriptor.h"
#include "widgets/PendingParameterChanges.h"
#include "widgets/WidgetDescriptors.h"

class InstrumentInterface;

class GuiInterface {
 public:
  GuiInterface();
  // Lets every receptor still registered know; the receptors are not touched otherwise.
  virtual ~GuiInterface();
  GuiInterface(const GuiInterface&) = delete;
  GuiInterface& operator=(const GuiInterface&) = delete;

  virtual void setInstrumentInterface(InstrumentInterface* instrument) { instrument_ = instrument; }
  virtual InstrumentInterface* getInstrumentInterface() const { return instrument_; }

  // ---- the bus: any thread ----
  void dispatchParameterChange(int id, float value);
  void dispatchParameterChangeInt(int id, int value);
  void dispatchLearnState(int id, float state);
  // GUI thread: delivers what other threads dispatched since the last call.
  void deliverPendingChanges();
  bool hasPendingChanges() const { return pending_.anyPending(); }

  // ---- the registry: GUI thread ----
  // Adds the pair after those already registered under the id; a pair
  // registered twice is heard twice.
  void registerReceptor(int id, AParameterReceptor* receptor);
  // Removes the first such pair; nothing when there is none.
  void unregisterReceptor(int id, AParameterReceptor* receptor);
  int receptorCount(int id) const;
  int receptorCount() const { return static_cast<int>(registry_.size()); }

  void setGuiThread(std::thread::id thread) { guiThread_.store(thread); }
  bool onGuiThread() const { return std::this_thread::get_id() == guiThread_.load(); }

  // ---- look tables (GUI thread); the index must lie below the table's size ----
  const SliderDescriptor* sliderLookAt(int index);
  const KnobDescriptor* knobLookAt(int index);
  const SwitchDescriptor* switchLookAt(int index);
  const ButtonDescriptor* buttonLookAt(int index);
  const ADisplayStyle* displayStyleAt(int index);
  const ChoiceDescriptor* choiceLookAt(int index);

 protected:
  // Told the changes on the GUI thread; a subclass adds its own reaction
  // and calls these to reach the receptors.
  virtual void deliverParameterChange(int id, float value);
  virtual void deliverParameterChangeInt(int id, int value);
  virtual void deliverLearnState(int id, float state);

  // Fill operations: append the records of a table (nothing here).
  virtual void fillSliderTable() {}
  virtual void fillKnobTable() {}
  virtual void fillSwitchTable() {}
  virtual void fillButtonTable() {}
  virtual void fillDisplayStyleTable() {}
  virtual void fillChoiceTable() {}

  // The tables; records keep their addresses while the interface lives.
  std::deque<SliderDescriptor> sliderLooks_;
  std::deque<KnobDescriptor> knobLooks_;
  std::deque<SwitchDescriptor> switchLooks_;
  std::deque<ButtonDescriptor> buttonLooks_;
  std::deque<ADisplayStyle> displayStyles_;
  std::deque<ChoiceDescriptor> choiceLooks_;

 private:
  template <typename Call>
  void notifyReceptors(int id, Call call);
  // Delivers now on the GUI thread, else leaves the value waiting.
  template <typename Value, typename Deliver>
  void route(int kind, int id, Value value, Deliver deliver);
  bool isRegistered(int id, const AParameterReceptor* receptor) const;

  std::multimap<int, AParameterReceptor*> registry_;
  InstrumentInterface* instrument_ = nullptr;
  std::atomic<std::thread::id> guiThread_;
  PendingParameterChanges pending_;
};
