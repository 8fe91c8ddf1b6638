#!/usr/bin/env python3
"""Checks the include layers of the source tree.

Every source folder is a layer with a rank. A file may include headers of its own folder
and of folders with a lower rank; a higher or an equal rank (a sibling feature folder) is
an error. The folders without widgets may not include Qt Widgets at all.

Usage: layers.py <source root>      exit code 0 = clean, 1 = violations (listed)
"""
import os
import re
import sys

RANKS = {
    "common": 0,
    "platform": 1,
    "reports": 1,
    "core": 2,
    "scale": 3,
    "tickets": 4,
    "tools": 5,
    "widgets": 5,
    "ui": 6,
    "shell": 7,
    "records": 8,
    "weighing": 8,
    "ticketpages": 8,
    "backup": 8,
    "reportwin": 8,
    "options": 8,
    "settlement": 8,
    "app": 9,
}
NO_WIDGETS = {"common", "platform", "core", "scale", "tickets", "tools"}
# Print only: the report engine drives printers (Qt Print Support) but makes no window.
PRINT_ONLY = {"reports"}
PRINTER_HEADER = re.compile(r"^(QtPrintSupport/)?(QPrinter|QPrinterInfo|QPrintEngine)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WIDGET_HEADER = re.compile(r"^(QtWidgets/|QtPrintSupport/|Q(Widget|Dialog|Label|MessageBox|Application|"
                           r"MainWindow|PushButton|LineEdit|ComboBox|CheckBox|TableView|Layout|"
                           r"[HV]BoxLayout|GridLayout|FormLayout|Frame|TabWidget|SpinBox|"
                           r"PrintDialog|PrinterInfo|Printer)\b)")


def check(root):
    problems = []
    for folder, rank in RANKS.items():
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, target = m.groups()
                        if quote == '"':
                            top = target.split("/")[0] if "/" in target else folder
                            if top == folder or top not in RANKS:
                                continue
                            if RANKS[top] >= rank:
                                problems.append(f"{rel}:{lineno}: {folder} (layer {rank}) includes "
                                                f"{target} (layer {RANKS[top]})")
                        elif folder in NO_WIDGETS and WIDGET_HEADER.match(target):
                            problems.append(f"{rel}:{lineno}: {folder} is without widgets but includes <{target}>")
                        elif (folder in PRINT_ONLY and WIDGET_HEADER.match(target)
                              and not PRINTER_HEADER.match(target)):
                            problems.append(f"{rel}:{lineno}: {folder} prints but makes no window; "
                                            f"it includes <{target}>")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} include(s) against the layers (see docs/ARCHITECTURE.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
