# Sourced by the scripts: a private wine prefix, quiet, without the browser/.NET add-on prompts.
export WINEPREFIX="${WINEPREFIX:-$ZELK_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH="${WINEARCH:-win32}"

wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
  fi
  wineserver -p >/dev/null 2>&1 || true
  # Start wine's own services here, with no pipe of ours: started by the first test instead,
  # they would hold that test's output open and CTest would wait for them.
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
