#!/usr/bin/env bash
# The installer turns window ghosting off first thing, before even its single-instance check: a
# second instance, which leaves at once, has made the call too. Wine does not ghost windows; its
# DisableProcessWindowsGhosting is a stub that says so on Wine's "fixme" channel, which is how
# the call is seen here.
#   ghosting_test.sh WINE_RUN WINE_ROOT PROBE_EXE INSTALLER_EXE
set -uo pipefail
wine_run=$1 root=$2 probe=$3 installer=$4
installer_win="Z:$(printf '%s' "$installer" | tr / '\\')"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
WINEDEBUG=-all,fixme+win "$wine_run" --root "$root" -- "$probe" "$installer_win" 2>"$log"
code=$?
if [ $code -ne 0 ]; then echo "the second instance ended with $code, not 0"; cat "$log"; exit 1; fi
if ! grep -q 'DisableProcessWindowsGhosting' "$log"; then
  echo "the installer did not call DisableProcessWindowsGhosting before its single-instance check"
  cat "$log"
  exit 1
fi
echo "DisableProcessWindowsGhosting called by the second instance"
