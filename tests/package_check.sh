#!/usr/bin/env bash
# `make package`, then the package as a user gets it: unpacked with dpkg-deb -x into a temporary
# folder, the program there answers --version and one calculation, the manual page is there
# compressed, the package depends on the C library alone, and lintian (when installed) finds no
# error and no warning. Run by .ci/run; by hand: bash tests/package_check.sh [build folder].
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
depends=$(dpkg-deb -f "$package" Depends)
[[ $depends == libc6* && $depends != *,* ]] || fail "depends on more than the C library: $depends"

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$package" || fail "lintian found errors or warnings"
else
  echo "package check: lintian is not installed, so it did not look at the package"
fi
echo "package check: $package unpacked, answers --version and 13 4 6: passed"
