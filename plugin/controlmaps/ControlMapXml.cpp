// A control map's XML file:
//
//   <map name="Live" id="3">
//     <map name="map">
//       <control type="cc" id="74">
//         <entry param="26" min="0" max="1"/>
//       </control>
//     </map>
//   </map>
//
// Tag and attribute names are matched without regard to case, the texts
// "map", "cc" and "nrpn" exactly. Numbers are read as the number a text
// begins with (0 when it begins with none); min and max are written with 20
// significant digits, so every float reads back exactly. Numbers are read and
// written the same way whatever the host's locale.
//
// The file is outside input: it is read as text of at most 4 MB, a document
// type declaration is refused (the format has none, and the parser would
// otherwise expand the entities it declares), and every entry is checked
// before it is added: a parameter that is not one, a controller number out
// of range or a minimum or maximum that is not a finite number leaves that
// entry out, and the refusal is reported.

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include "plugin/controlmaps/ControlMap.h"
#include "plugin/controlmaps/ControlMapLocks.h"
#include "presets/ReplacingFileWriter.h"

using lumo::plugin::controlMapLock;

namespace {

constexpr juce::int64 kLargestFile = 4 * 1024 * 1024;
constexpr const char* kListName = "map";

const char* typeText(int type) {
  switch (type) {
    case ControlMap::kController: return "cc";
    case ControlMap::kNrpn: return "nrpn";
    default: return "none";
  }
}

int typeOfText(const juce::String& text) {
  if (text == "cc") return ControlMap::kController;
  if (text == "nrpn") return ControlMap::kNrpn;
  return ControlMap::kNone;
}

bool hasTag(const juce::XmlElement& element, const char* tag) { return element.getTagName().equalsIgnoreCase(tag); }

// The attribute's text, its name matched without regard to case.
const juce::String* findAttribute(const juce::XmlElement& element, const char* name) {
  for (int i = 0; i < element.getNumAttributes(); ++i)
    if (element.getAttributeName(i).equalsIgnoreCase(name)) return &element.getAttributeValue(i);
  return nullptr;
}

// Where a number's text starts: after white space and a plus sign.
const char* numberStart(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p == '+' && p[1] != '-') ++p;
  return p;
}

enum class Parsed { Number, NoNumber, OutOfRange };

// The whole number the text begins with.
Parsed leadingInteger(const juce::String& text, long long& value) {
  const std::string utf8 = text.toStdString();
  const char* start = numberStart(utf8);
  const char* end = utf8.c_str() + utf8.size();
  const auto result = std::from_chars(start, end, value);
  if (result.ec == std::errc::result_out_of_range) return Parsed::OutOfRange;
  if (result.ec != std::errc()) {
    value = 0;
    return Parsed::NoNumber;
  }
  return Parsed::Number;
}

// The decimal number the text begins with ("nan" and "inf" included).
Parsed leadingNumber(const juce::String& text, double& value) {
  const std::string utf8 = text.toStdString();
  const char* start = numberStart(utf8);
  const char* end = utf8.c_str() + utf8.size();
  const auto result = std::from_chars(start, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) return Parsed::OutOfRange;
  if (result.ec != std::errc()) {
    value = 0.0;
    return Parsed::NoNumber;
  }
  return Parsed::Number;
}

// An integer attribute: `absent` when missing, 0 for a text without a
// number; false when the number does not fit an int.
bool integerAttribute(const juce::XmlElement& element, const char* name, int absent, int& value) {
  const juce::String* text = findAttribute(element, name);
  if (text == nullptr) {
    value = absent;
    return true;
  }
  long long number = 0;
  if (leadingInteger(*text, number) == Parsed::OutOfRange || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
    return false;
  value = int(number);
  return true;
}

// A min or max attribute: 0 when missing; false when not a finite float.
bool boundAttribute(const juce::XmlElement& element, const char* name, float& value) {
  value = 0.0f;
  const juce::String* text = findAttribute(element, name);
  if (text == nullptr) return true;
  double number = 0.0;
  if (leadingNumber(*text, number) == Parsed::OutOfRange) return false;
  const float narrowed = float(number);
  if (!std::isfinite(number) || !std::isfinite(narrowed)) return false;
  value = narrowed;
  return true;
}

juce::String boundText(float value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::general, 20);
  return juce::String(buffer, size_t(result.ptr - buffer));
}

// The element's tag and attributes, as a refusal names it (at most 120 bytes).
std::string describe(const juce::XmlElement& element) {
  juce::String text = "<" + element.getTagName();
  for (int i = 0; i < element.getNumAttributes(); ++i)
    text << " " << element.getAttributeName(i) << "=\"" << element.getAttributeValue(i) << "\"";
  text << ">";
  return text.substring(0, 120).toStdString();
}

}  // namespace

