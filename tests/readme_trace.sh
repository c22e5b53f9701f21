#!/bin/sh
# The trace shown in README.md is the build's: runs zelk-host --trace on the demo's
# cancellation (the 304 line of demo.requests) in the assembled front machine (under wine for
# the Windows build) and fails when the README's block after the line
# "<!-- zelk-host --trace output: tests/readme_trace.sh -->" differs from what it printed.
# What it printed is kept in frontlogs/readme.trace for the scan for secrets.
#   readme_trace.sh FRONT README [runner...]
set -eu
front=$1
readme=$2
shift 2  # the rest: how to run an executable (empty, or wine)
cd "$front"
exe=./zelk-host
[ -f zelk-host.exe ] && exe=./zelk-host.exe
request=$(grep '^304 ' demo.requests)
args="--branch 8888 --wtfs 32 --quiet --trace"
mkdir -p frontlogs
# shellcheck disable=SC2086
"$@" $exe $args "$request" | tr -d '\r' >frontlogs/readme.trace
produced=$(printf '$ ./zelk-host %s %s\n' "$args" "'$request'"; cat frontlogs/readme.trace)
shown=$(awk '
  /^<!-- zelk-host --trace output: tests\/readme_trace.sh -->$/ { marked = 1; next }
  marked && !open && /^```/ { open = 1; next }
  open && /^```/ { exit }
  open { print }' "$readme")
if [ -z "$shown" ]; then
  echo "$readme has no block after the zelk-host --trace marker"; exit 1
fi
if [ "$shown" != "$produced" ]; then
  printf '%s\n' "$shown" >"${TMPDIR:-/tmp}/readme_trace_shown.$$"
  printf '%s\n' "$produced" >"${TMPDIR:-/tmp}/readme_trace_produced.$$"
  echo "the trace in $readme differs from what zelk-host --trace prints (- README, + printed):"
  diff -u "${TMPDIR:-/tmp}/readme_trace_shown.$$" "${TMPDIR:-/tmp}/readme_trace_produced.$$" || true
  rm -f "${TMPDIR:-/tmp}/readme_trace_shown.$$" "${TMPDIR:-/tmp}/readme_trace_produced.$$"
  exit 1
fi
echo "the README's trace is zelk-host's ($(printf '%s\n' "$produced" | wc -l) lines)"
