#!/usr/bin/env bash
# installed-tree.sh BUILD DEMO_TOOL: `cmake --install` into a scratch prefix, then every file a
# Debian desktop expects is there and works from there: the programs and the module they find,
# launcher, icons, MIME types with their magic, thumbnailer entry, manual pages, completion.
source "$(dirname "$0")/common.sh"
build=$1 demo_tool=$2
prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$prefix"

for program in KLVN kelvane klvn-thumbnailer; do
  [ -x "bin/$program" ] || fail "bin/$program is missing"
done
module=$(ls lib/*/kelvane/KLVNThumbnails.so lib/kelvane/KLVNThumbnails.so 2>/dev/null | head -n 1 || true)
[ -f "$module" ] || fail "the thumbnail module is not in the private library folder"
for file in share/applications/klvn.desktop share/mime/packages/kelvane.xml share/thumbnailers/klvn-txd.thumbnailer \
  share/bash-completion/completions/kelvane share/doc/kelvane/copyright share/doc/kelvane/changelog.gz; do
  [ -s "$file" ] || fail "$file is missing"
done

# Icons: a PNG of its own size in every hicolor folder (width and height from the IHDR chunk).
for size in 16 20 24 32 40 48 64 96 128 256; do
  icon=share/icons/hicolor/${size}x${size}/apps/klvn.png
  [ -f "$icon" ] || fail "$icon is missing"
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$width $height" = "$size $size" ] || fail "$icon is $width x $height"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate share/applications/klvn.desktop || fail "the desktop entry does not validate"
else
  echo "note: desktop-file-validate is missing (desktop-file-utils); the desktop entry was not validated"
fi

# The thumbnailer entry runs the installed thumbnailer, which finds the installed module.
grep -qx "Exec=$prefix/bin/klvn-thumbnailer -s %s %i %o" share/thumbnailers/klvn-txd.thumbnailer ||
  fail "the thumbnailer entry does not run $prefix/bin/klvn-thumbnailer"
grep -qx "MimeType=image/x-txd;model/x-dff;" share/thumbnailers/klvn-txd.thumbnailer ||
  fail "the thumbnailer entry does not cover TXD and DFF"
mkdir -p "$scratch/demo"
"$demo_tool" "$scratch/demo" >/dev/null
bin/kelvane img extract "$scratch/demo/demo.img" textures.txd demo_vc_ped.dff -o "$scratch/files" >/dev/null
for file in textures.txd demo_vc_ped.dff; do
  bin/klvn-thumbnailer -s 96 "$scratch/files/$file" "$scratch/$file.png" || fail "no thumbnail of $file"
  [ "$(head -c 4 "$scratch/$file.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "the thumbnail of $file is no PNG"
done

# MIME types: by name, and by content alone where the format has a signature.
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  mkdir -p "$scratch/types/share" && cp -r share/mime "$scratch/types/share/mime"
  XDG_DATA_DIRS=$scratch/types/share update-mime-database "$scratch/types/share/mime"
  f=$scratch/files
  cp "$f/textures.txd" "$f/dictionary"; cp "$f/demo_vc_ped.dff" "$f/model"
  cp "$scratch/demo/demo-sa.img" "$f/archive"; cp "$scratch/demo/demo-sa.img" "$f/sa.img"
  cp "$scratch/demo/demo.img" "$f/vc.img"
  printf 'ANPK\0\0\0\0' >"$f/vc-package"; printf 'ANP3\0\0\0\0' >"$f/sa-package"; cp "$f/vc-package" "$f/clips.ifp"
  # A dictionary id with a stamp no game writes is not taken for a dictionary.
  printf '\x16\0\0\0\x04\0\0\0\x34\x12\0\0\x01\0\0\0' >"$f/not-a-dictionary"
  while read -r name expected; do
    got=$(XDG_DATA_HOME=$scratch/nothing XDG_DATA_DIRS=$scratch/types/share:/usr/share \
      gio info -a standard::content-type "$f/$name" | sed -n 's/.*standard::content-type: //p')
    [ "$got" = "$expected" ] || fail "$name is $got, expected $expected"
  done <<'TABLE'
textures.txd image/x-txd
dictionary image/x-txd
demo_vc_ped.dff model/x-dff
model model/x-dff
clips.ifp application/x-ifp
vc-package application/x-ifp
sa-package application/x-ifp
sa.img application/x-gta-img
archive application/x-gta-img
vc.img application/x-raw-disk-image
not-a-dictionary application/octet-stream
TABLE
else
  echo "note: update-mime-database or gio is missing (shared-mime-info, libglib2.0-bin); MIME detection was not checked"
fi

# Manual pages: they render without warnings and hold every command the program lists.
if command -v man >/dev/null; then
  for page in kelvane KLVN klvn-thumbnailer; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
  done
  text=$(MANWIDTH=200 man -l "share/man/man1/kelvane.1.gz" 2>/dev/null)
  while read -r command; do
    grep -q "Usage: kelvane $command " <<<"$text" || fail "kelvane(1) lacks the help of kelvane $command"
  done < <(bin/kelvane --help | sed -n 's/^  \([a-z]\{1,\}\( [a-z]\{1,\}\)\{0,1\}\)  .*/\1/p')
else
  echo "note: man is missing (man-db); the manual pages were not rendered"
fi

# Completion: commands, a group's names, an option's values, a command's options.
PATH=$prefix/bin:$PATH
source share/bash-completion/completions/kelvane
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _kelvane
  echo "${COMPREPLY[*]}"
}
[ "$(complete_words kelvane t)" = "transfer txd" ] || fail "completing 'kelvane t' gives $(complete_words kelvane t)"
[ "$(complete_words kelvane ifp "")" = "list convert" ] || fail "completing 'kelvane ifp' gives $(complete_words kelvane ifp "")"
[ "$(complete_words kelvane txd convert --to "")" = "vc sa" ] || fail "completing '--to' gives $(complete_words kelvane txd convert --to "")"
[ "$(complete_words kelvane img extract a.img --f)" = "--force" ] || fail "completing '--f' gives $(complete_words kelvane img extract a.img --f)"
[ -z "$(complete_words kelvane img list "")" ] || fail "a file argument should fall back to file names"
echo "installed tree complete: programs, module, desktop entry, icons, MIME types, thumbnailer, manual pages, completion"
