#!/usr/bin/env bash
# Makes the Debian package from a build and checks it with Debian's own tools: its name,
# control fields and contents (dpkg-deb), Depends worked out from the linked libraries, and
# lintian with no error.
#   package_test.sh BUILD_FOLDER APPLICATION_ID VERSION
set -uo pipefail
build=$1
app_id=$2
version=$3

source "$(dirname "$0")/checks.sh"
out=$(new_scratch package)
trap 'rm -rf "$out"' EXIT

arch=$(dpkg --print-architecture)
deb=$(make_package "$build" "$out" "$version") || exit 1

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == orvik-pictavan ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == graphics ]] || fail "Section: $(field Section)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
description=$(field Description)
(($(wc -l <<<"$description") >= 4)) || fail "Description too short: $description"

# Depends come from the libraries the program links, with versions from their shlibs.
depends=$(field Depends)
for library in libc6 libjpeg62-turbo libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libdbus-1-3 libxcb1 libxcb-shm0 \
               libxcb-randr0 libxcb-keysyms1 qt6-wayland fonts-liberation; do
  # Debian 13 names its run-time libraries of 64-bit time with a t64 suffix.
  grep -qE "(^|, )$library(t64)?( \(|,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q '(>=' <<<"$depends" || fail "Depends has no versions: $depends"
grep -qiE 'gtest|benchmark|libgif|-dev' <<<"$depends" && fail "Depends names a test or development package: $depends"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
module=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/orvik-pictavan/pictavan-program.so
for file in ./usr/bin/pictavan $module ./usr/share/applications/$app_id.desktop \
            ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/man/man1/pictavan.1.gz \
            ./usr/share/icons/hicolor/256x256/apps/$app_id.png ./usr/share/icons/hicolor/16x16/apps/$app_id.png \
            ./usr/share/doc/orvik-pictavan/copyright ./usr/share/doc/orvik-pictavan/changelog.gz; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
grep -qE '^\./usr/local|/(tests?|bench)/|bench_|_tests?$' <<<"$contents" && fail "the package holds files of the build or tests: $(grep -E '^\./usr/local|bench_|_tests?$' <<<"$contents")"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {print; bad=1} END {exit bad}' || fail "files not owned by root"

# The program and its module are stripped and carry no run path into the build tree.
dpkg-deb -x "$deb" "$out/root"
for elf in ./usr/bin/pictavan $module; do
  readelf -S "$out/root/$elf" | grep -q '\.debug_info' && fail "$elf is not stripped"
  readelf -d "$out/root/$elf" | grep -qE 'RPATH|RUNPATH' && fail "$elf has a run path"
done

if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1; then
  fail "lintian reports errors:"
  cat "$out/lintian.log" >&2
else
  echo "lintian (errors fail, the rest shown):"
  cat "$out/lintian.log"
fi

finish "package $(basename "$deb"): Depends: $depends"
