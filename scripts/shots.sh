#!/usr/bin/env bash
# Renders every screen in English, Russian and Chinese, light and dark, into shots/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/voma-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target voma_shots
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/app/voma_shots "${1:-shots}"
echo "voma shots: written to ${1:-shots}/"
