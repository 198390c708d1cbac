#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each one for a bounded time on its seed corpus, all in parallel. Any crash, leak,
# timeout or broken property fails the run; the input that did it is left in
# <build>/fuzz/artifacts/ with the target's log.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGETs default to every target that was built.
# GARBWISE_FUZZ_BUILD_DIR chooses the build folder (default build-fuzz beside the sources).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
build=${GARBWISE_FUZZ_BUILD_DIR:-$root/build-fuzz}

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is not installed; nothing to fuzz" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGARBWISE_FUZZ=ON -DGARBWISE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)"

bin="$build/fuzz"
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for t in fuzz_ini fuzz_skin fuzz_registry fuzz_icon fuzz_render fuzz_profile fuzz_socket; do
    [ -x "$bin/$t" ] && targets+=("$t")
  done
fi

# Seeds beyond the target's own corpus: the bundled skins and language file, the test images.
extra_seeds() {
  case "$1" in
    fuzz_ini) echo "$root/data" ;;
    fuzz_skin | fuzz_render) echo "$root/data/skins $root/tests/inputs/tools" ;;
    fuzz_icon) echo "$root/tests/inputs/image-corpus $root/tests/inputs/draw" ;;
  esac
}
# libpng reserves a damaged chunk's declared length (up to 2 GB) before it finds the file too short:
# a reservation that stays untouched and is freed at once, but that AddressSanitizer counts, so the
# targets that decode pictures get room for one such block.
limits() {
  case "$1" in
    fuzz_icon | fuzz_skin | fuzz_render) echo "-rss_limit_mb=4096 -malloc_limit_mb=2560" ;;
    *) echo "-rss_limit_mb=2048" ;;
  esac
}
dictionary() {
  case "$1" in
    fuzz_ini | fuzz_skin | fuzz_render) echo "-dict=$root/fuzz/skin.dict" ;;
    fuzz_registry) echo "-dict=$root/fuzz/registry.dict" ;;
    fuzz_profile) echo "-dict=$root/fuzz/profile.dict" ;;
    fuzz_socket) echo "-dict=$root/fuzz/socket.dict" ;;
  esac
}

mkdir -p "$bin/artifacts"
pids=()
for t in "${targets[@]}"; do
  work="$bin/corpus/$t"
  mkdir -p "$work"
  seeds=("$root/fuzz/corpus/$t")
  for s in $(extra_seeds "$t"); do
    [ -d "$s" ] && seeds+=("$s")
  done
  # New inputs go to the first folder, in the build tree; the seed folders are only read.
  LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" QT_QPA_PLATFORM=offscreen "$bin/$t" -max_total_time="$seconds" $(limits "$t") -timeout=20 \
    -max_len=16384 -print_final_stats=1 $(dictionary "$t") \
    -artifact_prefix="$bin/artifacts/$t-" "$work" "${seeds[@]}" >"$bin/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$bin/$t.log" | grep -Eo '[0-9]+$') runs in ${seconds}s, no crash"
  else
    status=1
    echo "$t: FAILED (log $bin/$t.log, input in $bin/artifacts/)" >&2
    tail -n 40 "$bin/$t.log" >&2
  fi
done
exit $status
