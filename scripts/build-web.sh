#!/usr/bin/env bash
# Builds the browser version of Quillmoor into build/web (game.js, game.wasm, game.data and
# index.html), installing what is missing first:
#   the desktop build's packages (the asset tools run natively, scripts/install-deps.sh),
#   emscripten, node-acorn and chromium from Debian's archive (scripts/web-deps.sh),
#   Box2D 2.4.1 compiled with em++ from Debian's source package, cached in build/web-box2d.
# Serve the result with scripts/play-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${QM_WEB_JOBS:-4}

scripts/install-deps.sh
scripts/web-deps.sh
# emcc's JavaScript optimiser needs acorn, which Debian keeps in its own node folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# 1. The assets, made by the native tools.
cmake -S . -B build/web-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build build/web-host --target qm_assets -j "$jobs"

# 2. Box2D, once.
box2d=$root/build/web-box2d
if [ ! -f "$box2d/install/lib/cmake/box2d/box2dConfig.cmake" ]; then
  mkdir -p "$box2d"
  if [ ! -f "$box2d/box2d_2.4.1.orig.tar.gz" ]; then
    (cd "$box2d" && apt-get source --download-only box2d=2.4.1-3 >/dev/null 2>&1 ||
      apt-get source --download-only box2d)
  fi
  rm -rf "$box2d/src"
  mkdir -p "$box2d/src"
  tar xzf "$box2d/box2d_2.4.1.orig.tar.gz" -C "$box2d/src" --strip-components=1
  emcmake cmake -S "$box2d/src" -B "$box2d/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
    -DCMAKE_INSTALL_PREFIX="$box2d/install" >/dev/null
  cmake --build "$box2d/build" -j "$jobs"
  cmake --install "$box2d/build" >/dev/null
fi

# 3. The game.
cmake --preset web -DQM_WEB_ASSETS="$root/build/web-host/assets" \
  -Dbox2d_DIR="$box2d/install/lib/cmake/box2d" >/dev/null
cmake --build --preset web -j "$jobs"
ls -l build/web/game.js build/web/game.wasm build/web/game.data build/web/index.html
