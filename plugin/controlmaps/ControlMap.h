#pragma once
// One MIDI controller configuration: a named, numbered set of assignments,
// each letting one controller (a control change or an NRPN) drive one
// parameter between a minimum and a maximum. A parameter has at most one
// controller; a controller may drive any number of parameters.
//
// The map also carries a ring of 16 assignment requests through which the
// audio thread hands newly learnt assignments to the GUI thread, and it reads
// and writes itself as an XML file (ControlMapXml.cpp).
//
// Threads: the audio thread calls handleController (try-lock on the
// control-map lock), pushRequest and isAssignedTo, always while holding the
// control-manager lock; everything else runs on the GUI thread. Changes to
// the assignments take the control-map lock.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/SpscQueue.h"

namespace juce {
class File;
class XmlElement;
}  // namespace juce

class SmoothingMap;

class ControlMap {
 public:
  // Controller types (also the XML texts "none", "cc" and "nrpn").
  static constexpr int kNone = 0;
  static constexpr int kController = 1;
  static constexpr int kNrpn = 2;
  static constexpr int kFirstNrpn = 128;  // NRPN n arrives as controller 128 + n
  // The highest number an assignment may carry: 128 + 16383 (NRPN 127/127,
  // never sent, but the learn panel can pick it).
  static constexpr int kHighestController = 128 + 16383;
  static constexpr int kRequestCapacity = 16;

  // (type, controller number), ordered by type, then number.
  using Controller = std::pair<int, int>;

  struct Assignment {
    int parameter = -1;
    float min = 0.0f;  // a min above max inverts the controller
    float max = 1.0f;
  };

  // A learnt assignment on its way from the audio thread to the GUI thread.
  struct AssignmentRequest {
    int32_t type = 0;
    int32_t controller = -1;
    int32_t parameter = -1;
    float value = 0.0f;  // the controller value that triggered it, 0..1
  };

  // What reading a file gave.
  struct XmlLoadReport {
    bool parsed = false;                  // false: nothing was changed
    std::vector<std::string> refusals;    // entries left out, and why
  };

  ControlMap(int id, std::string name);
  // A complete copy: id, name, assignments and the queued requests.
  ControlMap(const ControlMap& other);
  ControlMap& operator=(const ControlMap&) = delete;

  int getId() const { return id_; }
  const std::string& getName() const { return name_; }
  void setId(int id) { id_ = id; }
  void setName(std::string name) { name_ = std::move(name); }

  // True for an index of a parameter a controller may drive.
  static bool isMappableParameter(int parameter);
  // True for a controller number an assignment may carry (0 to
  // kHighestController). A number its type never sends is inert.
  static bool isValidController(int controller);

  // ---- Assignments (control-map lock) ----
  // The parameter's controller becomes (type, controller), with min 0 and
  // max 1 when it changes; the same controller again keeps min and max.
  // Parameters that are not mappable are ignored.
  void assign(int type, int controller, int parameter);
  // parameter >= 0: that parameter's assignment under the controller; a
  // negative parameter: every assignment of the controller.
  void unassign(int type, int controller, int parameter);
  void unassignParameter(int parameter);
  void clearAssignments();
  // The assignments become those of the other map (its id, name and
  // requests are not taken).
  void replaceAssignments(const ControlMap& other);
  // Among the controller's assignments, the one of that parameter, or the
  // first one for a negative parameter. 0 and 1 when there is none.
  float getAssignmentMin(int type, int controller, int parameter) const;
  float getAssignmentMax(int type, int controller, int parameter) const;
  void setAssignmentMin(int type, int controller, int parameter, float value);
  void setAssignmentMax(int type, int controller, int parameter, float value);

  // ---- Queries (no lock; the GUI thread changes the indexes) ----
  int controllerForParameter(int parameter) const;      // -1 when unassigned
  int controllerTypeForParameter(int parameter) const;  // 0 when unassigned
  bool isAssignedTo(int type, int controller, int parameter) const;
  std::vector<int> assignedParameters() const;
  // The controller's assignments in the order they were added.
  std::vector<Assignment> assignmentsOf(int type, int controller) const;
  std::size_t assignmentCount() const { return byController_.size(); }

  // ---- Audio thread ----
  // Queues a learnt assignment; a full ring drops it.
  void pushRequest(int type, int controller, int parameter, float value);
  // Sets the smoothing target of every parameter the controller drives to
  // min + (max - min) * value. Returns at once, dropping the value, while
  // another thread holds the control-map lock.
  void handleController(SmoothingMap* smoothing, int type, int controller, float value);

  // ---- GUI thread ----
  bool hasPendingRequests() const { return !requests_.empty(); }
  // Applies the queued requests in order: assign, then the triggering value
  // (which moves the parameter only when it already had a smoothing entry),
  // then a smoothing entry for it. Returns how many were applied.
  int drainRequests(SmoothingMap* smoothing);

  // ---- XML file (ControlMapXml.cpp) ----
  // Adds the file's assignments, validating each; id and name from the root.
  // A file that cannot be read or parsed changes nothing.
  XmlLoadReport loadFromXml(const juce::File& file);
  // A control-folder XML file as a tree, or null when it cannot be read,
  // is larger than 4 MB, does not parse or declares a document type.
  static std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file);
  // The map as an XML tree (taken under the control-map lock).
  std::unique_ptr<juce::XmlElement> createXml() const;
  // Replaces the file with createXml(); false when it could not be written.
  bool saveToXml(const juce::File& file) const;
  // Replaces a file with the XML text in one step, through a hidden sibling
  // whose name never ends in ".xml" (so no reader of the folder takes it for
  // a configuration); a failure leaves the old file as it was.
  static bool writeXmlFile(const juce::File& file, const juce::XmlElement& xml);

 private:
  ControlMap(const ControlMap& other, const std::lock_guard<std::recursive_mutex>& sourceLocked);
  using ControllerIndex = std::multimap<Controller, Assignment>;
  ControllerIndex::iterator findAssignment(int type, int controller, int parameter);
  ControllerIndex::const_iterator findAssignment(int type, int controller, int parameter) const;
  void unassignLocked(int type, int controller, int parameter);

  int id_;
  std::string name_;
  ControllerIndex byController_;
  std::map<int, Controller> byParameter_;
  SpscQueue<AssignmentRequest> requests_{kRequestCapacity};
};
