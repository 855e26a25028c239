#!/usr/bin/env bash
# plix's benchmark: bench/run.sh [--scaling] [--reps N] ...; see bench/README.md.
# Installs what it needs on Debian (as root, or through sudo), then runs
# bench.py with Debian's Python, the one that sees python3-cairo and python3-pil.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3

need=()
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
[ -x /usr/bin/time ] || need+=(time)
[ -x "$py" ] || need+=(python3)
if [ -x "$py" ]; then
  "$py" -c 'import cairo' 2>/dev/null || need+=(python3-cairo)
  "$py" -c 'import PIL.ImageDraw' 2>/dev/null || need+=(python3-pil)
else
  need+=(python3-cairo python3-pil)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}" >&2
fi

exec "$py" -B "$here/bench.py" "$@"
