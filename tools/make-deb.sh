#!/usr/bin/env bash
# Builds the Debian package from a copy of the working tree, so that the tree itself stays clean,
# into OUT (default build/deb): stereosaver_<version>_<arch>.deb with its debug symbols, the
# native source package (.dsc and .tar.xz), .changes and .buildinfo, and the build's log. Then
# runs lintian on all of it and prints what lintian says.
# The unit tests run at build time only when DEB_BUILD_OPTIONS is set without nocheck (make deb
# leaves them out: make test runs them).
#   make-deb.sh [OUT] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/deb}")
jobs=${2:-$(nproc)}
fail() {
  echo "make deb: $*" >&2
  exit 1
}

# The package's version is the project's: debian/changelog must have an entry for it.
version=$(sed -n 's/^project(stereosaver VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -S Version)
[ -n "$version" ] || fail "no project(stereosaver VERSION ...) in CMakeLists.txt"
[ "$version" = "$logged" ] ||
  fail "CMakeLists.txt has version $version but debian/changelog $logged: add an entry for $version (dch -v $version)"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

# The copy: the files git knows of, or would (untracked but not ignored), as they are now; outside
# a git checkout, everything but the build folders.
copy=$out/stereosaver-$version
rm -rf "$copy" "$out"/stereosaver_* "$out"/stereosaver-dbgsym_* "$out"/*.log
mkdir -p "$copy"
if git rev-parse --show-toplevel >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar -c --null -T - | tar -x -C "$copy"
else
  tar -c --exclude='./build*' --exclude=./debian/stereosaver . | tar -x -C "$copy"
fi

echo "Building stereosaver_${version}_${arch}.deb in $out (log: $out/build.log)"
options="${DEB_BUILD_OPTIONS-nocheck} parallel=$jobs"
if ! (cd "$copy" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1; then
  tail -n 30 "$out/build.log" >&2
  fail "dpkg-buildpackage failed (above: the end of $out/build.log)"
fi
rm -rf "$copy"
deb=$out/stereosaver_${version}_${arch}.deb
[ -f "$deb" ] || fail "dpkg-buildpackage made no $deb"
echo "Built: $deb"

# Errors, warnings and notes; "lintian: clean" when it has nothing to say. Its word that it runs as
# root is about lintian, not the package.
lintian --info --display-info "$out/stereosaver_${version}_${arch}.changes" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' >"$out/lintian.log" || true
if [ -s "$out/lintian.log" ]; then
  echo "lintian:"
  sed 's/^/  /' "$out/lintian.log"
else
  echo "lintian: clean"
fi
