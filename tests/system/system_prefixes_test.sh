#!/usr/bin/env bash
# System probes on prefixes set up as other machines, and the restart request from a window
# process; each in a prefix of its own that is deleted afterwards (never the shared one).
#
#   system_prefixes_test.sh WINE_ROOT HELPER_EXE
#
# HELPER_EXE is system_test_helper.exe: "report" prints "version M.N win10 0|1 arch A" and the
# version text; "restart LOG" opens a window, requests the restart and logs the end-session
# messages it receives.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../wine/prefix.sh
. "$here/../wine/prefix.sh"

root=$1 helper=$2
vlt_wine_env "$root"
vlt_ensure_pristine "$root" || exit 1
work=$root/scratch/prefixes.$$
mkdir -p "$work"
prefix=
xvfb_pid=
end_prefix() {
  [ -n "$prefix" ] || return 0
  vlt_end_prefix "$prefix"
  rm -rf "$prefix"
  prefix=
}
cleanup() {
  end_prefix
  rmdir "$work" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
check() {  # what expected actual
  if [ "$2" = "$3" ]; then
    echo "ok   $1: $3"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
report() { WINEPREFIX=$prefix wine "$helper" report | tr -d '\r'; }

# Each kind of machine in a copy of the harness's prefix for it (made once per build tree).
on_machine() {  # variant: leaves a fresh copy of that machine in $prefix
  end_prefix
  local from
  from=$(vlt_ensure_variant "$root" "$1") || exit 1
  prefix=$work/$1
  vlt_copy_prefix "$from" "$prefix" || exit 1
}

on_machine win7
check "Windows 7 (default)" "version 6.1 win10 0 arch 9" "$(report | head -1)"
on_machine vista
check "Windows Vista" "version 6.0 win10 0 arch 9" "$(report | head -1)"
on_machine win10
out=$(report)
# No compatibility section in the helper's manifest: GetVersionExA says 6.2 on Windows 10 too.
check "Windows 10" "version 6.2 win10 1 arch 9" "$(head -1 <<<"$out")"
# Wine's Windows 10 keeps no ReleaseId (a real one has, e.g. "2009", and a ProductName such as
# "Windows 10 Pro"), so its text has the two spaces of Windows 7.
check "Windows 10 version text" "Microsoft Windows 10  (18362)" "$(sed -n 2p <<<"$out")"
# A 32-bit machine: native architecture 0 (x86).
on_machine win32
check "32-bit Windows" "version 6.1 win10 0 arch 0" "$(report | head -1)"
end_prefix

# The restart request: the window process receives the end-session messages and is ended.
prefix=$work/restart
vlt_copy_prefix "$root/pristine" "$prefix"
vlt_start_xvfb || exit 1
log=$prefix/drive_c/restart.log
start=$(date +%s%N)
WINEPREFIX=$prefix timeout 60 wine "$helper" restart 'C:\restart.log' >/dev/null 2>&1
status=$?
ms=$((($(date +%s%N) - start) / 1000000))
echo "     restart: the window process ended after ${ms} ms with status $status"
check "window process ended (not by the time limit)" "yes" "$([ "$status" != 124 ] && echo yes || echo no)"
messages=$(tr -d '\r' <"$log" 2>/dev/null | grep -E '^(restart called|queryendsession|endsession 1)$' | tr '\n' ',')
check "end-session messages" "restart called,queryendsession,endsession 1," "$messages"
echo "     restart log: $(tr -d '\r' <"$log" 2>/dev/null | tr '\n' ',')"
end_prefix

[ "$failures" = 0 ]
