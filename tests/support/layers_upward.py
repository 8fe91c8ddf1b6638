#!/usr/bin/env python3
"""The layer checker must refuse an upward include and a widget header in a layer without
widgets, and accept includes downwards. Builds a small tree in a temporary folder."""
import os
import subprocess
import sys
import tempfile

checker = sys.argv[1]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return subprocess.run([sys.executable, checker, root], capture_output=True, text=True)


cases = [
    ({"core/a.h": '#include "common/text.h"\n', "shell/b.cpp": '#include "core/a.h"\n'}, 0),
    ({"core/a.h": '#include "shell/mainwindow.h"\n'}, 1),
    ({"records/a.cpp": '#include "weighing/measuredialog.h"\n'}, 1),
    ({"scale/a.cpp": "#include <QLabel>\n"}, 1),
    ({"tickets/a.cpp": "#include <QtWidgets/QWidget>\n"}, 1),
    ({"widgets/a.cpp": "#include <QLabel>\n"}, 0),
]
failed = False
for files, expected in cases:
    r = run(files)
    if r.returncode != expected:
        failed = True
        print(f"expected exit {expected}, got {r.returncode} for {files}\n{r.stdout}")
sys.exit(1 if failed else 0)
