#!/bin/sh
# Checks that the built message library stand-in exports exactly its four functions, by their
# undecorated names.
set -eu
target=$1
lib=$2
expected="GetPackVersion
NewESBMessage
NewPacker
NewUnPacker"
if [ "$target" = windows ]; then
  names=$(i686-w64-mingw32-objdump -p "$lib" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
else
  names=$(nm -D --defined-only "$lib" | awk '{ print $3 }' | sort)
fi
if [ "$names" != "$expected" ]; then
  echo "exports differ; expected:"; echo "$expected"; echo "found:"; echo "$names"
  exit 1
fi
echo "export table ok"
