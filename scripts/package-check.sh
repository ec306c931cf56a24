#!/usr/bin/env bash
# Builds the two Debian packages (gbtrox-cli and gbtrox) with Debian's
# hardening flags, twice, to see that the second build gives the very same
# packages, checks them with lintian, installs them with apt, and runs
# both programs from where they are installed: gbtrox-cli against a golden
# listing, the window on an Xvfb display with a ROM given on its command line.
# Installing needs root or sudo. Safe to run again: the packages are rebuilt
# and reinstalled.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh start package

# shellcheck source=tests/check.sh
source tests/check.sh
work_folder package

echo "== building the packages"
cmake --preset package
cmake --build build/package -j"$(nproc)"
rm -f build/package/*.deb
(cd build/package && cpack)
cli_deb=$(realpath build/package/gbtrox-cli_*.deb)
window_deb=$(realpath build/package/gbtrox_*.deb)

echo "== built again from nothing: the same packages"
first_build=$work/first-build
mkdir "$first_build"
cp "$cli_deb" "$window_deb" "$first_build/"
sleep 1  # a time read from the clock would differ now
cmake --build build/package -j"$(nproc)" --clean-first
rm -f build/package/*.deb
(cd build/package && cpack)
for deb in "$cli_deb" "$window_deb"; do
  check "$(basename "$deb") is the same, byte for byte, when built again" \
    cmp -s "$deb" "$first_build/$(basename "$deb")"
done
# The date of the pages is the changelog's, as Debian's dpkg-parsechangelog reads it.
changelog_day=$(date -u -d "$(dpkg-parsechangelog -l packaging/debian/changelog -SDate)" +%F)
for page in gbtrox-cli gbtrox; do
  page_day=$(zcat "build/package/packaging/$page.1.gz" | sed -n 's/^\.TH "[^"]*" "1" "\([^"]*\)".*/\1/p')
  check "$page(1) carries the changelog's date $changelog_day (it carries $page_day)" \
    test "$page_day" = "$changelog_day"
done
for deb in "$cli_deb" "$window_deb"; do
  echo "-- $deb"
  dpkg-deb --field "$deb"
  dpkg-deb --contents "$deb"
done
check "gbtrox-cli depends on no Qt" \
  test -z "$(dpkg-deb --field "$cli_deb" Depends | grep -io 'qt')"
# The window is laid out for its faces and speaks Italian in Qt's dialogs
# too: what it needs for that it depends on, so that an installation
# without recommended packages shows it whole.
for needed in fonts-comic-neue fonts-liberation2 qt6-translations-l10n; do
  check "gbtrox depends on $needed" \
    grep -qE "(^|, )$needed(,|$| )" <<<"$(dpkg-deb --field "$window_deb" Depends)"
done
for feature in --syntax --trace --header .sym; do
  check "gbtrox-cli's description tells of $feature" \
    grep -qF -- "$feature" <<<"$(dpkg-deb --field "$cli_deb" Description)"
done

echo "== lintian"
# Warnings the README's packaging section explains; any other warning, and
# any error, fails.
explained="initial-upload-closes-no-bugs"
lintian_out=$(lintian --pedantic --display-info "$cli_deb" "$window_deb" 2>&1) || true
echo "$lintian_out"
errors=$(grep -E '^E: ' <<<"$lintian_out" || true)
check "lintian reports no error" test -z "$errors"
unexplained=$(grep -E '^W: ' <<<"$lintian_out" | grep -vwE "$explained" || true)
check "lintian warns only as the README explains: $unexplained" test -z "$unexplained"

echo "== hardening and stripping"
unpacked=$work/unpacked
mkdir "$unpacked"
dpkg-deb -x "$cli_deb" "$unpacked"
dpkg-deb -x "$window_deb" "$unpacked"
for program in gbtrox-cli gbtrox; do
  binary=$unpacked/usr/bin/$program
  check "$program is stripped" grep -q ', stripped' <<<"$(file -b "$binary")"
  check "$program is position independent" grep -q 'DYN' <<<"$(readelf -h "$binary")"
  check "$program has read-only relocations" grep -q 'GNU_RELRO' <<<"$(readelf -lW "$binary")"
  check "$program binds at start" grep -q 'BIND_NOW' <<<"$(readelf -dW "$binary")"
  check "$program uses the stack protector" grep -q '__stack_chk_fail' <<<"$(readelf --dyn-syms -W "$binary")"
  check "$program uses fortified functions" grep -qE '__[a-z]+_chk@' <<<"$(readelf --dyn-syms -W "$binary")"
