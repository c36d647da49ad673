#!/usr/bin/env bash
# scripts/run asks install-deps for the programs' groups alone, and none of those holds a package
# of the tests' or the benchmarks' groups. Prints the groups scripts/run asks for.
#
#   bash tests/run_packages_test.sh PROJECT_FOLDER
set -euo pipefail
root=$1

grep -qx 'bash "$root/scripts/install-deps" --programs' "$root/scripts/run" ||
  { echo "scripts/run does not ask install-deps for the programs' packages alone" >&2; exit 1; }
programs=$(bash "$root/scripts/install-deps" --programs --list)
tests=$(bash "$root/scripts/install-deps" --list | sed -n 's/^the \(tests\|benchmarks\): //p' | tr ' ' '\n')
[[ -n "$tests" ]] || { echo "install-deps --list names no test package" >&2; exit 1; }
while read -r package; do
  if cut -d: -f2 <<<"$programs" | tr ' ' '\n' | grep -qx -- "$package"; then
    echo "scripts/run would install $package, a package of the tests" >&2
    exit 1
  fi
done <<<"$tests"
echo "$programs"
