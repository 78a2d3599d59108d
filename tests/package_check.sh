#!/usr/bin/env bash
# `make package`, then the package as a user gets it: unpacked with dpkg-deb -x into a temporary
# folder, the program there answers --version and one calculation, the manual page is there
# compressed, the licence is in the copyright file, the package depends on the C library alone, and
# lintian (when installed) finds no error and no warning, and nothing about the copyright file.
# Run by .ci/run; by hand: bash tests/package_check.sh [build folder].
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

fail() {
  echo "package check: $*" >&2
  exit 1
}

make --no-print-directory package BUILD_DIR="$build"
version=$(sed -n 's/^project(tuplets VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
package="$build/tuplets_${version}_$(dpkg --print-architecture).deb"
[[ -f $package ]] || fail "$package was not built"

dpkg-deb -x "$package" "$unpacked"
program="$unpacked/usr/bin/tuplets"
[[ -x $program ]] || fail "no usr/bin/tuplets in the package"
[[ $("$program" --version) == "tuplets $version" ]] || fail "--version: $("$program" --version)"
[[ $("$program" 13 4 6) == "0:0 3:2 6:3 9:4" ]] || fail "13 4 6: $("$program" 13 4 6)"
gzip -dc "$unpacked/usr/share/man/man1/tuplets.1.gz" | grep -q '^\.TH TUPLETS 1 ' ||
  fail "no compressed manual page in the package"
for file in copyright changelog.gz; do
  [[ -f $unpacked/usr/share/doc/tuplets/$file ]] || fail "no usr/share/doc/tuplets/$file"
done
# The licence: in the copyright file, in Debian's machine-readable format, with the text of LICENSE.
copyright="$unpacked/usr/share/doc/tuplets/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -qx 'Copyright: 2026 The tuplets authors' "$copyright" || fail "the copyright file names no holder"
licence_text=$(sed -n '/^License: Expat$/,/^$/ { /^License:/d; s/^ \.$//; s/^ //; p; }' "$copyright")
[[ $licence_text == "$(sed -n '/^Permission/,$p' LICENSE)" ]] ||
  fail "the copyright file does not hold the licence of LICENSE"
depends=$(dpkg-deb -f "$package" Depends)
[[ $depends == libc6* && $depends != *,* ]] || fail "depends on more than the C library: $depends"

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$package" || fail "lintian found errors or warnings"
  # Nothing at all about the copyright file, however minor.
  every_level=(--display-level '>=pedantic' --display-experimental)
  copyright_tags=$(lintian "${every_level[@]}" "$package" | grep -i copyright || true)
  [[ -z $copyright_tags ]] || fail "lintian on the copyright file: $copyright_tags"
  # Lintian checks the machine-readable format, and the changelog, only in a source package: one
  # made of the package's own two files alone, for these checks.
  source="$unpacked/source/tuplets-$version"
  mkdir -p "$source/debian/source"
  cp "$unpacked/usr/share/doc/tuplets/copyright" "$source/debian/"
  gzip -dc "$unpacked/usr/share/doc/tuplets/changelog.gz" >"$source/debian/changelog"
  echo '3.0 (native)' >"$source/debian/source/format"
  printf 'Source: tuplets\nMaintainer: %s\nStandards-Version: 4.6.2\n\nPackage: tuplets\nArchitecture: any\n' \
    "$(dpkg-deb -f "$package" Maintainer)" >"$source/debian/control"
  (cd "$unpacked/source" && dpkg-source --build "tuplets-$version" >/dev/null)
  format_tags=$(lintian --check-part debian/copyright,debian/copyright/dep5,debian/changelog \
    "${every_level[@]}" "$unpacked/source/tuplets_$version.dsc")
  [[ -z $format_tags ]] || fail "lintian on the copyright file's format or the changelog: $format_tags"
else
  echo "package check: lintian is not installed, so it did not look at the package"
fi
echo "package check: $package unpacked, answers --version and 13 4 6: passed"
