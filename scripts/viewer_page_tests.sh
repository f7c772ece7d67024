#!/usr/bin/env bash
# Runs the viewer page's web engine tests on a virtual display.
# Usage: scripts/viewer_page_tests.sh [build folder] [gtest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
export QT_QUICK_BACKEND=software
exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$build/app/voma_viewer_page_tests" "$@"
