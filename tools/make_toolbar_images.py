#!/usr/bin/python3
"""Draws Kelmorant's toolbar icons (27 roles at 24, 32 and 48 pixels), its seven
tool cursors (24 x 24 XPM) and the 128-pixel window icon, and writes them as a
C++ source of compiled-in images plus the window icon as a BMP file.

Usage: make_toolbar_images.py OUT.cpp [OUT_ICON.bmp]
"""
import math
import struct
import sys
import zlib

SS = 4  # supersampling per axis


class Canvas:
    def __init__(self, n):
        self.n = n
        self.px = [[(0, 0, 0, 0)] * n for _ in range(n)]

    def shade(self, inside, colour):
        """inside(x, y) in unit coordinates -> bool; blends colour by coverage."""
        n = self.n
        r, g, b = colour
        for j in range(n):
            for i in range(n):
                hits = 0
                for sj in range(SS):
                    for si in range(SS):
                        if inside((i + (si + 0.5) / SS) / n, (j + (sj + 0.5) / SS) / n):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SS * SS)
                pr, pg, pb, pa = self.px[j][i]
                pa /= 255.0
                oa = a + pa * (1 - a)
                mix = lambda c, pc: int(round((c * a + pc * pa * (1 - a)) / oa))
                self.px[j][i] = (mix(r, pr), mix(g, pg), mix(b, pb), int(round(oa * 255)))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / l2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def line(a, b, w):
    return lambda x, y: seg_dist(x, y, a[0], a[1], b[0], b[1]) <= w / 2


def polyline(pts, w):
    return lambda x, y: any(seg_dist(x, y, *pts[k], *pts[k + 1]) <= w / 2 for k in range(len(pts) - 1))


def disc(c, r):
    return lambda x, y: (x - c[0]) ** 2 + (y - c[1]) ** 2 <= r * r


def ring(c, r, w, a0=0.0, a1=360.0):
    def f(x, y):
        d = math.hypot(x - c[0], y - c[1])
        if abs(d - r) > w / 2:
            return False
        ang = math.degrees(math.atan2(c[1] - y, x - c[0])) % 360
        return (a0 <= ang <= a1) if a0 <= a1 else (ang >= a0 or ang <= a1)
    return f


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def polygon(pts):
    def f(x, y):
        inside = False
        k = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xk, yk = pts[k]
            if (yi > y) != (yk > y) and x < (xk - xi) * (y - yi) / (yk - yi) + xi:
                inside = not inside
            k = i
        return inside
    return f


def ellipse_ring(c, rx, ry, w):
    def f(x, y):
        d = math.hypot((x - c[0]) / rx, (y - c[1]) / ry)
        return abs(d - 1) * min(rx, ry) <= w / 2
    return f


DARK = (40, 40, 40)
BLUE = (30, 90, 200)
RED = (210, 40, 40)
GREEN = (30, 150, 60)
ORANGE = (230, 140, 20)
GREY = (120, 120, 120)
YELLOW = (240, 200, 40)
WHITE = (255, 255, 255)
PURPLE = (140, 60, 170)


def lock(cv):
    cv.shade(ring((0.78, 0.66), 0.09, 0.05, 0, 180), DARK)
    cv.shade(rect(0.64, 0.68, 0.92, 0.92), ORANGE)


def current_dot(cv):
    cv.shade(disc((0.8, 0.8), 0.13), RED)


def pencil(cv):
    cv.shade(line((0.25, 0.75), (0.78, 0.22), 0.18), ORANGE)
    cv.shade(polygon([(0.12, 0.88), (0.18, 0.63), (0.37, 0.82)]), DARK)


def eraser(cv):
    cv.shade(polygon([(0.15, 0.62), (0.5, 0.27), (0.85, 0.62), (0.5, 0.97)]), (230, 120, 150))
    cv.shade(polygon([(0.38, 0.39), (0.62, 0.15), (0.97, 0.5), (0.73, 0.74)]), BLUE)


