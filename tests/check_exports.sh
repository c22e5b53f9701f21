#!/bin/sh
# Checks the export table of the built library: names, and ordinals on Windows.
set -eu
target=$1
lib=$2
expected="GetStockHolder:3 GetFundInfo:4 GetHisCurrentsInfo:5 GetCurrentsInfo:6 GetBusinessInfo:7
GetStockInfo:8 GetRealInfo:9 GetEntrustInfo:10 Withdraw:11 Entrust:12 SetPassword:13
UniEntry:14 DelConnect:15 TestConnect:16 AddConnect:17"
fail=0
if [ "$target" = windows ]; then
  dump=$(i686-w64-mingw32-objdump -p "$lib")
  base=$(printf '%s\n' "$dump" | sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p')
  # "[Ordinal/Name Pointer] Table" lists "[index] name"; the ordinal is index + base.
  table=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n "s/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)\$/\2:\1/p" |
          while IFS=: read -r n i; do echo "$n:$((i + base))"; done)
  for pair in $expected; do
    if ! printf '%s\n' "$table" | grep -qx "$pair"; then
      echo "missing export ${pair%%:*} at ordinal ${pair##*:}"; fail=1
    fi
  done
else
  table=$(nm -D --defined-only "$lib")
  for pair in $expected; do
    name=${pair%%:*}
    if ! printf '%s\n' "$table" | grep -Eq " T $name\$"; then
      echo "missing export $name"; fail=1
    fi
  done
fi
[ $fail -eq 0 ] && echo "export table ok"
exit $fail
