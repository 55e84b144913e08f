#!/usr/bin/env bash
# A station recorded by the Windows recorder under Wine is read by the Linux
# build exactly as the Windows build reads it, and the reverse.
#   cross_read.sh LINUX_BIN WINDOWS_BIN WORK_DIR
set -euo pipefail
linux="$1"; windows="$2"; work="$3"
wine="${TRAKVUE_WINE:-/usr/lib/wine/wine64}"
rm -rf "$work"
mkdir -p "$work"
# Six minutes over an hour's change, two cameras, at a fixed clock.
args=(--cameras 2 --hours 0.1 --seed 5 --period 200 --picture 160x120 --fps 2 --clock 2026-05-20T13:03:00)
from=1779281820000  # 2026-05-20 12:57:00 UTC
to=1779282180000    # 2026-05-20 13:03:00 UTC
"$wine" "$windows/dvrstation.exe" create "$work/by-windows" "${args[@]}" >/dev/null
"$linux/dvrstation" create "$work/by-linux" "${args[@]}" >/dev/null
status=0
for station in by-windows by-linux; do
  "$linux/station_dump" "$work/$station" 2 $from $to >"$work/$station.linux.txt"
  "$wine" "$windows/station_dump.exe" "$work/$station" 2 $from $to | tr -d '\r' >"$work/$station.windows.txt"
  recorded=$(grep -c ' ffff ' "$work/$station.linux.txt" || true)
  pictures=$(grep -vc ' 0x0 ' "$work/$station.linux.txt" || true)
  if ! cmp -s "$work/$station.linux.txt" "$work/$station.windows.txt"; then
    echo "cross-read: $station reads differently on Linux and on Windows:"
    diff "$work/$station.linux.txt" "$work/$station.windows.txt" | head -10
    status=1
  elif [ "$recorded" -lt 1000 ] || [ "$pictures" -lt 1000 ]; then
    echo "cross-read: $station holds too little ($recorded records, $pictures pictures)"
    status=1
  else
    echo "cross-read: $station read alike on both systems ($recorded records, $pictures pictures)"
  fi
done
exit $status
