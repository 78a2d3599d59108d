#!/usr/bin/env bash
# make windows-test: the Windows build's tests under Wine, in a Wine prefix of the build's own.
#
#   run_tests.sh WINE WINDOWS_BUILD_DIR POSIX_BUILD_DIR
#
# 1. the program and its zip; 2. the unit tests, cross-built; 3. the known runs on pipes and the
# number vectors, by both builds, compared byte for byte; 4. the screen tests in Wine's console
# inside tmux.
set -uo pipefail
wine=$1
windows=$(cd "$2" && pwd)
posix=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$windows/wine-prefix
export WINEDEBUG=-all
started=$SECONDS

# A new prefix is set up at the first start, with a few lines of its own on standard error.
"$wine" "$windows/tuplets.exe" --version > /dev/null 2>&1
# One Wine server for the whole run: without it every start of a program pays for a new one. It
# needs the prefix, and takes over only once the server of the first start has gone.
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -w
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null' EXIT
# Wine's own services start again with the new server and keep whatever standard streams they
# get: not the pipes of the tests below, which would then never end. In a new prefix they go on
# starting after that first program has ended, and a program started meanwhile may fail to start
# at all. So the tests wait until this prefix's services run (its remote procedure call service
# among them), its own set-up programs (wineboot, explorer) have ended, and a program started then
# answers, its output into a file, which a service that took it over would not hold up. Other
# prefixes' services on the machine do not count.
"$wine" "$windows/tuplets.exe" --version > /dev/null 2>&1

# The command lines of this prefix's Windows programs, one a line.
prefix_programs() {
  local pid
  for pid in $(pgrep -f '\.exe'); do
    if tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline"
      echo
    fi
  done
}

wine_ready() {
  local running
  running=$(prefix_programs)
  grep -q 'system32\\rpcss\.exe' <<< "$running" || return 1
  grep -qE '\\(wineboot|explorer)\.exe' <<< "$running" && return 1
  "$wine" "$windows/tuplets.exe" 13 4 6 < /dev/null > "$windows/wine-ready.txt" 2> /dev/null &&
    grep -qx '0:0 3:2 6:3 9:4' "$windows/wine-ready.txt"
}

deadline=$((SECONDS + 30))
until wine_ready; do
  if ((SECONDS >= deadline)); then
    echo "Wine's services in $WINEPREFIX were not ready after 30 s; its programs running:"
    prefix_programs
    exit 1
  fi
  sleep 0.1
done
echo "Wine ready after $((SECONDS - started)) s"

failed=()
echo "== the program and its zip"
# A 64-bit console program importing only Windows' own DLLs; its help names no key the console
# lacks and sends the reader only to what the zip holds beside the program.
bash "$here/check_program.sh" "$windows/tuplets.exe" x86_64 || failed+=(program)
help=$("$wine" "$windows/tuplets.exe" --help)
zip=$(ls "$windows"/tuplets-*-win64.zip)
listing=$(cmake -E tar tf "$zip")
if grep -q 'Ctrl+D' <<< "$help"; then
  echo "tuplets.exe --help names Ctrl+D, which the console does not have"
  failed+=(help)
fi
see=$(sed -n 's/^See \([^ ]*\) .*/\1/p' <<< "$help")
if [[ -z $see ]] || ! grep -q "/$see\$" <<< "$listing"; then
  echo "tuplets.exe --help sends the reader to '$see', which $(basename "$zip") does not hold:"
  echo "$listing"
  failed+=(help)
else
  echo "--help points at $see, which $(basename "$zip") holds"
fi

echo "== unit tests"
# A test program that ran no test (a filter, a registration lost) has passed nothing.
for test in "$windows"/tests/*_test.exe; do
  name=$(basename "$test" .exe)
  if output=$("$wine" "$test" --gtest_brief=1 2>&1); then
    count=$(grep -o '[0-9]* tests\? from' <<< "$output" | head -1 | cut -d' ' -f1)
    if ((${count:-0} > 0)); then
      echo "passed: $name ($count tests)"
    else
      echo "$output"
      echo "FAILED: $name ran no test"
      failed+=("$name")
    fi
  else
    echo "$output"
    echo "FAILED: $name"
    failed+=("$name")
  fi
done

echo "== the same bytes as the POSIX build"
if TUPLETS_WINE=$wine TUPLETS_EXE=$windows/tuplets.exe \
  TUPLETS_START_WITHOUT_INPUT=$windows/tests/start_without_input.exe \
  "$posix/tests/compare_runs" --gtest_brief=1; then
  :
else
  failed+=(compare_runs)
fi

echo "== screens in Wine's console"
bash "$here/screen_tests.sh" "$wine" "$windows/tuplets.exe" "$windows/tests/console_driver.exe" ||
  failed+=(screen_tests)

echo "make windows-test took $((SECONDS - started)) s"
if ((${#failed[@]} > 0)); then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all Windows tests passed"
