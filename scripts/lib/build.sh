# shellcheck shell=bash
# Configures and builds a build folder for the scripts; sourced by scripts/run, scripts/run-tests and
# scripts/check-package.

# build/ as scripts/run and scripts/run-tests both make it: with the same options they share it,
# and each builds only what the other has not built yet. Warnings are errors here since the tests
# enforce them on this build. Whether the tests and benchmarks are in changes no compiler flag, so
# the programs' objects serve both.
t6_build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DT6_BUILD_FUZZ=OFF -DT6_BUILD_PANEL=ON
  -DT6_ENABLE_ASAN=OFF -DT6_ENABLE_UBSAN=OFF -DT6_ENABLE_TSAN=OFF -DT6_WERROR=ON)
t6_test_options=(-DT6_BUILD_TESTS=ON -DT6_BUILD_BENCH=ON)

# t6_program_options DIR: sets t6_program_options to configure DIR for the programs alone. A
# folder configured for the first time leaves the tests and benchmarks out, as their libraries
# come only with scripts/run-tests; one that scripts/run-tests configured keeps them, so that
# neither script undoes the other's configuration.
t6_program_options() {
  t6_program_options=("${t6_build_options[@]}")
  [[ -f "$1/CMakeCache.txt" ]] || t6_program_options+=(-DT6_BUILD_TESTS=OFF -DT6_BUILD_BENCH=OFF)
}

# t6_configure DIR CMAKE_ARGUMENTS...: CMake's report goes to DIR/configure.log; its warnings and
# errors still reach the terminal.
t6_configure() {
  local dir=$1 root
  shift
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$dir"
  if ! cmake -S "$root" -B "$dir" "$@" >"$dir/configure.log"; then
    echo "build: CMake could not configure $dir; its report is in $dir/configure.log" >&2
    return 1
  fi
}

# t6_build DIR [TARGET...]: a line per target that had something to build, instead of one per
# compiled file; warnings and errors come through as the compiler wrote them, and the whole output
# goes to DIR/build.log. Make says "Built target" of every target it passes, even one up to date,
# so a target counts only once a file of it was compiled or linked. Make's percentage is that of
# the target it prints, and parallel targets finish out of order, so the line shows the most
# reached so far: it never goes back.
t6_build() {
  local dir=$1 targets=()
  shift
  (($# == 0)) || targets=(--target "$@")
  # mawk, Debian's awk, reads a pipe in blocks, so the lines would come in bursts; told so, it
  # takes each line as it comes.
  local awk=(awk)
  if awk -W version 2>&1 | grep -q mawk; then awk+=(-W interactive); fi
  echo "build: building in $dir" >&2
  if ! cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}" 2>&1 | tee "$dir/build.log" | "${awk[@]}" '
    match($0, /^\[ *[0-9]+%\] /) {
      progress = substr($0, 1, RLENGTH)
      rest = substr($0, RLENGTH + 1)
      if (match(rest, /CMakeFiles\/[^\/ ]+\.dir\//)) busy[substr(rest, RSTART + 11, RLENGTH - 17)] = 1
      else if (rest ~ /^Linking /) { name = $NF; sub(/^lib/, "", name); sub(/\.(a|so)$/, "", name); busy[name] = 1 }
      else if (rest ~ /^Built target / && busy[$NF] && !shown[$NF]++) {
        gsub(/[][ %]/, "", progress); if (progress + 0 > most) most = progress + 0
        print "build: " most "% " $NF; fflush(); built++
      }
      next
    }
    /^(-- |    Generated [0-9]+ translation|Consolidate compiler generated dependencies|$)/ { next }
    { print; fflush() }
    END { if (!built) print "build: everything is up to date" }' >&2; then
    echo "build: the build in $dir failed; its whole output is in $dir/build.log" >&2
    return 1
  fi
}
