#!/usr/bin/env bash
# The Windows build, tested under wine: cross-builds the five programs into
# build-win/bin, runs the native build's whole-process tests (the same
# fixtures, byte for byte) against the .exe files, types a Japanese report
# name at a wine console, saves reports over old files, links, read-only
# files, devices and cut names, checks that a run-time error in a console of
# the calculator's own waits for Enter, asks the launcher for its version and
# help, reads the five programs' resources (version information, manifest,
# icon), opens the launcher under Xvfb at 100 % and 150 % and saves pictures
# of its window, checks the program starter there, and makes the ZIP with its
# README.txt; the same commands make it again in a new build directory.
#   scripts/test-windows.sh [native build directory, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
win=build-win
jobs=2

# The three commands that build the ZIP, as the README gives them: the
# toolchain file and nothing else.
build_and_pack() {
  cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
  cmake --build "$1" -j"$jobs"
  (cd "$1" && cpack -G ZIP > /dev/null)
}
build_and_pack "$win"
# The programs: the launcher and the calculators the build names.
programs="Tevol $(tr '\n' ' ' < "$win/calculators.txt")"

# The same commands in a build directory of their own, as on a machine that
# has never built the suite: a first configuration with every option at its
# default, and a first build, with nothing left over from an earlier one. It
# runs beside the tests below, at the lowest priority, and its ZIP is checked
# at the end.
# (Started with job control on, it is a process group of its own, which the
# end of the script stops whole if it is still running.)
fresh=$(mktemp -d)
set -m
(
  renice -n 19 -p "$BASHPID" > /dev/null
  status=0
  build_and_pack "$fresh" > "$win/fresh-build.log" 2>&1 || status=$?
  echo "$status" > "$fresh/status"
) &
fresh_build=$!
set +m

# At the end, whatever ended the script: wine's processes, the virtual
# display and the second build stopped, and the scale back at 100 %.
cleanup() {
  [ -z "${wineserver:-}" ] || "$wineserver" -k 2> /dev/null || true
  # A failure at 150 % leaves the wine prefix at 100 % all the same.
  [ -z "${dpi_changed:-}" ] || set_dpi 96 2> /dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2> /dev/null || true
  kill -- -"$fresh_build" 2> /dev/null || true
  wait "$fresh_build" 2> /dev/null || true
  rm -rf "$fresh"
}
trap cleanup EXIT

# One wine prefix for the build, made on the first run; a wine server kept
# up for the whole run, so that each program starts in a tenth of a second.
export WINEDEBUG=-all
export WINEPREFIX="$PWD/$win/wineprefix"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i
"$wineserver" -p || true  # already up
# The first program of a fresh server starts wine's own services; a program
# started while they come up may die before its first byte (seen as one
# fixture in a hundred failing with no output). One program first, alone.
"$wine" cmd /c exit

TEVOL_PROGRAM_DIR_OVERRIDE="$PWD/$win/bin" TEVOL_PROGRAM_SUFFIX=.exe TEVOL_PROGRAM_WRAPPER="$wine" \
  "$native/bin/tevol_fixture_tests" --gtest_brief=1

# At a console: wine gives a program on a pseudo-terminal a console, so the
# run goes through WriteConsoleW and ReadConsoleW. The Japanese title must
# reach the terminal, and a Japanese report-file name typed there (UTF-8 at
# the terminal, UTF-16 at the console) must give that file with the fixture's
# Shift-JIS bytes. Each line is typed once the program is up, as a user would.
fixture=tests/fixtures/Tevol_2/c11_and_f18
typed_dir=$(mktemp -d)
console_log="$PWD/$win/console-run.log"
program="$PWD/$win/bin/Tevol_2.exe"
: > "$console_log"
console_status=0
(
  trap '' PIPE  # the program may end before the last lines are typed
  for _ in $(seq 150); do grep -q 'OK(' "$console_log" && break; sleep 0.2; done
  sed 's/^r\.txt$/結果.txt/' "$fixture/stdin" | while IFS= read -r line; do
    printf '%s\r' "$line" 2>/dev/null || break
    sleep 0.3
  done
  sleep 2
) | (cd "$typed_dir" && timeout 60 script -qec "$wine $program" /dev/null) >> "$console_log" 2>&1 ||
  console_status=$?
