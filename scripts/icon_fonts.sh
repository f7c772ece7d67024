#!/usr/bin/env bash
# Installs the two icon fonts the application ships, and the pictures of the crypto
# currencies, from their npm packages at
# pinned versions, into third_party/icon-fonts (outside git). Idempotent: quiet
# when the pinned versions are already there.
set -euo pipefail
cd "$(dirname "$0")/.."

target=third_party/icon-fonts
packages=("@tabler/icons-webfont@3.49.0" "@phosphor-icons/web@2.1.2" "cryptocurrency-icons@0.18.1")

installed_version() {
  local manifest="$target/node_modules/$1/package.json"
  [[ -f $manifest ]] && sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$manifest" | head -n1
}

missing=0
for package in "${packages[@]}"; do
  name=${package%@*}
  version=${package##*@}
  [[ "$(installed_version "$name")" == "$version" ]] || missing=1
done
((missing)) || exit 0

if ! command -v npm >/dev/null; then
  echo "voma icon fonts: npm is needed to install ${packages[*]}" >&2
  exit 1
fi
echo "voma icon fonts: installing ${packages[*]}"
mkdir -p "$target"
npm install --prefix "$target" --no-save --no-package-lock --no-audit --no-fund --ignore-scripts \
  --loglevel=error "${packages[@]}" >/dev/null
