#!/usr/bin/env bash
# How soon `t6ctl watch --json` shows a change that another program made, run by hand: the panel
# runs offscreen on a private session bus against the virtual card, one t6ctl follows the card,
# and another changes a setting N times through the panel. For each change the time from the
# changing t6ctl's end (the card has taken the change) to the watch line that shows it, and from
# its start (aim: under 100 ms).
#
#   bash bench/watch.sh [--build-dir DIR] [--changes N]
#
#   --build-dir DIR   where the programs are built (default: build); built there first when one
#                     is missing
#   --changes N       changes timed (default 20)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
changes=20

usage() {
  sed -n '8,12s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

while (($# > 0)); do
  case "$1" in
    --build-dir) build=$(realpath -m "${2:?--build-dir needs a folder}"); shift 2 ;;
    --changes) changes=${2:?--changes needs a number}; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "watch.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$changes" =~ ^[1-9][0-9]*$ ]] || { echo "watch.sh: --changes wants a positive number" >&2; exit 2; }

panel=$build/src/panel/t6panel
sim=$build/src/sim/t6card-sim
ctl=$build/src/ctl/t6ctl
if [[ ! -x "$panel" || ! -x "$sim" || ! -x "$ctl" ]]; then
  bash "$root/scripts/install-deps"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --parallel 2 --target t6panel t6card-sim t6ctl >/dev/null
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Nanoseconds, without starting a program: a fork would weigh on what is measured.
now_ns() { echo "${EPOCHREALTIME/./}000"; }

wait_for() {  # a line holding $2 in the file $1, for up to 10 s
  local end=$(($(now_ns) + 10000000000))
  until grep -q -- "$2" "$1" 2>/dev/null; do
    (($(now_ns) < end)) || { echo "watch.sh: no '$2' in $1" >&2; exit 1; }
    sleep 0.01
  done
}

dbus-daemon --session --nofork --print-address=3 --address="unix:path=$work/bus" 3>"$work/bus.address" &
pids+=($!)
wait_for "$work/bus.address" unix:
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=offscreen T6_VERSION_SERVICE_URL=http://127.0.0.1:9/

"$sim" --socket "$work/card" 2>"$work/card.log" &
pids+=($!)
wait_for "$work/card.log" "listening on"
"$panel" --device "unix:$work/card" >"$work/panel.log" 2>&1 &
pids+=($!)
wait_for "$work/panel.log" '(0 start)'
until busctl --user status io.github.oroval_ventra.t6panel >/dev/null 2>&1; do sleep 0.05; done

# Each watch line with the time it was read.
"$ctl" --device "unix:$work/card" watch --json | while IFS= read -r line; do
  printf '%s %s\n' "${EPOCHREALTIME/./}000" "$line"
done >>"$work/watch.log" &
pids+=($!)
sleep 0.5

# The first watch line after $1 (ns) that holds $2; its time, waited for up to 10 s.
line_after() {
  local end=$(($(now_ns) + 10000000000)) seen
  while true; do
    seen=$(awk -v after="$1" -v text="$2" '$1 > after && index($0, text) { print $1; exit }' "$work/watch.log")
    [[ -n "$seen" ]] && { echo "$seen"; return; }
    (($(now_ns) < end)) || { echo "watch.sh: no '$2' after $1" >&2; exit 1; }
    sleep 0.001
  done
}

"$ctl" --device "unix:$work/card" set micVol=0 >/dev/null
after_end=()
after_start=()
for ((i = 0; i < changes; i++)); do
  value=$(((i % 9) + 1))  # never the value before it
  start=${EPOCHREALTIME/./}000
  "$ctl" --device "unix:$work/card" set "micVol=$value" >/dev/null
  end=${EPOCHREALTIME/./}000
  seen=$(line_after "$start" "\"micVol\": $value}")
  after_end+=($(((seen - end) / 1000)))
  after_start+=($(((seen - start) / 1000)))
done

stats() {  # microseconds -> "median M ms, max X ms"
  sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms, max %.1f ms\n", v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}
echo "changes: $changes"
echo "watch line after the changing t6ctl ended:   $(printf '%s\n' "${after_end[@]}" | stats)"
echo "watch line after the changing t6ctl started: $(printf '%s\n' "${after_start[@]}" | stats)"
