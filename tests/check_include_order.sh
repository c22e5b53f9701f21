#!/bin/sh
# Fails on an include that runs against the layers of the library, lowest first:
#   platform < common < log < pack < mapping, gateway < sync < async < host
# mapping and gateway are peers that never include each other; async may use what sync
# offers it, sync never includes async. include/ (the public header) may be included from
# anywhere. Outside the layers: testing/ (test support, for the library's tests only), tests/,
# tools/, sim/, bench/ and fuzz/, which the library never includes.
#   check_include_order.sh SOURCE_DIR
set -eu
cd "$1"

rank() {
  case $1 in
    platform) echo 0 ;;
    common) echo 1 ;;
    log) echo 2 ;;
    pack) echo 3 ;;
    mapping | gateway) echo 4 ;;
    sync) echo 5 ;;
    async) echo 6 ;;
    host) echo 7 ;;
    *) echo -1 ;;
  esac
}

layers="platform common log pack mapping gateway sync async host"
bad=0
checked=0
for layer in $layers; do
  [ -d "$layer" ] || continue
  from=$(rank "$layer")
  for file in $(find "$layer" -type f \( -name '*.h' -o -name '*.cc' \) | sort); do
    case $(basename "$file") in
      *test*) test_file=1 ;;
      *) test_file=0 ;;
    esac
    # "dir/name.h" includes only: <...> ones are outside the tree.
    for dir in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' "$file" |
                 sort -u); do
      checked=$((checked + 1))
      to=$(rank "$dir")
      reason=""
      if [ "$to" -ge 0 ]; then
        if [ "$dir" = "$layer" ]; then
          :
        elif [ "$layer" = async ] && [ "$dir" = sync ]; then
          :
        elif [ "$to" -gt "$from" ]; then
          reason="$layer may not include $dir, a layer above it"
        elif [ "$to" -eq "$from" ]; then
          reason="$layer and $dir are peers: neither includes the other"
        fi
      else
        case $dir in
          include) ;;
          testing) [ $test_file -eq 1 ] || reason="only tests use testing/" ;;
          *) reason="the library never includes $dir/" ;;
        esac
      fi
      if [ -n "$reason" ]; then
        grep -n "#[[:space:]]*include[[:space:]]*\"$dir/" "$file" | while IFS= read -r line; do
          echo "$file:$line: $reason"
        done
        bad=1
      fi
    done
  done
done
if [ $bad -ne 0 ]; then
  echo "includes against the layer order (platform < common < log < pack < mapping, gateway < sync < async < host)"
  exit 1
fi
echo "include order ok: every include of $layers runs down the layers"
