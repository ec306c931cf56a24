#!/usr/bin/env bash
# Builds the Debian package, installs it, and runs the installed gbtrox-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DGBTROX_TESTS=OFF -DGBTROX_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build/package -j"$(nproc)"
(cd build/package && cpack -G DEB)
package=$(ls build/package/gbtrox_*.deb)
echo "Package: $package"
dpkg-deb --field "$package"
dpkg-deb --contents "$package"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "./$package"
/usr/bin/gbtrox-cli --version
cd tests/golden
/usr/bin/gbtrox-cli --quiet demo.gb - | cmp - demo.lst
echo "package: 1 passed, 0 failed"
