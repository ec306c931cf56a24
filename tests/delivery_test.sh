#!/usr/bin/env bash
# What the packages deliver beside the programs, checked with the tools that
# read it: every option the programs' --help prints is in their manual page,
# and man renders the pages without a warning; every example of the pages
# runs as it is pasted from the rendered page; bash completion offers every
# option of gbtrox-cli; the desktop entry, the AppStream metainfo and the
# icons pass their validators.
# Usage: delivery_test.sh GBTROX_CLI GBTROX SOURCE_DIR PACKAGING_BUILD_DIR
set -u
program_path() { case $1 in */*) realpath "$1" ;; *) command -v "$1" ;; esac; }
cli=$(program_path "$1")
gbtrox=$2
[ -n "$gbtrox" ] && gbtrox=$(program_path "$gbtrox")
source_dir=$(realpath "$3")
packaging=$source_dir/packaging
built=$(realpath "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/gbtrox-delivery-XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
skip() { echo "SKIP: $*"; }
quietly() { "$@" >/dev/null 2>&1; }

# The options a program's --help lists: the words starting with - on the
# lines that start with one.
help_options() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$1" --help | grep -E '^[[:space:]]+-' |
    grep -oE -- '(^|[[:space:],])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,\t' | sort -u
}

# Manual pages: complete against --help, then rendered by man.
pages=(gbtrox-cli)
programs=("$cli")
if [ -n "$gbtrox" ]; then
  pages+=(gbtrox)
  programs+=("$gbtrox")
fi
for i in "${!pages[@]}"; do
  page=${pages[$i]}
  options=$(help_options "${programs[$i]}")
  check "$page --help lists options" test -n "$options"
  for option in $options; do
    check "$page(1) describes $option, which $page --help lists" \
      grep -qF -- "*$option*" "$packaging/man/$page.1.scd"
  done
done
# The syntaxes: the choices --help gives --syntax come from the program's
# list of dialects; the manual page describes each.
syntaxes=$(env -u DISPLAY "$cli" --help | sed -n 's/^ *--syntax=\([^ ]*\).*/\1/p' | tr '|' ' ')
check "gbtrox-cli --help lists the choices of --syntax" test -n "$syntaxes"
for syntax in $syntaxes; do
  check "gbtrox-cli(1) describes --syntax $syntax" \
    grep -qE -- "^\*--syntax\* .*\*$syntax\*" "$packaging/man/gbtrox-cli.1.scd"
done

if ! command -v scdoc >/dev/null || ! command -v man >/dev/null; then
  skip "rendering the manual pages: scdoc or man is missing (Debian packages scdoc, man-db)"
else
  for page in "${pages[@]}"; do
    sed -e 's/@PROJECT_VERSION@/0/' -e 's/@GBTROX_CONTACT_MAIL@/bugs@example.org/' \
      -e 's|@GBTROX_CONTACT_WEB@|https://example.org/|' "$packaging/man/$page.1.scd" | scdoc >"$work/$page.1"
    check "scdoc makes $page(1)" test -s "$work/$page.1"
    MANWIDTH=80 man --warnings -l "$work/$page.1" >"$work/$page.txt" 2>"$work/$page.warnings"
    check "man renders $page(1) without a warning: $(cat "$work/$page.warnings")" \
      test ! -s "$work/$page.warnings"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "REPORTING BUGS"; do
      check "$page(1) has the section $section" grep -qx "$section" "$work/$page.txt"
    done
  done
  check "gbtrox-cli(1) has examples" grep -qx "EXAMPLES" "$work/gbtrox-cli.txt"

  # Every example, as the rendered page shows it, pasted into a shell as it
  # is: the lines indented past the section's text, one block per example,
  # run in a folder holding the files they name. curl is a stand-in that
  # serves a ROM of the folder; the network is not needed.
  examples=$work/examples
  mkdir -p "$examples/bin" "$examples/web"
  ln -s "$cli" "$examples/bin/gbtrox-cli"
  printf '#!/bin/sh\nfor a; do case $a in http*) exec cat "%s/web/${a##*/}" ;; esac; done\nexit 2\n' \
    "$examples" >"$examples/bin/curl"
  chmod +x "$examples/bin/curl"
  # The files the examples name; random bytes hold calls to find.
  make_rom() { head -c "$2" /dev/urandom >"$1"; }
  make_example_folder() {
    rm -rf "$examples/folder" && mkdir -p "$examples/folder/roms" "$examples/folder/listings"
    (cd "$examples/folder" &&
      make_rom pokemon.gbc 65536 && make_rom tetris.gb 32768 && make_rom game.gb 32768 &&
      make_rom roms/a.gb 2000 && make_rom roms/b.gb 3000 && make_rom roms/c.gbc 4000 &&
      printf '00:0150 Main\n00:C000 wCounter\n' >game.sym)
    make_rom "$examples/web/demo.gb" 1000
  }
  # The blocks of indented lines in a page's EXAMPLES, separated by NUL.
  example_blocks() {
    awk '/^EXAMPLES$/ { inside = 1; next } /^[A-Z]/ { inside = 0 }
         inside && /^        / { sub(/^ +/, ""); block = block $0 "\n"; next }
         inside && block != "" { printf "%s%c", block, 0; block = "" }
         END { if (block != "") printf "%s%c", block, 0 }' "$1"
  }
  # Programs of the peers an example may use, which a machine may lack;
  # RGBDS from where the tests build it.
  peers="z80-unknown-coff-as z80-unknown-coff-objcopy sdasgb sdldgb rgbasm rgblink"
  if rgbds_dir=$(bash "$source_dir/tests/rgbds_tools.sh" 2>/dev/null); then
    ln -s "$rgbds_dir/rgbasm" "$rgbds_dir/rgblink" "$examples/bin/"
  fi
  for page in "${pages[@]}"; do
    while IFS= read -r -d '' block; do
      make_example_folder
      (cd "$examples/folder" && PATH="$examples/bin:$PATH" bash -e -o pipefail -c "$block") \
        >"$work/example.out" 2>&1
      status=$?
      not_found=$(sed -n 's/^bash: line [0-9]*: \([^:]*\): command not found$/\1/p' "$work/example.out")
      if [ "$status" -eq 127 ] && [ -n "$not_found" ] && [[ " $peers " == *" $not_found "* ]]; then
        skip "the example of $page(1) \"$(head -n 1 <<<"$block")\": $not_found is not installed"
        continue
      fi
      check "the example of $page(1) runs as pasted (status $status): $(tr '\n' ';' <<<"$block") $(tail -n 3 "$work/example.out")" \
        test "$status" -eq 0
    done < <(example_blocks "$work/$page.txt")
  done
fi

# Bash completion of gbtrox-cli.
completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$completion" ]; then
  skip "bash completion: bash-completion is missing (Debian package bash-completion)"
else
  # complete_line WORD...: what Tab offers for the last word. The words are
  # as bash splits a line: "--syntax=g" is the three words --syntax = g,
  # with no blank between them on the line.
  complete_line() {
    bash -c '
      source "$1"; source "$2"; shift 2
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="" before=""
      for word in "${COMP_WORDS[@]}"; do
        if [[ -z $COMP_LINE || $word == "=" || $before == "=" ]]; then COMP_LINE+=$word
        else COMP_LINE+=" $word"; fi
        before=$word
      done
      COMP_POINT=${#COMP_LINE}
      _gbtrox_cli "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$packaging/gbtrox-cli.bash-completion" "$@"
  }
  check "the completion script names its function for gbtrox-cli" \
    bash -c "source '$completion'; source '$packaging/gbtrox-cli.bash-completion'; complete -p gbtrox-cli | grep -q _gbtrox_cli"
  offered=$(complete_line "$cli" --)
  for option in $(help_options "$cli" | grep -- '^--'); do
    # An option that takes a value is offered with its "=".
    check "Tab after -- offers $option" grep -qxE -- "$option=?" <<<"$offered"
  done
  check "Tab after -- offers options only (offered: $offered)" \
    test -z "$(grep -vxE -- '--[a-z][a-z-]*=?' <<<"$offered")"
  offered=$(complete_line "$cli" --syntax "")
  check "Tab after --syntax offers the choices gbtrox-cli --help names (offered: $offered)" \
    test "$offered" = "$(env -u DISPLAY "$cli" --help | sed -n 's/^ *--syntax=\([^ ]*\).*/\1/p' | tr '|' '\n')"
  offered=$(complete_line "$cli" --no-h)
  check "Tab completes --no-h to --no-hex alone (offered: $offered)" test "$offered" = "--no-hex"
  mkdir "$work/roms" && : >"$work/roms/tetris.gb"
  offered=$(cd "$work/roms" && complete_line "$cli" --quiet tet)
  check "Tab offers file names for the operands (offered: $offered)" test "$offered" = "tetris.gb"

  # Options with values, as a GNU program's --help names them: choices,
  # folders, file names, or nothing (a number).
  cat >"$work/valued-cli" <<'HELP'
#!/bin/sh
cat <<'TEXT'
Usage: prog [OPTION]... FILE
Do things.

Options:
      --syntax=gas|sdas   the syntax, which goes on
                            --with-a-line-that-is-no-option
      --output-dir=DIR    a folder
  -j, --jobs=N            jobs
      --sym=FILE          sym file
  -q, --quiet             quiet
  -h, --help              print this help and exit
TEXT
HELP
  chmod +x "$work/valued-cli"
  valued=$work/valued-cli
  offered=$(complete_line "$valued" --syntax "")
  check "Tab after --syntax offers its choices (offered: $offered)" test "$offered" = $'gas\nsdas'
  offered=$(complete_line "$valued" --syntax = "")
  check "Tab after --syntax= offers its choices (offered: $offered)" test "$offered" = $'gas\nsdas'
  offered=$(complete_line "$valued" -j "")
  check "Tab after -j offers nothing for a number (offered: $offered)" test -z "$offered"
  offered=$(cd "$work/roms" && complete_line "$valued" --sym tet)
  check "Tab after --sym offers file names (offered: $offered)" test "$offered" = "tetris.gb"
  mkdir "$work/roms/tetrominoes"
  offered=$(cd "$work/roms" && complete_line "$valued" --output-dir tet)
  check "Tab after --output-dir offers folders only (offered: $offered)" test "$offered" = "tetrominoes"
  offered=$(complete_line "$valued" --s)
  check "Tab completes --s to --syntax= and --sym= (offered: $offered)" test "$offered" = $'--syntax=\n--sym='
  offered=$(complete_line "$valued" --w)
  check "a line that goes on with an option's text offers no option (offered: $offered)" test -z "$offered"
  rmdir "$work/roms/tetrominoes"
  offered=$(cd "$work/roms" && complete_line "$valued" --quiet tet)
  check "Tab after a flag offers operands (offered: $offered)" test "$offered" = "tetris.gb"
fi

# Desktop entry, metainfo, icons.
desktop=$packaging/org.example.gbtrox.desktop
if ! command -v desktop-file-validate >/dev/null; then
  skip "desktop entry: desktop-file-validate is missing (Debian package desktop-file-utils)"
else
  check "desktop-file-validate passes: $(desktop-file-validate "$desktop" 2>&1)" \
    test -z "$(desktop-file-validate "$desktop" 2>&1)"
fi
check "the desktop entry hands the file to gbtrox" grep -qx 'Exec=gbtrox %f' "$desktop"
check "the desktop entry is in Development" grep -qE '^Categories=(.*;)?Development;' "$desktop"
if [ ! -r /usr/share/mime/globs2 ]; then
  skip "MIME types: shared-mime-info is missing (Debian package shared-mime-info)"
else
  # The types the shared MIME database gives Game Boy and Game Boy Color ROMs.
  for glob in '*.gb' '*.gbc'; do
    type=$(awk -F: -v glob="$glob" '$3 == glob { print $2; exit }' /usr/share/mime/globs2)
    check "the shared MIME database knows $glob" test -n "$type"
    check "the desktop entry declares $type, the type of $glob" \
      grep -qE "^MimeType=(.*;)?$type;" "$desktop"
  done
fi
metainfos=("$built/org.example.gbtrox.cli.metainfo.xml")
[ -n "$gbtrox" ] && metainfos+=("$built/org.example.gbtrox.metainfo.xml")
if ! command -v appstreamcli >/dev/null; then
  skip "metainfo: appstreamcli is missing (Debian package appstream)"
else
  # --no-net: the screenshot and the home page are checked where they are
  # published, not from a build machine.
  for metainfo in "${metainfos[@]}"; do
    check "appstreamcli validate $(basename "$metainfo"): $(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)" \
      quietly appstreamcli validate --no-net --pedantic "$metainfo"
  done
fi
if ! command -v file >/dev/null; then
  skip "icon sizes: file is missing (Debian package file)"
else
  for side in 16 32 48 64 128 256; do
    png=$packaging/icons/${side}x${side}/gbtrox.png
    check "the ${side}x${side} icon is a PNG of $side x $side: $(file -b "$png")" \
      grep -q "^PNG image data, $side x $side," <<<"$(file -b "$png")"
  done
  # The small sizes are drawn for their size, on the pixel grid: no pixel
  # partly transparent, none of a colour the drawing does not name (both are
  # what scaling a larger drawing down makes), and the screen's two line
  # colours there.
  if ! command -v python3 >/dev/null; then
    skip "the small icons' pixels: python3 is missing"
  else
    for side in 16 32; do
      drawing=$packaging/icons/gbtrox-$side.svg
      png=$packaging/icons/${side}x${side}/gbtrox.png
      read -r _ _ partly _ < <(python3 "$source_dir/tests/icon_pixels.py" "$png")
      check "the ${side}x${side} icon has no partly transparent pixel ($partly)" test "$partly" = 0
      named=$(grep -oE 'fill="#[0-9a-f]{6}"' "$drawing" 2>/dev/null | grep -oE '[0-9a-f]{6}' | sort -u)
      shown=$(python3 "$source_dir/tests/icon_pixels.py" --colours "$png")
      check "the ${side}x${side} icon shows only the colours its drawing names (it shows: $(tr '\n' ' ' <<<"$shown"))" \
        test -n "$named" -a -z "$(comm -23 <(sort -u <<<"$shown") <(echo "$named"))"
      for line_colour in 0f380f 306230; do
        check "the ${side}x${side} icon's screen shows its lines ($line_colour)" grep -qx "$line_colour" <<<"$shown"
      done
    done
  fi
  check "the scalable icon is an SVG: $(file -b "$packaging/icons/gbtrox.svg")" \
    grep -q "SVG" <<<"$(file -b "$packaging/icons/gbtrox.svg")"
fi

echo "delivery: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
