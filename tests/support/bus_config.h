#pragma once

#include <string>

namespace t6::test {

// A dbus-daemon configuration for a session bus of a test's own at `socket`: anyone may own any
// name and call anyone, as the bus is the test's alone; with `otherUsers`, users other than the
// test's may connect too, as on a bus set up to admit them.
inline std::string PrivateBusConfig(const std::string& socket, bool otherUsers = false) {
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + socket + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">)" + std::string(otherUsers ? "\n    <allow user=\"*\"/>" : "") + R"(
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace t6::test
