#!/usr/bin/env bash
# Installs what Vantel Garbwise needs on Debian 12, builds it, and then either starts it or
# runs every test.
#   bash scripts/bootstrap.sh start   install, build the programs into build/ (not the tests and
#                                     benchmarks), start on the bundled sample skins
#   bash scripts/bootstrap.sh test    install, build into build-test/ with warnings as errors, run
#                                     every test
#   bash scripts/bootstrap.sh package install, build, pack the Debian package (build-package/)
# Each command builds in a folder of its own, so none rebuilds another's programs or leaves its
# settings (-Werror) in another's CMake cache; GARBWISE_BUILD_DIR names another folder.
# GARBWISE_JOBS sets the number of parallel build jobs (default: every processor).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
action=${1:-start}
case "$action" in
  test) build=${GARBWISE_BUILD_DIR:-$here/build-test} ;;
  *) build=${GARBWISE_BUILD_DIR:-$here/build} ;;
esac
jobs=${GARBWISE_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Another package manager (an unattended upgrade, a second terminal) may hold apt's lock: wait for
# it this long instead of failing at once.
lock_timeout=${GARBWISE_APT_LOCK_TIMEOUT:-600}

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libgif-dev libzip-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libinih-dev hyperfine
  fonts-wine fonts-dejavu-core
  xvfb xauth xdotool x11-apps imagemagick libxcb1-dev libxcb-xtest0-dev libxcb-shm0-dev openbox
  clang libclang-rt-14-dev git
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
  # apt names the process that holds its lock while it waits ("Waiting for cache lock: ...").
  echo "(If another package manager is running, this waits up to ${lock_timeout} s for it to finish.)"
  local wait=(-o "DPkg::Lock::Timeout=$lock_timeout")
  "${sudo[@]}" apt-get "${wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# configure_and_build TARGET [CMAKE OPTION]...: TARGET "all" builds everything.
configure_and_build() {
  local target=$1
  shift
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build" -j "$jobs" --target "$target"
}

case "$action" in
  start)
    install_packages
    # Stated, not inherited: a folder once configured by an older test run keeps no -Werror.
    # The programs, the language file and the skins only: the tests and benchmarks are for
    # "test", and a user who wants to start the editor need not wait for them.
    configure_and_build garbwise_programs -DGARBWISE_WERROR=OFF
    exec "$here/scripts/start.sh" "$build"
    ;;
  test)
    install_packages
    configure_and_build all -DGARBWISE_WERROR=ON
    ctest --test-dir "$build" -j "$jobs" --output-on-failure
    ;;
  package)
    # A release build of its own, packed as garbwise_<version>_<arch>.deb in that folder.
    install_packages
    build=${GARBWISE_BUILD_DIR:-$here/build-package}
    configure_and_build all -DCMAKE_BUILD_TYPE=Release -DGARBWISE_BENCHMARKS=OFF
    (cd "$build" && cpack -G DEB)
    ;;
  *)
    echo "usage: $0 start|test|package" >&2
    exit 2
    ;;
esac
