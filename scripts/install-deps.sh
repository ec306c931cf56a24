#!/usr/bin/env bash
# Installs the Debian packages one or more groups need; the README's
# dependency table says why each one is there.
#   start    building GB Trox and starting it
#   test     what the tests add (scripts/test.sh installs start and test)
#   fuzz     clang and its fuzzer runtime (scripts/fuzz.sh)
#   bench    the peer and the driver of the benchmark (bench/run.sh)
#   package  building, checking and running the Debian packages (scripts/package-check.sh)
# Packages already present are left alone, so a second call does nothing and
# needs no rights; installing needs root, or sudo.
# Usage: scripts/install-deps.sh GROUP...   (no group: start)
set -euo pipefail

group_packages() {
  case "$1" in
    start)
      # the C++20 build; command-line parsing; the window, the faces it
      # shows for Comic Sans MS and MS Sans Serif, Qt's own texts in Italian
      echo g++ cmake make pkgconf libcli11-dev qt6-base-dev fonts-comic-neue fonts-liberation2 \
        qt6-translations-l10n ;;
    test)
      # the core's tests; the real X display, its keyboard and mouse, a
      # window manager and a watch on what the window writes; the
      # pseudo-terminal of the progress bar tests and the file lock of the
      # command line's tests; the peers the tests compare with (objdump and
      # as for gbz80, sdcc's assembler, linker and Game Boy crt0, mGBA); the
      # manual page, icon, completion, desktop entry and metainfo checks;
      # the parser generator RGBDS is built with for the tests that
      # assemble with it (tests/rgbds_tools.sh); shellcheck over the
      # shell files (scripts/lint-shell.sh)
      echo googletest libgtest-dev libgmock-dev \
        xvfb xdotool x11-utils xauth openbox inotify-tools \
        bsdutils util-linux \
        binutils-z80 sdcc sdcc-libraries mgba-sdl python3 bison \
        scdoc man-db file bash-completion shared-mime-info desktop-file-utils appstream \
        shellcheck ;;
    fuzz)
      # libclang-rt-dev follows the release's default clang
      echo clang libclang-rt-dev ;;
    bench)
      # objdump and GNU as; the driver; the parser generator RGBDS is built
      # with for the timing of rgbasm and rgblink
      echo binutils-z80 python3 bison ;;
    package)
      # building the packages and their manual pages; lintian and the
      # AppStream, desktop entry and completion checks; running the
      # installed window
      echo dpkg-dev file scdoc man-db lintian appstream desktop-file-utils \
        shared-mime-info bash-completion xvfb xdotool x11-utils xauth ;;
    *)
      echo "install-deps: unknown group '$1' (start, test, fuzz, bench, package)" >&2
      return 2 ;;
  esac
}

[ $# -gt 0 ] || set -- start
packages=()
for group in "$@"; do
  list=$(group_packages "$group") || exit 2
  read -r -a names <<<"$list"
  packages+=("${names[@]}")
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    case " ${missing[*]} " in *" $package "*) ;; *) missing+=("$package") ;; esac
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

no_rights() {
  echo "install-deps: installing ${missing[*]} needs root: run this as root or as a user who may use sudo, or install these packages yourself" >&2
  exit 1
}

# Whether sudo lets this user run apt-get: asked once, before anything is
# tried, so that a user without the rights gets the line above rather than
# sudo's own errors. sudo asks for a password where there is a terminal to
# type it on, and never where there is none.
may_use_sudo() {
  if (: </dev/tty) 2>/dev/null; then
    sudo -l apt-get >/dev/null 2>&1
  else
    sudo -n -l apt-get >/dev/null 2>&1
  fi
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || no_rights
  may_use_sudo || no_rights
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
