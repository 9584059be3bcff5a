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
  # the server's store on PostgreSQL (client library; the server binaries for its tests)
  libpq-dev postgresql
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool python3
  # browser tests of the operator's console (puppeteer-core drives Debian's chromium)
  chromium nodejs
  # the trivial scene the start is measured against (bench/measure_startup.sh), never a test
  love
  # art and sound generators
  python3-pil sox libsox-fmt-all
  # the Debian package (make package) and the checks of what it installs
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
)

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Debian ships npm apart from nodejs; some Node.js builds bring their own npm, which Debian's
# package would conflict with.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

# The console's browser tests: the npm packages pinned in the lock file, installed again only
# when the lock file changed (npm ci downloads no browser: puppeteer-core has none).
install_console_tests() {
  local dir="$ROOT/tests/console"
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.package-lock.json.installed" 2>/dev/null; then
    echo "setup: npm ci in tests/console" >&2
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$dir/node_modules/.package-lock.json.installed"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_console_tests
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
install_console_tests
