#!/usr/bin/env bash
# The panel's own figures against the virtual card, run by hand:
#   - start-up: from starting t6panel to its first record dump, when the card's records have
#     filled the shown window's controls (aim: under 150 ms);
#   - resident memory of the connected panel, VmRSS and its peak VmHWM (aim: under 50 MiB);
#   - wake-ups per second of the connected, idle panel: its context switches over all threads
#     (aim: under 0.1).
# The card sends no battery reports and the version service offers nothing, so that after
# start-up nothing outside the panel gives it work.
#
#   bash bench/panel.sh [--build-dir DIR] [--runs N] [--idle-seconds S] [--xvfb]
#
#   --build-dir DIR     where the programs are built (default: build); the three programs are
#                       built there first when one is missing
#   --runs N            start-ups timed (default 10)
#   --idle-seconds S    how long the idle panel is watched (default 10)
#   --xvfb              on a virtual X server rather than Qt's offscreen platform
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
runs=10
idle_seconds=10
use_xvfb=false
# Settled after the dump before the idle panel is measured: the first paint, the version check.
settle_seconds=3
dump_line='------------(0 start)---------------'

usage() {
  sed -n '11,18s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

while (($# > 0)); do
  case "$1" in
    --build-dir) build=$(realpath -m "${2:?--build-dir needs a folder}"); shift 2 ;;
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    --idle-seconds) idle_seconds=${2:?--idle-seconds needs a number}; shift 2 ;;
    --xvfb) use_xvfb=true; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "panel.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "panel.sh: --runs wants a positive number" >&2; exit 2; }
[[ "$idle_seconds" =~ ^[1-9][0-9]*$ ]] || { echo "panel.sh: --idle-seconds wants a positive number" >&2; exit 2; }

panel=$build/src/panel/t6panel
sim=$build/src/sim/t6card-sim
service=$build/src/sim/service/t6version-service
if [[ ! -x "$panel" || ! -x "$sim" || ! -x "$service" ]]; then
  bash "$root/scripts/install-deps"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --parallel 2 --target t6panel t6card-sim t6version-service >/dev/null
fi

work=$(mktemp -d)
helpers=()   # Xvfb and the version service
card=
shown=
cleanup() {
  local pid
  for pid in $shown $card "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "panel.sh: $*" >&2
  exit 1
}

platform=offscreen
if $use_xvfb; then
  if command -v Xvfb >/dev/null; then
    # -displayfd takes the first free display and says which once the server takes clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    helpers+=($!)
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
    [[ -s "$work/display" ]] || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
    export DISPLAY=:$(<"$work/display")
    unset QT_QPA_PLATFORM
    platform="xcb on Xvfb $DISPLAY"
  else
    echo "panel.sh: Xvfb is not installed (bash scripts/install-deps --screenshots); using offscreen" >&2
  fi
fi
if [[ $platform == offscreen ]]; then export QT_QPA_PLATFORM=offscreen; fi

"$service" >"$work/service.out" 2>"$work/service.log" &
helpers+=($!)
for _ in $(seq 100); do grep -q '^listening on ' "$work/service.out" && break; sleep 0.05; done
service_url=$(sed -n 's/^listening on //p' "$work/service.out")
[[ -n "$service_url" ]] || fail "the version service did not start"
export T6_VERSION_SERVICE_URL=$service_url

start_card() {  # start_card SOCKET
  "$sim" --socket "$1" --battery-interval-ms 0 2>"$work/card.log" &
  card=$!
  for _ in $(seq 100); do [[ -S "$1" ]] && return 0; sleep 0.05; done
  fail "the virtual card did not start"
}

# Each start has a card, a settings folder and a single-instance folder of its own, so that no
# start meets another. Today's date as the last check keeps the panel release check away.
# Sets $shown (the panel's pid) and $startup_ms.
start_panel() {  # start_panel NUMBER
  local run=$work/run$1 line started=
  mkdir -m 700 "$run" "$run/runtime"
  mkdir "$run/config"
  printf '[Setting]\nlast_date=%s\n' "$(date +%-Y-%-m-%-d)" >"$run/config/VentraPanel.ini"
  start_card "$run/card"
  mkfifo "$run/trace"
  local begin=$EPOCHREALTIME
  XDG_CONFIG_HOME=$run/config XDG_RUNTIME_DIR=$run/runtime \
    "$panel" --device "unix:$run/card" >"$run/trace" 2>"$run/panel.log" &
  shown=$!
  local trace
  exec {trace}<"$run/trace"
  while IFS= read -r -t 10 line <&"$trace"; do
    if [[ "$line" == "$dump_line" ]]; then
      started=$EPOCHREALTIME
      break
    fi
  done
  # The rest of the trace is read on, so that the panel never waits on a full pipe; the reader
  # ends with the panel.
  cat <&"$trace" >/dev/null &
  exec {trace}<&-
  [[ -n "$started" ]] || fail "run $1: no record dump within 10 s; $(tail -n 3 "$run/panel.log")"
  startup_ms=$(awk -v a="$begin" -v b="$started" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
}

stop_panel() {
  kill "$shown" "$card" 2>/dev/null || true
  wait "$shown" "$card" 2>/dev/null || true
  shown=
  card=
}

# Context switches of every thread, voluntary and not, added up.
context_switches() {  # context_switches PID
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { sum += $2 } END { print sum + 0 }'
}

memory_mib() {  # memory_mib PID FIELD
  awk -v field="$2:" '$1 == field { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

times=()
for ((i = 1; i <= runs; i++)); do
  start_panel "$i"
  times+=("$startup_ms")
  stop_panel
done
read -r startup_min startup_median startup_max < <(printf '%s\n' "${times[@]}" | sort -n | awk '
  { v[NR] = $1 }
  END {
    median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f\n", v[1], median, v[NR]
  }')

start_panel idle
sleep "$settle_seconds"
rss=$(memory_mib "$shown" VmRSS)
hwm=$(memory_mib "$shown" VmHWM)
threads=$(ls /proc/"$shown"/task | wc -l)
before=$(context_switches "$shown")
sleep "$idle_seconds"
after=$(context_switches "$shown")
threads_after=$(ls /proc/"$shown"/task | wc -l)
kill -0 "$shown" 2>/dev/null || fail "the idle panel ended"
wakeups=$(awk -v a="$before" -v b="$after" -v s="$idle_seconds" 'BEGIN { printf "%.2f", (b - a) / s }')
stop_panel

# The start-up's verdict goes by its median: one slow start on a busy machine says little.
row() {  # row FIGURE MEASURED AIM VALUE LIMIT
  local met
  met=$(awk -v v="$4" -v l="$5" 'BEGIN { print (v < l) ? "yes" : "NO" }')
  printf '%-36s %-26s %-11s %s\n' "$1" "$2" "$3" "$met"
}

echo "t6panel on $platform, against t6card-sim over unix:PATH"
echo "start-ups (ms): ${times[*]}"
echo "idle panel: $threads threads (then $threads_after), context switches $before -> $after in ${idle_seconds} s"
echo
printf '%-36s %-26s %-11s %s\n' "figure" "measured" "aim" "met"
row "start-up, min / median / max of $runs" "$startup_min / $startup_median / $startup_max ms" "< 150 ms" "$startup_median" 150
row "resident memory (VmRSS)" "$rss MiB" "< 50 MiB" "$rss" 50
row "peak resident memory (VmHWM)" "$hwm MiB" "< 50 MiB" "$hwm" 50
row "idle wake-ups" "$wakeups /s" "< 0.1 /s" "$wakeups" 0.1
