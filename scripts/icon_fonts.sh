#!/usr/bin/env bash
# Installs the two icon fonts the application ships, and the pictures of the crypto
# currencies, from their npm packages at pinned versions into third_party/icon-fonts.
set -euo pipefail
exec bash "$(dirname "$0")/npm_pinned.sh" "icon fonts" third_party/icon-fonts \
  "@tabler/icons-webfont@3.49.0" "@phosphor-icons/web@2.1.2" "cryptocurrency-icons@0.18.1"