std::unique_ptr<juce::XmlElement> ControlMap::readXmlFile(const juce::File& file) {
  // Only a regular file is read: a FIFO in its place would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error) ||
      file.getSize() > kLargestFile)
    return nullptr;
  juce::MemoryBlock bytes;
  if (!file.loadFileAsData(bytes)) return nullptr;
  const juce::String text = juce::String::createStringFromData(bytes.getData(), int(bytes.getSize()));
  if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY")) return nullptr;
  // The parser hands back what it read of a document cut short inside a
  // tag; such a document is not taken.
  if (!text.trimEnd().endsWithChar('>')) return nullptr;
  juce::XmlDocument document(text);  // built from text: no other file is ever opened
  std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
  if (document.getLastParseError().isNotEmpty()) return nullptr;
  return root;
}

ControlMap::XmlLoadReport ControlMap::loadFromXml(const juce::File& file) {
  XmlLoadReport report;
  std::unique_ptr<juce::XmlElement> root = readXmlFile(file);
  if (root == nullptr) return report;
  report.parsed = true;

  std::lock_guard<std::recursive_mutex> guard(controlMapLock());
  if (const juce::String* name = findAttribute(*root, "name")) name_ = name->toStdString();
  int id = id_;
  if (integerAttribute(*root, "id", id_, id))
    id_ = id;
  else
    report.refusals.push_back("the id " + findAttribute(*root, "id")->toStdString() + " is out of range");
  if (!hasTag(*root, "map")) return report;

  for (const juce::XmlElement* list : root->getChildIterator()) {
    const juce::String* listName = findAttribute(*list, "name");
    if (!hasTag(*list, "map") || listName == nullptr || *listName != kListName) continue;
    for (const juce::XmlElement* control : list->getChildIterator()) {
      if (!hasTag(*control, "control")) continue;
      const juce::String* type = findAttribute(*control, "type");
      const int kind = type != nullptr ? typeOfText(*type) : kNone;
      int controller = 0;
      const bool controllerValid = integerAttribute(*control, "id", 0, controller) && isValidController(controller);
      for (const juce::XmlElement* entry : control->getChildIterator()) {
        if (!hasTag(*entry, "entry")) continue;
        int parameter = 0;
        float min = 0.0f, max = 0.0f;
        const char* why = nullptr;
        if (!controllerValid)
          why = "controller number out of range";
        else if (!integerAttribute(*entry, "param", 0, parameter) || !isMappableParameter(parameter))
          why = "no such parameter";
        else if (!boundAttribute(*entry, "min", min) || !boundAttribute(*entry, "max", max))
          why = "min or max is not a finite number";
        if (why != nullptr) {
          report.refusals.push_back(describe(*entry) + " in " + describe(*control) + ": " + why);
          continue;
        }
        assign(kind, controller, parameter);
        setAssignmentMin(kind, controller, parameter, min);
        setAssignmentMax(kind, controller, parameter, max);
      }
    }
  }
  return report;
}

std::unique_ptr<juce::XmlElement> ControlMap::createXml() const {
  auto root = std::make_unique<juce::XmlElement>("map");
  std::lock_guard<std::recursive_mutex> guard(controlMapLock());
  root->setAttribute("name", juce::String::fromUTF8(name_.c_str()));
  root->setAttribute("id", id_);
  juce::XmlElement* list = root->createNewChildElement("map");
  list->setAttribute("name", kListName);
  juce::XmlElement* control = nullptr;
  Controller current{-1, -1};
  for (const auto& [controller, assignment] : byController_) {
    if (control == nullptr || controller != current) {
      control = list->createNewChildElement("control");
      control->setAttribute("type", typeText(controller.first));
      control->setAttribute("id", controller.second);
      current = controller;
    }
    juce::XmlElement* entry = control->createNewChildElement("entry");
    entry->setAttribute("param", assignment.parameter);
    entry->setAttribute("min", boundText(assignment.min));
    entry->setAttribute("max", boundText(assignment.max));
  }
  return root;
}

bool ControlMap::saveToXml(const juce::File& file) const { return writeXmlFile(file, *createXml()); }

bool ControlMap::writeXmlFile(const juce::File& file, const juce::XmlElement& xml) {
  lumo::presets::ReplacingFileWriter writer;
  if (!writer.open(file, lumo::presets::LineEndings::AsWritten)) return false;
  const juce::String text = xml.toString();
  return writer.write(text.toRawUTF8(), text.getNumBytesAsUTF8()) && writer.commit();
}
