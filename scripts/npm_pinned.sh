#!/usr/bin/env bash
# Installs npm packages at pinned versions into a folder outside git, for the
# build to copy; nothing is fetched while the program runs. Idempotent: quiet
# when the pinned versions are already there.
# Usage: scripts/npm_pinned.sh WHAT FOLDER NAME@VERSION...
set -euo pipefail
cd "$(dirname "$0")/.."

what=$1
target=$2
shift 2
packages=("$@")

installed_version() {
  local manifest="$target/node_modules/$1/package.json"
  [[ -f $manifest ]] && sed -n 's/^[[:space:]]*"version":[[:space:]]*"\([^"]*\)".*/\1/p' "$manifest" | head -n1
}

missing=0
for package in "${packages[@]}"; do
  name=${package%@*}
  version=${package##*@}
  [[ "$(installed_version "$name")" == "$version" ]] || missing=1
done
((missing)) || exit 0

if ! command -v npm >/dev/null; then
  echo "voma $what: npm is needed to install ${packages[*]}" >&2
  exit 1
fi
echo "voma $what: installing ${packages[*]}"
# A fresh folder, so that no package of an older pin stays behind.
rm -rf "$target"
mkdir -p "$target"
npm install --prefix "$target" --no-save --no-package-lock --no-audit --no-fund --ignore-scripts \
  --loglevel=error "${packages[@]}" >/dev/null
