#!/usr/bin/env python3
"""Writes themes/modern.zip: the configuration, the pixmaps and the fonts of
our own modern theme. Pixmaps are masks: white takes the widget's gradient
colour, grey darkens it, magenta (the key colour) is never drawn.

The fonts are the printable ASCII glyphs of the public-domain X11
"misc-fixed" fonts of Debian's xfonts-base package, written as BDF files;
the package must be installed to run this script (the archive made from it
is committed).

Usage: tools/make_modern_theme.py [output.zip [font directory]]
"""

import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pcf_to_cpp import PcfFont  # noqa: E402

KEY = (255, 0, 255)
WHITE = (255, 255, 255)
EDGE = (96, 96, 96)
SOFT = (200, 200, 200)
BLACK = (0, 0, 0)


def bmp(rows):
    """A 24-bit BMP of rows (top row first) of (r, g, b) tuples."""
    height = len(rows)
    width = len(rows[0])
    padding = (4 - (width * 3) % 4) % 4
    data = bytearray()
    for row in reversed(rows):
        for r, g, b in row:
            data += bytes((b, g, r))
        data += b"\0" * padding
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def grid(width, height, pixel):
    return [[pixel(x, y) for x in range(width)] for y in range(height)]


TILE = 6


def corner(x, y):
    # A rounded corner: the outer pixels are left out, then an edge line.
    d = x + y
    if d < 2:
        return KEY
    if d == 2 or x == 0 or y == 0:
        return EDGE
    if d == 3 or x == 1 or y == 1:
        return SOFT
    return WHITE


def top_edge(x, y):
    return EDGE if y == 0 else SOFT if y == 1 else WHITE


def left_edge(x, y):
    return EDGE if x == 0 else SOFT if x == 1 else WHITE


def checkbox(checked):
    def pixel(x, y):
        if x in (0, 13) or y in (0, 13):
            return EDGE
        if checked and 3 <= x <= 10 and 3 <= y <= 10 and (x == y or x + y == 13 or abs(x - y) == 1 or abs(x + y - 13) == 1):
            return BLACK
        return WHITE
    return pixel


def arrow(x, y):
    # Points up; drawn flipped for the down arrows.
    return BLACK if abs(x - 4) <= y else KEY


