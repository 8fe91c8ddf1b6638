#!/usr/bin/env bash
# The Debian package: its control data and file list, a station made and set up from the
# unpacked package alone (zorb-install, then zorb -SETUP), away from the build tree, and the
# menu entry's first start in a home folder of its own: it makes the user's station (the
# question answered through ZORB_STATION_ANSWER, which exists for tests) and opens it.
#   deb_test.sh <build dir>
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/cpack" >/dev/null)
deb=$(ls "$work"/cpack/zorb_*_amd64.deb)
case "$(basename "$deb")" in zorb_*.*.*_amd64.deb) ;; *) echo "bad package name $deb"; exit 1 ;; esac

info=$(dpkg-deb -I "$deb")
for dep in libqt6widgets6 libqt6serialport6 libfbclient2 libzip4 firebird3.0-server-core; do
  grep -q "Depends:.*$dep" <<<"$info" || { echo "the package does not depend on $dep"; exit 1; }
done
grep -q 'postinst' <<<"$info" || { echo "no post-install script"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./opt/zorb/bin/zorb ./opt/zorb/bin/keld ./opt/zorb/bin/zorb-install ./opt/zorb/bin/zorb-station \
         ./opt/zorb/data/zorb.dat ./opt/zorb/data/zorb.up ./opt/zorb/data/merleg.up \
         ./opt/zorb/data/reports/rvmerlegjegy.zrp ./opt/zorb/data/hlp/zorb-hu/ \
         ./usr/share/applications/zorb.desktop ./usr/share/applications/zorb-keld.desktop \
         ./usr/share/icons/hicolor/scalable/apps/zorb.svg; do
  grep -qxF "$f" <<<"$files" || { echo "missing in the package: $f"; exit 1; }
done

# Unpacked as dpkg would place it, under a root of its own.
root="$work/root"
dpkg-deb -x "$deb" "$root"
station="$work/station"
"$root/opt/zorb/bin/zorb-install" "$station" >/dev/null
test -x "$station/zorb" || { echo "zorb-install made no station"; exit 1; }
QT_QPA_PLATFORM=offscreen timeout 300 "$station/zorb" -SETUP -P:"$station"
test -s "$station/merleg.fdb" && test -s "$station/zorb.fdb" || { echo "set-up made no databases"; exit 1; }

# The menu entry starts the launcher, which opens the user's own station.
grep -qx 'Exec=/opt/zorb/bin/zorb-station' "$root/usr/share/applications/zorb.desktop" \
  || { echo "the menu entry does not start zorb-station"; exit 1; }
home="$work/home"; tmp="$work/tmp"
mkdir -p "$home" "$tmp"
env -u XDG_DATA_HOME HOME="$home" TEMP="$tmp" TMP="$tmp" QT_QPA_PLATFORM=offscreen ZORB_STATION_ANSWER=yes \
  "$root/opt/zorb/bin/zorb-station" -LOG >/dev/null 2>"$work/station.err" &
launcher=$!
user_station="$home/.local/share/zorb"
for _ in $(seq 1 600); do
  grep -qs 'datamodule ok.' "$tmp/zorb.log" && break
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.5
done
grep -qs 'datamodule ok.' "$tmp/zorb.log" || { echo "the first start opened no station"; cat "$work/station.err"; exit 1; }
kill -TERM "$launcher"
wait "$launcher" || true
grep -q "$user_station/zorb.fdb" "$tmp/zorb.log" || { echo "the first start opened another station"; exit 1; }
grep -qx 'type=SIMULATED' <(tr -d '\r' < "$user_station/zorbp.ini") || { echo "the new station has no simulated scale"; exit 1; }
test -s "$user_station/reports/rvmerlegjegy.zrp" || { echo "the new station has no ticket design"; exit 1; }
echo "package ok: $(basename "$deb")"
