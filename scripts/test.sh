#!/usr/bin/env bash
# Builds and runs the whole test suite.   BUILD_DIR=<folder> (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
