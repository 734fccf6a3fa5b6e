#!/usr/bin/env bash
# A prefix copy shares Wine's modules with its source and nothing else: what a test writes in
# the copy (registry, settings, a driver, a new file) never reaches the prefix it came from.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=prefix.sh
. "$here/prefix.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
from=$work/from to=$work/copy
win=$from/drive_c/windows
mkdir -p "$win/system32/drivers" "$win/syswow64/drivers" "$from/dosdevices" "$from/drive_c/users/u"
for f in system.reg user.reg drive_c/windows/win.ini drive_c/windows/system32/kernel32.dll \
         drive_c/windows/syswow64/WS2_32.DLL drive_c/windows/system32/l_intl.nls \
         drive_c/windows/system32/drivers/mountmgr.sys drive_c/windows/syswow64/drivers/etc.sys \
         drive_c/windows/system32/wine.conf drive_c/users/u/a.dll; do
  printf 'pristine %s\n' "$f" >"$from/$f"
done
ln -s ../drive_c "$from/dosdevices/c:"

failures=0
check() {  # what expected actual
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
shared() { [ "$(stat -c %i "$from/$1")" = "$(stat -c %i "$to/$1")" ] && echo shared || echo own; }

vlt_copy_prefix "$from" "$to" || { echo "FAIL the copy failed"; exit 1; }
for f in drive_c/windows/system32/kernel32.dll drive_c/windows/syswow64/WS2_32.DLL drive_c/windows/system32/l_intl.nls; do
  check "module shared: $f" shared "$(shared "$f")"
done
for f in system.reg user.reg drive_c/windows/win.ini drive_c/windows/system32/drivers/mountmgr.sys \
         drive_c/windows/syswow64/drivers/etc.sys drive_c/windows/system32/wine.conf drive_c/users/u/a.dll; do
  check "own copy: $f" own "$(shared "$f")"
  check "same content: $f" "pristine $f" "$(cat "$to/$f")"
done
check "links stay links" "../drive_c" "$(readlink "$to/dosdevices/c:")"

# Writing in place in the copy (as Wine does with settings files) leaves the source as it was.
for f in system.reg drive_c/windows/win.ini drive_c/windows/system32/drivers/mountmgr.sys; do
  printf 'changed\n' >"$to/$f"
  check "source unchanged: $f" "pristine $f" "$(cat "$from/$f")"
done
# A copy of a copy (a scratch prefix from a variant) keeps the rule.
vlt_copy_prefix "$to" "$work/copy2" || { echo "FAIL the second copy failed"; exit 1; }
check "copy of a copy: registry its own" "changed" "$(cat "$work/copy2/system.reg")"
check "copy of a copy: module shared" "$(stat -c %i "$from/drive_c/windows/system32/kernel32.dll")" \
  "$(stat -c %i "$work/copy2/drive_c/windows/system32/kernel32.dll")"
[ "$failures" = 0 ]
