#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Packages already present are left alone, so a second call does nothing.
set -euo pipefail

packages=(
  # build
  g++ cmake make pkgconf
  # the core's tests; objdump's gbz80 mode is the peer disassembler
  googletest libgtest-dev libgmock-dev binutils-z80
  # command-line parsing for gbtrox-cli
  libcli11-dev
  # the window, and the faces it shows for Comic Sans MS and MS Sans Serif
  qt6-base-dev fonts-comic-neue fonts-liberation2
  # the fuzzer and the sanitizer runtime
  clang libclang-rt-14-dev
  # the window on a real X display: the server, the keys and clicks, a
  # window manager, and a watch on what the program writes
  xvfb xdotool x11-utils xauth openbox inotify-tools
  # the Debian package
  dpkg-dev file
  # the pseudo-terminal of the progress bar tests, the file lock of the
  # command line's tests
  bsdutils python3 util-linux
  # the emulator that loads written .sym files (test group)
  mgba-sdl
  # the source round trip: GNU as and objcopy for the Game Boy CPU (from
  # binutils-z80 above), and sdcc's assembler, linker, compiler and makebin
  # with its Game Boy crt0
  sdcc sdcc-libraries
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
