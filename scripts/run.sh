#!/usr/bin/env bash
# Builds Voma and starts it; every argument is passed to the program.
# Without a display it says so and runs on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/voma-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

program=(build/host/voma)
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "voma: no display found; running on a virtual display (Xvfb)" >&2
  program=(xvfb-run -a -s "-screen 0 1600x900x24" "${program[@]}")
fi
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  # No desktop session means no secure key store: start a private one whose
  # keyring is kept with the user's data, so books stay readable between runs.
  echo "voma: no desktop session found; starting a private key store" >&2
  export VOMA_KEYRING_HOME="${VOMA_KEYRING_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/voma-keyring}"
  program=(bash scripts/with_keyring.sh "${program[@]}")
fi
exec "${program[@]}" "$@"
