#!/usr/bin/python3
"""Checks what a browser made of quillmet's page against the JSON document of
the same run, and a screenshot of the page.

  check_page.py figures DOM JSON    the numbers in the page's tables, as the
                                    browser built them, are those of the
                                    JSON document
  check_page.py sorted DOM COLUMN ORDER
                                    the traffic table's rows stand in the
                                    order (ascending or descending) of the
                                    column's sort keys, and its heading says so
  check_page.py boxes DOM           every element of each chart, as the
                                    browser laid it out (chart_boxes.js), lies
                                    inside its chart's viewBox
  check_page.py calendar DOM JSON MEDIA
                                    the calendar of a long period, as the
                                    browser laid it out (calendar_layout.js):
                                    on a screen, a cell for each of the JSON
                                    document's days in a row of its weekday
                                    and a column of its week, darker the
                                    busier, days without log dashed, all
                                    within its section, and the table for
                                    print hidden; in print (MEDIA print),
                                    the table of the days shown instead
  check_page.py screenshot PNG WIDTH HEIGHT COLOUR...
                                    the PNG has that size and shows each
                                    colour (#rrggbb) on some pixels

Exit code 0 when the check passed, 1 with the reasons on standard error.
"""

import datetime
import json
import re
import struct
import sys
import zlib

import html5lib

XHTML = "{http://www.w3.org/1999/xhtml}"
KINDS = ["outgoingCall", "outgoingSession", "incomingSession", "externalPrograms", "offline"]
problems = []


def expect(condition, what):
    if not condition:
        problems.append(what)


def text_of(element):
    return "".join(element.itertext()).strip()


def parse_dom(path):
    with open(path, "rb") as dom_file:
        return html5lib.parse(dom_file.read(), transport_encoding="utf-8")


def table(root, key):
    for element in root.iter(XHTML + "table"):
        if element.get("id") == key or key in (element.get("class") or "").split():
            return element
    problems.append(f"no table {key}")
    return None


def rows(element, part):
    section = element.find(XHTML + part)
    if section is None:
        return []
    return [[cell for cell in row if cell.tag in (XHTML + "td", XHTML + "th")]
            for row in section.iter(XHTML + "tr")]


def number(text):
    """An exact number as the page writes it: 1,234,567 or with a minus."""
    cleaned = text.replace(",", "").replace("\u2212", "-")
    expect(re.fullmatch(r"-?[0-9]+", cleaned) is not None, f"not a number: {text!r}")
    return int(cleaned) if re.fullmatch(r"-?[0-9]+", cleaned) else None


def minutes(text):
    """"2h 05'" as minutes."""
    match = re.fullmatch(r"(\u2212?)([0-9]+)h ([0-9]{2})'", text)
    expect(match is not None, f"not a time of hours and minutes: {text!r}")
    if not match:
        return None
    value = int(match.group(2)) * 60 + int(match.group(3))
    return -value if match.group(1) else value


def seconds(text):
    """"12:34" (minutes and seconds) or "01:02:03" as seconds."""
    parts = [int(part) for part in text.split(":")]
    value = 0
    for part in parts:
        value = value * 60 + part
    return value


def percent(text):
    expect(text.endswith("%"), f"not a share: {text!r}")
    return int(text.rstrip("%"))


