#!/usr/bin/env bash
# package.sh BUILD VERSION: makes the Debian package with CPack and checks it: its name, its
# dependencies read from the binaries, that it holds exactly the installed tree at /usr, and,
# when lintian is installed, that lintian finds no error in it.
source "$(dirname "$0")/common.sh"
build=$1 version=$2
command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing (package dpkg)"
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps is missing (package dpkg-dev)"
command -v file >/dev/null || skip "file is missing (CPack finds the binaries with it)"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$scratch/package/kelvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch/package"; fail "no $(basename "$deb")"; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libsquish0 libstdc++6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# The package's files are the install rules' files, placed under /usr.
dpkg-deb -x "$deb" "$scratch/root"
cmake --install "$build" --prefix "$scratch/tree/usr" >/dev/null
diff <(cd "$scratch/root" && find . -type f | sort) <(cd "$scratch/tree" && find . -type f | sort) ||
  fail "the package does not hold the installed tree"
grep -qx "Exec=/usr/bin/klvn-thumbnailer -s %s %i %o" "$scratch/root/usr/share/thumbnailers/klvn-txd.thumbnailer" ||
  fail "the packaged thumbnailer entry does not run /usr/bin/klvn-thumbnailer"

if command -v lintian >/dev/null; then
  # Lintian warns when run as root; its findings are what matters.
  lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$scratch/lintian.log" || true
  ! grep -q '^E: ' "$scratch/lintian.log" || fail "lintian reports errors"
else
  echo "note: lintian is not installed; the package was not checked by it"
fi
echo "package $(basename "$deb"): Depends: $depends"
