#!/usr/bin/env bash
# Builds Voma and runs every test headless: the full build with the tests of the
# application and the program, each test alone and then each program as one whole
# process, and the domain and state with their tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, each program as a few processes sharing its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
# The compiler cache lives with the user, so later runs on this machine start warm.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/voma-ccache}"
# Paths relative to the checkout, so that another clone of the tree hits the same cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="${XDG_CACHE_HOME_FOR_BUILD:-$scratch/cache}" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software TZ=Asia/Shanghai

# Tests want a quick compile more than fast code: no optimisation, little debug info,
# and the QML as bytecode only (the same QML, without the C++ that qmlcachegen can
# make of its bindings, which was a third of a cold build).
# The domain and state suites are built and run once, in the sanitizer build below.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DVOMA_BUILD_CORE_TESTS=OFF -DVOMA_QML_AOT=OFF >/dev/null
cmake --build build-test -j "$jobs"
# The application's tests mostly wait: for a page to slide in, a write to land, a
# worker to answer. Three of them share a core.
tests_per_core=3
ctest --test-dir build-test --output-on-failure -j "$((tests_per_core * jobs))"
# The document viewer's page in its web engine, on a virtual display of its own.
scripts/viewer_page_tests.sh build-test --gtest_brief=1

# The host's plain Win32 parts, cross-built with mingw-w64; their tests run
# under Wine, in a Wine prefix of their own that goes with the scratch folder.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake -S host/win -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/host/win/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-win -j "$jobs"
  wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
  if [[ -x $wine ]]; then
    # The window tests need a display: a private virtual one, ended with the tests.
    WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      timeout 600 xvfb-run -a "$wine" build-win/voma_win_tests.exe 2> >(grep -v "X connection" >&2)
    WINEPREFIX="$scratch/wine" "$(dirname "$(readlink -f "$wine")")/wineserver" -k 2>/dev/null || true
  fi
fi

# Under the sanitizers a program's start costs a second, so each test program runs
# as a few processes that share its tests out rather than one process per test;
# a test then also meets what the tests before it in its process left behind.
shards=$((2 * jobs > 4 ? 2 * jobs : 4))
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DVOMA_SANITIZE=ON -DVOMA_BUILD_UI=OFF -DVOMA_TEST_SHARDS="$shards" >/dev/null
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The plain build's ctest gives every test a process of its own. Run whole, a test
# also meets what the tests before it in its process left behind: a global set, a
# cache, a task still suspended when its owner went away. (The sanitizer build's
# shards above already run that way.) They run as three processes per core,
# sharing the tests out, for the same reason as above.
runs=()
shards=$((tests_per_core * jobs))
for shard in $(seq 0 $((shards - 1))); do
  runs+=("GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard build-test/app/voma_app_tests")
done
runs+=("build-test/host/voma_host_channel_tests")
pids=()
for i in "${!runs[@]}"; do
  env ${runs[$i]} --gtest_brief=1 >"$scratch/whole_$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!runs[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "voma test: ${runs[$i]} failed when run whole:"
    tail -n 60 "$scratch/whole_$i.log"
    failed=1
  fi
done
exit "$failed"