def check_traffic(root, traffic):
    element = table(root, "traffic-table")
    if element is None:
        return
    records = traffic["records"]
    body = rows(element, "tbody")
    expect(len(body) == len(records), f"{len(body)} traffic rows for {len(records)} records")
    for cells, record in zip(body, records):
        texts = [text_of(cell) for cell in cells]
        where = f"traffic row {record['address']}"
        expect(texts[0] == record["address"], f"{where}: address {texts[0]!r}")
        for column, member in enumerate(["bytesSent", "bytesReceived", "sessions", "maxSpeed",
                                         "cps", "efficiency"], start=1):
            expect(number(texts[column]) == record[member],
                   f"{where}: {member} {texts[column]!r}, not {record[member]}")
        expect(seconds(texts[7]) == record["onlineSeconds"], f"{where}: online {texts[7]!r}")
        mailer = record["mailer"]
        parts = [mailer["name"]] + [part for part in (mailer["version"], mailer["info"]) if part]
        expect(texts[8] == " ".join(parts), f"{where}: mailer {texts[8]!r}")
    foot = [text_of(cell) for cell in rows(element, "tfoot")[0]]
    totals = traffic["totals"]
    expect(foot[0] == f"{totals['addresses']} systems", f"total systems {foot[0]!r}")
    for column, member in enumerate(["bytesSent", "bytesReceived", "sessions", "maxSpeed",
                                     "cps", "efficiency"], start=1):
        expect(number(foot[column]) == totals[member],
               f"total {member} {foot[column]!r}, not {totals[member]}")
    expect(seconds(foot[7]) == totals["onlineSeconds"], f"total online {foot[7]!r}")
    total_traffic = root.find(f".//{XHTML}p[@class='total-traffic']")
    expect(total_traffic is not None, "no total traffic under the table")
    if total_traffic is not None:
        expect(number(text_of(total_traffic).removeprefix("Total traffic: ").removesuffix(" bytes"))
               == totals["bytes"], f"total traffic {text_of(total_traffic)!r}")


def check_workload(root, workload):
    element = table(root, "workload")
    if element is None:
        return
    all_rows = rows(element, "tbody") + rows(element, "tfoot")
    members = KINDS + ["busy", "free"]
    expect(len(all_rows) == len(members), f"{len(all_rows)} work-load rows")
    for cells, member in zip(all_rows, members):
        texts = [text_of(cell) for cell in cells]
        figures = workload[member]
        expect(minutes(texts[1]) == figures["minutes"], f"{member}: time {texts[1]!r}")
        if "workShare" in figures:
            expect(percent(texts[2]) == figures["workShare"], f"{member}: work share {texts[2]!r}")
        expect(percent(texts[3]) == figures["dayShare"], f"{member}: day share {texts[3]!r}")


def check_hours(root, hours):
    element = table(root, "hours")
    if element is None:
        return
    body = rows(element, "tbody")
    expect(len(body) == 24, f"{len(body)} hour rows")
    for cells, hour in zip(body, hours):
        texts = [text_of(cell) for cell in cells]
        expect(texts[0] == f"{hour['hour']}:00", f"hour {texts[0]!r}")
        for column, member in enumerate(KINDS + ["free"], start=1):
            expect(seconds(texts[column]) == hour[member],
                   f"hour {hour['hour']}: {member} {texts[column]!r}, not {hour[member]}")


def check_mailers(root, mailers):
    element = table(root, "mailers")
    if element is None:
        return
    body = rows(element, "tbody")
    expect(len(body) == len(mailers), f"{len(body)} mailer rows")
    for cells, mailer in zip(body, mailers):
        texts = [text_of(cell) for cell in cells]
        expect(texts[0] == mailer["name"], f"mailer {texts[0]!r}")
        expect(number(texts[1]) == mailer["addresses"], f"mailer {mailer['name']}: {texts[1]!r}")


def check_figures(dom_path, json_path):
    root = parse_dom(dom_path)
    with open(json_path, encoding="utf-8") as json_file:
        document = json.load(json_file)
    check_traffic(root, document["traffic"])
    check_workload(root, document["workload"])
    check_hours(root, document["hours"])
    check_mailers(root, document["mailers"])
    # The script ran: it turned the headings into buttons.
    element = table(root, "traffic-table")
    if element is not None:
        heads = rows(element, "thead")[0]
        expect(all(head.find(XHTML + "button") is not None for head in heads),
               "the sorting script did not run")


