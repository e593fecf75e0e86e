#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing the shell need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang lld libclang-rt-14-dev clang-format
  googletest libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev libbrotli-dev libzip-dev libidn2-dev
  xvfb xauth openbox xdotool wmctrl x11-utils openssl minisign nodejs curl
  dbus procps locales
)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"

# The web engine takes the page language from the locale; the tests start the shell in Chinese and
# English ones.
for locale in zh_CN.UTF-8 en_US.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qi "^${locale%.UTF-8}.utf8$"; then
    "${sudo_cmd[@]}" sed -i "s/^# *${locale} UTF-8/${locale} UTF-8/" /etc/locale.gen
    need_locales=1
  fi
done
if [ -n "${need_locales:-}" ]; then "${sudo_cmd[@]}" locale-gen; fi
