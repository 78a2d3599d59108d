#!/usr/bin/env bash
# `make install` into a DESTDIR, then `make uninstall`: the three files go in where they belong, the
# installed program runs, and uninstall leaves no file behind. Run by .ci/run after the tests;
# by hand: bash tests/install_check.sh [build folder]. An install_manifest.txt of an earlier real
# install is kept aside and put back, so that `make uninstall` still knows about it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
stage=$(mktemp -d)
manifest="$build/install_manifest.txt"
saved="$stage.manifest"
[[ -e $manifest ]] && mv "$manifest" "$saved"
finish() {
  rm -rf "$stage"
  if [[ -e $saved ]]; then mv "$saved" "$manifest"; else rm -f "$manifest"; fi
}
trap finish EXIT

fail() {
  echo "install check: $*" >&2
  exit 1
}

make --no-print-directory install BUILD_DIR="$build" DESTDIR="$stage" PREFIX=/opt/tuplets
expected=("$stage/opt/tuplets/bin/tuplets" "$stage/opt/tuplets/share/man/man1/tuplets.1.gz"
  "$stage/opt/tuplets/share/doc/tuplets/LICENSE")
for file in "${expected[@]}"; do
  [[ -f $file ]] || fail "$file was not installed"
done
installed=$(cd "$stage" && find . -type f | sort)
[[ $installed == $'./opt/tuplets/bin/tuplets\n./opt/tuplets/share/doc/tuplets/LICENSE\n./opt/tuplets/share/man/man1/tuplets.1.gz' ]] ||
  fail "installed files: $installed"
cmp -s "${expected[2]}" LICENSE || fail "the installed licence is not LICENSE"
[[ -x ${expected[0]} ]] || fail "the program is not executable"
"${expected[0]}" --version | grep -qx 'tuplets [0-9]*\.[0-9]*\.[0-9]*' ||
  fail "the installed program does not answer --version"
gzip -dc "${expected[1]}" | grep -q '^\.TH TUPLETS 1 ' || fail "the manual page is not the one of tuplets"

make --no-print-directory uninstall BUILD_DIR="$build" DESTDIR="$stage"
left=$(cd "$stage" && find . -type f)
[[ -z $left ]] || fail "uninstall left: $left"
[[ ! -e $manifest ]] || fail "uninstall left $manifest"
echo "install check: installed into a DESTDIR and uninstalled again: passed"
