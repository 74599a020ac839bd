#!/usr/bin/env bash
# thumbnail-service.sh BUILD SAMPLES DEMO_TOOL: installs the build into a scratch prefix and asks
# XFCE's thumbnail service (tumbler), in a private session bus, for thumbnails of a demo
# dictionary and of real TXD and DFF files, through the installed MIME package and thumbnailer
# entry. Each cached thumbnail must hold the pixels klvn-thumbnailer itself writes.
source "$(dirname "$0")/common.sh"
build=$1 samples=$2 demo_tool=$3
here=$(cd "$(dirname "$0")" && pwd)

tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1 || true)
[ -x "$tumblerd" ] || skip "tumbler is not installed (no tumblerd)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is missing (package dbus)"
command -v update-mime-database >/dev/null || skip "update-mime-database is missing (package shared-mime-info)"
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0"); gi.require_version("GdkPixbuf", "2.0")' 2>/dev/null ||
  skip "Debian's python3 with gi, Gio and GdkPixbuf is missing (python3-gi, gir1.2-gdkpixbuf-2.0)"

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime"

# A dictionary the demo tool writes, so the check runs without the shared samples too.
mkdir -p "$scratch/demo" "$scratch/files"
"$demo_tool" "$scratch/demo" >/dev/null
"$prefix/bin/kelvane" img extract "$scratch/demo/demo.img" textures.txd -o "$scratch/files" >/dev/null
files=("$scratch/files/textures.txd")
for sample in revcgf_generic.txd ics_player3.dff; do
  if [ -f "$samples/$sample" ]; then
    files+=("$samples/$sample")
  else
    echo "note: shared sample $sample is absent; its case is left out"
  fi
done

mkdir -p "$scratch/home" "$scratch/data" "$scratch/cache"
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
export XDG_DATA_DIRS=$prefix/share:/usr/share
# The service runs in the private bus's session and ends with it.
dbus-run-session -- bash -c '
  "$1" >"$2/tumblerd.log" 2>&1 &
  shift 2
  /usr/bin/python3 "$@"
' _ "$tumblerd" "$scratch" "$here/thumbnail_service.py" "$prefix/bin/klvn-thumbnailer" "${files[@]}" ||
  { sed 's/^/tumblerd: /' "$scratch/tumblerd.log"; fail "the thumbnail service did not cache our thumbnails"; }
