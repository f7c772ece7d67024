#!/usr/bin/env bash
# Installs the document viewer's rendering engines from their npm packages at
# pinned versions into third_party/viewer-engines: the zip reader, the docx engine
# and the slide engine. Spreadsheets and CSV are read by the viewer's own sheet script.
set -euo pipefail
exec bash "$(dirname "$0")/npm_pinned.sh" "viewer engines" third_party/viewer-engines \
  "jszip@3.10.1" "docx-preview@0.4.1" "@jvmr/pptx-to-html@1.1.2"