if [ "$console_status" -ne 0 ] || ! grep -q '業務従事者の空気吸入による内部被曝の算定' "$console_log" ||
   ! cmp -s "$typed_dir/結果.txt" "$fixture/after/r.txt" ||
   [ "$(ls "$typed_dir")" != "結果.txt" ]; then
  echo "the console run went wrong (status $console_status): $console_log; files: $(ls "$typed_dir")" >&2
  exit 1
fi
rm -rf "$typed_dir"
echo "Console run: Japanese shown, 結果.txt written"

# A run-time error where the console is the calculator's own, as when it is
# started by a double click or by the launcher: the report is followed by
# "Hit RET key" and the calculator waits for Enter, so that the report can be
# read before the window closes. Wine gives a program started on a
# pseudo-terminal a console that no other process shares; started by cmd, the
# console is cmd's too, and the calculator ends at once, as in a command
# prompt. Ctrl+Z then Enter at the first question ends the input, a run-time
# error at a console; the terminal's own suspend key is switched off so that
# Ctrl+Z reaches wine.
#   own_console_case <what> <command that runs Tevol_2 in the console> <waits: yes|no>
own_console_log="$PWD/$win/own-console.log"
own_console_case() {
  local dir state
  dir=$(mktemp -d)
  : > "$own_console_log"
  rm -f "$own_console_log.state"
  (
    trap '' PIPE
    for _ in $(seq 150); do grep -q 'OK(' "$own_console_log" && break; sleep 0.2; done
    printf '\032'
    sleep 0.3
    printf '\r'
    # The report, then either the wait or the end.
    for _ in $(seq 50); do grep -q -e 'Hit RET key' -e 'EXIT=' "$own_console_log" && break; sleep 0.2; done
    sleep 2
    if grep -q 'EXIT=' "$own_console_log"; then echo ended; else echo waiting; fi > "$own_console_log.state"
    printf '\r' 2>/dev/null || exit 0
    for _ in $(seq 50); do grep -q 'EXIT=' "$own_console_log" && break; sleep 0.2; done
  ) | (cd "$dir" && timeout 60 script -qec "stty susp undef; $2; echo EXIT=\$?" /dev/null) \
      >> "$own_console_log" 2>&1 || true
  state=$(cat "$own_console_log.state" 2>/dev/null || echo "no answer typed")
  local expected_state=ended shown=no
  [ "$3" = yes ] && expected_state=waiting
  grep -q 'Hit RET key' "$own_console_log" && shown=yes
  if ! grep -q 'run-time error F6501: READ(CON)' "$own_console_log" ||
     ! grep -q 'EXIT=1' "$own_console_log" || [ "$shown" != "$3" ] ||
     [ "$state" != "$expected_state" ] || [ -n "$(ls -A "$dir")" ]; then
    echo "$1: Hit RET key shown: $shown; two seconds after the report the calculator had: $state;" \
         "expected $3 and $expected_state, the F6501 report, exit status 1 and no file: $own_console_log" >&2
    exit 1
  fi
  rm -rf "$dir"
}
own_console_case 'a console of its own' "$wine $program" yes
own_console_case 'a console shared with cmd' "$wine cmd /c '$(printf 'Z:%s' "${program//\//\\}")'" no
echo "Own console: a run-time error waits for Enter; in a shared console it ends at once"

# Saving a report: the same fixture with another typed name, in a folder set
# up beforehand. Each case gives the exit status, the error on standard error
# (none: the fixture's standard output and no error), and what the folder
# holds afterwards: name=report (the fixture's report), name=old (the bytes
# it held before, longer than the report), name=? (anything else, such as a
# temporary file left behind), name->target, name/ (a folder), name| (a FIFO).
save_log="$PWD/$win/save-run"
old_report="$save_log.old"
for i in $(seq 60); do printf 'an older and longer report, line %02d\r\n' "$i"; done > "$old_report"
folder_holds() {
  local entry words=()
  for entry in $(cd "$1" && LC_ALL=C ls -A); do
    if [ -L "$1/$entry" ]; then words+=("$entry->$(readlink "$1/$entry")")
    elif [ -d "$1/$entry" ]; then words+=("$entry/")
    elif [ -p "$1/$entry" ]; then words+=("$entry|")
    elif cmp -s "$1/$entry" "$fixture/after/r.txt"; then words+=("$entry=report")
    elif cmp -s "$1/$entry" "$old_report"; then words+=("$entry=old")
    else words+=("$entry=?"); fi
  done
  echo "${words[*]}"
}
# save_case <what> <typed name, printf %b escapes> <setup, run in the folder>
#   <exit status> <error after "run-time error ", or empty> <folder holds>
#   [a check run in the folder afterwards]
save_cases=0
save_case() {
  local dir holds status=0
  dir=$(mktemp -d)
  (cd "$dir" && eval "$3")
  { sed '/^r\.txt$/,$d' "$fixture/stdin"; printf '%b\n' "$2"; sed '1,/^r\.txt$/d' "$fixture/stdin"; } \
    > "$save_log.in"
  (cd "$dir" && timeout 20 "$wine" "$program" < "$save_log.in" > "$save_log.out" 2> "$save_log.err") || status=$?
  holds=$(folder_holds "$dir")
  if [ "$status" != "$4" ] || [ "$holds" != "$6" ] ||
     { [ -z "$5" ] && { [ -s "$save_log.err" ] || ! cmp -s "$save_log.out" "$fixture/stdout"; }; } ||
     { [ -n "$5" ] && ! grep -qaF "run-time error $5" "$save_log.err"; } ||
     { [ -n "${7:-}" ] && ! (cd "$dir" && eval "$7"); }; then
    echo "saving, $1 (in $dir): status $status, standard error '$(tr -d '\r' < "$save_log.err" | tr '\n' ' ')'," \
         "folder: $holds; expected status $4, error '$5', folder: $6${7:+, and $7}" >&2
    exit 1
  fi
  rm -rf "$dir"
  save_cases=$((save_cases + 1))
}
old() { cp "$old_report" "$1"; }
# A name cut at its 20th byte inside a double-byte character (結 is 8C 8B):
# the file's name is the 19 whole characters before it.
save_case 'name cut in a character' 'abcdefghijklmnopqrs\x8c\x8b' '' 0 '' 'abcdefghijklmnopqrs=report'
save_case 'longer old file' r.txt 'old r.txt' 0 '' 'r.txt=report'
save_case 'read-only file' r.txt 'old r.txt; "$wine" cmd /c attrib +r r.txt' \
  1 'F6421: WRITE(r.txt)' 'r.txt=old'
save_case 'hidden file' r.txt 'old r.txt; "$wine" cmd /c attrib +h r.txt' 0 '' 'r.txt=report' \
  '"$wine" cmd /c attrib r.txt | grep -q "^A *H "'
save_case 'link to a file' r.txt 'old f.txt; ln -s f.txt r.txt' 0 '' 'f.txt=report r.txt->f.txt'
save_case 'link to nothing' r.txt 'ln -s nowhere.txt r.txt' 1 'F6414: OPEN(r.txt)' 'r.txt->nowhere.txt'
save_case 'folder' r.txt 'mkdir r.txt' 1 'F6411: OPEN(r.txt)' 'r.txt/'
save_case 'FIFO' r.txt 'mkfifo r.txt' 1 'F6414: OPEN(r.txt)' 'r.txt|'
# Device names are devices in every folder: nothing is opened or written,
# even where the device does not open (LPT1 under wine).
for device in NUL nul.txt AUX COM1 LPT1; do
  save_case "device $device" "$device" '' 1 "F6414: OPEN($device)" ''
done
save_case 'NUL byte in the name' 'r\x00.txt' '' 1 'F6415: OPEN(r' ''
save_case 'character no file name holds' 'a?b' '' 1 'F6415: OPEN(a?b)' ''
save_case 'stream of a file' 'r.txt:s' 'old r.txt' 1 'F6415: OPEN(r.txt:s)' 'r.txt=old'
echo "Saving: $save_cases cases, each file whole or untouched, no temporary file left"

# The launcher's --version and --help (the calculators' are among the
# whole-process tests above): a window program without a console, it writes
# them to its standard output when that is a file or a pipe, as UTF-8 with
# CR LF line ends, and ends with 0.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
info_status=0
"$wine" "$win/bin/Tevol.exe" --version > "$win/launcher-version.txt" || info_status=$?
"$wine" "$win/bin/Tevol.exe" --help > "$win/launcher-help.txt" || info_status=$?
if [ "$info_status" != 0 ] || ! printf 'Tevol %s\r\n' "$version" | cmp -s - "$win/launcher-version.txt" ||
   [ "$(head -n 1 "$win/launcher-help.txt")" != $'使い方: Tevol\r' ] ||
   ! grep -q $'^Usage: Tevol\r$' "$win/launcher-help.txt" ||
   [ "$(grep -c '^    Tevol_[1-4]  ' "$win/launcher-help.txt")" != 8 ]; then
  echo "the launcher's --version or --help (status $info_status): $win/launcher-version.txt," \
       "$win/launcher-help.txt" >&2
  exit 1
fi
echo "Launcher: --version gives 'Tevol $version', --help its text, both on standard output"

# The five programs' resources, read as Windows reads them
# (checks/tevol_resource_check.exe): version information with the product's
# name, the project's version and the banner's copyright holder; a manifest
# that Windows takes, which makes the program DPI-aware per monitor, gives it
# the common controls of version 6 from their side-by-side assembly, names
# Windows 10 and 11 and asks for no elevation; and one icon, 32 x 32, the same
# in all five (the launcher's is compared with the XPM picture below).
IFS=. read -r major minor patch tweak <<< "$version"
version4="$major.${minor:-0}.${patch:-0}.${tweak:-0}"
copyright=$(sed -n 's/^#define TEVOL_BANNER .*\((C) [0-9]* [^"]*\)"$/\1/p' "$win/generated/tevol_version.h")
if [ -z "$copyright" ]; then
  echo "no '(C) <year> <holder>' in the banner of $win/generated/tevol_version.h" >&2
  exit 1
fi
resources="$win/resources.txt"
"$wine" "$win/checks/tevol_resource_check.exe" "$win"/bin/Tevol{,_1,_2,_3,_4}.exe 2>&1 | tr -d '\r' > "$resources"
for program in $programs; do
  expected_lines="$program.exe file version: $version4
$program.exe product version: $version4
$program.exe ProductName: Tevol
$program.exe ProductVersion: $version
$program.exe FileVersion: $version
$program.exe CompanyName: ${copyright#(C) [0-9]* }
$program.exe LegalCopyright: $copyright
$program.exe OriginalFilename: $program.exe
$program.exe dpiAware: true/pm
$program.exe dpiAwareness: PerMonitorV2, PerMonitor
$program.exe run level: asInvoker
$program.exe supportedOS: {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
  missing=$(grep -Fxv -f "$resources" <<< "$expected_lines" || true)
  grep -q "^$program\.exe FileDescription: $program: ." "$resources" ||
    missing+=$'\n'"$program.exe FileDescription: $program: <what it is>"
  grep -Eq "^$program\.exe common controls: [a-z0-9]+_microsoft\.windows\.common-controls_6595b64144ccf1df_6\." \
    "$resources" || missing+=$'\n'"$program.exe common controls: <arch>_microsoft.windows.common-controls_<key>_6.<...>"
  if [ -n "$missing" ]; then
    echo "$resources lacks:$missing" >&2
    exit 1
  fi
done
icons=$(sed -n 's/^Tevol[_0-9]*\.exe icon: //p' "$resources" | sort | uniq -c)
if ! [[ "$icons" =~ ^\ *5\ group\ 1,\ 1\ image\(s\),\ 32x32,\ bytes\ [0-9a-f]{8}$ ]]; then
  echo "the five programs do not carry one and the same 32 x 32 icon: $icons" >&2
  exit 1
fi
echo "Resources: version $version, manifest (DPI-aware, common controls 6, Windows 10/11, asInvoker)," \
     "one icon, in all five"

# The launcher under a virtual X display: its window opens with the client
# area of the table's size, and a picture of it is saved for anyone to look
# at. (Wine draws no frame without a window manager: the picture is the
# client area.)
"$wineserver" -k || true
"$wineserver" -w
exec 3> "$win/xvfb-display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp > "$win/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$win/xvfb-display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$win/xvfb-display")"
caption="  放射線業務従事者の内部被曝線量の算定"
# A Linux path as wine's Windows path for it.
win_path() { printf 'Z:%s' "${1//\//\\}"; }
# The id of the first X window whose title is $1, waiting up to a minute;
# empty if none appears.
window_titled() {
  local id=
  for _ in $(seq 120); do
    id=$(xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1}' | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.5
  done
  echo "$id"
}
# Starts the launcher ($1, default the built one) in the background; its exit
# status lands in $win/launcher-status.
start_launcher() {
  rm -f "$win/launcher-status"
  (
    status=0  # set -e holds in here too: a failing status must not end the subshell
    "$wine" "${1:-$win/bin/Tevol.exe}" > "$win/launcher.log" 2>&1 || status=$?
    echo "$status" > "$win/launcher-status"
  ) &
}
# Waits up to 15 s for the launcher to end and prints its exit status.
launcher_status() {
  for _ in $(seq 150); do [ -s "$win/launcher-status" ] && break; sleep 0.1; done
  cat "$win/launcher-status" 2>/dev/null || echo "still running"
}

start_launcher
window=$(window_titled "$caption")
if [ -z "$window" ]; then
  echo "the launcher's window did not open" >&2
  exit 1
fi
sleep 1  # let it draw
import -window "$window" "$win/launcher-form1.png"
size=$(identify -format '%wx%h' "$win/launcher-form1.png")
if [ "$size" != "365x320" ]; then
  echo "the launcher's window is $size, not 365x320" >&2
  exit 1
fi
echo "Launcher window: $win/launcher-form1.png ($size)"

# The window stays out of the task bar (wine marks an owned window so for
# the X desktop), and its icon is the XPM picture, pixel for pixel: clear
# where the picture is clear, elsewhere its opaque colour, top row first.
if ! xprop -id "$window" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR'; then
  echo "the launcher's window is in the task bar: $(xprop -id "$window" _NET_WM_STATE)" >&2
  exit 1
fi
xpm_as_argb() {
  awk -F'"' 'NF >= 3 {print $2}' launcher/tevol_icon.xpm | awk '
    NR == 1 { split($0, header, " "); colours = header[3]; next }
    NR <= colours + 1 {
      value = tolower($0); sub(/^. +c +/, "", value)
      argb[substr($0, 1, 1)] = value == "none" ? "0x0" : "0xff" substr(value, 2); next
    }
    { for (i = 1; i <= length($0); i++) print argb[substr($0, i, 1)] }'
}
icon=$(xprop -id "$window" -notype -f _NET_WM_ICON 32x _NET_WM_ICON | sed 's/^[^=]*= *//' |
       tr -d ' ' | tr ',' '\n' | head -n 1026)
if [ "$icon" != "$(printf '0x20\n0x20\n'; xpm_as_argb)" ]; then
  echo "the launcher's window icon is not tevol_icon.xpm: $(echo "$icon" | head -c 300)" >&2
  exit 1
fi
echo "Launcher window: out of the task bar, with the 32 x 32 icon"

# A click on Command1 (its centre from the table: left 240 and width 4935,
# top 960 and height 495 twips) starts Tevol_1.exe in a console window of its
# own, and the launcher ends with status 0.
xdotool mousemove --window "$window" 180 80 click 1
status=$(launcher_status)
console=$(window_titled "$(win_path "$PWD/$win/bin/Tevol_1.exe")")
if [ "$status" != 0 ] || [ -z "$console" ]; then
  echo "Command1: launcher status $status, console window '${console}'" >&2
  exit 1
fi
echo "Command1: Tevol_1.exe started in a console window, launcher ended with 0"
"$wineserver" -k || true
"$wineserver" -w

# Resting the pointer on EXIT (top 3840 twips) shows its tool tip, a small
# window of the launcher's, saved as a picture; on Command1 none shows.
# EXIT then ends the launcher with status 0 and starts nothing.
start_launcher
window=$(window_titled "$caption")
sleep 1
shown_tool_tip() {
  local id
  for id in $(xwininfo -root -tree | grep -F '(has no name): ("tevol.exe"' | awk '{print $1}' || true); do
    if xwininfo -id "$id" | grep -q 'IsViewable'; then
      echo "$id"
      return
    fi
  done
}
rest_on() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.3
  xdotool mousemove --window "$window" $(($1 + 2)) $(($2 + 1))
  sleep 2.5
}
rest_on 180 80
if [ -n "$(shown_tool_tip)" ]; then
  echo "a tool tip shows on Command1" >&2
  exit 1
fi
rest_on 180 272
tip=$(shown_tool_tip)
if [ -z "$tip" ]; then
  echo "no tool tip shows on EXIT" >&2
  exit 1
fi
import -window "$tip" "$win/launcher-tooltip.png"
echo "EXIT: tool tip shown, $win/launcher-tooltip.png"
xdotool click 1
status=$(launcher_status)
sleep 1
if [ "$status" != 0 ] || xwininfo -root -tree | grep -q 'conhost.exe'; then
  echo "EXIT: launcher status $status, or something was started" >&2
  exit 1
fi
echo "EXIT: launcher ended with 0"

# A launcher alone in its folder, with no Tevol_1.exe beside it or on the
# search path: a click on Command1 shows the failure in a message box titled
# with the caption, saying in Japanese which program is missing and where it
# was looked for, and only once it is dismissed does the launcher end, with
# status 1.
"$wineserver" -k || true
"$wineserver" -w
lone=$(mktemp -d)
cp "$win/bin/Tevol.exe" "$lone/"
start_launcher "$lone/Tevol.exe"
window=$(window_titled "$caption")
sleep 1
xdotool mousemove --window "$window" 180 80 click 1
box=$(window_titled "${caption#  }")
sleep 1
early=$(cat "$win/launcher-status" 2>/dev/null || true)
box_text=$("$wine" "$win/checks/tevol_window_text.exe" "${caption#  }" 2> /dev/null || true)
expected_box_text="Tevol_1.exe を起動できませんでした。
$(win_path "$lone") にも PATH のフォルダーにも見つかりません。"
# Dismisses the message box whose X window is $1. Wine takes no key sent to a
# window, so the OK button, centred near the box's foot, is clicked.
click_ok() {
  local box_size box_width box_height
  box_size=$(xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  read -r box_width box_height <<< "$box_size"
  # A click the box takes before it is ready is lost: click while it is up.
  for _ in $(seq 5); do
    xwininfo -id "$1" > /dev/null 2>&1 || break
    # Wine loses a click that comes with the move that brings the pointer.
    xdotool mousemove --window "$1" $((box_width / 2)) $((box_height - 22)) 2> /dev/null || true
    sleep 0.5
    xdotool click 1 2> /dev/null || true
    sleep 1
  done
}
[ -z "$box" ] || click_ok "$box"
status=$(launcher_status)
rm -rf "$lone"
if [ -z "$box" ] || [ -n "$early" ] || [ "$status" != 1 ] || [ "$box_text" != "$expected_box_text" ]; then
  echo "failed start: message box '${box}', status before it was dismissed '${early}', after '${status}';" \
       "its text '$box_text', expected '$expected_box_text'" >&2
  exit 1
fi
echo "Failed start: message box shown with its Japanese text, launcher ended with 1 once it was dismissed"

# --help where standard output is neither a file nor a pipe (a double click,
# a shortcut; here the device /dev/null): the text in a message box titled
# Tevol, and the end with 0 once it is dismissed.
rm -f "$win/launcher-status"
(
  status=0
  "$wine" "$win/bin/Tevol.exe" --help > /dev/null 2>&1 || status=$?
  echo "$status" > "$win/launcher-status"
) &
box=$(window_titled Tevol)
box_text=$("$wine" "$win/checks/tevol_window_text.exe" Tevol 2> /dev/null || true)
[ -z "$box" ] || click_ok "$box"
status=$(launcher_status)
if [ -z "$box" ] || [ "$status" != 0 ] || [ "${box_text%%$'\n'*}" != '使い方: Tevol' ] ||
   [[ "$box_text" != *$'\nUsage: Tevol\n'* ]] || [[ "$box_text" == *$'\r'* ]]; then
  echo "--help without a file or pipe: message box '$box', status '$status', its text '$box_text'" >&2
  exit 1
fi
echo "Launcher: --help without a file or pipe shows the text in a message box, and ends with 0"

# At 150 % (144 DPI, wine's LogPixels), the launcher, DPI-aware by its
# manifest, draws the table at that scale itself: a client area of 548 x 480,
# the fonts at 144 DPI, and each control where the table puts it at 150 %, as
# a click on EXIT there, which ends the launcher with 0, shows. A picture of
# it is saved. The scale is set back to 100 % at once (or when the script
# ends).
set_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null
}
set_dpi 144
dpi_changed=1
"$wineserver" -k || true
"$wineserver" -w
start_launcher
window=$(window_titled "$caption")
sleep 1
size=none
if [ -n "$window" ]; then
  import -window "$window" "$win/launcher-form1-150.png"
  size=$(identify -format '%wx%h' "$win/launcher-form1-150.png")
  # EXIT: left 240 and width 4935, top 3840 and height 495 twips, at 150 %.
  xdotool mousemove --window "$window" 270 408
  sleep 0.3
  xdotool click 1
fi
status=$(launcher_status)
set_dpi 96
dpi_changed=
if [ "$size" != "548x480" ] || [ "$status" != 0 ]; then
  echo "at 150 %: the launcher's window is $size, not 548x480, or a click on EXIT there gave status $status" >&2
  exit 1
fi
echo "Launcher at 150 %: $win/launcher-form1-150.png ($size), EXIT in its place"

# The Windows program starter, where a new console can open its window: it
# finds the program beside the launcher, then on PATH, starts it in a console
# of its own without waiting, and refuses a missing one.
scratch=$(mktemp -d)
if ! "$wine" "$win/checks/tevol_starter_check.exe" "$(win_path "$PWD/$win/checks/tevol_fake_calculator.exe")" \
     "$(win_path "$scratch")" < /dev/null > "$win/starter-check.log" 2>&1; then
  cat "$win/starter-check.log" >&2
  exit 1
fi
tail -n 1 "$win/starter-check.log"
rm -rf "$scratch"

"$wineserver" -k || true
kill $xvfb 2>/dev/null || true
unset DISPLAY

# Each program needs only DLLs that every Windows 10 and 11 has: a C++ or
# thread runtime DLL (libstdc++-6, libgcc_s, libwinpthread-1) in this list
# means the static link failed and the ZIP would not run on a bare machine.
system_dlls=' COMCTL32.dll GDI32.dll KERNEL32.dll msvcrt.dll SHELL32.dll USER32.dll '
for program in $programs; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$win/bin/$program.exe" | awk '/DLL Name:/ {print $3}'); do
    if [[ "$system_dlls" != *" $dll "* ]]; then
      echo "$program.exe needs $dll, which a bare Windows does not have" >&2
      exit 1
    fi
  done
done
echo "Imports: the five programs need only Windows' own DLLs"

# The ZIP holds the five programs and README.txt, nothing else.
zip_holds() {
  unzip -Z1 "$1" | sed 's|^[^/]*/||' | grep -v '^$' | LC_ALL=C sort | tr '\n' ' '
}
zip=$(ls "$win"/Tevol-*-win64.zip)
listed=$(zip_holds "$zip")
expected="$(printf '%s\n' README.txt $(printf '%s.exe ' $programs) | LC_ALL=C sort | tr '\n' ' ')"
if [ "$listed" != "$expected" ]; then
  echo "$zip holds: $listed; expected: $expected" >&2
  exit 1
fi
echo "Windows ZIP: $zip ($listed)"

# README.txt is packaging/windows/README.txt with the version put in, as
# Windows' Notepad reads it: a UTF-8 byte order mark first, and CR LF at the
# end of every line.
unzip -p "$zip" "$(basename "$zip" .zip)/README.txt" > "$win/README.txt.zipped"
if ! { printf '\xef\xbb\xbf'; sed "s/@PROJECT_VERSION@/$version/g; s/\$/\r/" packaging/windows/README.txt; } |
     cmp -s - "$win/README.txt.zipped"; then
  echo "README.txt in the ZIP is not packaging/windows/README.txt with a byte order mark, CR LF and" \
       "version $version: $win/README.txt.zipped" >&2
  exit 1
fi
echo "README.txt: UTF-8 with a byte order mark, CR LF, version $version"

# The README's commands in a new build directory gave the same ZIP.
wait "$fresh_build" || true
fresh_zip=$(ls "$fresh"/Tevol-*-win64.zip 2> /dev/null || true)
if [ "$(cat "$fresh/status" 2> /dev/null)" != 0 ] || [ "$(basename "$fresh_zip")" != "$(basename "$zip")" ] ||
   [ "$(zip_holds "$fresh_zip")" != "$listed" ]; then
  echo "the README's commands in a new build directory failed or gave another ZIP: $win/fresh-build.log" >&2
  exit 1
fi
echo "README's commands in a new build directory: configured, built and packed $(basename "$fresh_zip")"
