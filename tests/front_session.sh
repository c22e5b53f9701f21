#!/bin/sh
# Runs the example session and the asynchronous round with zelk-host in the assembled front
# machine (under wine for the Windows build) and checks that each succeeds, that every request
# of the round was answered, and that the library's log holds each run to its last line: log
# entries queued when the process ends must not be lost.
set -eu
front=$1
shift  # the rest: how to run an executable (empty, or wine)
logs="$front/frontlogs"
rm -rf "$logs"
cd "$front"
exe=./zelk-host
[ -f zelk-host.exe ] && exe=./zelk-host.exe
log_complete() {
  last=$(cat "$logs"/*.log | iconv -f GBK -t UTF-8 | tail -n 1)
  case "$last" in
    *"DelConnect,完成"*) echo "$1 ok, log complete" ;;
    *) echo "$1: log ends with: $last"; exit 1 ;;
  esac
}

"$@" $exe --branch 8888 --wtfs 32 --file demo.requests --test --close --quiet >/dev/null
log_complete session

if ! round=$("$@" $exe --branch 8888 --wtfs 32 --file async.requests --async --threads 2 \
  --close --brief --quiet); then
  echo "asynchronous round failed:"; echo "$round"; exit 1
fi
case "$round" in
  *"4 submitted, 0 refused, 0 raised; 4 answered, 0 errors, 0 time-outs, 0 never ended"*) ;;
  *) echo "asynchronous round:"; echo "$round"; exit 1 ;;
esac
log_complete "asynchronous round"
