#!/bin/sh
# Holds the public header, the .def file and the built library's export table against each
# other: the header's exports and ordinals are the .def's (a line "; not defined yet: "
# names one the library does not define yet); the library exports every other .def name (on
# Windows at its ordinal) and none of the undefined ones; and the library imports the host
# message library by name (Windows r9sdk.dll; Linux DT_NEEDED libr9sdk.so, RUNPATH $ORIGIN).
#   check_exports.sh windows|linux LIBRARY HEADER DEF
set -eu
target=$1
lib=$2
header=$3
def=$4

# "Name:ordinal" of every function-pointer type, the ordinal taken from the "@ordinal"
# comment before its name.
from_header=$(awk '
  match($0, /@[0-9]+/) { ordinal = substr($0, RSTART + 1, RLENGTH - 1) }
  /typedef/ {
    name = ""
    if (match($0, /\*[ ]*[A-Za-z]+Fn\)/)) name = substr($0, RSTART + 1, RLENGTH - 4)
    else if (match($0, /LegacyExportFn [A-Za-z]+Fn/)) name = substr($0, RSTART + 15, RLENGTH - 17)
    gsub(/ /, "", name)
    if (name != "" && ordinal != "") print name ":" ordinal
    ordinal = ""
  }' "$header" | sort)
declared=$(sed -n 's/^ZELK_EXPORT [a-z]* ZELK_STDCALL \([A-Za-z]*\)(.*/\1/p' "$header" | sort)
defined=$(sed -n 's/^[[:space:]]*\([A-Za-z]*\)=[A-Za-z]*@[0-9]* @\([0-9]*\).*/\1:\2/p' "$def" | sort)
pending=$(sed -n 's/^; not defined yet: \([A-Za-z]*\)=[A-Za-z]*@[0-9]* @\([0-9]*\).*/\1:\2/p' "$def" |
          sort)

fail=0
if [ "$(printf '%s\n' "$from_header" | cut -d: -f1)" != "$declared" ]; then
  echo "the header's function types and its declarations name different exports"; fail=1
fi
if [ "$from_header" != "$(printf '%s\n%s\n' "$defined" "$pending" | sed '/^$/d' | sort)" ]; then
  echo "the header and $def disagree on the exports or their ordinals:"
  printf '%s\n' "$from_header" >/tmp/zelk_exports_header.$$
  printf '%s\n%s\n' "$defined" "$pending" | sed '/^$/d' | sort >/tmp/zelk_exports_def.$$
  diff /tmp/zelk_exports_header.$$ /tmp/zelk_exports_def.$$ || true
  rm -f /tmp/zelk_exports_header.$$ /tmp/zelk_exports_def.$$
  fail=1
fi

if [ "$target" = windows ]; then
  dump=$(i686-w64-mingw32-objdump -p "$lib")
  base=$(printf '%s\n' "$dump" | sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p')
  # "[Ordinal/Name Pointer] Table" lists "[index] name"; the ordinal is index + base.
  table=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n "s/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)\$/\2:\1/p" |
          while IFS=: read -r n i; do echo "$n:$((i + base))"; done)
  exported() { printf '%s\n' "$table" | grep -q "^$1:"; }
  at_ordinal() { printf '%s\n' "$table" | grep -qx "$1"; }
  if ! printf '%s\n' "$dump" | grep -q "DLL Name: r9sdk.dll"; then
    echo "no import of r9sdk.dll"; fail=1
  fi
else
  table=$(nm -D --defined-only "$lib")
  exported() { printf '%s\n' "$table" | grep -Eq " T $1\$"; }
  at_ordinal() { exported "${1%%:*}"; }
  dynamic=$(readelf -d "$lib")
  if ! printf '%s\n' "$dynamic" | grep -q "(NEEDED).*\[libr9sdk.so\]"; then
    echo "no DT_NEEDED libr9sdk.so"; fail=1
  fi
  if ! printf '%s\n' "$dynamic" | grep -q "(RUNPATH).*\[\$ORIGIN\]"; then
    echo "no RUNPATH \$ORIGIN"; fail=1
  fi
fi
for pair in $defined; do
  if ! at_ordinal "$pair"; then
    echo "missing export ${pair%%:*} (ordinal ${pair##*:})"; fail=1
  fi
done
for pair in $pending; do
  name=${pair%%:*}
  if exported "$name"; then
    echo "$name is defined now: drop the \"; not defined yet: \" of its line in $def"; fail=1
  fi
done
# The trace and test builds' own exports stay out of the library hosts load.
for name in ZelkTrace_SetSink ZelkTest_SetClock ZelkTest_AdvanceClock ZelkTest_SetLastMsgID; do
  if exported "$name"; then
    echo "$lib exports $name, which only the trace or test build may"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "export table ok: $(echo $defined | wc -w) exports," \
  "$(echo $pending | wc -w) declared and not defined yet"
exit $fail
