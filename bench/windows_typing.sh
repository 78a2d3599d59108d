#!/usr/bin/env bash
# Typing under Wine: tuplets.exe against the smallest program that echoes keys (echo_keys.exe),
# each in Wine's console in a tmux pane of 80 x 25, measured the same way by typing_driver.exe:
# COUNT keys typed one at a time, each once the one before shows; and AHEAD keys typed ahead at
# once, until the last shows. The two programs take turns, ROUNDS times; the medians and their
# ratios are printed.
#
#   bench/windows_typing.sh [COUNT [AHEAD [ROUNDS]]]      (1000, 10000 and 5 unless given)
#
# TUPLETS_EXE names another tuplets.exe to measure (an earlier build, say).
#
# Builds what it needs in build-windows/ and uses its Wine prefix (make windows-test sets it up).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
ahead=${2:-10000}
rounds=${3:-5}
wine=${WINE:-/usr/lib/wine/wine64}
cmake --build build-windows --target windows_benchmarks -j 2 > /dev/null
export WINEPREFIX=$PWD/build-windows/wine-prefix WINEDEBUG=-all
work=$(mktemp -d)
socket=tuplets-typing-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# A Wine server that stays: a few seconds past the last program, so that none is left behind to
# hold up a later make windows-test.
"$(dirname "$wine")/wineserver" -p5 || true
windows_path() { echo "Z:${1//\//\\}"; }

# One measurement: the driver's line, or nothing.
measure() {
  local mode=$1 keys=$2 program=$3 report=$work/report
  rm -f "$report" "$work/done"
  tmux -L "$socket" kill-server 2>/dev/null || true
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "'$wine' '$PWD/build-windows/bench/typing_driver.exe' $mode $keys '$(windows_path "$report")' \
     '$(windows_path "$program")'; touch '$work/done'"
  for ((i = 0; i < 1800; i++)); do
    [[ -e $work/done ]] && break
    sleep 0.1
  done
  tr -d '\r' < "$report" 2>/dev/null | awk '{ print $3 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

program=$(realpath "${TUPLETS_EXE:-build-windows/tuplets.exe}")
minimal=$PWD/build-windows/bench/echo_keys.exe
for mode in one ahead; do
  keys=$count
  [[ $mode == ahead ]] && keys=$ahead
  : > "$work/tuplets.$mode"
  : > "$work/minimal.$mode"
  for ((round = 0; round < rounds; round++)); do
    measure $mode "$keys" "$program" >> "$work/tuplets.$mode"
    measure $mode "$keys" "$minimal" >> "$work/minimal.$mode"
  done
  ours=$(median < "$work/tuplets.$mode")
  theirs=$(median < "$work/minimal.$mode")
  echo "$mode $keys keys: tuplets.exe $ours ms, echo_keys.exe $theirs ms, ratio" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')" \
    "(medians of $rounds; all: $(tr '\n' ' ' < "$work/tuplets.$mode")/ $(tr '\n' ' ' < "$work/minimal.$mode"))"
done