def check_sorted(dom_path, column, order):
    root = parse_dom(dom_path)
    element = table(root, "traffic-table")
    if element is None:
        return
    column = int(column)
    keys = [cells[column].get("data-sort") for cells in rows(element, "tbody")]
    numeric = [int(key) for key in keys]
    wanted = sorted(numeric, reverse=(order == "descending"))
    expect(numeric == wanted, f"rows by column {column} are {numeric}, not {order}")
    expect(len(set(numeric)) > 1, "the column cannot show an order")
    heads = rows(element, "thead")[0]
    expect(heads[column].get("aria-sort") == order,
           f"the heading says {heads[column].get('aria-sort')!r}, not {order}")


def check_boxes(dom_path):
    root = parse_dom(dom_path)
    found = [element for element in root.iter(XHTML + "pre") if element.get("id") == "chart-boxes"]
    expect(len(found) == 1, "the page did not measure its charts")
    if len(found) != 1:
        return
    charts = json.loads(text_of(found[0]))
    expect(len(charts) > 0, "no chart on the page")
    # Half a unit for the rounding of the layout.
    slack = 0.5
    for chart in charts:
        left, top, width, height = chart["viewBox"]
        expect(len(chart["boxes"]) > 0, f"{chart['label']}: nothing drawn")
        for box in chart["boxes"]:
            if (box["x"] < left - slack or box["y"] < top - slack or
                    box["x"] + box["width"] > left + width + slack or
                    box["y"] + box["height"] > top + height + slack):
                problems.append(f"{chart['label']}: {box['tag']} {box['text']!r} at "
                                f"{box['x']:.1f},{box['y']:.1f} {box['width']:.1f}x{box['height']:.1f} "
                                f"outside {chart['viewBox']}")


def luminance(colour):
    """The luminance of a computed CSS colour: rgb(...) or color(srgb ...)."""
    numbers = [float(part) for part in re.findall(r"[0-9.]+", colour)]
    if colour.startswith("color(srgb") and len(numbers) >= 3:
        red, green, blue = (value * 255 for value in numbers[:3])
    elif colour.startswith("rgb") and len(numbers) >= 3:
        red, green, blue = numbers[:3]
    else:
        problems.append(f"not a colour: {colour!r}")
        return 0.0
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def calendar_layout(dom_path):
    root = parse_dom(dom_path)
    found = [element for element in root.iter(XHTML + "pre") if element.get("id") == "calendar-layout"]
    expect(len(found) == 1, "the page did not measure its calendar")
    return json.loads(text_of(found[0])) if len(found) == 1 else None


def check_calendar_cells(layout, days):
    cells = layout["cells"]
    expect(len(cells) == len(days), f"{len(cells)} calendar cells for {len(days)} days")
    if not cells or len(cells) != len(days):
        return
    rows, columns, fills, widths = {}, {}, {}, set()
    for cell, day in zip(cells, days):
        date = datetime.datetime.strptime(day["date"], "%d %b %Y").date()
        expect(cell["date"] == date.isoformat(), f"the cell of {day['date']} is dated {cell['date']}")
        shade = "no-log" if day["noLog"] else f"busy{(day['busyShare'] + 9) // 10}"
        expect(cell["shade"] == shade, f"{date}: {cell['shade']}, not {shade}")
        monday = date - datetime.timedelta(days=date.weekday())
        rows.setdefault(date.weekday(), set()).add(round(cell["top"], 1))
        columns.setdefault(monday, set()).add(round(cell["left"], 1))
        widths.add(round(cell["width"], 1))
        expect(abs(cell["width"] - cell["height"]) < 0.5, f"{date}: a cell of {cell['width']}x{cell['height']}")
        if day["noLog"]:
            expect(cell["fill"] == "none" and cell["dashes"] not in ("none", ""),
                   f"{date} without log is filled {cell['fill']}, dashed {cell['dashes']}")
        else:
            fills.setdefault(cell["shade"], set()).add(cell["fill"])
    expect(len(widths) == 1 and min(widths) >= 3, f"cells of the widths {sorted(widths)}")
    # A row a weekday, Monday at the top, and a column a week, the oldest
    # on the left, further apart than a cell is wide.
    expect(all(len(tops) == 1 for tops in rows.values()), "a weekday's cells in more than one row")
    tops = [min(rows[weekday]) for weekday in sorted(rows)]
    lefts = [min(columns[week]) for week in sorted(columns)]
    expect(all(len(places) == 1 for places in columns.values()), "a week's cells in more than one column")
    expect(all(b - a > min(widths) for a, b in zip(tops, tops[1:])), f"rows at {tops}")
    expect(all(b - a > min(widths) for a, b in zip(lefts, lefts[1:])), f"columns at {lefts[:5]}...")
    # One colour a shade, and the busier the darker.
    expect(all(len(colours) == 1 for colours in fills.values()), f"shades of several colours: {fills}")
    levels = sorted(fills, key=lambda shade: int(shade.removeprefix("busy")))
    expect(len(levels) >= 3, f"only the shades {levels}")
    darkness = [luminance(min(fills[level])) for level in levels]
    expect(all(b < a for a, b in zip(darkness, darkness[1:])),
           f"the shades {levels} are not darker the busier: {darkness}")


