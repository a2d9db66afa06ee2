#!/usr/bin/env bash
# Installs what the browser build needs from Debian's own archive, only what is missing:
# the compiler (emscripten), its optimiser's parser (node-acorn), the browser the tests drive
# (chromium) and the WebSocket library the test's DevTools client speaks through (node-ws).
# Box2D's source comes through apt's own client once a source entry mirrors the binary one.
set -euo pipefail

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "web-deps: need root or sudo" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

packages=(emscripten node-acorn node-ws chromium dpkg-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A machine with its own node (emscripten runs on it) keeps it.
command -v node >/dev/null || missing+=(nodejs)

# A deb-src entry with the same archive, suite and key as the machine's own main entry.
src_list=/etc/apt/sources.list.d/quillmoor-web-src.sources
need_update=0
if [ ! -f "$src_list" ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ \
    && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  base=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ {print $2; exit}' "$f")
    key=$(awk '/^Signed-By:/ {print $2; exit}' "$f")
    suites=$(awk '/^Suites:/ {$1=""; print; exit}' "$f")
    if [[ " $suites " == *" bookworm "* ]]; then base="$uri"; signed="$key"; break; fi
  done
  if [ -z "$base" ]; then
    line=$(grep -E '^deb .* bookworm main' /etc/apt/sources.list 2>/dev/null | head -1 || true)
    base=$(echo "$line" | awk '{for(i=2;i<=NF;i++) if ($i ~ /:\/\//) {print $i; exit}}')
    signed=/usr/share/keyrings/debian-archive-keyring.gpg
  fi
  [ -n "$base" ] || { echo "web-deps: no bookworm entry in apt's sources to mirror" >&2; exit 1; }
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
    "$base" "$signed" | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
