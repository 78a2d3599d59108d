#!/usr/bin/env bash
# `make install` into a DESTDIR, then `make uninstall`: the files go in where they belong (the
# program, its manual page and the licence), the installed program runs, and uninstall removes
# exactly them, whatever DESTDIR it is given or not given: another file where the program would
# have gone without the DESTDIR stays, and so does an installed file changed since, which is named.
# Run by .ci/run; by hand: bash tests/install_check.sh [build folder]. The manifests of an earlier
# real install are kept aside and put back, so that `make uninstall` still knows about it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
stage=$work/stage
prefix=$work/prefix  # the prefix, outside the stage: where an unstaged install would go
manifests=("$build/installed.sha256" "$build/install_manifest.txt")
for manifest in "${manifests[@]}"; do
  [[ -e $manifest ]] && mv "$manifest" "$work/$(basename "$manifest").saved"
done
finish() {
  for manifest in "${manifests[@]}"; do
    saved="$work/$(basename "$manifest").saved"
    if [[ -e $saved ]]; then mv "$saved" "$manifest"; else rm -f "$manifest"; fi
  done
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "install check: $*" >&2
  exit 1
}

# make, with no DESTDIR from the caller's environment: only the one given on the command line.
make_without_destdir() {
  env -u DESTDIR make --no-print-directory BUILD_DIR="$build" "$@"
}

make_without_destdir install DESTDIR="$stage" PREFIX="$prefix"
installed=$stage$prefix
program=$installed/bin/tuplets
page=$installed/share/man/man1/tuplets.1.gz
licence=$installed/share/doc/tuplets/LICENSE
files=$(cd "$stage" && find . -type f | sort)
[[ $files == ".$prefix/bin/tuplets"$'\n'".$prefix/share/doc/tuplets/LICENSE"$'\n'".$prefix/share/man/man1/tuplets.1.gz" ]] ||
  fail "installed files: $files"
[[ -x $program ]] || fail "the program is not executable"
"$program" --version | grep -qx 'tuplets [0-9]*\.[0-9]*\.[0-9]*' ||
  fail "the installed program does not answer --version"
gzip -dc "$page" | grep -q '^\.TH TUPLETS 1 ' || fail "the manual page is not the one of tuplets"
cmp -s "$licence" LICENSE || fail "the installed licence is not LICENSE"
# The manifest names every file where it went, the stage included, with its checksum.
manifest=${manifests[0]}
[[ $(sed 's/^[0-9a-f]\{64\}  //' "$manifest" | sort) == "$(printf '%s\n' "$program" "$licence" "$page" | sort)" ]] ||
  fail "the manifest does not name the installed files: $(cat "$manifest")"
sha256sum --check --quiet "$manifest" || fail "the manifest's checksums are not the files'"

# Uninstalled without the DESTDIR, while another file stands where the program would have gone.
mkdir -p "$prefix/bin"
echo 'another program' >"$prefix/bin/tuplets"
make_without_destdir uninstall
left=$(cd "$stage" && find . -type f)
[[ -z $left ]] || fail "uninstall left: $left"
[[ $(cat "$prefix/bin/tuplets") == 'another program' ]] ||
  fail "uninstall without the DESTDIR touched the file outside the stage"
[[ ! -e $manifest ]] || fail "uninstall left $manifest"

# Installed again, the manual page changed since, uninstalled with another DESTDIR.
make_without_destdir install DESTDIR="$stage" PREFIX="$prefix"
echo 'a line of its own' | gzip -n >"$page"
told=$(make_without_destdir uninstall DESTDIR="$work/elsewhere" 2>&1)
[[ -f $page && ! -e $program && ! -e $licence ]] ||
  fail "uninstall should have removed the program and the licence and left the changed page"
grep -qF "left $page" <<<"$told" || fail "uninstall did not name the file it left: $told"
[[ $(cat "$prefix/bin/tuplets") == 'another program' ]] || fail "the file outside the stage changed"
[[ ! -e $manifest ]] || fail "uninstall left $manifest"
echo "install check: installed into a DESTDIR and uninstalled, also without it: passed"
