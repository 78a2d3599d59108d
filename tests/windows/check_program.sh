#!/usr/bin/env bash
# Checks a Windows build of the program without running it: a console program for the processor it
# was built for, which imports only DLLs that every Windows has. The 32-bit build is checked this
# way only, since this machine cannot run 32-bit programs (see the README).
#
#   check_program.sh EXE ARCH      ARCH: x86_64 or i686
set -euo pipefail
exe=$1
case $2 in
  x86_64) expected='PE32+ executable (console) x86-64' ;;
  i686) expected='PE32 executable (console) Intel 80386' ;;
  *) echo "check_program.sh: unknown processor '$2'" >&2; exit 2 ;;
esac
kind=$(file -b "$exe")
if [[ $kind != "$expected"* ]]; then
  echo "$exe is not a $expected program: $kind"
  exit 1
fi
dlls=$("$2-w64-mingw32-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
for dll in $dlls; do
  case $dll in
    kernel32.dll | user32.dll | msvcrt.dll) ;;
    *) echo "$exe imports $dll, which not every Windows has"; exit 1 ;;
  esac
done
echo "$exe: $expected, importing $(echo $dlls)"
