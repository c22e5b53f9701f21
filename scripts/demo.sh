#!/usr/bin/env bash
# The demo in one command: installs what the build needs, builds the front machine
# (build/<preset>/front: zelk-host, the library, the counter stand-ins and the example files of
# front/), runs the trading session of front/demo.requests through zelk-host (UniEntry), then
# one asynchronous round, front/async.requests, with zelk-host --async (UnAsynEntryEx from two
# threads, ExecThreadFuncEx), and shows the end of the library's log.
#   scripts/demo.sh            the Linux build
#   scripts/demo.sh windows    the Windows build, under wine
# Exits non-zero when the build or the session fails.
set -euo pipefail
ZELK_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ZELK_ROOT"

preset="${1:-linux}"
case "$preset" in
  linux) host=build/linux/front/zelk-host ;;
  windows) host=build/windows/front/zelk-host.exe ;;
  *) echo "usage: scripts/demo.sh [windows]" >&2; exit 2 ;;
esac
front="build/$preset/front"

"$ZELK_ROOT/scripts/install-deps.sh"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target front_machine

# Each run takes seconds; a host that hangs (say, while the process ends) fails the demo.
run=(timeout 120 "$host")
if [ "$preset" = windows ]; then
  . "$ZELK_ROOT/scripts/wine-env.sh"
  wine_start
  trap wine_stop EXIT
  run=(timeout 120 wine "$host")
fi

echo
echo "==== session: $front/demo.requests ===="
status=0
"${run[@]}" --branch 8888 --wtfs 32 --file "$front/demo.requests" --test --close || status=$?

echo
echo "==== asynchronous round: $front/async.requests ===="
"${run[@]}" --branch 8888 --wtfs 32 --file "$front/async.requests" --async --threads 2 --close ||
  status=$?

echo
log="$(ls -t "$front"/frontlogs/*.log 2>/dev/null | head -n 1 || true)"
if [ -z "$log" ]; then
  echo "no log written under $front/frontlogs" >&2
  exit 1
fi
echo "==== log: $ZELK_ROOT/$log (GBK), last lines ===="
tail -n 16 "$log" | iconv -f GBK -t UTF-8
if [ "$status" -eq 124 ]; then
  echo "demo session failed: zelk-host did not end within 120 s" >&2
elif [ "$status" -ne 0 ]; then
  echo "demo session failed: zelk-host exited with $status" >&2
fi
exit "$status"
