#!/usr/bin/env bash
# Builds both targets and runs every test: native, AddressSanitizer + UBSan, ThreadSanitizer,
# the Windows DLL under wine, and a short bounded run of each fuzz target.
#   scripts/test.sh                 everything
#   scripts/test.sh linux windows   only these presets (linux linux-asan linux-tsan windows fuzz)
set -euo pipefail
ZELK_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ZELK_ROOT"
"$ZELK_ROOT/scripts/install-deps.sh"
. "$ZELK_ROOT/scripts/wine-env.sh"

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(linux linux-asan linux-tsan windows fuzz)
jobs="$(nproc)"
fuzz_seconds="${ZELK_FUZZ_SECONDS:-20}"
status=0

run_preset() {
  local p=$1
  echo "==== $p ===="
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  if [ "$p" = fuzz ]; then
    local corpus="$ZELK_ROOT/build/fuzz/corpus"
    for f in "$ZELK_ROOT"/build/fuzz/bin/*_fuzz; do
      [ -x "$f" ] || continue
      mkdir -p "$corpus/$(basename "$f")"
      echo "fuzzing $(basename "$f") for ${fuzz_seconds}s"
      "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        "$corpus/$(basename "$f")" 2>&1 | tail -n 2
    done
    return
  fi
  [ "$p" = windows ] && wine_start
  ctest --preset "$p" -j "$jobs"
}

trap wine_stop EXIT
for p in "${presets[@]}"; do
  run_preset "$p" || status=1
done
exit $status
