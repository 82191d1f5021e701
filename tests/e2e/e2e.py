"""End-to-end checks of the real program: start it, drive it through the
accessibility bus like a screen reader would, and read back what it drew."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            yield from walk(c)


def wait_for(pred, timeout=30.0, what="condition"):
    end = time.time() + timeout
    while time.time() < end:
        r = pred()
        if r:
            return r
        time.sleep(0.1)
    fail("timed out waiting for " + what)


class App:
    def __init__(self, binary, workdir):
        self.proc = subprocess.Popen([binary], cwd=workdir)
        self.acc = wait_for(self._find, what="the program on the accessibility bus")

    def _find(self):
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name == "Veltrin":
                return a
        return None

    def find(self, role, name, root=None):
        for a in walk(root or self.acc):
            try:
                if a.getRoleName() == role and a.name == name:
                    return a
            except Exception:
                pass
        return None

    def need(self, role, name, root=None, timeout=30.0):
        return wait_for(lambda: self.find(role, name, root), timeout, f"{role} '{name}'")

    def press(self, role, name, root=None):
        acc = self.need(role, name, root)
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle", "SetFocus"):
                action.doAction(i)
                return acc
        action.doAction(0)
        return acc

    def dialog_with_text(self, pattern, timeout=60.0):
        """A message box whose label matches the pattern."""
        def look():
            for top in walk(self.acc):
                try:
                    if top.getRoleName() not in ("dialog", "alert"):
                        continue
                except Exception:
                    continue
                for a in walk(top):
                    try:
                        if a.getRoleName() == "label" and re.search(pattern, a.name or ""):
                            return top, a.name
                    except Exception:
                        pass
            return None
        return wait_for(look, timeout, f"a message matching {pattern!r}")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


def window_png(title, path):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    if not out:
        fail(f"no window titled {title}")
    subprocess.run(["import", "-window", out[0], path], check=True)


def pixels(png, points):
    """RGB of each point, read back through ImageMagick."""
    fx = "".join(f"%[fx:int(255*p{{{x},{y}}}.r)],%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)];"
                 for x, y in points)
    out = subprocess.run(["convert", png, "-format", fx, "info:"], capture_output=True, text=True, check=True).stdout
    return [tuple(int(v) for v in p.split(",")) for p in out.strip(";").split(";")]


def check_draw_defaults(binary, expect):
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        app.press("page tab", "Fractal")
        app.press("push button", "Draw")
        box, text = app.dialog_with_text(r"Render complete\.")
        if not re.fullmatch(r"Render complete\.\nElapsed time: \d+ seconds\.", text):
            fail("unexpected message text: " + repr(text))
        png = os.path.join(work, "render.png")
        window_png("Render Window", png)
        size = subprocess.run(["identify", "-format", "%wx%h", png], capture_output=True, text=True).stdout
        if size != "256x256":
            fail("render window picture is " + size)
        points = [(0, 0), (0, 100), (100, 0), (255, 0), (1, 1), (128, 128), (200, 60), (255, 255), (64, 192),
                  (180, 128)]
        got = pixels(png, points)
        want_out = subprocess.run([expect] + [str(v) for p in points for v in p],
                                  capture_output=True, text=True, check=True).stdout.split()
        want = [tuple(int(v) for v in re.findall(r"\d+", w)) for w in want_out]
        for p, g, w in zip(points, got, want):
            if g != w:
                fail(f"pixel {p} is {g}, the engine gives {w}")
        app.press("push button", "OK", box)
        print("e2e draw defaults: ok,", text.replace("\n", " / "))
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def screenshots(binary, outdir):
    """Pictures of each window for the user guide."""
    outdir = os.path.abspath(outdir)
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp()
    palettes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "palettes")
    if os.path.isdir(palettes):
        shutil.copytree(palettes, os.path.join(work, "Palettes"))
    app = App(binary, work)
    try:
        time.sleep(0.5)
        window_png("Veltrin", os.path.join(outdir, "main-about.png"))
        for tab, name in (("Animation", "main-animation.png"), ("Fractal", "main-fractal.png")):
            app.press("page tab", tab)
            time.sleep(0.4)
            window_png("Veltrin", os.path.join(outdir, name))
        app.press("push button", "Draw")
        box, _ = app.dialog_with_text(r"Render complete\.")
        time.sleep(0.3)
        subprocess.run(["import", "-window", "root", os.path.join(outdir, "render-complete.png")], check=True)
        app.press("push button", "OK", box)
        time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "render-window.png"))
        print("screenshots written to", outdir)
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


CHECKS = {"draw-defaults": check_draw_defaults, "screenshots": screenshots}

if __name__ == "__main__":
    CHECKS[sys.argv[1]](*sys.argv[2:])