done

echo "== installing"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "package-check: installing the packages needs root: run this as root or install sudo" >&2
    exit 1
  fi
  sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --reinstall --no-install-recommends -o DPkg::Lock::Timeout=600 \
  "$cli_deb" "$window_deb"

echo "== the installed programs"
check "gbtrox-cli --version" quietly /usr/bin/gbtrox-cli --version
check "the installed gbtrox-cli writes the golden listing" \
  bash -c 'cd tests/golden && /usr/bin/gbtrox-cli --quiet demo.gb - | cmp - demo.lst'
check "gbtrox --version needs no display" quietly env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/gbtrox --version
check "the installed window starts with a ROM from its command line" \
  bash tests/gui_start_test.sh /usr/bin/gbtrox /usr/bin/gbtrox-cli
check "the delivery checks pass on what is installed" \
  bash tests/delivery_test.sh /usr/bin/gbtrox-cli /usr/bin/gbtrox . build/package/packaging

echo "== installed files"
metainfo=/usr/share/metainfo/org.example.gbtrox.metainfo.xml
desktop=/usr/share/applications/org.example.gbtrox.desktop
# --no-net: the screenshot and the home page are published addresses that a
# build machine need not reach; see the README.
check "appstreamcli validate (window)" appstreamcli validate --no-net "$metainfo"
check "appstreamcli validate (command line)" \
  appstreamcli validate --no-net /usr/share/metainfo/org.example.gbtrox.cli.metainfo.xml
check "desktop-file-validate" test -z "$(desktop-file-validate "$desktop" 2>&1)"
# The pages as the packages carry them, and as they are installed, unless
# this machine's dpkg is told to leave manual pages out (as slim container
# images are).
excluded_by_dpkg() {  # excluded_by_dpkg PATH: a path-exclude of dpkg's set-up drops PATH
  local kind pattern excluded=1
  while read -r kind pattern; do
    # shellcheck disable=SC2053  # the pattern is a glob on purpose
    [[ $1 == $pattern ]] || continue
    case $kind in path-exclude) excluded=0 ;; path-include) excluded=1 ;; esac
  done < <(cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null | grep -E '^path-(exclude|include)')
  return $excluded
}
for page in gbtrox-cli gbtrox; do
  for manual in "$unpacked/usr/share/man/man1/$page.1.gz" "/usr/share/man/man1/$page.1.gz"; do
    if [ ! -e "$manual" ] && excluded_by_dpkg "$manual"; then
      skip "$manual: dpkg on this machine leaves out manual pages (path-exclude in /etc/dpkg)"
      continue
    fi
    check "man -l renders $manual without a warning" \
      test -z "$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)"
    check "man -l $manual shows its name" grep -q "^NAME" <<<"$(MANWIDTH=80 man -l "$manual" 2>/dev/null)"
  done
done
check "bash loads the installed completion of gbtrox-cli" bash -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion gbtrox-cli && complete -p gbtrox-cli | grep -q _gbtrox_cli'
for side in 16 32 48 64 128 256; do
  check "the ${side}x${side} icon is installed" test -s "/usr/share/icons/hicolor/${side}x${side}/apps/gbtrox.png"
done
check "the scalable icon is installed" test -s /usr/share/icons/hicolor/scalable/apps/gbtrox.svg
for package in gbtrox-cli gbtrox; do
  check "$package has its copyright" test -s "/usr/share/doc/$package/copyright"
  changelog=/usr/share/doc/$package/changelog.Debian.gz
  if [ ! -e "$changelog" ] && excluded_by_dpkg "$changelog"; then
    skip "$changelog: dpkg on this machine leaves out documentation (path-exclude in /etc/dpkg)"
  else
    check "$package has its changelog" quietly gzip -t "$changelog"
  fi
done

summary package
