#pragma once
// The plug-in side of the bridge, for widget tests: it keeps parameter
// values, writes down what the widgets asked (edits, automation, notes), and
// hands every stored change to the GUI interface as the plug-in and its
// editor do. setParameter may be called from any thread.

#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin/api/VstInstInterface.h"
#include "widgets/GuiInterface.h"

namespace lumo::widgets::test {

class FakePlugin : public VstInstInterface {
 public:
  static constexpr int kParameters = 1024;

  GuiInterface* gui = nullptr;
  std::string hostVendor;  // empty: the host does not answer
  std::map<int, std::string> names;
  std::set<int> learnable;

  // ---- the test's view ----
  float value(int id) const { return values_[static_cast<std::size_t>(id)].load(); }
  // Sets a value without telling anyone (a program loaded behind the editor's back).
  void store(int id, float v) { values_[static_cast<std::size_t>(id)].store(v); }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // The calls of one kind ("begin", "end", "automate", "note"), in order.
  std::vector<std::string> callsOf(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& c : calls()) {
      if (c.rfind(kind + " ", 0) == 0) out.push_back(c);
    }
    return out;
  }
  void forgetCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

  // ---- VstInstInterface ----
  void setParameter(int32_t index, float v) override {
    if (index < 0 || index >= kParameters) return;
    values_[static_cast<std::size_t>(index)].store(v);
    if (gui != nullptr) gui->dispatchParameterChange(index, v);
  }
  void setParameterAutomated(int32_t index, float v) override {
    char text[64];
    std::snprintf(text, sizeof text, "automate %d %.4f", index, v);
    log(text);
    setParameter(index, v);
  }
  float getParameter(int32_t index) override {
    return index >= 0 && index < kParameters ? values_[static_cast<std::size_t>(index)].load() : 0.0f;
  }
  void emptyOperation3() override {}
  int32_t zeroQuery4() override { return 0; }
  void onNoteEvent(int note, int velocity, int channel) override {
    log("note " + std::to_string(note) + " " + std::to_string(velocity));
  }
  const char* formatParameterValue(int index) override {
    std::snprintf(display_, sizeof display_, "%.2f", getParameter(index));
    return display_;
  }
  const char* getDisplayLabel(int index) override {
    const auto it = names.find(index);
    label_ = it != names.end() ? it->second : "Param " + std::to_string(index);
    return label_.c_str();
  }
  void setEditedParameter(int index) override {}
  void emptyOperation9() override {}
  bool isLearnable(int index) override { return learnable.count(index) != 0; }
  bool beginEdit(int32_t index) override {
    log("begin " + std::to_string(index));
    return true;
  }
  bool endEdit(int32_t index) override {
    log("end " + std::to_string(index));
    return true;
  }
  bool sizeWindow(int32_t width, int32_t height) override { return false; }
  bool getVendorString(char* text) override { return false; }
  bool getHostVendorString(char* text) override {
    if (hostVendor.empty()) return false;
    std::snprintf(text, 64, "%s", hostVendor.c_str());
    return true;
  }
  lumo::presets::PresetFileSettings* getPresetFileSettings() override { return nullptr; }

 private:
  void log(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }

  std::array<std::atomic<float>, kParameters> values_{};
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  char display_[64] = {};
  std::string label_;
};

}  // namespace lumo::widgets::test
