#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, as CI does after the
# set-up and the test run (scripts/setup.sh must have run first: it installs
# the packages and fetches mstch's source into <BUILD_DIR>/_deps).
#   address  every test with AddressSanitizer, UndefinedBehaviorSanitizer and
#            LeakSanitizer, in build-asan
#   thread   the transport and SDK tests with ThreadSanitizer, in build-tsan
# No argument runs both. Builds are -O1 with line tables, through ccache.
#   BUILD_DIR=<folder> the set-up build whose _deps are reused (default build)
#   JOBS=<n> parallel compile and test jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."
# Cache keys name the checkout's paths relatively, so that a fresh clone in
# another folder (as CI's) finds what an earlier build cached.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
base=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(address thread)

# The set-up's downloads (mstch's source, the npm packages of the tests) are
# shared with the sanitizer builds through their _deps folder.
configure() {
  local dir=$1
  shift
  mkdir -p "$dir"
  [ -e "$dir/_deps" ] || ln -s "$PWD/$base/_deps" "$dir/_deps"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    "-DCMAKE_C_FLAGS=-O1 -g1" "-DCMAKE_CXX_FLAGS=-O1 -g1" "$@"
}

# The programs whose tests run under ThreadSanitizer.
thread_tests=(nvrlink_transport_test nvrlink_sdk_test nvrlink_sdk_shared_test nvrlink_c_test)

for mode in "${modes[@]}"; do
  case $mode in
  address)
    configure build-asan -DPROJECT_SANITIZE=ON
    cmake --build build-asan -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j"$jobs"
    ;;
  thread)
    configure build-tsan -DPROJECT_SANITIZE=thread
    cmake --build build-tsan -j"$jobs" --target "${thread_tests[@]}"
    labels=$(IFS='|'; echo "^(${thread_tests[*]})\$")
    # ThreadSanitizer needs the smaller address randomisation of setarch -R
    # on kernels that randomise mmap with more bits than it expects.
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L "$labels"
    ;;
  *)
    echo "usage: $0 [address] [thread]" >&2
    exit 2
    ;;
  esac
done
