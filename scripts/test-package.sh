#!/usr/bin/env bash
# The installed game as a player gets it: builds the .deb (scripts/package.sh), installs it with
# apt-get, validates the desktop entry and the AppStream metainfo, and starts the installed
# program from another folder, where nothing of the build tree can be found.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
(cd build/release && "${sudo_cmd[@]}" apt-get install -y -qq --reinstall ./quillmoor_*.deb)
desktop-file-validate /usr/share/applications/org.quillmoor.Quillmoor.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.quillmoor.Quillmoor.metainfo.xml
for size in 16 24 32 48 64 128 256 512; do
  test -f "/usr/share/icons/hicolor/${size}x${size}/apps/org.quillmoor.Quillmoor.png"
done
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
summary=$(cd "$elsewhere" && env -u QM_ASSET_DIR quillmoor --headless --frames 60 --summary \
            --data-dir "$elsewhere/data")
echo "$summary"
grep -q '"errors":0' <<<"$summary"
quillmoor-backend --help >/dev/null
echo "test-package: the installed game starts"
