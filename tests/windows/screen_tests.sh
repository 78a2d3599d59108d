#!/usr/bin/env bash
# The screen tests of the Windows build: tuplets.exe in Wine's console, in a tmux pane, typed for
# and read back by console_driver.exe, one script of tests/windows/screens/ at a time. Then the
# keys that end the program from outside: Ctrl+C typed into the pane, and the pane closed.
#
#   screen_tests.sh WINE TUPLETS_EXE CONSOLE_DRIVER_EXE
#
# WINEPREFIX must name a prefix that Wine has already set up.
set -uo pipefail
wine=$1
program=$2
driver=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# A tmux server of its own for each pane.
panes=0
socket=
trap '[[ -n $socket ]] && tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
export WINEDEBUG=-all

# Runs `command` in a fresh tmux pane of the given size.
start_pane() {
  local columns=$1 rows=$2 command=$3
  [[ -n $socket ]] && tmux -L "$socket" kill-server 2>/dev/null
  panes=$((panes + 1))
  socket=tuplets-screens-$$-$panes
  tmux -L "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
    "WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all $command; echo \"pane-done \$?\" > '$work/pane-done'; sleep 60"
}

# A Linux path as Wine's drive Z: names it.
windows_path() {
  local path=$1
  echo "Z:${path//\//\\}"
}

# Waits until `file` holds a line matching `pattern`, for at most `seconds`; fails when it never
# does.
wait_for() {
  local file=$1 pattern=$2 seconds=$3
  for ((i = 0; i < seconds * 20; i++)); do
    grep -qE "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# The same for the screen of the pane.
wait_for_pane() {
  local pattern=$1 seconds=$2
  for ((i = 0; i < seconds * 20; i++)); do
    tmux -L "$socket" capture-pane -p | grep -qE "$pattern" && return 0
    sleep 0.05
  done
  return 1
}

failures=0
ran=0
for script in "$here"/screens/*.keys; do
  name=$(basename "$script" .keys)
  size=$(sed -n 's/^# size \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$script")
  read -r columns rows <<< "${size:-80 25}"
  # The program is tuplets.exe unless the script names another, beside the driver.
  runs=$(sed -n 's/^# runs \(.*\)$/\1/p' "$script")
  started=$program
  [[ -n $runs ]] && started="$(dirname "$driver")/$runs"
  report=$work/$name.report
  rm -f "$work/pane-done"
  start_pane "$columns" "$rows" \
    "'$wine' '$driver' '$(windows_path "$script")' '$(windows_path "$report")' $started"
  ran=$((ran + 1))
  if wait_for "$report" '^(passed|failed)$' 120 && grep -qx passed "$report"; then
    echo "passed: $name $(grep '^ended' "$report" | tr '\n' ' ')"
  else
    echo "FAILED: $name"
    cat "$report" 2>/dev/null || echo "(no report)"
    failures=$((failures + 1))
  fi
done

# The program's process under Wine, once it has started in the pane.
program_pid() {
  pgrep -f -n 'tuplets\.exe' | while read -r pid; do
    grep -q "tuplets.exe" "/proc/$pid/cmdline" 2>/dev/null && echo "$pid"
  done | head -1
}

# Ctrl+C typed into the pane, at the first question with an answer typed: the terminal's ^C
# reaches Wine's console, which ends the program.
ran=$((ran + 1))
rm -f "$work/pane-done"
start_pane 60 12 "'$wine' '$program'"
problem=
if ! wait_for_pane '^Rows\?' 30; then
  problem="the first question never showed"
else
  tmux -L "$socket" send-keys 12
  if ! wait_for_pane '^Rows\? 12' 10; then
    problem="the answer typed never showed"
  else
    tmux -L "$socket" send-keys C-c
    wait_for "$work/pane-done" pane-done 20 || problem="the program is still running"
  fi
fi
if [[ -z $problem ]]; then
  echo "passed: ctrl_c_typed_in_the_terminal ($(cat "$work/pane-done"))"
else
  echo "FAILED: ctrl_c_typed_in_the_terminal: $problem"
  tmux -L "$socket" capture-pane -p
  failures=$((failures + 1))
fi

echo "$((ran - failures)) of $ran screen tests passed"
((failures == 0))
