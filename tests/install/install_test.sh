#!/usr/bin/env bash
# Installs a build into a temporary root and checks what a desktop reads from it with the
# desktop's own tools: the menu entry (desktop-file-validate), the metainfo together with
# the entry and the icons (appstreamcli), the icon sizes against their folders, and the man
# page (man -l).
#   install_test.sh BUILD_FOLDER APPLICATION_ID
set -uo pipefail
build=$1
app_id=$2

source "$(dirname "$0")/checks.sh"
root=$(new_scratch install)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$build" >"$root.log" 2>&1 || { cat "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
prefix=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p')
usr=$root$prefix
share=$usr/share

for file in bin/pictavan share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
            share/man/man1/pictavan.1.gz; do
  [[ -f $usr/$file ]] || fail "not installed: $file"
done
[[ -x $usr/bin/pictavan ]] || fail "bin/pictavan is not executable"
# The program's windows are a module beside the libraries; the start, which desktops run at
# every Print key as pictavan --shot, loads no toolkit.
libdir=$(cmake -LA -N "$build" 2>/dev/null | sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p')
[[ -f $usr/$libdir/orvik-pictavan/pictavan-program.so ]] || fail "not installed: $libdir/orvik-pictavan/pictavan-program.so"
readelf -d "$usr/bin/pictavan" | grep -E 'NEEDED.*(Qt|xcb|pipewire)' && fail "bin/pictavan links a toolkit or display library"

# The menu entry: no error, no warning and no hint (one main category, so that a menu lists
# the program once).
entry=$share/applications/$app_id.desktop
if ! report=$(desktop-file-validate "$entry" 2>&1) || [[ -n $report ]]; then
  fail "desktop-file-validate $entry: $report"
fi
grep -qx "Icon=$app_id" "$entry" || fail "the entry's icon is not $app_id"
grep -qx 'Exec=pictavan --shot' "$entry" || fail "the entry has no action running pictavan --shot"
# KWin answers ScreenShot2 (window mode, the pointer) only to a program whose entry, named by
# its application id, lists the interface in its main group.
sed -n '/^\[Desktop Entry\]/,/^\[Desktop Action/p' "$entry" |
  grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' ||
  fail "the entry does not let KWin's ScreenShot2 answer"

# The metainfo alone, and the tree as a software centre sees it (entry, icon, metainfo).
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
if [[ $prefix == /usr ]]; then
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
fi

# Each icon's PNG header gives the size its folder names.
png_size() {  # width x height from the IHDR chunk
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  echo "${w}x${h}"
}
icons=0
for icon in "$share"/icons/hicolor/*/apps/"$app_id".png; do
  [[ -f $icon ]] || continue
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  [[ $(head -c8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$icon is not a PNG"
  [[ $(png_size "$icon") == "$folder" ]] || fail "$icon is $(png_size "$icon"), its folder says $folder"
  icons=$((icons + 1))
done
for size in 16 32 48 256; do
  [[ -f $share/icons/hicolor/${size}x$size/apps/$app_id.png ]] || fail "no ${size}x$size icon"
done

# The man page renders without a warning and documents the options.
page=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$share/man/man1/pictavan.1.gz" 2>"$root/man.err")
[[ -s $root/man.err ]] && fail "man -l: $(cat "$root/man.err")"
for word in --shot --help --version XDG_CONFIG_HOME pictavan.ini "EXIT STATUS"; do
  grep -qF -- "$word" <<<"$page" || fail "the man page does not mention $word"
done

finish "installed: $icons icons, entry, metainfo, man page: all valid"
