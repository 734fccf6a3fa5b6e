# Prefix management for the Wine harness; sourced by wine-run and the end-to-end scripts.

# vlt_wine_env ROOT: the environment every Wine run of the harness uses.
vlt_wine_env() {
  local root=$1
  mkdir -p "$root/home"
  export HOME=$root/home           # Wine links user folders to $HOME; keep them inside the tree
  export XDG_CONFIG_HOME=$root/home/.config XDG_DATA_HOME=$root/home/.local/share XDG_CACHE_HOME=$root/home/.cache
  export LC_ALL=zh_CN.UTF-8        # code page 936, and non-ASCII file names that work
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset WINEARCH
}

# vlt_make_prefix DIR [ARCH]: a new prefix set up for tests (ARCH win32 or win64).
vlt_make_prefix() {
  local dir=$1 arch=${2:-win64}
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  WINEPREFIX=$dir WINEARCH=$arch wineboot -i >/dev/null 2>&1 || { echo "wine-run: wineboot failed for $dir" >&2; return 1; }
  WINEPREFIX=$dir wineserver -w
  # User folders are symlinks out of the prefix; make them real folders inside it.
  local link
  for link in "$dir"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
  done
  local reg=$dir/setup.reg
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    local face
    for face in "SimSun" "NSimSun" "MS Shell Dlg" "MS Shell Dlg 2" "MS Sans Serif" "Microsoft Sans Serif" "Tahoma"; do
      printf '"%s"="WenQuanYi Micro Hei"\n' "$face"
    done
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"ShowCrashDialog"=dword:00000000\n'
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\n"winemenubuilder.exe"=""\n'
  } > "$reg"
  WINEPREFIX=$dir wine regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
  WINEPREFIX=$dir wineserver -w
  rm -f "$reg"
}

winepath_of() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# vlt_ensure_pristine ROOT: makes ROOT/pristine once (serialised between parallel tests).
vlt_ensure_pristine() {
  local root=$1
  [ -f "$root/pristine/.ready" ] && return 0
  mkdir -p "$root"
  (
    flock 9
    if [ ! -f "$root/pristine/.ready" ]; then
      echo "wine-run: making the pristine prefix (once per build tree)" >&2
      vlt_make_prefix "$root/pristine" win64 || exit 1
      touch "$root/pristine/.ready"
    fi
  ) 9>"$root/.lock"
}

# vlt_ensure_variant ROOT NAME: a prefix standing for another kind of machine, made once per
# build tree and never run in (copy it like the pristine one). NAME: win7 (the pristine prefix
# itself: Windows 7 x64), win10 (Windows 10 x64), vista (Windows Vista x64), win32 (Windows 7
# on a 32-bit machine), winxp (Windows XP on a 32-bit machine). Prints the prefix's path.
vlt_ensure_variant() {
  local root=$1 name=$2
  if [ "$name" = win7 ]; then vlt_ensure_pristine "$root" && printf '%s\n' "$root/pristine"; return; fi
  local dir=$root/variant-$name
  # Windows XP is set on a copy of the 32-bit machine, made first (outside the lock it takes).
  if [ "$name" = winxp ]; then vlt_ensure_variant "$root" win32 >/dev/null || return 1; fi
  (
    flock 9
    if [ ! -f "$dir/.ready" ]; then
      echo "wine-run: making the $name prefix (once per build tree)" >&2
      case "$name" in
        win10)
          vlt_copy_prefix "$root/pristine" "$dir" || exit 1
          WINEPREFIX=$dir wine winecfg /v win10 >/dev/null 2>&1 ;;
        vista)
          vlt_copy_prefix "$root/pristine" "$dir" || exit 1
          WINEPREFIX=$dir wine reg add 'HKCU\Software\Wine' /v Version /d vista /f >/dev/null 2>&1 ;;
        win32)
          vlt_make_prefix "$dir" win32 || exit 1 ;;
        winxp)
          vlt_copy_prefix "$root/variant-win32" "$dir" || exit 1
          WINEPREFIX=$dir wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1 ;;
        *) echo "wine-run: no prefix variant $name" >&2; exit 1 ;;
      esac
      WINEPREFIX=$dir wineserver -w
      touch "$dir/.ready"
    fi
  ) 9>"$root/.lock" || return 1
  printf '%s\n' "$dir"
}

# vlt_copy_prefix FROM TO: a copy of a prefix that nothing run in it can change FROM through.
# Wine's own modules in the system folders (1.2 of a prefix's 1.3 GB) are shared with FROM by
# hard link: Wine only reads them, and no test writes a module there (the driver folder, where
# the installer puts its driver, is left out). Every other file is a copy of its own, so the
# registry, the settings files and whatever a test writes never reach FROM. Several copies
# live at once while tests run in parallel; whole copies filled small CI disks.
vlt_copy_prefix() {
  local from=$1 to=$2 rel
  rm -rf "$to"
  mkdir -p "$(dirname "$to")"
  if ! cp -a --link "$from" "$to" 2>/dev/null; then  # another file system: no links
    rm -rf "$to"
    cp -a "$from" "$to"
    return
  fi
  while IFS= read -r -d '' rel; do
    cp -p "$from/$rel" "$to/$rel.copy" && mv -f "$to/$rel.copy" "$to/$rel" || return 1
  done < <(cd "$from" && vlt_prefix_unshared_files)
}

# vlt_prefix_unshared_files: in the current prefix folder, every file a copy must not share
# (NUL-separated paths relative to it).
vlt_prefix_unshared_files() {
  find . -regextype posix-extended -type f \
    ! \( \( -path './drive_c/windows/system32/*' -o -path './drive_c/windows/syswow64/*' \) \
         ! -ipath '*/drivers/*' \
         -iregex '.*\.(dll|exe|drv|sys|ocx|cpl|acm|ax|tlb|ds|nls|dll16|exe16|drv16|vxd|mod)' \) \
    -print0
}

# vlt_shared_prefix ROOT: the prefix for tests that leave the machine as they found it.
vlt_shared_prefix() {
  local root=$1
  (
    flock 9
    if [ ! -f "$root/shared/.ready" ]; then
      vlt_copy_prefix "$root/pristine" "$root/shared" || exit 1
      touch "$root/shared/.ready"
    fi
  ) 9>"$root/.lock" || return 1
  printf '%s\n' "$root/shared"
}

# vlt_scratch_prefix ROOT NAME [VARIANT]: a fresh copy of the pristine prefix (or of a
# variant), for one test.
vlt_scratch_prefix() {
  local dir=$1/scratch/$2.$$ from
  from=$(vlt_ensure_variant "$1" "${3:-win7}") || return 1
  vlt_copy_prefix "$from" "$dir" || return 1
  printf '%s\n' "$dir"
}

# vlt_end_prefix DIR: ends every process of that prefix, services included.
vlt_end_prefix() {
  WINEPREFIX=$1 wineserver -k 2>/dev/null
  WINEPREFIX=$1 wineserver -w 2>/dev/null
  return 0
}

# vlt_start_xvfb: a private X display for this run; sets DISPLAY and xvfb_pid.
vlt_start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local num
  if ! read -r -t 10 num <"$fifo"; then
    rm -f "$fifo"
    echo "wine-run: Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=:$num
}
