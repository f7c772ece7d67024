#!/usr/bin/env bash
# Installs the document viewer's rendering engines from their npm packages at
# pinned versions into third_party/viewer-engines (outside git); the build copies
# them into the viewer's assets, and nothing is ever fetched while the program
# runs. Idempotent: quiet when the pinned versions are already there.
set -euo pipefail
cd "$(dirname "$0")/.."

target=third_party/viewer-engines
# The zip reader, the docx engine and the slide engine. Spreadsheets and CSV are
# read by the viewer's own sheet script.
packages=("jszip@3.10.1" "docx-preview@0.4.1" "@jvmr/pptx-to-html@1.1.2")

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
  echo "voma viewer engines: npm is needed to install ${packages[*]}" >&2
  exit 1
fi
echo "voma viewer engines: installing ${packages[*]}"
rm -rf "$target"
mkdir -p "$target"
npm install --prefix "$target" --no-save --no-package-lock --no-audit --no-fund --ignore-scripts \
  --loglevel=error "${packages[@]}" >/dev/null
