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
[ ${#presets[@]} -eq 0 ] && presets=(linux linux-asan linux-tsan fuzz windows)
jobs="$(nproc)"
fuzz_seconds="${ZELK_FUZZ_SECONDS:-20}"
status=0

run_preset() {
  local p=$1
  echo "==== $p ===="
  cmake --preset "$p" >/dev/null || return 1
  cmake --build --preset "$p" -j "$jobs" || return 1
  if [ "$p" = fuzz ]; then
    local corpus="$ZELK_ROOT/build/fuzz/corpus" rc=0 f name
    for f in "$ZELK_ROOT"/build/fuzz/bin/*_fuzz; do
      [ -x "$f" ] || continue
      name=$(basename "$f")
      mkdir -p "$corpus/$name"
      echo "fuzzing $name for ${fuzz_seconds}s"
      if ! "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
          -artifact_prefix="$ZELK_ROOT/build/fuzz/$name-" "$corpus/$name" \
          >"$ZELK_ROOT/build/fuzz/$name.log" 2>&1; then
        tail -n 40 "$ZELK_ROOT/build/fuzz/$name.log"
        rc=1
      else
        tail -n 1 "$ZELK_ROOT/build/fuzz/$name.log"
      fi
    done
    return $rc
  fi
  if [ "$p" = windows ]; then wine_start; fi
  ctest --preset "$p" -j "$jobs" --timeout 900 || return 1
}

trap wine_stop EXIT
bash "$ZELK_ROOT/scripts/format-check.sh" || status=1
for p in "${presets[@]}"; do
  run_preset "$p" || status=1
done
exit $status
