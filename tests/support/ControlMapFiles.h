#pragma once
// Control map files as the "control" folder holds them, written by tests.

#include <string>

namespace lumo::testing {

// A whole map file: its name, its id and the text of its <control> elements.
inline std::string controlMapXml(const std::string& name, int id, const std::string& controls = "") {
  return "<map name=\"" + name + "\" id=\"" + std::to_string(id) + "\"><map name=\"map\">" + controls + "</map></map>";
}

// One control-change controller driving one parameter.
inline std::string controllerXml(int controller, int parameter, const std::string& min = "0",
                                 const std::string& max = "1") {
  return "<control type=\"cc\" id=\"" + std::to_string(controller) + "\"><entry param=\"" +
         std::to_string(parameter) + "\" min=\"" + min + "\" max=\"" + max + "\"/></control>";
}

}  // namespace lumo::testing