def logo(x, y):
    stripes = ((255, 255, 255), (180, 200, 255), (120, 150, 230))
    return stripes[(x // 4 + y // 4) % 3]


def cursor(x, y):
    if x > y or y > 11 or (y == 11 and x > 6):
        return KEY
    if x == 0 or x == y or y == 11:
        return BLACK
    return WHITE


PIXMAPS = {
    "corner.bmp": grid(TILE, TILE, corner),
    "top.bmp": grid(TILE, TILE, top_edge),
    "left.bmp": grid(TILE, TILE, left_edge),
    "fill.bmp": grid(TILE, TILE, lambda x, y: WHITE),
    "checkbox_empty.bmp": grid(14, 14, checkbox(False)),
    "checkbox_checked.bmp": grid(14, 14, checkbox(True)),
    "arrow.bmp": grid(9, 5, arrow),
    "logo.bmp": grid(48, 16, logo),
    "cursor.bmp": grid(8, 12, cursor),
}

BOX_SETS = [
    ("dialog_corner", "dialog_top", "dialog_left", "dialog_bkgd"),
    ("widget_corner", "widget_top", "widget_left", "widget_bkgd"),
    ("tab_corner", "tab_top", "tab_left", "tab_bkgd"),
    ("slider_bkgd_corner", "slider_bkgd_top", "slider_bkgd_left", "slider_bkgd_bkgd"),
    ("slider_corner", "slider_top", "slider_left", "slider_bkgd"),
    ("scrollbar_bkgd_corner", "scrollbar_bkgd_top", "scrollbar_bkgd_left", "scrollbar_bkgd_bkgd"),
    ("scrollbar_corner", "scrollbar_top", "scrollbar_left", "scrollbar_bkgd"),
    ("button_corner", "button_top", "button_left", "button_bkgd"),
    ("widget_small_corner", "widget_small_top", "widget_small_left", "widget_small_bkgd"),
    ("popupwidget_corner", "popupwidget_top", "popupwidget_left", "popupwidget_bkgd"),
    ("edittext_bkgd_corner", "edittext_bkgd_top", "edittext_bkgd_left", "edittext_bkgd"),
]

COLORS = [
    ("main_dialog_start", (210, 220, 240)), ("main_dialog_end", (120, 140, 190)),
    ("dialog_start", (235, 235, 240)), ("dialog_end", (170, 175, 200)),
    ("color_state_disabled", (140, 140, 140)), ("color_state_highlight", (200, 40, 40)),
    ("color_state_enabled", (20, 20, 60)),
    ("color_transparency", KEY),
    ("text_inverted_background", (60, 80, 160)), ("text_inverted_color", (255, 255, 255)),
    ("widget_bkgd_start", (250, 250, 250)), ("widget_bkgd_end", (200, 205, 220)),
    ("widget_bkgd_small_start", (245, 245, 245)), ("widget_bkgd_small_end", (215, 215, 225)),
    ("button_bkgd_start", (190, 205, 240)), ("button_bkgd_end", (90, 110, 180)),
    ("button_text_enabled", (255, 255, 255)), ("button_text_disabled", (200, 200, 200)),
    ("button_text_highlight", (255, 240, 120)),
    ("slider_background_start", (200, 200, 210)), ("slider_background_end", (240, 240, 245)),
    ("slider_start", (150, 170, 230)), ("slider_end", (70, 90, 170)),
    ("tab_background_start", (210, 215, 230)), ("tab_background_end", (190, 195, 215)),
    ("scrollbar_background_start", (220, 220, 230)), ("scrollbar_background_end", (245, 245, 250)),
    ("scrollbar_button_start", (190, 205, 240)), ("scrollbar_button_end", (110, 130, 200)),
    ("scrollbar_slider_start", (190, 205, 240)), ("scrollbar_slider_end", (90, 110, 180)),
    ("caret_color", (0, 0, 0)),
    ("slider_highlight_start", (180, 200, 255)), ("slider_highlight_end", (100, 130, 220)),
    ("button_bkgd_highlight_start", (220, 230, 255)), ("button_bkgd_highlight_end", (120, 140, 220)),
    ("scrollbar_button_highlight_start", (220, 230, 255)), ("scrollbar_button_highlight_end", (140, 160, 230)),
    ("scrollbar_slider_highlight_start", (220, 230, 255)), ("scrollbar_slider_highlight_end", (120, 140, 220)),
    ("popupwidget_start", (250, 250, 250)), ("popupwidget_end", (200, 205, 225)),
    ("popupwidget_highlight_start", (255, 255, 255)), ("popupwidget_highlight_end", (215, 225, 250)),
    ("edittext_background_start", (255, 255, 255)), ("edittext_background_end", (235, 235, 240)),
    ("tab_active_start", (240, 240, 245)), ("tab_active_end", (210, 215, 230)),
    ("tab_inactive_start", (200, 205, 220)), ("tab_inactive_end", (170, 175, 195)),
]

GRADIENTS = [
    ("gradient_dialog_main", 1), ("gradient_dialog", 1), ("gradient_dialog_special", 1),
    ("gradient_widget_small", 1), ("gradient_widget", 1), ("gradient_button", 1),
    ("gradient_slider", 1), ("gradient_tab", 1), ("gradient_scrollbar", 1),
    ("gradient_scrollbar_background", 1), ("gradient_popupwidget", 1), ("gradient_edittext", 1),
]


# Theme font files and the misc-fixed font each one is made from.
FONTS = {
    "bold.bdf": "7x14B-ISO8859-1.pcf.gz",
    "normal.bdf": "7x14-ISO8859-1.pcf.gz",
    "italic.bdf": "7x13O-ISO8859-1.pcf.gz",
}

FONT_KEYS = [
    ("fontfile_bold", "bold.bdf"), ("fontfile_normal", "normal.bdf"), ("fontfile_italic", "italic.bdf"),
    ("fontfile_fixed_normal", "normal.bdf"), ("fontfile_fixed_bold", "bold.bdf"),
    ("fontfile_fixed_italic", "italic.bdf"),
]


def bdf(path):
    """The glyphs 32..126 of a PCF font as BDF text."""
    font = PcfFont(path)
    codes = [c for c in range(32, 127) if c in font.encoding]
    glyphs = [(c, font.glyphs[font.encoding[c]]) for c in codes]
    box_width = max(g.rsb - g.lsb for _, g in glyphs)
    lines = [
        "STARTFONT 2.1",
        "FONT %s" % os.path.basename(path).split(".")[0],
        'COPYRIGHT "Public domain font.  Share and enjoy."',
        "FONTBOUNDINGBOX %d %d 0 %d" % (box_width, font.font_ascent + font.font_descent, -font.font_descent),
        "FONT_ASCENT %d" % font.font_ascent,
        "FONT_DESCENT %d" % font.font_descent,
        "DEFAULT_CHAR 32",
        "CHARS %d" % len(glyphs),
    ]
    for code, g in glyphs:
        width = g.rsb - g.lsb
        nbytes = max(1, (width + 7) // 8)
        lines += [
            "STARTCHAR C%04d" % code,
            "ENCODING %d" % code,
            "DWIDTH %d 0" % g.widths,
            "BBX %d %d %d %d" % (width, g.ascent + g.descent, g.lsb, -g.descent),
            "BITMAP",
        ]
        lines += ["%0*X" % (2 * nbytes, row << (8 * nbytes - width)) for row in g.rows]
        lines.append("ENDCHAR")
    lines += ["ENDFONT", ""]
    return "\n".join(lines)


def config_text():
    lines = [
        "# Zivezez modern theme; made by tools/make_modern_theme.py",
        "[theme]",
        "version=21",
        "type=modern",
        "name=Zivezez Modern",
        "",
        "[XxY]",
    ]
    for box_set in BOX_SETS:
        for key, picture in zip(box_set, ("corner.bmp", "top.bmp", "left.bmp", "fill.bmp")):
            lines.append('pix_%s="%s"' % (key, picture))
    lines += [
        'pix_checkbox_empty="checkbox_empty.bmp"',
        'pix_checkbox_checked="checkbox_checked.bmp"',
        'pix_widget_arrow="arrow.bmp"',
        'pix_theme_logo="logo.bmp"',
        'pix_cursor_image="cursor.bmp"',
    ]
    for key, (r, g, b) in COLORS:
        lines.append("%s=%d %d %d" % (key, r, g, b))
    for key, value in GRADIENTS:
        lines.append("%s=%d" % (key, value))
    for key, name in FONT_KEYS:
        lines.append('%s="%s"' % (key, name))
    lines += [
        "shadow_left_width=2",
        "shadow_right_width=4",
        "shadow_top_height=2",
        "shadow_bottom_height=4",
        "inactive_dialog_shading=1",
        "shading_dim_percent=30",
        "cursor_hotspot_x=0",
        "cursor_hotspot_y=0",
        "cursor_targetScale=1",
        "",
    ]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "themes", "modern.zip")
    font_dir = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/fonts/X11/misc"
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        # A fixed date keeps the archive the same from run to run.
        def add(name, data):
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
        add("modern.ini", config_text())
        for name in sorted(PIXMAPS):
            add(name, bmp(PIXMAPS[name]))
        for name in sorted(FONTS):
            add(name, bdf(os.path.join(font_dir, FONTS[name])))


if __name__ == "__main__":
    main()
