#!/usr/bin/env bash
# Builds the Windows hardware-key provider with the MinGW cross compiler and links
# it against ncrypt, so a change to it is checked without a Windows machine.
# Installs the cross compiler on first use (Debian: g++-mingw-w64-x86-64-posix).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y -q g++-mingw-w64-x86-64-posix >/dev/null
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cat >"$out/probe.cpp" <<'CPP'
#include "hardware_key_provider.h"
int main() { return voma::platformHardwareKeyProvider()->available() ? 0 : 1; }
CPP
"$cxx" -std=c++20 -Wall -Wextra -Werror -I"$root/host" "$out/probe.cpp" \
  "$root/host/win/tpm_hardware_key.cpp" -lncrypt -static -o "$out/probe.exe"
echo "windows hardware-key provider: builds and links"
