#!/bin/sh
# The Linux library runs its start-up from a load constructor, before the dynamic
# initialisers of the other objects in it: one of those running afterwards would undo what
# start-up stored. So the library may hold none; globals must be constant-initialised or
# made on first use (a function-local static).
set -eu
lib=$1
found=$(nm "$lib" | sed -n 's/.* _GLOBAL__sub_I_\(.*\)$/\1/p')
if [ -n "$found" ]; then
  echo "dynamic initialisers in $lib:"
  printf '  %s\n' $found
  exit 1
fi
echo "no dynamic initialisers"
