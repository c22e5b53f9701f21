#!/usr/bin/env bash
# Builds the native release build with the benchmarks and runs each of them; ends with the
# ratio lines of all of them, one each, as "ratio NAME MEDIAN MIN MAX GOAL" (GOAL "<=x" when
# lower is better, ">=x" when higher is better).
#   scripts/bench.sh                 every benchmark
#   scripts/bench.sh log_bench ...   only these
set -euo pipefail
ZELK_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ZELK_ROOT"
"$ZELK_ROOT/scripts/install-deps.sh"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELK_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  while IFS= read -r f; do names+=("$(basename "$f")"); done < <(find build/bench/bin -name '*_bench' -type f -perm -u+x | sort)
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
for n in "${names[@]}"; do
  f=$(find build/bench/bin -name "$n" -type f | head -n 1)
  echo "==== $n ===="
  if [ -z "$f" ]; then
    echo "no benchmark named $n" >&2
    status=1
    continue
  fi
  # A binary that fails is reported; the others still run and their ratios are still shown.
  if ! (cd "$(dirname "$f")" && "./$n") | tee -a "$out"; then
    echo "$n failed" >&2
    status=1
  fi
done
# The latency distributions of async_bench's runs, drawn as one picture.
case " ${names[*]} " in
  *" async_bench "*)
    build/bench/bin/latency_svg build/bench/bin/async_bench/async_latency.tsv \
      build/async_latency.svg ;;
esac
echo "==== ratios ===="
# The table's colour codes may run into the line after it.
sed 's/\x1b\[[0-9;]*m//g' "$out" | grep '^ratio ' || true
exit $status
