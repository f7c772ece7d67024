#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked keyring of its
# own, so that the real program finds a secure key store on a headless machine.
# The keyring lives in VOMA_KEYRING_HOME when that is set (kept between runs),
# else in a temporary folder that goes with the session. The keyring's password
# comes from VOMA_KEYRING_PASSWORD ("pw" unless set).
keyrings=${VOMA_KEYRING_HOME:-}
if [ -z "$keyrings" ]; then
  keyrings=$(mktemp -d)
  trap 'rm -rf "$keyrings"' EXIT
fi
mkdir -p "$keyrings"
export VOMA_KEYRING_PASSWORD="${VOMA_KEYRING_PASSWORD:-pw}"
dbus-run-session -- sh -c 'printf %s "$VOMA_KEYRING_PASSWORD" | XDG_DATA_HOME="$0" gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' "$keyrings" "$@"
