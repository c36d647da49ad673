#!/usr/bin/env bash
# Host-side figures over the virtual card's socket, run by hand after scripts/run-tests:
#   - the round trip of one command (median and 99th percentile);
#   - the 98,303-byte firmware write with the card taking and sending each report 1 ms late,
#     against the link-bound minimum of 2 x 2,235 blocks x 1 ms;
#   - the reader thread's wake-ups per second while the card is idle.
#
#   bash bench/transport.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
sim=$build/src/sim/t6card-sim
ctl=$build/src/ctl/t6ctl
probe=$build/bench/t6_transport_probe
work=$(mktemp -d)
cards=()
cleanup() {
  for pid in "${cards[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_card() {  # start_card SOCKET [options...]
  local socket=$1
  shift
  "$sim" --socket "$socket" "$@" 2>"$work/card.log" &
  cards+=($!)
  for _ in $(seq 100); do [[ -S "$socket" ]] && return 0; sleep 0.05; done
  echo "transport.sh: the virtual card did not start" >&2
  exit 1
}

start_card "$work/card"
"$probe" "unix:$work/card" 2000 10

start_card "$work/slow" --report-delay-ms 1
head -c 98303 /dev/urandom >"$work/image.bin"
# The bring-up alone, as info costs it, is taken off the flash's time.
t0=$(date +%s.%N)
"$ctl" --device "unix:$work/slow" info >/dev/null
t1=$(date +%s.%N)
"$ctl" --device "unix:$work/slow" --timeout 30 flash --yes "$work/image.bin" >/dev/null
t2=$(date +%s.%N)
awk -v t0="$t0" -v t1="$t1" -v t2="$t2" 'BEGIN {
  minimum = 2 * 2235 * 0.001
  write = (t2 - t1) - (t1 - t0)
  printf "98,303-byte write with 1 ms report delay: %.3f s (%.3f s with bring-up), %.3f times the link-bound minimum of %.2f s\n", write, t2 - t1, write / minimum, minimum
}'
