#!/usr/bin/env bash
# Renders every screen in English, Russian and Chinese, light and dark, into shots/
# (or the folder given first); a second argument renders only the screens whose
# names start with it, e.g. "wizard-" or "currency-".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/voma-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The same build as the tests', so that drawing the screens costs no second compile.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" >/dev/null
cmake --build build-test -j "$(nproc)" --target voma_shots
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build-test/app/voma_shots "${1:-shots}" ${2:+"$2"}
# The document viewer's pages are drawn by the web engine, which needs a display.
QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}" QT_QUICK_BACKEND=software \
  xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb build-test/app/voma_shots --web "${1:-shots}" ${2:+"$2"}
echo "voma shots: written to ${1:-shots}/"
