#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it with dpkg -x and checks it the way a
# desktop uses it: the entry and metadata validate, ".mtr" files (any case) resolve to our
# type and open with our entry, and the unpacked program keeps its data in ~/.local/share.
# Then lintian judges the package: any error or warning fails. Without lintian the rest is
# still checked and the test ends as skipped (exit 77).
#   PackageTest.sh <build folder> <version>
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/pack" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
debs=("$work"/pack/vexamo_"$version"-*_*.deb)
[ -f "${debs[0]}" ] || fail "no vexamo_${version}-*_*.deb in $(ls "$work/pack")"
deb="${debs[0]}"

# The dependencies come from the binary's libraries.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libqt6network6 libqt6printsupport6 libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q qt6-translations-l10n <<<"$(dpkg-deb -f "$deb" Recommends)" ||
  fail "the toolkit's Spanish translation is not recommended"

maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[ "$maintainer" = "Vexamo <equipo@vexamo.es>" ] || fail "Maintainer is \"$maintainer\""
# Debian wants the long description's lines within 80 columns.
long="$(dpkg-deb -f "$deb" Description | tail -n +2)"
[ -n "$long" ] || fail "the package has no long description"
! grep -q '.\{81\}' <<<"$long" || fail "a description line is longer than 80 columns"

root="$work/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"
for file in usr/bin/vexamo usr/share/applications/vexamo.desktop \
    usr/share/doc/vexamo/copyright usr/share/doc/vexamo/changelog.Debian.gz \
    usr/share/man/man1/vexamo.1.gz \
    usr/share/mime/packages/vexamo.xml usr/share/metainfo/es.vexamo.Vexamo.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/vexamo.svg usr/share/vexamo/demo/examenes.lst \
    "usr/share/vexamo/Vexamo fondo.jpg" usr/share/vexamo/help/Vexamo.html; do
  [ -f "$root/$file" ] || fail "the package lacks $file"
done
for size in 16 32 48 64 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/vexamo.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # PNG header: width and height, big-endian, at bytes 16 and 20
  [ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')" = \
    "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
    fail "the ${size}x${size} icon has another size"
done

# The installed program looks for its libraries only where the system keeps them.
! readelf -d "$root/usr/bin/vexamo" | grep -E 'R(UN)?PATH' || fail "the program carries a search path"
head -1 "$share/doc/vexamo/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
[ "$(zcat "$share/doc/vexamo/changelog.Debian.gz" | head -1 | sed -n 's/^vexamo (\([^)]*\)).*/\1/p')" = \
  "$(dpkg-deb -f "$deb" Version)" ] || fail "the change log does not begin with the package's version"
# The manual page renders without a warning and documents every option of --help.
manual="$(MANWIDTH=200 man --warnings -E UTF-8 -l "$share/man/man1/vexamo.1.gz" 2>"$work/man.log")"
[ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "the manual page gives warnings"; }
for option in $("$root/usr/bin/vexamo" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$manual" || fail "the manual page lacks $option"
done

entry="$share/applications/vexamo.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=vexamo %F' "$entry" || fail "the entry does not start vexamo with %F"
grep -q '^Categories=.*Education;' "$entry" || fail "the entry is not in Education"
grep -q '^MimeType=.*application/x-vexamo-materia;' "$entry" || fail "the entry lacks the type"
appstreamcli validate --no-net "$share/metainfo/es.vexamo.Vexamo.metainfo.xml" ||
  fail "appstreamcli validate"

# The type, registered in a private XDG_DATA_HOME, as a desktop would see it.
xdg="$work/xdg"
mkdir -p "$xdg/mime/packages" "$xdg/applications" "$work/files"
cp "$share/mime/packages/vexamo.xml" "$xdg/mime/packages/"
cp "$entry" "$xdg/applications/"
update-mime-database "$xdg/mime"
update-desktop-database "$xdg/applications"
for name in X.MTR tema.mtr Otra.Mtr; do
  printf 'no es texto \001\002' >"$work/files/$name"
  type="$(XDG_DATA_HOME="$xdg" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
          xdg-mime query filetype "$work/files/$name")"
  [ "$type" = application/x-vexamo-materia ] || fail "$name is \"$type\""
done
default="$(XDG_DATA_HOME="$xdg" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
           xdg-mime query default application/x-vexamo-materia)"
[ "$default" = vexamo.desktop ] || fail "the type opens with \"$default\""

# The unpacked program, run from its installed place, keeps its data in ~/.local/share.
[ "$("$root/usr/bin/vexamo" --version)" = "Vexamo $version" ] || fail "--version"
home="$work/home"
mkdir -p "$home"
( cd "$work" && exec env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/vexamo" >"$work/run.log" 2>&1 ) &
pid=$!
data="$home/.local/share/vexamo"
# It asks about the demo bank once its folder is ready (the picture comes after the catalogue
# is read, so a folder the user leaves at that question holds nothing of ours).
for _ in $(seq 600); do
  [ -d "$data" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the program ended"; }
  sleep 0.05
done
[ -d "$data" ] || { cat "$work/run.log"; fail "no data folder in $data"; }
[ "$(stat -c %a "$data")" = 700 ] || fail "$data is $(stat -c %a "$data"), not 700"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
[ -z "$(ls -A "$root/usr/bin" | grep -vx vexamo)" ] || fail "the program wrote beside itself"

# lintian last: it is the slowest check.
if ! command -v lintian >/dev/null; then
  echo "SKIPPED: lintian (Debian package lintian) is missing; everything else was checked"
  exit 77
fi
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian finds errors or warnings"; }
cat "$work/lintian.log"
echo "package $(basename "$deb") checked"
