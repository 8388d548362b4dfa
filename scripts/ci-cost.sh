#!/usr/bin/env bash
# Measures what a CI run costs: the steps of .ci/run on a fresh clone of
# HEAD, each under GNU time, with a compiler cache of its own.
#   ./scripts/ci-cost.sh          cold: an empty cache, then the same steps
#                                 again on a second fresh clone (warm)
#   RUNS=1 ./scripts/ci-cost.sh   cold only
#   COST_CACHE=<folder>           the compiler cache to use and keep (a run
#                                 on a folder that a first run filled is warm)
# Prints wall and CPU (user + system) seconds by step and in all; CI's
# budget is the CPU time, since it may have only 2 cores. Needs the set-up's
# packages (GNU time among them).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR=${COST_CACHE:-$work/ccache}

for run in $(seq "$runs"); do
  name=cold
  [ "$run" -eq 1 ] && [ ! -d "$CCACHE_DIR" ] || name=warm
  clone="$work/clone-$run"
  git clone -q --no-checkout "$repo" "$clone"
  git -C "$clone" checkout -q "$(git -C "$repo" rev-parse HEAD)"
  echo "== $name run ($(nproc) processors)"
  printf '%-28s %9s %9s %9s\n' step wall user+sys CPU-min
  total_wall=0
  total_cpu=0
  # The steps of .ci/run, one by one.
  for step in scripts/setup.sh scripts/test.sh "scripts/sanitize.sh address" "scripts/sanitize.sh thread"; do
    log="$work/$name-${step//[ \/]/_}.log"
    # shellcheck disable=SC2086
    (cd "$clone" && /usr/bin/time -o "$log.time" -f '%e %U %S' $step > "$log" 2>&1) || {
      echo "$step failed; its output: $log" >&2
      trap - EXIT
      exit 1
    }
    read -r wall user sys < <(tail -n 1 "$log.time")
    awk -v s="$step" -v w="$wall" -v u="$user" -v y="$sys" \
      'BEGIN { printf "%-28s %9.0f %9.0f %9.1f\n", s, w, u + y, (u + y) / 60 }'
    total_wall=$(awk -v a="$total_wall" -v b="$wall" 'BEGIN { print a + b }')
    total_cpu=$(awk -v a="$total_cpu" -v b="$user" -v c="$sys" 'BEGIN { print a + b + c }')
  done
  awk -v w="$total_wall" -v c="$total_cpu" 'BEGIN { printf "%-28s %9.0f %9.0f %9.1f\n", "total", w, c, c / 60 }'
done
