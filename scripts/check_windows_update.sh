#!/usr/bin/env bash
# Builds the Windows update installer start (signature and publisher check, then a
# detached start) with the MinGW cross compiler and links it against wintrust and
# crypt32, so a change to it is checked without a Windows machine.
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
#include "signed_installer.h"
int main() { return voma::win::startSignedInstaller(L"missing.exe", L"/SILENT", L"VOMA") ? 0 : 1; }
CPP
"$cxx" -std=c++20 -Wall -Wextra -Werror -I"$root/app/state/update/win" "$out/probe.cpp" \
  "$root/app/state/update/win/signed_installer.cpp" -lwintrust -lcrypt32 -static -o "$out/probe.exe"
echo "windows update installer start: builds and links"
