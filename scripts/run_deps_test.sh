#!/usr/bin/env bash
# ./run.sh's first step, the packages that building and running need, on a
# machine that has all of them (as ./test.sh leaves it). run.sh and
# scripts/install-deps.sh are copied into a scratch tree whose build/bin holds
# a stand-in Tevol_2; commands that stand in for apt-get, sudo and cmake come
# first on PATH and write down how they were called.
#  1. apt cannot run: run.sh calls neither apt-get nor sudo, configures a new
#     build without the tests (GoogleTest is not in the run set), and starts
#     the calculator; `install-deps.sh all` calls neither and succeeds.
#  2. dpkg says that the font, xterm and lintian are missing, while a
#     terminal is registered as x-terminal-emulator: apt-get is asked to
#     install the font alone (lintian is for the tests), and the calculator
#     starts.
#  3. The same, and apt-get fails: run.sh says that the font could not be
#     installed, and the calculator still starts.
#
# usage: run_deps_test.sh SOURCE_DIR
set -euo pipefail
src=$1

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tree=$tmp/tree stubs=$tmp/stubs calls=$tmp/calls
mkdir -p "$tree/scripts" "$tree/build/bin" "$stubs"
# What a configured build names (the cmake stand-in configures nothing).
printf 'Tevol_1\nTevol_2\nTevol_3\nTevol_4\n' >"$tree/build/calculators.txt"
cp "$src/run.sh" "$tree/"
cp "$src/scripts/install-deps.sh" "$tree/scripts/"
cat >"$tree/build/bin/Tevol_2" <<'EOF'
#!/bin/sh
echo "Tevol_2 started: $*"
EOF

# A stand-in that writes down its name and arguments and ends with status $2.
stub() {
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit %s\n' "$1" "$calls" "$2" >"$stubs/$1"
}
# sudo, where the test runs without root, runs the command it is given.
sudo_runs_command() {
  printf '#!/bin/sh\necho "sudo $*" >>"%s"\nexec "$@"\n' "$calls" >"$stubs/sudo"
}
# dpkg-query that says the packages named in $1 are not installed, and asks
# the real one about every other.
dpkg_query_missing() {
  local real
  real=$(command -v dpkg-query) || fail "no dpkg-query"
  cat >"$stubs/dpkg-query" <<EOF
#!/bin/sh
for arg; do package=\$arg; done
case " $1 " in *" \$package "*) echo "unknown ok not-installed"; exit 0 ;; esac
exec "$real" "\$@"
EOF
}

# Runs ./run.sh Tevol_2 in the scratch tree with the stand-ins first on PATH.
run_sh() {
  : >"$calls"
  chmod +x "$stubs"/* "$tree/build/bin/Tevol_2"
  status=0
  PATH="$stubs:$PATH" "$tree/run.sh" Tevol_2 report.txt >"$tmp/out" 2>"$tmp/err" || status=$?
}
started() {
  [ "$status" -eq 0 ] || fail "$1: run.sh ended with $status: $(cat "$tmp/err")"
  [ "$(cat "$tmp/out")" = "Tevol_2 started: report.txt" ] ||
    fail "$1: the calculator did not start: $(cat "$tmp/out" "$tmp/err")"
  grep -qx "cmake --build $tree/build -j2" "$calls" || fail "$1: no build: $(cat "$calls")"
}

# 1. Everything present, and apt cannot run.
stub apt-get 100; stub apt 100; stub sudo 1; stub cmake 0
run_sh
started "all present"
grep -qx "cmake -S $tree -B $tree/build -DTEVOL_BUILD_TESTS=OFF" "$calls" ||
  fail "all present: the new build was not configured without the tests: $(cat "$calls")"
if grep -E '^(apt-get|apt|sudo) ' "$calls"; then fail "all present: apt was called"; fi
[ ! -s "$tmp/err" ] || fail "all present: run.sh said: $(cat "$tmp/err")"
: >"$calls"
PATH="$stubs:$PATH" "$tree/scripts/install-deps.sh" all >"$tmp/out" 2>&1 ||
  fail "install-deps.sh all: $(cat "$tmp/out")"
[ ! -s "$calls" ] || fail "install-deps.sh all called $(cat "$calls")"

# 2. The font, xterm and lintian (a test tool) missing; another terminal is
#    x-terminal-emulator.
dpkg_query_missing "fonts-ipafont-gothic xterm lintian"
stub x-terminal-emulator 0
stub apt-get 0
[ "$(id -u)" -eq 0 ] || sudo_runs_command
run_sh
started "font missing"
installs=$(grep '^apt-get .*install' "$calls" || true)
[ "$installs" = "apt-get install -y -qq --no-install-recommends fonts-ipafont-gothic" ] ||
  fail "font missing: apt-get was called as: $(cat "$calls")"

# 3. The same, and apt-get fails.
stub apt-get 100
run_sh
started "font missing, apt-get failing"
grep -q "could not install fonts-ipafont-gothic" "$tmp/err" ||
  fail "run.sh did not name the package it could not install: $(cat "$tmp/err")"
echo "run.sh: no apt call when all is present; only the missing package asked for"
