#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Makes the Windows icons packaging/windows/icons/<program>.ico from packaging/icons/<program>.svg:
# each SVG drawn at the sizes Windows asks an icon for (16 to 64 for lists, title bars and the
# task bar at 100 to 200 per cent, 256 for large tiles), then put into one .ico with
# ImageMagick. The .ico files are committed; run this after changing an SVG:
#
#   packaging/windows/make-icons.sh
#
# Draws with rsvg-convert (package librsvg2-bin) when there is one, otherwise with librsvg
# itself through Python (librsvg2-2 and libcairo2, on every Debian desktop); both give the
# pictures of packaging/icons/hicolor byte for byte. Needs ImageMagick's convert.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
icons=$here/../icons
out=$here/icons
sizes="16 20 24 32 40 48 64 256"

command -v convert >/dev/null || { echo "make-icons.sh: ImageMagick's convert is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# draw SVG SIZE PNG
draw() {
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w "$2" -h "$2" -o "$3" "$1"
    return
  fi
  python3 - "$1" "$2" "$3" <<'PY'
import ctypes, sys
rsvg = ctypes.CDLL("librsvg-2.so.2")
cairo = ctypes.CDLL("libcairo.so.2")
class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double),
                ("width", ctypes.c_double), ("height", ctypes.c_double)]
rsvg.rsvg_handle_new_from_file.restype = ctypes.c_void_p
rsvg.rsvg_handle_new_from_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
rsvg.rsvg_handle_render_document.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                             ctypes.POINTER(Rect), ctypes.c_void_p]
cairo.cairo_image_surface_create.restype = ctypes.c_void_p
cairo.cairo_create.restype = ctypes.c_void_p
cairo.cairo_create.argtypes = [ctypes.c_void_p]
cairo.cairo_surface_write_to_png.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
svg, size, png = sys.argv[1], int(sys.argv[2]), sys.argv[3]
handle = rsvg.rsvg_handle_new_from_file(svg.encode(), None)
if not handle:
    sys.exit("make-icons.sh: librsvg cannot read " + svg)
surface = cairo.cairo_image_surface_create(0, size, size)  # CAIRO_FORMAT_ARGB32
context = cairo.cairo_create(surface)
if not rsvg.rsvg_handle_render_document(handle, context, ctypes.byref(Rect(0, 0, size, size)), None):
    sys.exit("make-icons.sh: librsvg cannot draw " + svg)
if cairo.cairo_surface_write_to_png(surface, png.encode()) != 0:
    sys.exit("make-icons.sh: cannot write " + png)
PY
}

mkdir -p "$out"
for svg in "$icons"/*.svg; do
  name=$(basename "$svg" .svg)
  pngs=
  for size in $sizes; do
    draw "$svg" "$size" "$work/$name-$size.png"
    pngs="$pngs $work/$name-$size.png"
  done
  # No time stamps in the pictures, so that the same SVG gives the same bytes.
  # shellcheck disable=SC2086 # one word per picture
  convert $pngs -define png:exclude-chunks=date,time "$out/$name.ico"
  echo "$out/$name.ico"
done
