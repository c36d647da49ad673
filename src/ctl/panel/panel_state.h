#pragma once

#include <string>
#include <utility>
#include <vector>

namespace t6::ctl {

// What the running panel tells of its card, as its bus properties hold it.
struct PanelState {
  bool connected = false;
  std::string name;
  std::string model;
  std::string manufacturer;
  std::string serial;
  std::string firmwareVersion;
  std::string hardwareVersion;
  std::string device;      // the panel's device address, empty when it searches the hidraw devices
  std::string cardDevice;  // the address of the card the panel holds, empty while it holds none
  double battery = 0;  // volts, 0 until the card has reported it
  std::vector<std::pair<std::string, int>> settings;  // every field the card reported, by name
  bool updating = false;
  int progress = 0;
  int batteryReports = 0;  // battery changes seen since the state was first read
};

// One property that changed, named as on the bus ("Connected", "Battery", "Settings", …); for
// "Settings", `fields` holds the fields whose values differ from before, in the panel's order.
struct PanelChange {
  std::string property;
  std::vector<std::pair<std::string, int>> fields;
};

}  // namespace t6::ctl