def magnifier(cv):
    cv.shade(ring((0.42, 0.42), 0.26, 0.09), DARK)
    cv.shade(line((0.62, 0.62), (0.88, 0.88), 0.14), DARK)


def landmarks(cv):
    for c in [(0.28, 0.3), (0.7, 0.42), (0.4, 0.74)]:
        cv.shade(line((c[0] - 0.12, c[1]), (c[0] + 0.12, c[1]), 0.07), RED)
        cv.shade(line((c[0], c[1] - 0.12), (c[0], c[1] + 0.12), 0.07), RED)


def objects(cv):
    cv.shade(polygon([(0.2, 0.5), (0.35, 0.2), (0.7, 0.18), (0.85, 0.5), (0.65, 0.82), (0.3, 0.8)]), (120, 200, 120))
    cv.shade(polyline([(0.2, 0.5), (0.35, 0.2), (0.7, 0.18), (0.85, 0.5), (0.65, 0.82), (0.3, 0.8), (0.2, 0.5)], 0.07), GREEN)


def model(cv):
    cv.shade(ellipse_ring((0.5, 0.5), 0.38, 0.26, 0.07), PURPLE)
    cv.shade(line((0.5, 0.24), (0.5, 0.76), 0.05), PURPLE)
    cv.shade(line((0.12, 0.5), (0.88, 0.5), 0.05), PURPLE)


def draw_role(role, cv):
    if role == 'live':
        cv.shade(ring((0.5, 0.5), 0.36, 0.08), RED)
        cv.shade(disc((0.5, 0.5), 0.2), RED)
    elif role == 'record':
        cv.shade(disc((0.5, 0.5), 0.33), RED)
    elif role == 'clear':
        cv.shade(rect(0.14, 0.22, 0.24, 0.78), DARK)
        cv.shade(polygon([(0.24, 0.5), (0.56, 0.22), (0.56, 0.78)]), DARK)
        cv.shade(polygon([(0.54, 0.5), (0.86, 0.22), (0.86, 0.78)]), DARK)
    elif role == 'play':
        cv.shade(polygon([(0.25, 0.15), (0.85, 0.5), (0.25, 0.85)]), GREEN)
    elif role == 'pause':
        cv.shade(rect(0.22, 0.18, 0.42, 0.82), BLUE)
        cv.shade(rect(0.58, 0.18, 0.78, 0.82), BLUE)
    elif role == 'rotate':
        cv.shade(ring((0.5, 0.52), 0.3, 0.1, 30, 320), BLUE)
        cv.shade(polygon([(0.66, 0.1), (0.92, 0.32), (0.6, 0.42)]), BLUE)
    elif role == 'select':
        for k in range(4):
            t0, t1 = 0.12 + k * 0.2, 0.22 + k * 0.2
            cv.shade(rect(t0, 0.12, t1, 0.18), DARK)
            cv.shade(rect(t0, 0.82, t1, 0.88), DARK)
            cv.shade(rect(0.12, t0, 0.18, t1), DARK)
            cv.shade(rect(0.82, t0, 0.88, t1), DARK)
    elif role == 'mark':
        cv.shade(ring((0.5, 0.5), 0.28, 0.08), RED)
        cv.shade(line((0.5, 0.08), (0.5, 0.92), 0.07), RED)
        cv.shade(line((0.08, 0.5), (0.92, 0.5), 0.07), RED)
    elif role in ('draw', 'draw_current'):
        pencil(cv)
        if role == 'draw_current':
            current_dot(cv)
    elif role == 'measure':
        cv.shade(line((0.12, 0.8), (0.88, 0.2), 0.16), YELLOW)
        for k in range(1, 6):
            t = k / 6
            x, y = 0.12 + 0.76 * t, 0.8 - 0.6 * t
            cv.shade(line((x, y), (x - 0.07, y - 0.09), 0.05), DARK)
    elif role in ('erase', 'erase_current'):
        eraser(cv)
        if role == 'erase_current':
            current_dot(cv)
    elif role.startswith('zoom'):
        magnifier(cv)
        if role == 'zoom_unity':
            cv.shade(line((0.42, 0.3), (0.42, 0.56), 0.08), DARK)
        elif role == 'zoom_fit':
            cv.shade(frame(0.3, 0.3, 0.54, 0.54, 0.06), DARK)
        elif role == 'zoom_lock':
            lock(cv)
    elif role == 'invert':
        cv.shade(line((0.35, 0.15), (0.35, 0.85), 0.1), BLUE)
        cv.shade(polygon([(0.15, 0.35), (0.35, 0.08), (0.55, 0.35)]), BLUE)
        cv.shade(line((0.65, 0.15), (0.65, 0.85), 0.1), GREY)
        cv.shade(polygon([(0.45, 0.65), (0.65, 0.92), (0.85, 0.65)]), GREY)
    elif role == 'out_single':
        cv.shade(polygon([(0.15, 0.35), (0.65, 0.2), (0.85, 0.65), (0.35, 0.8)]), (200, 220, 255))
        cv.shade(polyline([(0.15, 0.35), (0.65, 0.2), (0.85, 0.65), (0.35, 0.8), (0.15, 0.35)], 0.07), BLUE)
    elif role == 'out_all':
        for d in (0.0, 0.12, 0.24):
            cv.shade(polyline([(0.08 + d, 0.28 + d * 0.5), (0.5 + d, 0.15 + d * 0.5), (0.62 + d, 0.45 + d * 0.5),
                               (0.2 + d, 0.58 + d * 0.5), (0.08 + d, 0.28 + d * 0.5)], 0.06), BLUE)
    elif role.startswith('see_draw'):
        objects(cv)
        if role.endswith('locked'):
            lock(cv)
    elif role.startswith('see_mark'):
        landmarks(cv)
        if role.endswith('locked'):
            lock(cv)
    elif role.startswith('see_ssm'):
        model(cv)
        if role.endswith('locked'):
            lock(cv)
    elif role == 'see_info':
        cv.shade(disc((0.5, 0.5), 0.42), BLUE)
        cv.shade(disc((0.5, 0.28), 0.07), WHITE)
        cv.shade(rect(0.43, 0.42, 0.57, 0.78), WHITE)
    else:
        raise SystemExit('unknown role ' + role)


