#!/usr/bin/env bash
# Installs what Vantel Garbwise needs on Debian 12, builds it, and then either starts it or
# runs every test.
#   bash scripts/bootstrap.sh start   install, build, start on the bundled sample skins
#   bash scripts/bootstrap.sh test    install, build, run every test
#   bash scripts/bootstrap.sh package install, build, pack the Debian package (build-package/)
# GARBWISE_JOBS sets the number of parallel build jobs (default: every processor).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
action=${1:-start}
build=${GARBWISE_BUILD_DIR:-$here/build}
jobs=${GARBWISE_JOBS:-$(nproc 2>/dev/null || echo 2)}

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-wine fonts-dejavu-core
  xvfb xauth xdotool x11-apps imagemagick libxcb1-dev
  clang libclang-rt-14-dev
  help2man desktop-file-utils appstream shared-mime-info libglib2.0-bin dpkg-dev file lintian
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build" -j "$jobs"
}

case "$action" in
  start)
    install_packages
    configure_and_build
    exec "$here/scripts/start.sh" "$build"
    ;;
  test)
    install_packages
    configure_and_build -DGARBWISE_WERROR=ON
    ctest --test-dir "$build" -j "$jobs" --output-on-failure
    ;;
  package)
    # A release build of its own, packed as garbwise_<version>_<arch>.deb in that folder.
    install_packages
    build=${GARBWISE_BUILD_DIR:-$here/build-package}
    configure_and_build -DCMAKE_BUILD_TYPE=Release -DGARBWISE_BENCHMARKS=OFF
    (cd "$build" && cpack -G DEB)
    ;;
  *)
    echo "usage: $0 start|test|package" >&2
    exit 2
    ;;
esac
