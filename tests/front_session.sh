#!/bin/sh
# Runs the example session with zelk-host in the assembled front machine (under wine for the
# Windows build) and checks that it succeeds and that the library's log holds the session to
# its last line: log entries queued when the process ends must not be lost.
set -eu
front=$1
shift  # the rest: how to run an executable (empty, or wine)
logs="$front/frontlogs"
rm -rf "$logs"
cd "$front"
exe=./zelk-host
[ -f zelk-host.exe ] && exe=./zelk-host.exe
"$@" $exe --branch 8888 --wtfs 32 --file demo.requests --test --close --quiet >/dev/null
last=$(cat "$logs"/*.log | iconv -f GBK -t UTF-8 | tail -n 1)
case "$last" in
  *"DelConnect,完成"*) echo "session ok, log complete" ;;
  *) echo "log ends with: $last"; exit 1 ;;
esac
