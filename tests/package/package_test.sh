#!/usr/bin/env bash
# Builds the Debian package into a scratch folder, unpacks it and checks what a shop would get.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack did not build the package"; }
deb="$scratch/out/norvex_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/out" >&2; fail "no $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = norvex ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version is $(field Version)"
depends=$(field Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6svg6 libsqlcipher0 \
           libsodium23 qt6-translations-l10n; do
  grep -qE "(^|, )$lib( |,|$)" <<< "$depends" || fail "Depends does not name $lib: $depends"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
# Exactly the programs, the desktop entry and the icon: no tests, benchmarks or libraries.
expected="./usr/bin/norvex
./usr/bin/norvex-check
./usr/bin/norvex-rekey
./usr/bin/norvex-store
./usr/share/applications/norvex.desktop
./usr/share/icons/hicolor/scalable/apps/norvex.svg"
found=$(cd "$root" && find . -type f -o -type l | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the package holds:
$found"

for program in norvex norvex-check norvex-rekey norvex-store; do
  sections=$(readelf -S "$root/usr/bin/$program")
  ! grep -qE '\.symtab|\.debug_' <<< "$sections" || fail "$program is not stripped"
done

entry="$root/usr/share/applications/norvex.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for line in 'Name=Norvex会员管理系统' 'Exec=norvex' 'Icon=norvex' 'Categories=Office;Finance;'; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
cmp -s "$root/usr/share/icons/hicolor/scalable/apps/norvex.svg" \
  "$(dirname "$0")/../../src/ui/icons/norvex.svg" || fail "the icon is not the program's"

# The installed programs run without a display: the version, then a demo store that the
# installed check finds consistent.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
shown=$(run "$root/usr/bin/norvex" --version)
[ "$shown" = "norvex $version" ] || fail "norvex --version printed: $shown"
run "$root/usr/bin/norvex" --demo --data-dir "$scratch/data" > /dev/null || fail "norvex --demo failed"
NORVEX_DATA_DIR="$scratch/data" run "$root/usr/bin/norvex-check" > /dev/null ||
  fail "norvex-check found the demo store inconsistent"
echo "package: ok"
