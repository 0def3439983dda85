#!/usr/bin/env bash
# Builds the Debian package of the programs with CPack: <build dir>/quorvane_<version>_amd64.deb, holding
# quorvane, quorvane-cli and quorvane-sim, the desktop entry, the icon and the AppStream metainfo, with its
# shared-library dependencies found by dpkg-shlibdeps. Prints the package's path.
#   scripts/build-deb.sh            (build dir: build-deb, or $QUORVANE_DEB_BUILD_DIR)
#   apt install ./build-deb/quorvane_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
build_dir=${QUORVANE_DEB_BUILD_DIR:-build-deb}

# Optimised like Debian's own builds (-O2; CPack strips the symbols); ccache when the machine has it.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j "${QUORVANE_JOBS:-2}" --target quorvane quorvane-cli quorvane-sim

# The installed tree is checked first: the metainfo must be accepted by AppStream, next to the desktop
# entry and the icon it names.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build_dir" >/dev/null
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$stage"

(cd "$build_dir" && cpack -G DEB >/dev/null)
package=$(ls -t "$build_dir"/quorvane_*_amd64.deb | head -n 1)
dpkg-deb --info "$package" | sed -n '/Package:/,$p'
echo "$package"