ROLES = ['live', 'record', 'clear', 'play', 'pause', 'rotate', 'select', 'mark', 'draw', 'measure', 'erase',
         'zoom', 'zoom_unity', 'zoom_fit', 'zoom_lock', 'invert', 'out_single', 'out_all', 'see_draw',
         'see_draw_locked', 'see_mark', 'see_mark_locked', 'see_ssm', 'see_ssm_locked', 'draw_current',
         'erase_current', 'see_info']
SIZES = [24, 32, 48]


def png_bytes(cv):
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in cv.px)
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    ihdr = struct.pack('>IIBBBBB', cv.n, cv.n, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


# Cursors: 24 x 24, black outline with white fill, '.' transparent. The hot spots are
# set by the program; the drawings put their tip there.
def cursor(shapes_black, shapes_white):
    n = 24
    grid = [['.'] * n for _ in range(n)]
    for j in range(n):
        for i in range(n):
            x, y = (i + 0.5) / n, (j + 0.5) / n
            if any(f(x, y) for f in shapes_white):
                grid[j][i] = 'w'
            if any(f(x, y) for f in shapes_black):
                grid[j][i] = 'b'
    return [''.join(r) for r in grid]


def u(p):  # pixel to unit coordinates
    return ((p[0] + 0.5) / 24, (p[1] + 0.5) / 24)


CURSORS = {
    # tip at 0,0
    'draw': cursor([line(u((0, 0)), u((16, 16)), 0.09)], [line(u((2, 2)), u((18, 18)), 0.2)]),
    # tip at 8,0
    'mark': cursor([line(u((8, 0)), u((8, 16)), 0.06), line(u((0, 8)), u((16, 8)), 0.06), ring(u((8, 8)), 0.2, 0.06)],
                   [disc(u((8, 8)), 0.26)]),
    # hot spot 3,2
    'rotate': cursor([ring(u((11, 12)), 0.32, 0.07, 40, 330), line(u((3, 2)), u((3, 8)), 0.07), line(u((3, 2)), u((9, 2)), 0.07)],
                     [ring(u((11, 12)), 0.32, 0.16, 40, 330)]),
    # hot spot 6,6 (centre of the lens)
    'zoom': cursor([ring(u((6, 6)), 0.22, 0.07), line(u((11, 11)), u((20, 20)), 0.12)], [disc(u((6, 6)), 0.24)]),
    # hot spot 2,2
    'erase': cursor([frame(u((2, 2))[0] - 0.02, u((2, 2))[1] - 0.02, 0.6, 0.45, 0.06)], [rect(0.06, 0.06, 0.62, 0.47)]),
    # hot spot 9,9
    'select': cursor([line(u((9, 0)), u((9, 6)), 0.07), line(u((9, 12)), u((9, 18)), 0.07), line(u((0, 9)), u((6, 9)), 0.07),
                      line(u((12, 9)), u((18, 9)), 0.07), disc(u((9, 9)), 0.03)],
                     [line(u((9, 0)), u((9, 18)), 0.16), line(u((0, 9)), u((18, 9)), 0.16)]),
    # hot spot 7,3
    'measure': cursor([line(u((7, 3)), u((7, 20)), 0.07), line(u((3, 3)), u((11, 3)), 0.07), line(u((3, 20)), u((11, 20)), 0.07)],
                      [line(u((7, 3)), u((7, 20)), 0.17)]),
}


def c_array(name, data):
    body = ',\n'.join('  ' + ','.join('0x%02x' % b for b in data[k:k + 20]) for k in range(0, len(data), 20))
    return 'const unsigned char %s[] = {\n%s};\n' % (name, body)


def bmp_bytes(cv):
    n = cv.n
    rows = []
    for row in reversed(cv.px):
        line_bytes = b''
        for r, g, b, a in row:
            # On a white background: the window icon has no transparency.
            af = a / 255.0
            mix = lambda c: int(round(c * af + 255 * (1 - af)))
            line_bytes += bytes((mix(b), mix(g), mix(r)))
        rows.append(line_bytes)
    pixels = b''.join(rows)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, n, n, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    out = sys.argv[1]
    parts = ['// Generated by tools/make_toolbar_images.py: do not edit.\n#include "app/toolbar_images.h"\n\n']
    table = []
    for role in ROLES:
        row = []
        for n in SIZES:
            cv = Canvas(n)
            draw_role(role, cv)
            name = 'glyph_%s_%d_png' % (role, n)
            parts.append(c_array(name, png_bytes(cv)))
            row.append('{%s, sizeof %s}' % (name, name))
        table.append('  {' + ', '.join(row) + '}')
    parts.append('\nconst embedded_png toolbar_pngs[TOOLBAR_ICON_COUNT][3] = {\n' + ',\n'.join(table) + '};\n\n')
    for name, rows in CURSORS.items():
        lines = ['"24 24 3 1"', '"b c #000000"', '"w c #FFFFFF"', '". c None"'] + ['"%s"' % r for r in rows]
        parts.append('const char *const glyph_%s_cursor_xpm[] = {\n  %s};\n' % (name, ',\n  '.join(lines)))
    with open(out, 'w') as f:
        f.write(''.join(parts))
    if len(sys.argv) > 2:
        cv = Canvas(128)
        cv.shade(disc((0.5, 0.5), 0.46), (30, 60, 120))
        cv.shade(ellipse_ring((0.5, 0.5), 0.3, 0.2, 0.05), WHITE)
        cv.shade(line((0.5, 0.18), (0.5, 0.82), 0.05), WHITE)
        with open(sys.argv[2], 'wb') as f:
            f.write(bmp_bytes(cv))


main()
