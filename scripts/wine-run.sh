#!/usr/bin/env bash
# Runs a Windows program of the build under wine (the tests' emulator). When wine's server
# goes away while the program starts ("wine client error"), the program is started once more:
# under load the server of the tests' prefix has been seen to end as a long test ends.
err=$(mktemp) || exit 1
trap 'rm -f "$err"' EXIT
run() {
  wine "$@" 2> >(tee "$err" >&2)
  local rc=$?
  wait  # for tee, so the copy is whole
  return $rc
}
run "$@"
rc=$?
if [ $rc -ne 0 ] && grep -q "wine client error" "$err"; then
  echo "wine-run: wine's server went away; starting $1 once more" >&2
  run "$@"
  rc=$?
fi
exit $rc
