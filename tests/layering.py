#!/usr/bin/env python3
"""Checks that every folder of src/ includes only from the layers below it.

Includes are rooted at src/, so the folder an include names is the layer it
crosses into. The table is the rule of docs/architecture.md; a new folder or
a new dependency is added here on purpose, never by accident. An entry is a
layer, or one header of a layer when only that header may be used.
"""
import pathlib
import re
import sys

ALLOWED = {
    "texts": set(),
    "deep": set(),  # arbitrary precision and perturbation, on its own
    "files": {"texts"},
    "engine": {"palette/Records.h", "files", "deep"},  # only the palette records the engine state holds; the scope guard; the deep engine
    "palette": {"files", "texts"},
    "picture": {"engine", "deep", "palette", "files", "texts"},
    "video": {"picture", "engine", "deep", "files", "texts"},  # zoom dives: above the pictures and the deep engine
    "platform": {"palette", "picture", "engine", "files", "texts"},
    "ui/render": {"platform", "texts"},
    "ui/viewer": {"engine", "palette", "platform", "files", "texts"},
    "ui/main": {"video", "ui/render", "ui/viewer", "engine", "deep", "palette", "picture", "platform", "files", "texts"},
    "app": {"video", "ui/main", "ui/render", "ui/viewer", "engine", "deep", "palette", "picture", "platform", "files", "texts"},
}
NO_QT = {"texts", "deep", "files", "engine", "palette", "picture", "video"}
# The main window's commands reach it through its port (ui/main/WindowPort.h):
# only the files that define the window's own members include the window.
WINDOW = "ui/main/FracWindow.h"
WINDOW_FILES = {"ui/main/FracWindow.cpp", "ui/main/ZoomCommand.cpp", "ui/main/FileCommands.cpp",
                "ui/main/AnimationCommand.cpp", "ui/main/PrepareRender.cpp", "app/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]', re.M)


def layer_of(path: str) -> str:
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "ui" else parts[0]


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    faults = []
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        rel = f.relative_to(src).as_posix()
        layer = layer_of(rel)
        if layer not in ALLOWED:
            faults.append(f"{rel}: folder {layer} is not in the layering table")
            continue
        for kind, name in INCLUDE.findall(f.read_text(encoding="utf-8")):
            if kind == "<":
                if layer in NO_QT and name.startswith("Q"):
                    faults.append(f"{rel}: includes Qt ({name}) in a layer without Qt")
                if layer == "engine" and name.startswith("tbb/") and f.suffix == ".h":
                    faults.append(f"{rel}: an engine header exposes oneTBB ({name})")
                continue
            if "/" not in name:
                faults.append(f"{rel}: include \"{name}\" is not rooted at src/")
                continue
            if name == WINDOW and rel not in WINDOW_FILES:
                faults.append(f"{rel}: includes the main window; a command goes through ui/main/WindowPort.h")
            target = layer_of(name)
            if target != layer and target not in ALLOWED[layer] and name not in ALLOWED[layer]:
                faults.append(f"{rel}: {layer} must not include {name}")
    for line in faults:
        print(line)
    print(f"{len(faults)} layering faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
