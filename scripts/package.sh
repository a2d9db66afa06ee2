#!/usr/bin/env bash
# Builds the release game and its Debian package: build/release/quillmoor_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build/release/quillmoor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target quillmoor quillmoor-backend qm_assets
(cd build/release && cpack -G DEB)
ls build/release/quillmoor_*.deb
