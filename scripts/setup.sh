#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Voma needs.
# Idempotent: it asks apt only when something is missing, and is silent otherwise.
set -euo pipefail

packages=(
  # toolchain and tests
  g++ cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 and its QML modules
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-pdf-dev qt6-multimedia-dev qt6-webengine-dev qt6-webchannel-dev
  qt6-5compat-dev qt6-l10n-tools qt6-qpa-plugins
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-dialogs
  qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-pdf
  qml6-module-qtmultimedia qml6-module-qtwebengine qml6-module-qtwebchannel
  # the file dialogs list folders through it
  qml6-module-qt-labs-folderlistmodel
  qcoro-qt6-dev
  # storage, crypto, formats
  libsqlite3-dev libsodium-dev libssl-dev nlohmann-json3-dev libsimdjson-dev libzxing-dev libzip-dev
  libicu-dev qtkeychain-qt6-dev libcpp-httplib-dev zlib1g-dev
  # the app lock on Linux: the login password through PAM, its key in the Secret
  # Service; its tests check passwords against a file through pam_wrapper
  libpam0g-dev libsecret-1-dev libpam-wrapper
  # the exported workbooks are read back in the tests by independent readers
  # (openpyxl lists a sheet's pictures only with Pillow beside it)
  python3 python3-openpyxl python3-pil python3-olefile
  # pictures of exported workbooks in WebP and TIFF become PNG through these decoders
  qt6-image-formats-plugins
  # headless runs: virtual display and a private secret service
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  # fonts
  fonts-noto-core fonts-noto-cjk
  # the faces that stand in for office fonts in the document viewer
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-dejavu-core
  # currency flags are emoji
  fonts-noto-color-emoji
  # the toolkit's own texts in Russian and Chinese
  qt6-translations-l10n
  # the icon fonts' npm packages (icon_fonts.sh), fetched over HTTPS
  npm ca-certificates
  # the tests run in the Asia/Shanghai time zone
  tzdata
  # the host's Windows parts: cross-built, and their tests run under Wine
  g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${packages[@]}"; do
  # An npm that came with another Node.js (not Debian's package) serves as well,
  # and Debian's npm would conflict with it.
  [[ $p == npm ]] && command -v npm >/dev/null && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "voma setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "voma setup: run this as root, or install sudo, to install these packages" >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  # Through env, so that sudo's cleaned environment still gets the frontend.
  apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The icon fonts come from npm, not from Debian.
bash "$(dirname "$0")/icon_fonts.sh"

# The document viewer's rendering engines come from npm as well.
bash "$(dirname "$0")/viewer_engines.sh"
