#!/usr/bin/env bash
# CPU time of tuplets.exe under Wine while it waits 10 s at a question, in Wine's console in a tmux
# pane, and that of the Wine server over the same 10 s; then that it still answers a key.
#
#   bench/windows_wait.sh [WINE] [TUPLETS_EXE]
#
# Uses the Wine prefix of build-windows/ (make windows-test sets it up).
set -euo pipefail
cd "$(dirname "$0")/.."
wine=${1:-/usr/lib/wine/wine64}
program=$(realpath "${2:-build-windows/tuplets.exe}")
export WINEPREFIX=$PWD/build-windows/wine-prefix WINEDEBUG=-all
socket=tuplets-wait-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT
# A Wine server that stays: a few seconds past the last program, so that none is left behind to
# hold up a later make windows-test.
"$(dirname "$wine")/wineserver" -p5 || true
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "'$wine' '$program'"
for ((i = 0; i < 300; i++)); do
  tmux -L "$socket" capture-pane -p | grep -q 'Rows?' && break
  sleep 0.1
done
pid=$(pgrep -f -n "^$program|tuplets\\.exe$")
server=$(pgrep -n wineserver)
host=$(pgrep -n -f 'conhost.exe --unix')  # Wine's console, drawing on the terminal
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{ print ($14 + $15) * 1000 / t }' "/proc/$1/stat"; }
sleep 1  # settled at the question
program_before=$(cpu_ms "$pid")
server_before=$(cpu_ms "$server")
host_before=$(cpu_ms "$host")
sleep 10
program_after=$(cpu_ms "$pid")
server_after=$(cpu_ms "$server")
host_after=$(cpu_ms "$host")
echo "waiting 10 s at a question: tuplets.exe $(awk -v a="$program_before" -v b="$program_after" \
  'BEGIN { print b - a }') ms CPU; Wine's console $(awk -v a="$host_before" -v b="$host_after" \
  'BEGIN { print b - a }') ms, wineserver $(awk -v a="$server_before" -v b="$server_after" \
  'BEGIN { print b - a }') ms, which serves Wine's own services too (clock tick $((1000 / ticks)) ms)"
tmux -L "$socket" send-keys 13 Enter
for ((i = 0; i < 50; i++)); do
  tmux -L "$socket" capture-pane -p | grep -q 'Notes?' && { echo "then answered a key"; exit 0; }
  sleep 0.1
done
echo "no answer to a key after the wait"
exit 1
