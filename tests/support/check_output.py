#!/usr/bin/python3
"""Checks what quillmet writes with --format, with the parsers others use.

  check_output.py schema FILE...  each file is a JSON document valid against
                                  doc/quillmet-report.schema.json
  check_output.py html FILE       the page parses without a single error in
                                  html5lib's strict HTML5 parser; prints what
                                  the page holds as JSON (see page_contents)
  check_output.py csv FILE        prints the rows of an RFC 4180 file as JSON
  check_output.py openmetrics FILE
                                  prints the metric families that the
                                  Prometheus client's OpenMetrics parser reads
                                  from the file as JSON: name, type, unit and
                                  samples (labels and value)

Exit code 0 when the check passed, 1 with the reason on standard error.
Needs Debian's python3-jsonschema, python3-html5lib and
python3-prometheus-client.
"""

import csv
import io
import json
import os
import sys

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc",
                      "quillmet-report.schema.json")
XHTML = "{http://www.w3.org/1999/xhtml}"


def check_schema(paths):
    import jsonschema
    with open(SCHEMA, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    failed = False
    for path in paths:
        with open(path, "rb") as document_file:
            raw = document_file.read()
        try:
            document = json.loads(raw.decode("utf-8", errors="strict"))
        except (UnicodeDecodeError, ValueError) as error:
            print(f"{path}: not a JSON document in UTF-8: {error}", file=sys.stderr)
            failed = True
            continue
        for error in validator.iter_errors(document):
            where = "/".join(str(part) for part in error.absolute_path)
            print(f"{path}: at /{where}: {error.message}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


def local_name(element):
    tag = element.tag if isinstance(element.tag, str) else ""
    return tag.split("}", 1)[-1]


def text_of(element):
    return "".join(element.itertext())


SVG = "{http://www.w3.org/2000/svg}"


def number_attributes(element, names):
    return {name: float(element.get(name)) for name in names if element.get(name) is not None}


def chart_elements(element, group_class, found):
    """The drawn elements of an SVG chart, in document order, with the
    numbers that place them, their data attributes and the class of the
    group they stand in."""
    for child in element:
        tag = local_name(child)
        own_class = child.get("class", "")
        if tag == "g":
            chart_elements(child, own_class or group_class, found)
            continue
        if tag == "title":
            continue
        item = {"tag": tag, "class": own_class, "group": group_class}
        item.update(number_attributes(child, ("x", "y", "width", "height", "x1", "y1", "x2", "y2")))
        data = {key: value for key, value in child.attrib.items() if key.startswith("data-")}
        if data:
            item["data"] = data
        if tag == "text":
            item["text"] = text_of(child)
            item["anchor"] = child.get("text-anchor", "start")
        title = child.find(SVG + "title")
        if title is not None:
            item["title"] = text_of(title)
        found.append(item)
        chart_elements(child, group_class, found)
    return found


def charts_of(root):
    charts = []
    for svg in root.iter(SVG + "svg"):
        view_box = [float(part) for part in svg.get("viewBox", "").replace(",", " ").split()]
        charts.append({"class": svg.get("class", ""), "label": svg.get("aria-label", ""),
                       "viewBox": view_box, "elements": chart_elements(svg, "", [])})
    return charts


def summary_of(root):
    """The label and value of each item of the page's summary list."""
    items = {}
    for element in root.iter(XHTML + "ul"):
        if "summary" not in element.get("class", "").split():
            continue
        for item in element.iter(XHTML + "li"):
            spans = {span.get("class"): text_of(span) for span in item.iter(XHTML + "span")}
            items[spans.get("label", "")] = spans.get("value", "")
    return items


def page_contents(root):
    """What a test needs to know of a page: its tables, cell by cell (the
    text and the data attributes), the scripts, and anything that reaches
    outside the page or runs code from an attribute."""
    tables = {}
    for table in root.iter(XHTML + "table"):
        name = table.get("id") or table.get("class") or "table"
        rows = []
        for row in table.iter(XHTML + "tr"):
            cells = []
            for cell in row:
                if local_name(cell) not in ("td", "th"):
                    continue
                data = {key: value for key, value in cell.attrib.items() if key.startswith("data-")}
                cells.append({"text": text_of(cell), "class": cell.get("class", ""), "data": data})
            rows.append(cells)
        tables[name] = rows
    scripts = [text_of(script) for script in root.iter(XHTML + "script")]
    handlers = []
    outside = []
    for element in root.iter():
        for key, value in element.attrib.items():
            if key.lower().startswith("on"):
                handlers.append(f"{local_name(element)} {key}")
            if key in ("src", "href") or key.endswith("}href"):
                outside.append(f"{local_name(element)} {key}={value}")
        if local_name(element) in ("link", "iframe", "object", "embed", "img", "base"):
            outside.append(local_name(element))
    sections = [section.get("id") for section in root.iter(XHTML + "section")]
    return {
        "title": text_of(next(root.iter(XHTML + "title"))),
        "sections": sections,
        "tables": tables,
        "scripts": scripts,
        "handlers": handlers,
        "outside": outside,
        "svgs": sum(1 for _ in root.iter(SVG + "svg")),
        "charts": charts_of(root),
        "summary": summary_of(root),
        "text": text_of(next(root.iter(XHTML + "body"))),
    }


def check_html(path):
    import html5lib
    with open(path, "rb") as page_file:
        raw = page_file.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
    try:
        root = parser.parse(raw, transport_encoding="utf-8")
    except html5lib.html5parser.ParseError as error:
        print(f"{path}: not valid HTML5: {error}", file=sys.stderr)
        return 1
    try:
        raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        print(f"{path}: not UTF-8: {error}", file=sys.stderr)
        return 1
    json.dump(page_contents(root), sys.stdout)
    return 0


def check_csv(path):
    with open(path, "rb") as table_file:
        raw = table_file.read()
    try:
        text = raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        print(f"{path}: not UTF-8: {error}", file=sys.stderr)
        return 1
    if text and not text.endswith("\r\n"):
        print(f"{path}: the last line does not end in CR LF", file=sys.stderr)
        return 1
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    json.dump(rows, sys.stdout)
    return 0


def check_openmetrics(path):
    from prometheus_client.openmetrics.parser import text_string_to_metric_families
    with open(path, "rb") as metrics_file:
        raw = metrics_file.read()
    try:
        families = [{"name": family.name, "type": family.type, "unit": family.unit,
                     "samples": [{"name": sample.name, "labels": sample.labels,
                                  "value": sample.value} for sample in family.samples]}
                    for family in text_string_to_metric_families(raw.decode("utf-8"))]
    except (UnicodeDecodeError, ValueError) as error:
        print(f"{path}: {error}", file=sys.stderr)
        return 1
    json.dump(families, sys.stdout)
    return 0


def main(arguments):
    if len(arguments) >= 2 and arguments[0] == "schema":
        return check_schema(arguments[1:])
    if len(arguments) == 2 and arguments[0] == "html":
        return check_html(arguments[1])
    if len(arguments) == 2 and arguments[0] == "csv":
        return check_csv(arguments[1])
    if len(arguments) == 2 and arguments[0] == "openmetrics":
        return check_openmetrics(arguments[1])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
