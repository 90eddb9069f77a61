# What the benchmark's scripts share, defined once: the speed bounds, the folder of the builds the
# bounds are checked on, and the benchmark's own build. Sourced by bench/run, bench/instructions,
# bench/check-builds and bench/check-budget, from the repository's root; the documents name these
# rather than restate them.
# shellcheck shell=bash disable=SC2034

# The bounds, in percent of instructions on any workload of bench/instructions. Every way of
# building pila (bench/builds) executes at most builds_bound percent more than the Release build,
# the build without link-time optimisation (no-lto), which calls what the others inline, at most
# no_lto_bound percent more; and the Release build at most budget_bound percent more than its
# line in bench/budget.
builds_bound=5
no_lto_bound=25
budget_bound=2

# Where bench/check-builds makes every build by default and bench/check-budget its Release build
# (release below it), for a developer and for CI alike: the budget is written and checked from
# this one folder, so that the path, which a few instructions follow, stays the same.
builds_dir=build-bench

# Configures the benchmark's build, Release in build-bench/ with the benchmark's programs
# (bench/workloads.cpp, bench/measure.cpp) and without the tests, and builds the targets given,
# every target without any.
#   build_bench [TARGET...]
build_bench() {
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPILA_BUILD_TESTS=OFF -DPILA_BUILD_BENCH=ON >/dev/null
  cmake --build build-bench -j "$(nproc)" "${targets[@]}" >/dev/null
}
