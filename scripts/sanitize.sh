#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, as CI does after the
# set-up and the test run (scripts/setup.sh must have run first: it installs
# the packages and fetches mstch's source into <BUILD_DIR>/_deps).
#   address  every test with AddressSanitizer, UndefinedBehaviorSanitizer and
#            LeakSanitizer, in build-asan, where every benchmark is built too
#            (not run), so that none stops building unseen
#   thread   the transport, SDK and embedded-server tests with
#            ThreadSanitizer, in build-tsan
# No argument runs both. Builds have line tables and go through ccache; the
# AddressSanitizer build is not optimised: with both sanitizers, -O1 doubled
# its compile time and saved its tests less than a tenth of that. Each test
# program runs once with all its cases (PROJECT_TEST_PER_PROGRAM), since a
# sanitized process costs more to start and end than most cases to run.
#   BUILD_DIR=<folder> the set-up build whose _deps are reused (default build)
#   JOBS=<n> parallel compile and test jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
base=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(address thread)

# The set-up's downloads (mstch's source, the npm packages of the tests) are
# shared with the sanitizer builds through their _deps folder.
configure() {
  local dir=$1 flags="$2 -g1"
  shift 2
  mkdir -p "$dir"
  [ -e "$dir/_deps" ] || ln -s "$PWD/$base/_deps" "$dir/_deps"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DPROJECT_TEST_PER_PROGRAM=ON \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "$@"
}

# The programs whose tests run under ThreadSanitizer.
thread_tests=(nvrlink_transport_test nvrlink_sdk_test nvrlink_sdk_shared_test nvrlink_c_test
  qor_protocol_server_test)

for mode in "${modes[@]}"; do
  case $mode in
  address)
    configure build-asan -O0 -DPROJECT_SANITIZE=ON -DPROJECT_BUILD_BENCH=ON
    cmake --build build-asan -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j"$jobs"
    ;;
  thread)
    configure build-tsan -O1 -DPROJECT_SANITIZE=thread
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
