#!/usr/bin/env bash
# The installer must be a statically linked PE32 GUI program for i386 that imports at load time
# only DLLs Windows always takes from the system folder, and only functions Windows XP SP3 has
# (the committed list, the second argument): on XP the loader would refuse the program before
# its version warning could say why. What newer systems or optional components provide is looked
# up at run time and must not appear. It must also stay under 1 MiB.
set -euo pipefail
exe=$1
available=$2
objdump=i686-w64-mingw32-objdump
headers=$($objdump -f -p "$exe")
grep -q 'file format pei-i386' <<<"$headers" || { echo "not PE32 i386"; exit 1; }
grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers" || { echo "not a GUI program"; exit 1; }

dlls=$(grep -E '^[[:space:]]*DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u)
# Winsock is not among them: it is loaded at the first network call, so that starting the
# program does not pay for it.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|setupapi|psapi|msvcrt|rpcrt4|imm32|comdlg32)\.dll$'
status=0
for dll in $dlls; do
  if ! grep -Eq "$allowed" <<<"$dll"; then echo "imports $dll at load time"; status=1; fi
done
looked_up=(SetDefaultDllDirectories AddDllDirectory RtlGetVersion GetNativeSystemInfo
  CreateToolhelp32Snapshot Process32First Process32Next Wow64DisableWow64FsRedirection
  Wow64RevertWow64FsRedirection GetTickCount64 IsWow64Process2 GetFinalPathNameByHandleA
  SetFileInformationByHandle)
for fn in "${looked_up[@]}"; do
  if grep -Eq "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$fn\$" <<<"$headers"; then
    echo "imports $fn at load time"; status=1
  fi
done
imported=$(awk '/DLL Name:/ {dll = tolower($3)} NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll, $3}' <<<"$headers")
[ -n "$imported" ] || { echo "no imported functions found: is the import table read right?"; exit 1; }
while read -r dll fn; do
  if ! grep -qxF "$dll $fn" <(grep -v '^#' "$available"); then
    echo "imports $fn from $dll, which is not on the list of functions Windows XP SP3 has"; status=1
  fi
done <<<"$imported"
# Windows would ghost the window while the installation blocks its thread; the program turns
# that off at start-up, through user32 (loaded with the program, so no search for it).
user32_functions=$(awk '/DLL Name:/ {in_user32 = (tolower($3) == "user32.dll")} in_user32 && NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' <<<"$headers")
if ! grep -qx DisableProcessWindowsGhosting <<<"$user32_functions"; then
  echo "does not import DisableProcessWindowsGhosting from user32"; status=1
fi
echo "imports: $(echo $dlls | tr '\n' ' ')"
# A floor, not the target (the target is printed by `make bench-window`): far above what the
# program needs, so only a gross regression (pixels or a library linked in whole) trips it.
size=$(stat -c %s "$exe")
echo "size: $size bytes"
if (( size > 1048576 )); then echo "larger than 1 MiB"; status=1; fi
exit $status
