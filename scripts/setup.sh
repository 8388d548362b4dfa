#!/usr/bin/env bash
# Installs every build and test dependency from Debian's archive, fetches
# mstch's source tarball and builds all deliverables.
#   BUILD_DIR=<folder> (default: build); further arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
build_dir=${BUILD_DIR:-build}

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev
  libboost1.81-all-dev libboost-json1.81-dev
  libprotobuf-dev protobuf-compiler
  nlohmann-json3-dev libfmt-dev libcereal-dev libssl-dev openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libspdlog-dev
  ifupdown
  valgrind
  socat netcat-openbsd nginx-light apache2 wrk iproute2 util-linux curl python3
  tzdata mount time
)
# Node.js runs the reference peers of several tests. A machine that already
# has it (with npm, as the NodeSource build ships it) keeps it: Debian's npm
# package conflicts with that build.
command -v npm > /dev/null || packages+=(nodejs npm)
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"

scripts/fetch-mstch.sh "$build_dir/_deps"
# The reference Mustache implementation of the templating library's tests, and
# the WebSocket server of the protocol library's tests.
npm install --prefix "$build_dir/_deps/npm" --no-save --no-audit --no-fund mustache@4.2.0 ws@8.18.0
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir"
