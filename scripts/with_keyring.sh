#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked keyring of its
# own, so that the real program finds a secure key store on a headless machine.
# The keyring lives in a temporary folder and goes with the session.
keyrings=$(mktemp -d)
trap 'rm -rf "$keyrings"' EXIT
dbus-run-session -- sh -c 'echo -n pw | XDG_DATA_HOME="$0" gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' "$keyrings" "$@"
