#!/usr/bin/env bash
# Builds the Windows hardware-key provider with the MinGW cross compiler, linked
# into the Windows parts' test program as CI builds it, so a change to it is
# checked without a Windows machine.
# Installs the cross compiler on first use (Debian: g++-mingw-w64-x86-64-posix).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y -q g++-mingw-w64-x86-64-posix >/dev/null
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cmake -S "$root/host/win" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/host/win/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$out" --target voma_win_tests >/dev/null
echo "windows hardware-key provider: builds and links"
