#!/usr/bin/env bash
# The Debian package from a build tree: built with CPack, checked by lintian
# (no errors), unpacked with dpkg-deb -x (never installed), and the viewer and
# s5tool started from the unpacked tree with the packaged library; a new user
# of the unpacked tree gets the installed behaviour from the machine's settings file.
# Argument: the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/surel_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 libqt6core6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done
[[ $depends != *surelcom* ]] || fail "the private library is a dependency"

lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/tavlar usr/bin/s5tool usr/lib/surel/tavlar usr/lib/surel/installer usr/lib/surel/uninst usr/lib/surel/s5tool \
         usr/lib/surel/libsurelcom.so.3 usr/lib/surel/s5as31r.html usr/lib/surel/std.s5t \
         usr/lib/surel/std_en.s5t usr/share/surel/std_en.s5t \
         usr/share/surel/s5as31r.html usr/share/surel/s5as31e.html usr/share/surel/std.s5t \
         usr/share/applications/surel-tavlar.desktop usr/share/mime/packages/surel-archive.xml \
         usr/share/icons/hicolor/scalable/apps/surel-tavlar.svg usr/share/doc/surel/copyright \
         usr/share/doc/surel/changelog.gz etc/xdg/surel/local_machine.reg; do
  [[ -e $root/$f ]] || fail "missing in the package: $f"
done
# The help shows its pictures: each one a manual names is packaged beside it (and seen from the programs' folder).
for manual in s5as31r.html s5as31e.html; do
  pictures=$(grep -o 'src="screenshots/[^"]*"' "$root/usr/share/surel/$manual" | sed 's/^src="//; s/"$//')
  [[ -n $pictures ]] || fail "$manual shows no pictures"
  for picture in $pictures; do
    [[ -s $root/usr/share/surel/$picture && -s $root/usr/lib/surel/$picture ]] || fail "$manual: $picture is not packaged"
  done
done
dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/xdg/surel/local_machine.reg "$work/control/conffiles" || fail "settings file is not a conffile"
desktop-file-validate "$root/usr/share/applications/surel-tavlar.desktop" || fail "desktop entry"
grep -qx 'Exec=tavlar %f' "$root/usr/share/applications/surel-tavlar.desktop" || fail "Exec line"

# What the system's triggers do after installing, done on the unpacked tree:
# the archive type is known and the viewer is the program that opens it.
update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications"
printf '\x2c\x9b\x00\x13\x10\x5a\x0d' >"$work/sample.ss5"
type=$(env XDG_DATA_HOME="$work/none" XDG_CONFIG_HOME="$work/none" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
  xdg-mime query filetype "$work/sample.ss5")
[[ $type == application/x-surel-archive ]] || fail "type of an archive file: $type"
app=$(env XDG_DATA_HOME="$work/none" XDG_CONFIG_HOME="$work/none" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
  xdg-mime query default application/x-surel-archive)
[[ $app == surel-tavlar.desktop ]] || fail "program that opens archive files: $app"

# The programs bind the packaged library of the unpacked tree.
for program in usr/lib/surel/tavlar usr/bin/s5tool; do
  if ldd "$root/$program" | grep -q 'not found'; then ldd "$root/$program"; fail "$program: unresolved library"; fi
  if readelf -d "$root/$program" | grep -q 'libsurelcom'; then
    # ldd prints the path as the run path gives it ("usr/bin/../lib/..."): compared resolved.
    bound=$(ldd "$root/$program" | awk '$1 ~ /^libsurelcom/ {print $3}')
    [[ -n $bound && $(realpath "$bound") == "$root/usr/lib/surel/libsurelcom.so.3"* ]] ||
      fail "$program does not use the packaged library (${bound:-none})"
  fi
done
"$root/usr/bin/s5tool" help >"$work/s5tool.out" 2>&1 || { cat "$work/s5tool.out"; fail "s5tool help"; }
grep -q download "$work/s5tool.out" || fail "s5tool help lists no commands"

# A new user: no settings of their own, the machine's file from the package.
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
env -u SUREL_CONFIG_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_DIRS="$root/etc/xdg" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "$root/usr/bin/tavlar" >"$work/tavlar.out" 2>&1 &
viewer=$!
# Installed behaviour: the viewer stores its language into the user's own settings key at start-up.
user_settings="$home/.config/surel/local_machine.reg"
for _ in $(seq 300); do
  [[ -f $user_settings ]] && break
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$viewer" 2>/dev/null; then
  wait "$viewer" || true
  cat "$work/tavlar.out"
  fail "the viewer ended instead of running"
fi
kill "$viewer"
wait "$viewer" || true
[[ -f $user_settings ]] || fail "the viewer stored no settings (it behaved as not installed)"
grep -q '"Version"="3.3"' "$user_settings" || fail "the user's settings lack the installed version"
echo "package test passed"
