#!/usr/bin/env bash
# ./run.sh            builds if needed, then starts the launcher window Tevol
# ./run.sh Tevol_2    builds if needed, then runs that calculator in this terminal
# Any further arguments are passed to the program. Report files land in the
# directory you run this from.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
program=${1:-Tevol}
[ $# -gt 0 ] && shift
# What building and running need, asked of apt only when some of it is
# missing. Should installing fail, the build is tried all the same: a missing
# font or terminal does not stop it, and a missing compiler or Qt is named by
# CMake.
if ! "$top/scripts/install-deps.sh" run >&2; then
  echo "$0: going on without them" >&2
fi
# A build made here leaves the tests out: they are ./test.sh's, and GoogleTest
# is not among what building and running need. A build that ./test.sh
# configured keeps its tests.
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$top/build" -DTEVOL_BUILD_TESTS=OFF >/dev/null
fi
if ! log=$(cmake --build "$top/build" -j2 2>&1); then
  echo "$log" >&2
  exit 1
fi
# The calculators are those the build names in calculators.txt.
if [ "$program" != Tevol ] && ! grep -qx -- "$program" "$top/build/calculators.txt" 2>/dev/null; then
  echo "usage: $0 [Tevol$(printf '|%s' $(cat "$top/build/calculators.txt" 2>/dev/null))]" >&2
  exit 2
fi
exec "$top/build/bin/$program" "$@"
