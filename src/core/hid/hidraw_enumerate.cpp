/*
 * Lists every hidraw node through libudev and describes each by its device node and the vendor and
 * product ids read from the HID_ID property of its parent "hid" device. ListHidrawNodes walks
 * udev's enumeration and numbers each entry before Describe decides whether it can be described.
 * ParseHidId reads the property piece by piece with TakeHex and TakeColon, which both consume from
 * the front of one shared string view.
 */
#include "core/hid/hidraw_enumerate.h"

#include <charconv>

#include "core/hid/udev_handles.h"

namespace t6 {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Takes exactly `width` hexadecimal digits from the front of `text`.
std::optional<std::uint32_t> TakeHex(std::string_view& text, std::size_t width) {
  if (text.size() < width) return std::nullopt;
  // Each of the `width` characters must be a digit here, because from_chars alone stops at the
  // first non-digit and succeeds on a shorter prefix.
  for (std::size_t i = 0; i < width; ++i) {
    if (!IsHexDigit(text[i])) return std::nullopt;
  }
  std::uint32_t value = 0;
  if (std::from_chars(text.data(), text.data() + width, value, 16).ec != std::errc{}) return std::nullopt;
  text.remove_prefix(width);
  return value;
}

bool TakeColon(std::string_view& text) {
  if (!text.starts_with(':')) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<HidrawCandidate> Describe(udev* context, const char* syspath, int index) {
  const UdevDevicePtr device(udev_device_new_from_syspath(context, syspath));
  if (!device) return std::nullopt;
  // The parent is owned by `device`: it is not to be unreferenced.
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
  const char* devnode = udev_device_get_devnode(device.get());
  const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
  const std::optional<HidIds> ids = hidId ? ParseHidId(hidId) : std::nullopt;
  // A node that has no device file, or whose hid parent has no HID_ID that parses, is left out of
  // the list rather than reported as a failure.
  if (!devnode || !ids) return std::nullopt;
  return HidrawCandidate{index, devnode, ids->vendor, ids->product};
}

}  // namespace

std::optional<HidIds> ParseHidId(std::string_view hidId) {
  std::string_view rest = hidId;
  // For "0003:00000416:00001291", the four-digit bus field is checked and dropped, and vendor
  // 0x416 and product 0x1291 are kept. Any text left after the product makes the whole id invalid.
  if (!TakeHex(rest, 4) || !TakeColon(rest)) return std::nullopt;
  const std::optional<std::uint32_t> vendor = TakeHex(rest, 8);
  if (!vendor || !TakeColon(rest)) return std::nullopt;
  const std::optional<std::uint32_t> product = TakeHex(rest, 8);
  if (!product || !rest.empty()) return std::nullopt;
  return HidIds{*vendor, *product};
}

HidrawList ListHidrawNodes() {
  const UdevPtr context(udev_new());
  const UdevEnumeratePtr enumerate(context ? udev_enumerate_new(context.get()) : nullptr);
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    HidrawList failed;
    failed.error = "Cannot list the HID devices: libudev failed";
    return failed;
  }
  HidrawList list;
  list.ok = true;
  int index = 0;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    // The index grows for every entry, including those Describe rejects, so the candidates'
    // indexes can have gaps.
    const std::optional<HidrawCandidate> candidate = Describe(context.get(), udev_list_entry_get_name(entry), index++);
    if (candidate) list.candidates.push_back(*candidate);
  }
  return list;
}

}  // namespace t6
