#!/usr/bin/env bash
# Builds both targets and runs every test: native, AddressSanitizer + UBSan, ThreadSanitizer,
# the Windows DLL under wine, and a short bounded run of each fuzz target; builds the library
# and the tools with clang's thread-safety analysis (the tests need GBK literals, which clang
# cannot make).
#   scripts/test.sh                 everything
#   scripts/test.sh linux windows   only these presets
#                                   (linux linux-asan linux-tsan clang-thread-safety fuzz windows)
set -euo pipefail
ZELK_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ZELK_ROOT"
"$ZELK_ROOT/scripts/install-deps.sh"
. "$ZELK_ROOT/scripts/wine-env.sh"

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(linux linux-asan linux-tsan clang-thread-safety fuzz windows)
jobs="$(nproc)"
status=0

# Seconds of each fuzz target (about four minutes in all); ZELK_FUZZ_SECONDS
# gives every target that many instead.
declare -A fuzz_seconds=(
  [uni_entry_fuzz]=40 [mapping_load_fuzz]=30 [answer_rules_fuzz]=25 [request_rules_fuzz]=25
  [pack_fuzz]=20 [ini_file_fuzz]=15 [station_info_fuzz]=15 [cipher_fuzz]=10
  [number_text_fuzz]=10 [date_time_fuzz]=10 [kwfront_check_fuzz]=20)
# libFuzzer flags a target needs beyond the common ones. The counter stand-in keeps every
# connection and token it handed out, so each of uni_entry_fuzz's inputs allocates more than
# it frees and a leak check after every new input would cost more than the fuzzing; leaks
# still fail the run when it ends.
declare -A fuzz_flags=([uni_entry_fuzz]="-detect_leaks=0")

# Each target from its seeds (copied into build/, which also keeps what earlier runs found)
# with its dictionary. Any report (AddressSanitizer, UndefinedBehaviorSanitizer, a leak, a
# time-out, an abort) ends the target with a non-zero status and fails the step.
run_fuzz() {
  local out="$ZELK_ROOT/build/fuzz" rc=0 f name seconds corpus
  local targets=("$out"/bin/*_fuzz)
  if [ ! -x "${targets[0]}" ]; then
    echo "no fuzz targets in $out/bin"
    return 1
  fi
  for f in "${targets[@]}"; do
    name=$(basename "$f")
    seconds="${ZELK_FUZZ_SECONDS:-${fuzz_seconds[$name]:-15}}"
    corpus="$out/corpus/$name"
    mkdir -p "$corpus"
    if [ -d "$ZELK_ROOT/fuzz/corpus/$name" ]; then
      cp -r "$ZELK_ROOT/fuzz/corpus/$name/." "$corpus/" || return 1
    fi
    local extra=(${fuzz_flags[$name]:-})
    if [ -f "$ZELK_ROOT/fuzz/dict/$name.dict" ]; then
      extra+=(-dict="$ZELK_ROOT/fuzz/dict/$name.dict")
    fi
    echo "fuzzing $name for ${seconds}s"
    if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$f" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 "${extra[@]}" -artifact_prefix="$out/$name-" "$corpus" \
        >"$out/$name.log" 2>&1; then
      tail -n 40 "$out/$name.log"
      rc=1
    else
      grep -a "DONE" "$out/$name.log" | tail -n 1
    fi
  done
  return $rc
}

run_preset() {
  local p=$1
  echo "==== $p ===="
  cmake --preset "$p" >/dev/null || return 1
  if [ "$p" = clang-thread-safety ]; then
    # The locks are the library's and the tools': their targets, not the tests, which this
    # build cannot run anyway.
    cmake --build --preset "$p" -j "$jobs" --target front_machine i_zelk_asyn_test_hooks ||
      return 1
    echo "clang-thread-safety: built clean with -Wthread-safety -Werror=thread-safety"
    return 0
  fi
  cmake --build --preset "$p" -j "$jobs" || return 1
  if [ "$p" = fuzz ]; then
    run_fuzz
    return
  fi
  if [ "$p" = windows ]; then wine_start; fi
  ctest --preset "$p" -j "$jobs" --timeout 900 || return 1
}

trap wine_stop EXIT
bash "$ZELK_ROOT/scripts/format-check.sh" || status=1
for p in "${presets[@]}"; do
  started=$SECONDS
  run_preset "$p" || status=1
  echo "==== $p: $((SECONDS - started)) s ===="
done
exit $status
