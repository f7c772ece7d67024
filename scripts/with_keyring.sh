#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked keyring of its
# own, so that the real program finds a secure key store on a headless machine.
# The keyring lives in VOMA_KEYRING_HOME when that is set (kept between runs),
# else in a temporary folder that goes with the session. The keyring's password
# comes from VOMA_KEYRING_PASSWORD ("pw" unless set).
# The keyring daemon keeps its control socket in a runtime folder of its own:
# sessions started side by side would otherwise share $XDG_RUNTIME_DIR/keyring,
# and one daemon leaving removes the socket folder another is binding in, which
# leaves that session with a keyring it cannot unlock.
keyrings=${VOMA_KEYRING_HOME:-}
daemon_runtime=$(mktemp -d)
if [ -z "$keyrings" ]; then
  keyrings=$(mktemp -d)
  trap 'rm -rf "$keyrings" "$daemon_runtime"' EXIT
else
  trap 'rm -rf "$daemon_runtime"' EXIT
fi
mkdir -p "$keyrings"
chmod 700 "$daemon_runtime"
export VOMA_KEYRING_PASSWORD="${VOMA_KEYRING_PASSWORD:-pw}"
dbus-run-session -- sh -c 'printf %s "$VOMA_KEYRING_PASSWORD" | XDG_DATA_HOME="$0" XDG_RUNTIME_DIR="$1" gnome-keyring-daemon --unlock --components=secrets >/dev/null; shift; exec "$@"' "$keyrings" "$daemon_runtime" "$@"
