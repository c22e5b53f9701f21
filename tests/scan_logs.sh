#!/bin/sh
# Scans every log file the test suite left under the build tree, and every translation trace
# it kept (*.trace, what zelk-host --trace and the trace tests printed), for the passwords of the
# scenarios (six characters or more, so ordinary texts cannot match by chance), the
# connection password the tests set, and the stand-in's tokens ("TK-"). Logs show "***".
# A password of digits only counts where no digit stands beside it and not as a session or
# message number ("lSess:", "tsee=", "MsgID[", "SendID[", ...): the stress tests number
# hundreds of thousands of them, and any may equal such a password by chance.
set -eu
build=$1
src=$2
secrets=$(sed -n 's/^[[:space:]]*password[[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*$/\1/p' \
            "$src"/tests/fixtures/*.scenario "$src"/bench/fixtures/*.scenario \
            "$src"/front/FixApi.scenario "$src"/sim/*.scenario |
          awk 'length($0) >= 6' | sort -u)
secrets="$secrets
conn-secret-77
TK-"
numbered='s/(Sess:|tsee=|[Ii][Dd]:?\[?|[Ii][Dd][^0-9]{1,3}|key :)[0-9]+//g'
logs=$(find "$build" -type f \( -path '*frontlogs*' -name '*.log' -o -name '*.trace' \))
[ -n "$logs" ] || { echo "no log files under $build"; exit 1; }
found=0
for f in $logs; do
  printf '%s\n' "$secrets" | while IFS= read -r s; do
    [ -n "$s" ] || continue
    if case $s in
      *[!0-9]*) grep -Fq -- "$s" "$f" ;;
      *) LC_ALL=C sed -E "$numbered" "$f" | grep -Eq -- "(^|[^0-9])$s([^0-9]|\$)" ;;
    esac; then
      echo "$f holds a secret (${s%"${s#??}"}...)"
      exit 1
    fi
  done || found=1
done
[ $found -eq 0 ] && echo "$(echo "$logs" | wc -l) log and trace files, no password or token"
exit $found
