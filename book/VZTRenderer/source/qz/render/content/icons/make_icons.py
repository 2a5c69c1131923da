#!/usr/bin/env python3
"""Writes the renderer's built-in icons: one vector picture per icon (the line-based icon
format: width, height, path count, then per path stroke colour, fill colour, stroke width,
value count and the path values, one value a line) and the icon resource book that names them
(a text book whose resources point at the pictures beside it).

Run from this folder: python3 make_icons.py. The outputs are kept in the tree."""

import math

MOVE, LINE, QUAD, CURVE, CLOSE = 0, 1, 2, 3, 4
INK = 0xff202020
BLUE = 0xff1470e0


def rect(x, y, w, h):
    return [MOVE, x, y, LINE, x + w, y, LINE, x + w, y + h, LINE, x, y + h, CLOSE]


def circle(cx, cy, r):
    k = 0.5523 * r
    return [MOVE, cx + r, cy,
            CURVE, cx + r, cy + k, cx + k, cy + r, cx, cy + r,
            CURVE, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
            CURVE, cx - r, cy - k, cx - k, cy - r, cx, cy - r,
            CURVE, cx + k, cy - r, cx + r, cy - k, cx + r, cy, CLOSE]


def polygon(points):
    values = [MOVE, points[0][0], points[0][1]]
    for x, y in points[1:]:
        values += [LINE, x, y]
    return values + [CLOSE]


def line(x1, y1, x2, y2):
    return [MOVE, x1, y1, LINE, x2, y2]


def fill(path, colour=INK):
    return (0, colour, 0, path)


def stroke(path, width=2, colour=INK):
    return (colour, 0, width, path)


def handle(knob_top):
    # A knob on a stem; the knob sits above or below the stem.
    knob = circle(11, 11 if knob_top else 31, 11)
    stem = rect(9, 12 if knob_top else 0, 4, 30 if knob_top else 31)
    return (22, 42, [fill(knob, BLUE), fill(stem, BLUE)])


def notes(dark):
    colour = INK if dark else 0xff808080
    return (24, 24, [stroke(rect(4, 3, 16, 18), 2, colour),
                     stroke(line(8, 9, 16, 9), 2, colour),
                     stroke(line(8, 14, 16, 14), 2, colour)])


def magnifier(round_frame, mask):
    shape = circle(24, 24, 22) if round_frame else rect(2, 10, 44, 28)
    return (48, 48, [fill(shape, 0xffffffff) if mask else stroke(shape, 3)])


ICONS = {
    "sel_handle_left_dark_icn": handle(True),
    "sel_handle_right_dark_icn": handle(False),
    "sel_handle_mid_dark_icn": (22, 22, [fill(circle(11, 11, 11), BLUE)]),
    "ellipsis_icn": (24, 24, [fill(circle(5, 12, 2.5)), fill(circle(12, 12, 2.5)),
                              fill(circle(19, 12, 2.5))]),
    "mag_circle_dark_icn": magnifier(True, False),
    "mag_circle_mask_icn": magnifier(True, True),
    "mag_rect_dark_icn": magnifier(False, False),
    "mag_rect_mask_icn": magnifier(False, True),
    "notes_icn": notes(True),
    "notes_lite_icn": notes(False),
    "notes_dark_icn": notes(True),
    "search_notes_lite_icn": (24, 24, [stroke(circle(10, 10, 6), 2, 0xff808080),
                                       stroke(line(14, 14, 21, 21), 3, 0xff808080)]),
    "search_notes_dark_icn": (24, 24, [stroke(circle(10, 10, 6), 2), stroke(line(14, 14, 21, 21), 3)]),
    "snapshot_notes_icn": (24, 24, [stroke(rect(3, 6, 18, 14), 2), fill(circle(12, 13, 4))]),
    "qz_icn": (24, 24, [stroke(circle(12, 12, 9), 2), fill(circle(12, 12, 3))]),
    "close_icn": (24, 24, [stroke(line(5, 5, 19, 19), 3), stroke(line(19, 5, 5, 19), 3)]),
    "back_icn": (24, 24, [stroke([MOVE, 15, 4, LINE, 7, 12, LINE, 15, 20], 3)]),
    "plus_icn": (24, 24, [fill(rect(10, 4, 4, 16)), fill(rect(4, 10, 16, 4))]),
    "minus_icn": (24, 24, [fill(rect(4, 10, 16, 4))]),
    "selection_anchor_icn": (16, 16, [fill(polygon([(8, 0), (16, 8), (8, 16), (0, 8)]), BLUE)]),
    "sel_handle_left_lite_icn": handle(True),
    "sel_handle_right_lite_icn": handle(False),
    "sel_handle_mid_lite_icn": (22, 22, [fill(circle(11, 11, 11), 0xff80b0f0)]),
    "tal_ven_low_conf_icn": (24, 24, [stroke(circle(12, 12, 9), 2), fill(rect(11, 6, 2, 8)),
                                      fill(circle(12, 17, 1.5))]),
    "prev_arrow_icn": (24, 24, [fill(polygon([(16, 4), (6, 12), (16, 20)]))]),
    "table_viewer_icn": (24, 24, [stroke(rect(3, 4, 18, 16), 2), stroke(line(3, 10, 21, 10), 2),
                                  stroke(line(12, 4, 12, 20), 2)]),
    "table_affordance_page_icn": (24, 24, [stroke(rect(5, 3, 14, 18), 2),
                                           fill(polygon([(10, 9), (15, 12), (10, 15)]))]),
    "play_icn": (24, 24, [fill(polygon([(7, 4), (20, 12), (7, 20)]))]),
    "replay_icn": (24, 24, [stroke([MOVE, 18, 8, CURVE, 15, 3, 6, 3, 5, 11,
                                    CURVE, 4, 19, 14, 23, 18, 16], 2),
                            fill(polygon([(20, 3), (20, 10), (13, 9)]))]),
}


def number(v):
    return str(int(v)) if float(v).is_integer() else f"{v:.3f}"


def picture_text(width, height, paths):
    lines = [str(width), str(height), str(len(paths))]
    for stroke_colour, fill_colour, stroke_width, values in paths:
        lines += [f"{stroke_colour:x}", f"{fill_colour:x}", str(stroke_width), str(len(values))]
        lines += [number(v) for v in values]
    return "\n".join(lines) + "\n"


def main():
    book = ["", " QuorinDigitalBook"]
    for name, (width, height, paths) in ICONS.items():
        with open(f"{name}.zrv", "w") as out:
            out.write(picture_text(width, height, paths))
        book.append(f'external_resource::{{resource_name: {name}, location: "{name}.zrv", '
                    f'mime: "res/zrv", format: null}}')
    with open("icons.book", "w") as out:
        out.write("\n".join(book) + "\n")


if __name__ == "__main__":
    main()
