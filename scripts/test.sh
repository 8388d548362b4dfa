#!/usr/bin/env bash
# Builds and runs the whole test suite.   BUILD_DIR=<folder> (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
# Cache keys name the checkout's paths relatively, so that a fresh clone in
# another folder (as CI's) finds what an earlier build cached.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
