#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing for a task (as root, with apt-get):
#   tools/deps.sh build   what building the quellmoor program needs
#   tools/deps.sh test    what building and running every test, benchmark and tool needs
# Packages already installed are left alone; nothing is fetched when all are there.
set -euo pipefail

build_packages=(cmake ninja-build g++ ccache pkg-config zlib1g-dev libexpat1-dev libtinyxml-dev nlohmann-json3-dev libssl-dev
                libjpeg62-turbo-dev libbullet-dev libopenal-dev libopenal1 libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
                libsdl2-dev)
test_packages=("${build_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
               libeigen3-dev python3 openssl xvfb xauth xdotool libx11-dev)

case "${1:-}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
