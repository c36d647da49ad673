#!/usr/bin/env bash
# t6ctl get through a running panel against busctl reading the same property, side by side over
# 15 runs each: the panel offscreen on a private session bus, with a virtual card. Run by hand
# after building; needs hyperfine and dbus-daemon.
#
#   bash bench/ctl_over_bus.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/run"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$work/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile 2>/dev/null &
pids+=($!)
"$build/src/sim/t6card-sim" --socket "$work/card" 2>/dev/null &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$work/config T6_VERSION_SERVICE_URL=http://127.0.0.1:9/
for _ in $(seq 100); do [[ -S "$work/card" && -S "$work/bus" ]] && break; sleep 0.05; done
"$build/src/panel/t6panel" --device "unix:$work/card" >/dev/null 2>&1 &
pids+=($!)
property="busctl --user get-property io.github.oroval_ventra.t6panel /io/github/oroval_ventra/t6panel io.github.oroval_ventra.t6panel.Card1"
# The panel has the card and its settings before anything is timed.
for _ in $(seq 200); do [[ "$($property Settings 2>/dev/null)" == "a{si} "[1-9]* ]] && break; sleep 0.1; done
hyperfine -N --warmup 3 --runs 15 "$build/src/ctl/t6ctl --device unix:$work/card get" "$property Settings"