def check_calendar(dom_path, json_path, media):
    layout = calendar_layout(dom_path)
    with open(json_path, encoding="utf-8") as json_file:
        days = json.load(json_file)["daily"]["days"]
    if layout is None:
        return
    expect(layout["tableDays"] == len(days), f"{layout['tableDays']} days in the table for print")
    if media == "print":
        expect(layout["calendar"]["width"] == 0, "the calendar is printed beside its table")
        expect(layout["shownTableDays"] == len(days),
               f"{layout['shownTableDays']} days of the table printed, not {len(days)}")
        return
    expect(layout["shownTableDays"] == 0, "the table for print is shown on the screen")
    calendar, section = layout["calendar"], layout["section"]
    expect(calendar["width"] > 0 and calendar["left"] >= section["left"] and
           calendar["left"] + calendar["width"] <= section["left"] + section["width"] + 0.5,
           f"the calendar {calendar} reaches out of its section {section}")
    check_calendar_cells(layout, days)


def png_pixels(path):
    """The width, height and RGB pixels of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as png_file:
        data = png_file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        problems.append("not a PNG file")
        return 0, 0, []
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour_type = header[:4]
    if depth != 8 or colour_type not in (2, 6):
        problems.append(f"a PNG of depth {depth}, colour type {colour_type}")
        return width, height, []
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    pixels = []
    offset = 0
    for _ in range(height):
        kind = raw[offset]
        line = bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                best = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up),
                           (abs(estimate - corner), 2, corner))[2]
                line[i] = (line[i] + best) & 0xFF
        pixels.extend(bytes(line[i:i + 3]) for i in range(0, stride, channels))
        previous = line
    return width, height, pixels


def check_screenshot(path, width, height, colours):
    found_width, found_height, pixels = png_pixels(path)
    expect((found_width, found_height) == (int(width), int(height)),
           f"a screenshot of {found_width}x{found_height}")
    seen = {}
    for pixel in pixels:
        seen[pixel] = seen.get(pixel, 0) + 1
    for colour in colours:
        wanted = bytes.fromhex(colour.lstrip("#"))
        expect(seen.get(wanted, 0) >= 20, f"the colour {colour} is on {seen.get(wanted, 0)} pixels")


def main(arguments):
    if len(arguments) == 3 and arguments[0] == "figures":
        check_figures(arguments[1], arguments[2])
    elif len(arguments) == 4 and arguments[0] == "sorted":
        check_sorted(arguments[1], arguments[2], arguments[3])
    elif len(arguments) == 2 and arguments[0] == "boxes":
        check_boxes(arguments[1])
    elif len(arguments) == 4 and arguments[0] == "calendar":
        check_calendar(arguments[1], arguments[2], arguments[3])
    elif len(arguments) >= 4 and arguments[0] == "screenshot":
        check_screenshot(arguments[1], arguments[2], arguments[3], arguments[4:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
