#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang (installing clang and
# its sanitizer runtimes from Debian's archive) in build-fuzz, and runs each
# for a while on a copy of its corpus. A crashing input is left in
# build-fuzz/findings/<target>/; once fixed, it belongs in the target's corpus.
#   fuzz.sh [seconds per target, default 60] [target names, default all]
#   BUILD_DIR=<folder> the set-up build whose _deps are reused (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
base=${BUILD_DIR:-build}
seconds=${1:-60}
shift || true

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends clang libclang-rt-dev
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROJECT_FUZZ=ON \
  "-DMSTCH_TARBALL=$PWD/$base/_deps/mstch_1.0.2.orig.tar.gz"
cmake --build build-fuzz --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$work" "$findings"
  echo "== $target, $seconds s"
  build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$target"
done
