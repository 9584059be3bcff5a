#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Every make target calls this first; it does nothing when all are present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang-format
  # engine: window, text, images, sound
  libsdl2-dev libsdl2-ttf-dev libvorbis-dev
  libfontconfig-dev fonts-wqy-microhei libpng-dev libjpeg-dev zlib1g-dev
  # engine services
  libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev libsqlite3-dev sqlite3
  libhowardhinnant-date-dev tzdata
  # local server and test servers
  libcpp-httplib-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool python3
  # art and sound generators
  python3-pil sox libsox-fmt-all
  # the Debian package (make package) and the checks of what it installs
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
