"""End-to-end checks of the real program: start it, drive it through the
accessibility bus like a screen reader would, and read back what it drew."""
import errno
import os
import re
import shutil
import struct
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
    def __init__(self, binary, workdir, env=None):
        self.proc = subprocess.Popen([binary], cwd=workdir, env=env)
        self.acc = wait_for(self._find, 90.0, "the program on the accessibility bus")

    def _find(self):
        if self.proc.poll() is not None:
            fail(f"the program ended at start-up with status {self.proc.returncode}")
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


def render_ended(app):
    """Whether the window takes commands again. "Render complete." shows
    before the render ends, so for a moment after it closes a click, a key or
    a menu command is refused as one given during the render; Zoom Out, which
    is enabled once a view is drawn and no render runs, tells when that moment
    is over."""
    item = app.find("menu item", "Zoom Out")
    return item is not None and item.getState().contains(pyatspi.STATE_ENABLED)


def close_render_message(app, box, text):
    app.press("push button", "OK", box)
    message_off_screen(app, text)
    wait_for(lambda: render_ended(app), 30, "the render to end")


def draw_and_ok(app):
    """Presses Draw, answers Yes if asked to reset the zoom, and closes the
    completion message once the render has ended."""
    app.press("push button", "Draw")
    box, text = app.dialog_with_text(r"Render complete\.|re-initialize zoom")
    if "zoom" in text:
        app.press("push button", "Yes", box)
        box, text = app.dialog_with_text(r"Render complete\.")
    close_render_message(app, box, text)


def export_and_open(app, work, shots=None):
    """Draws, exports the view at twice the window's size through the picture
    menu, then opens the PNG again. With shots, the export dialog is pictured."""
    app.press("page tab", "Fractal")
    set_text(app, "Max Iterations", "256")
    draw_and_ok(app)
    app.press("menu item", "Export Picture\u2026")
    dialog = top_window(app, "Export Picture")
    out = os.path.join(work, "export.png")
    set_text(app, "File:", out)
    app.press("push button", "Export", dialog)
    box, text = app.dialog_with_text(r"Export complete\.\n")
    app.press("push button", "OK", box)
    if shots:
        time.sleep(0.5)
        window_png("Export Picture", os.path.join(shots, "export-dialog.png"))
    info = subprocess.run(["identify", "-format", "%w %h %[Veltrin parameters]", out],
                          capture_output=True, text=True, check=True).stdout
    if not info.startswith("512 512 kind=") or "limit=256" not in info:
        fail("unexpected export: " + info)
    app.press("push button", "Close", dialog)

    # Open Picture: a new limit in the field is replaced by the picture's.
    set_text(app, "Max Iterations", "64")
    app.press("menu item", "Open Picture\u2026")
    enter_file_name(app, "Open a Veltrin picture", out)
    box, _ = app.dialog_with_text(r"Render complete\.")
    app.press("push button", "OK", box)
    field = app.need("text", "Max Iterations")
    if field.queryText().getText(0, -1) != "256":
        fail("Open Picture did not restore the limit")


def export_view(out):
    """The view kept in an exported PNG, and its size."""
    info = subprocess.run(["identify", "-format", "%w %h|%[Veltrin parameters]", out],
                          capture_output=True, text=True, check=True).stdout
    size, params = info.split("|", 1)
    view = re.search(r"view=([^\s]+)", params)
    if not view:
        fail("no view in the export: " + info)
    w, h = (int(v) for v in size.split())
    return w, h, [float(v) for v in view.group(1).split(",")]


def zoom_video(app, work, shots=None):
    """Picture -> Zoom Video... in the real program: a small dive into the
    window's view runs to its end. With shots, the dialog is pictured with
    its last frame."""
    app.press("menu item", "Zoom Video\u2026")
    dialog = top_window(app, "Zoom Video")
    app.need("spin button", "Width:", dialog).queryValue().currentValue = 64.0
    app.need("spin button", "Height:", dialog).queryValue().currentValue = 36.0
    app.need("spin button", "Frames per second:", dialog).queryValue().currentValue = 4.0
    app.need("spin button", "Samples:", dialog).queryValue().currentValue = 1.0
    out = os.path.join(work, "dive.mkv")
    app.need("text", "File:", dialog).queryEditableText().setTextContents(out)
    app.press("push button", "Start", dialog)
    box, text = app.dialog_with_text(r"Zoom video written:\n", timeout=120.0)
    app.press("push button", "OK", box)
    if not (os.path.isfile(out) or os.path.isdir(out + ".frames")):
        fail("Zoom Video wrote nothing: " + text)
    if os.path.exists(out + ".parts"):
        fail("the work folder stayed after the video")
    if shots:
        time.sleep(0.5)
        window_png("Zoom Video", os.path.join(shots, "zoom-video-dialog.png"))
    app.press("push button", "Close", dialog)


def check_zoom_video(binary):
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        app.press("page tab", "Fractal")
        set_text(app, "Max Iterations", "64")
        draw_and_ok(app)
        zoom_video(app, work, os.environ.get("VELTRIN_E2E_SHOTS"))
        print("e2e zoom video: ok")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def check_export_dialog(binary):
    """Export Picture in the real program: a 16:9 size from a square window
    keeps square pixels (the view widened around its centre), and a file that
    exists is replaced only when the user says Yes."""
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        app.press("page tab", "Fractal")
        set_text(app, "Max Iterations", "64")
        draw_and_ok(app)
        app.press("menu item", "Export Picture\u2026")
        dialog = top_window(app, "Export Picture")
        app.press("check box", "Keep aspect ratio", dialog)
        app.need("spin button", "Width:", dialog).queryValue().currentValue = 960.0
        app.need("spin button", "Height:", dialog).queryValue().currentValue = 540.0
        out = os.path.join(work, "wide.png")
        set_text(app, "File:", out)
        app.press("push button", "Export", dialog)
        box, _ = app.dialog_with_text(r"Export complete\.\n")
        app.press("push button", "OK", box)
        w, h, (x0, x1, y0, y1) = export_view(out)
        if (w, h) != (960, 540):
            fail(f"exported {w}x{h}")
        shape = (x1 - x0) / (w - 1) / ((y1 - y0) / (h - 1))
        if abs(shape - 1) > 1e-9 or (y0, y1) != (-1.0, 1.0) or abs((x0 + x1) / 2 + 0.5) > 1e-12:
            fail(f"the 960x540 export is stretched: view {x0},{x1},{y0},{y1}, pixel shape {shape}")

        # The same name again: asked, and No leaves the file as it is.
        before = os.stat(out)
        app.press("push button", "Export", dialog)
        box, text = app.dialog_with_text(r"already exists")
        if out not in text:
            fail("the question does not name the file: " + text)
        app.press("push button", "No", box)
        time.sleep(1.0)
        after = os.stat(out)
        if (after.st_mtime_ns, after.st_ino) != (before.st_mtime_ns, before.st_ino):
            fail("No replaced the file")
        if app.find("label", "Export complete.") is not None:
            fail("No exported")
        app.press("push button", "Export", dialog)
        box, _ = app.dialog_with_text(r"already exists")
        app.press("push button", "Yes", box)
        box, _ = app.dialog_with_text(r"Export complete\.\n")
        app.press("push button", "OK", box)
        if os.stat(out).st_ino == before.st_ino:
            fail("Yes did not replace the file")
        if sorted(os.listdir(work)) != ["wide.png"]:
            fail(f"the folder holds {sorted(os.listdir(work))}")
        print("e2e export dialog: ok; a 16:9 export keeps square pixels, a file is replaced only on Yes")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def check_export_open(binary):
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        export_and_open(app, work)
        print("e2e export and open picture: ok")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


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


def visible_windows(title):
    """The X windows on the screen with the title, as the X server has them."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                          capture_output=True, text=True).stdout.split()


def window_id(title):
    return wait_for(lambda: visible_windows(title), 10.0, f"a window titled {title}")[0]


def message_off_screen(app, text):
    """Waits until a closed message box is gone from the bus and from the
    screen. It bears the main window's title, and stands over the picture
    until the X server has taken it down, a moment after the program has:
    a click meant for the picture would reach the box instead."""
    wait_for(lambda: app.find("label", text) is None, 10, "the message to close")
    wait_for(lambda: len(visible_windows("Veltrin")) <= 1, 10, "the message to leave the screen")


def key(*keys):
    """Keys typed on the window that has the keyboard focus, as a user would."""
    for k in keys:
        subprocess.run(["xdotool", "key", "--delay", "50", k], check=True)
        time.sleep(0.2)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    time.sleep(0.2)


def focus_window(title):
    # Xvfb has no window manager: give the window the keyboard ourselves.
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id(title)], check=True)
    time.sleep(0.3)


def focused(app):
    """(role, name) of the control with the keyboard focus, below the tab strip."""
    for a in walk(app.acc):
        try:
            if a.getState().contains(pyatspi.STATE_FOCUSED) and a.getRoleName() not in ("page tab", "page tab list"):
                return a.getRoleName(), a.name
        except Exception:
            pass
    return None


def top_window(app, title, timeout=10.0):
    """A top-level window of the program by its caption, whatever role it reports."""
    def look():
        for i in range(app.acc.childCount):
            c = app.acc.getChildAtIndex(i)
            if c is not None and c.name == title:
                return c
        return None
    return wait_for(look, timeout, f"the window '{title}'")


def check_accessibility(binary):
    """What a keyboard or screen-reader user meets: names and roles, the menu
    mnemonics, the Tab order of the Fractal tab and Enter in a field."""
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        named = [("menu item", "Exit"), ("menu item", "Save Picture"), ("menu item", "Palettes Viewer"),
                 ("page tab", "Fractal"), ("page tab", "Animation"), ("page tab", "About"),
                 ("radio button", "Mandelbrot Set"), ("radio button", "Julia Set"),
                 ("radio button", "True Colors"), ("radio button", "x8"), ("push button", "Choose Palette"),
                 ("text", "cx:"), ("text", "cy:"), ("text", "Max Iterations"),
                 ("push button", "Draw"), ("push button", "Stop"),
                 ("text", "Number of frames"), ("text", "Step"), ("text", "Output Name"), ("check box", "Loop"),
                 ("text", "Speed:"), ("push button", "Create Animation")]
        missing = [f"{r} '{n}'" for r, n in named if app.find(r, n) is None]
        if missing:
            fail("no control named " + ", ".join(missing))
        # The progress panels are announced as progress bars, with their value.
        for name in ("Render progress", "Animation progress"):
            bar = app.find("progress bar", name)
            if bar is None:
                fail(f"no progress bar '{name}'")
            value = bar.queryValue()
            if (value.minimumValue, value.maximumValue, value.currentValue) != (0, 100, 0):
                fail(f"progress bar '{name}' reads {value.minimumValue}..{value.maximumValue} at {value.currentValue}")
        # Qt names a combo box by its text on this bus; its label must still be tied to it.
        for text, label in (("-0.74543", "cx:"), ("0.11301", "cy:"), ("256*256", "Resolution")):
            combo = app.need("combo box", text)
            labels = [r.getTarget(i).name for r in combo.getRelationSet()
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]
            if label not in labels:
                fail(f"combo box '{text}' is labelled by {labels}, not '{label}'")

        focus_window("Veltrin")
        key("alt+s")
        box, text = app.dialog_with_text(r"Render is active", timeout=10)
        if text != "Render is active or hasn't been ever launched.\nPlease retry.":
            fail("Alt+S showed " + repr(text))
        key("Return")
        wait_for(lambda: app.find("label", text) is None, 10, "the message to close on Enter")

        app.press("page tab", "Fractal")
        focus_window("Veltrin")
        # An option group is entered at its checked option.
        want = [("radio button", "Mandelbrot Set"), ("combo box", "256*256"), ("radio button", "True Colors"),
                ("radio button", "x2"), ("text", "Max Iterations"), ("push button", "Draw"),
                ("push button", "Stop")]
        got = []
        for _ in want:
            key("Tab")
            got.append(focused(app))
        if got != want:
            fail(f"Tab visits {got}, expected {want}")
        # Back to the limit and Enter: the tab's Draw button acts.
        key("shift+Tab", "shift+Tab")
        if focused(app) != ("text", "Max Iterations"):
            fail("shift+Tab went to " + repr(focused(app)))
        key("Return")
        box, text = app.dialog_with_text(r"Render complete\.")
        key("Return")
        message_off_screen(app, text)  # before the main window is looked up by its title

        focus_window("Veltrin")
        key("alt+p")
        top_window(app, "256 Colors Palette Viewer")
        focus_window("Veltrin")
        key("alt+e")
        wait_for(lambda: not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Veltrin$"],
                                            capture_output=True, text=True).stdout.strip(),
                 10, "Alt+E to close the main window")
        print("e2e accessibility: ok; Tab order", " > ".join(n for _, n in got))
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
        shot = os.path.join(outdir, "render-complete.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        # The screen is black around the windows: keep only what they cover.
        subprocess.run(["convert", shot, "-trim", "+repage", shot], check=True)
        app.press("push button", "OK", box)
        time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "render-window.png"))

        # A zoom: press, drag, the rubber band follows; the release renders the box.
        render = window_id("Render Window")
        subprocess.run(["xdotool", "mousemove", "--window", render, "60", "128", "mousedown", "1"], check=True)
        for x in (70, 80, 88):
            subprocess.run(["xdotool", "mousemove", "--window", render, str(x), "118"], check=True)
            time.sleep(0.15)
        time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "zoom-band.png"))
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        box, _ = app.dialog_with_text(r"Render complete\.")
        app.press("push button", "OK", box)
        time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "zoom-result.png"))

        # "256 Colors" with a shipped palette, chosen in the file dialog.
        app.press("radio button", "256 Colors")
        app.press("push button", "Choose Palette")
        enter_file_name(app, "Palette Files", "rainbow.pal")
        wait_for(lambda: app.find("dialog", "Palette Files") is None, 10, "the palette dialog to close")
        draw_and_ok(app)
        time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "render-256-rainbow.png"))

        # Exploring: Smooth Colors on a zoomed view, a Julia set picked from
        # a point with Ctrl+click, and the View menu.
        app.press("radio button", "Smooth Colors")
        draw_and_ok(app)
        time.sleep(0.3)
        render = window_id("Render Window")
        app.press("radio button", "x8")
        for x, y in ((96, 141),):  # seahorse valley
            subprocess.run(["xdotool", "mousemove", "--window", render, str(x), str(y), "click", "1"], check=True)
            box, _ = app.dialog_with_text(r"Render complete\.")
            app.press("push button", "OK", box)
            time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "explore-smooth.png"))
        subprocess.run(["xdotool", "mousemove", "--window", render, "128", "128", "keydown", "ctrl", "click", "1",
                        "keyup", "ctrl"], check=True)
        box, _ = app.dialog_with_text(r"Render complete\.")
        app.press("push button", "OK", box)
        time.sleep(0.3)
        window_png("Render Window", os.path.join(outdir, "explore-julia.png"))
        focus_window("Veltrin")
        key("alt+v")
        time.sleep(0.5)
        shot = os.path.join(outdir, "explore-menu.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        main = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id("Veltrin")],
                              capture_output=True, text=True, check=True).stdout
        geo = dict(line.split("=") for line in main.split())
        # The menu bar and the menu below it: the top of the main window.
        subprocess.run(["convert", shot, "-crop", f"{int(geo['WIDTH']) + 80}x120+{geo['X']}+{geo['Y']}", "+repage", shot],
                       check=True)
        key("Escape")

        # The palette viewer with a shipped palette, a colour picked in the list.
        app.press("menu item", "Palettes Viewer")
        top_window(app, "256 Colors Palette Viewer")
        app.press("push button", "Open")
        enter_file_name(app, "Open a 256 colors Palette file", "sunset.bmp")
        wait_for(lambda: app.find("dialog", "Open a 256 colors Palette file") is None, 10, "the viewer dialog to close")
        time.sleep(0.3)
        viewer = window_id("256 Colors Palette Viewer")
        subprocess.run(["xdotool", "mousemove", "--window", viewer, "220", "250", "click", "1"], check=True)
        time.sleep(0.4)
        window_png("256 Colors Palette Viewer", os.path.join(outdir, "palette-viewer.png"))
        export_and_open(app, work, outdir)
        zoom_video(app, work, outdir)

        # The Location tab with a location file opened, and the deep picture Go draws.
        kfr = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "locations", "flake.kfr")
        shutil.copy(kfr, os.path.join(work, "flake.kfr"))
        top_window(app, "Veltrin")
        app.press("page tab", "Location")
        app.press("push button", "Open Location\u2026")
        choose_file(app, "Open a location", "flake.kfr")
        app.press("radio button", "Smooth Colors")
        app.press("page tab", "Location")
        # With no window manager the render window lies over the main one.
        subprocess.run(["xdotool", "windowraise", window_id("Veltrin")], check=True)
        time.sleep(0.4)
        window_png("Veltrin", os.path.join(outdir, "main-location.png"))
        # Distance shading with the density chosen from the picture, from the
        # Colouring tab.
        app.press("page tab", "Colouring")
        app.press("check box", "Automatic density")
        app.press("check box", "Distance: shade by the distance estimate")
        subprocess.run(["xdotool", "windowraise", window_id("Veltrin")], check=True)
        time.sleep(0.4)
        window_png("Veltrin", os.path.join(outdir, "main-colouring.png"))
        app.press("page tab", "Location")
        app.press("push button", "Go")
        box, _ = app.dialog_with_text(r"Render complete\.")
        app.press("push button", "OK", box)
        # The main window was raised over it for the tab's shot: a covered
        # window reads back black.
        subprocess.run(["xdotool", "windowraise", window_id("Render Window")], check=True)
        time.sleep(0.4)
        window_png("Render Window", os.path.join(outdir, "deep-flake.png"))
        print("screenshots written to", outdir)
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def set_text(app, name, text):
    acc = app.need("text", name)
    editable = acc.queryEditableText()
    editable.setTextContents(text)


def check_close_mid_animation(binary):
    """Exit while an animation runs: the frames written stay, and the program
    ends with status 0 and no box left to answer."""
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        app.press("page tab", "Animation")
        set_text(app, "Number of frames", "1000000")
        app.press("push button", "Create Animation")
        wait_for(lambda: any(n.endswith(".bmp") for n in os.listdir(work)), 30.0, "the first frame file")
        app.press("menu item", "Exit")
        try:
            rc = app.proc.wait(20)
        except subprocess.TimeoutExpired:
            boxes = [t.name for t in walk(app.acc) if t.getRoleName() in ("dialog", "alert")]
            fail(f"the program did not end after its windows closed; boxes left: {boxes}")
        if rc != 0:
            fail(f"the program ended with status {rc}")
        frames = sorted(n for n in os.listdir(work) if n.endswith(".bmp"))
        if not frames or frames[0] != "Julia01.bmp":
            fail("unexpected frame files: " + " ".join(frames[:5]))
        print(f"e2e close mid-animation: ok, {len(frames)} frames, status 0")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def riff_palette(colors):
    """A Microsoft RIFF palette of the colours, laid out byte by byte."""
    data = struct.pack("<HH", 0x300, len(colors)) + b"".join(bytes([r, g, b, 0]) for r, g, b in colors)
    body = b"PAL " + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def enter_file_name(app, dialog, name):
    """Types a name into the real file dialog's name field and presses Enter.
    Keys go to the window that has the keyboard, so the typing waits until the
    field has it, and Enter until the field holds the name: a name typed
    before, or one the dialog proposes, is never accepted in its place."""
    box = app.need("dialog", dialog)

    def field():
        for a in walk(box):
            try:
                if a.getRoleName() == "text" and a.getState().contains(pyatspi.STATE_FOCUSED):
                    return a
            except Exception:
                pass
        return None
    edit = wait_for(field, 30.0, f"the name field of '{dialog}' to have the keyboard")
    type_text(name)
    wait_for(lambda: edit.queryText().getText(0, -1) == name, 10.0, f"{name!r} in the name field of '{dialog}'")
    key("Return")


def choose_file(app, dialog, name):
    """Types a name into the real file dialog and accepts it."""
    enter_file_name(app, dialog, name)
    wait_for(lambda: app.find("dialog", dialog) is None, 10, f"the dialog '{dialog}' to close")


def check_palette_formats(binary):
    """Palettes of the other formats through the real dialogs: a GIMP palette and
    a Fractint map in Choose Palette draw exactly the picture of the JASC file of
    the same colours; the viewer lists a RIFF palette and saves it as a map."""
    work = tempfile.mkdtemp()
    palettes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "palettes")
    shutil.copytree(palettes, os.path.join(work, "Palettes"))
    sixteen = [(k * 16, 255 - k * 16, (k * 7 + 3) % 256) for k in range(16)]
    with open(os.path.join(work, "Palettes", "riff16.pal"), "wb") as f:
        f.write(riff_palette(sixteen))
    app = App(binary, work)
    try:
        app.press("page tab", "Fractal")
        app.press("radio button", "256 Colors")
        # Another palette between the ocean ones, so a file that failed to load
        # cannot pass by leaving the previous colours in place.
        shots = {}
        for name in ("ocean.gpl", "fire.pal", "ocean.map", "ice.pal", "ocean.pal"):
            app.press("push button", "Choose Palette")
            choose_file(app, "Palette Files", name)
            app.press("push button", "Draw")
            box, text = app.dialog_with_text(r"Render complete\.|re-initialize zoom|palette|colour")
            if "zoom" in text:
                app.press("push button", "Yes", box)
                box, text = app.dialog_with_text(r"Render complete\.|palette|colour")
            if not text.startswith("Render complete."):
                fail(f"{name}: {text!r}")
            png = os.path.join(work, name + ".png")
            window_png("Render Window", png)
            close_render_message(app, box, text)
            shots[name] = png

        def differing(a, b):
            out = subprocess.run(["compare", "-metric", "AE", shots[a], shots[b], "null:"], capture_output=True, text=True)
            return out.stderr.strip()
        for name in ("ocean.gpl", "ocean.map"):
            if differing(name, "ocean.pal") != "0":
                fail(f"{name} draws {differing(name, 'ocean.pal')} pixels unlike ocean.pal")
        if differing("fire.pal", "ocean.pal") == "0":
            fail("fire.pal and ocean.pal drew the same picture")

        app.press("menu item", "Palettes Viewer")
        viewer = top_window(app, "256 Colors Palette Viewer")
        app.press("push button", "Open", viewer)
        choose_file(app, "Open a 256 colors Palette file", "riff16.pal")
        first = "%d,%d,%d" % sixteen[0]
        app.need("list item", first, viewer, timeout=10)
        app.need("list item", "%d,%d,%d" % sixteen[15], viewer, timeout=10)
        app.press("push button", "Save As\u2026", viewer)
        choose_file(app, "Save the palette as", "saved.map")
        saved = os.path.join(work, "Palettes", "saved.map")
        wait_for(lambda: os.path.exists(saved), 10, "saved.map")
        want = "".join("%d %d %d\n" % sixteen[k % 16] for k in range(256))
        with open(saved) as f:
            if f.read() != want:
                fail("saved.map does not hold the 16 colours repeated to 256")
        # Saving over it asks first.
        app.press("push button", "Save As\u2026", viewer)
        enter_file_name(app, "Save the palette as", "saved.map")
        box, text = app.dialog_with_text(r"already exists")
        app.press("push button", "Yes", box)
        wait_for(lambda: app.find("dialog", "Save the palette as") is None, 10, "the save dialog to close")
        print("e2e palette formats: ok; .gpl and .map draw as .pal, RIFF listed and saved as .map")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def check_palette_save_full(binary):
    """The viewer's Save As on a disk that fills up (a file size limit set on
    the running program): the message names the file and the reason, an
    existing palette is left as it was and a new name gets no file."""
    import resource
    work = tempfile.mkdtemp()
    folder = os.path.join(work, "Palettes")
    os.makedirs(folder)
    sixteen = [(k * 16, 255 - k * 16, (k * 7 + 3) % 256) for k in range(16)]
    with open(os.path.join(folder, "riff16.pal"), "wb") as f:
        f.write(riff_palette(sixteen))
    old = b"JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n"
    with open(os.path.join(folder, "old.pal"), "wb") as f:
        f.write(old)
    app = App(binary, work)
    try:
        app.press("menu item", "Palettes Viewer")
        viewer = top_window(app, "256 Colors Palette Viewer")
        app.press("push button", "Open", viewer)
        choose_file(app, "Open a 256 colors Palette file", "riff16.pal")
        app.need("list item", "%d,%d,%d" % sixteen[15], viewer, timeout=10)
        _, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.prlimit(app.proc.pid, resource.RLIMIT_FSIZE, (1024, hard))
        for name in ("new.map", "old.pal"):
            app.press("push button", "Save As\u2026", viewer)
            enter_file_name(app, "Save the palette as", name)
            box, text = app.dialog_with_text(r"already exists|could not be saved")
            if "already exists" in text:
                app.press("push button", "Yes", box)
                box, text = app.dialog_with_text(r"could not be saved")
            want = "The palette could not be saved:\n" + os.path.join(folder, name) + "\n" + os.strerror(errno.EFBIG)
            if text.replace("\r", "\n") != want:
                fail(f"{name}: {text!r}, not {want!r}")
            app.press("push button", "OK", box)
            # Gone before the next save, so its message is not taken for the next one's.
            wait_for(lambda: app.find("label", text) is None, 10, "the message to close")
        resource.prlimit(app.proc.pid, resource.RLIMIT_FSIZE, (hard, hard))
        with open(os.path.join(folder, "old.pal"), "rb") as f:
            if f.read() != old:
                fail("old.pal was changed by the failed save")
        left = sorted(os.listdir(folder))
        if left != ["old.pal", "riff16.pal"]:
            fail(f"the folder holds {left}")
        if app.proc.poll() is not None:
            fail("the program ended")
        print("e2e palette save on a full disk: ok; named with its reason, nothing lost or left")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def rgb_bytes(png):
    return subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def render_and_ok(app, pattern=r"Render complete\."):
    box, text = app.dialog_with_text(pattern)
    close_render_message(app, box, text)


def field_text(app, name):
    acc = app.need("text", name)
    return acc.queryText().getText(0, -1)


def check_explore(binary):
    """Back, Forward, the wheel and Ctrl+click in the real program, with the
    mouse and keys a user has."""
    work = tempfile.mkdtemp()
    app = App(binary, work)
    try:
        app.press("page tab", "Fractal")
        focus_window("Veltrin")
        key("F5")  # draws, as Draw does
        render_and_ok(app)
        shot = os.path.join(work, "shot.png")

        def picture():
            window_png("Render Window", shot)
            return rgb_bytes(shot)

        render = window_id("Render Window")

        def click(x, y, button="1", ctrl=False):
            cmd = ["xdotool", "mousemove", "--window", render, str(x), str(y)]
            if ctrl:
                cmd += ["keydown", "ctrl"]
            cmd += ["click", button]
            if ctrl:
                cmd += ["keyup", "ctrl"]
            subprocess.run(cmd, check=True)

        pictures = [picture()]
        for x, y in ((100, 100), (150, 80), (60, 170)):
            click(x, y)
            render_and_ok(app)
            pictures.append(picture())
        if len(set(pictures)) != 4:
            fail("three zooms did not give three new pictures")

        for i in (2, 1, 0):
            focus_window("Render Window")  # a closed message box leaves no window the keyboard
            key("alt+Left")
            render_and_ok(app)
            if picture() != pictures[i]:
                fail(f"Back did not redraw picture {i} as first drawn")
        for i in (1, 2, 3):
            focus_window("Render Window")
            key("alt+Right")
            render_and_ok(app)
            if picture() != pictures[i]:
                fail(f"Forward did not redraw picture {i} as first drawn")

        # The wheel away from the user zooms in about the pointer; Back undoes it.
        click(128, 128, "4")
        render_and_ok(app)
        if picture() == pictures[3]:
            fail("the wheel did not zoom in")
        click(128, 128, "5")
        render_and_ok(app)
        for _ in range(2):
            focus_window("Render Window")
            key("alt+Left")
            render_and_ok(app)
        if picture() != pictures[3]:
            fail("Back after the wheel did not give the picture before it")

        # Ctrl+click: the Julia set of the point the pixel under the pointer
        # shows. The view is the third zoom's, made here with the zoom's own
        # arithmetic.
        x0, x1, y0, y1 = -1.5, 0.5, -1.0, 1.0
        for zx, zy in ((100, 100), (150, 80), (60, 170)):
            dx, dy = x1 - x0, y1 - y0
            x0, x1 = x0 + zx * dx / 256 - dx / 2 / 2, x0 + zx * dx / 256 + dx / 2 / 2
            y0, y1 = y0 + zy * dy / 256 - dy / 2 / 2, y0 + zy * dy / 256 + dy / 2 / 2
        click(77, 201, ctrl=True)
        render_and_ok(app)
        cx = x0 + 77 * (x1 - x0) / 255
        cy = y0 + 201 * (y1 - y0) / 255
        got = (float(field_text(app, "cx:")), float(field_text(app, "cy:")))
        if got != (cx, cy):
            fail(f"Ctrl+click put {got} in cx and cy, the point is {(cx, cy)}")
        julia = app.need("radio button", "Julia Set")
        if not julia.getState().contains(pyatspi.STATE_CHECKED):
            fail("Ctrl+click did not select Julia Set")
        if picture() in pictures:
            fail("Ctrl+click did not draw a new picture")

        # Back draws an entry at its own limit, whatever was drawn since; the
        # Max Iterations field keeps what was typed.
        app.press("radio button", "Mandelbrot Set")
        set_text(app, "Max Iterations", "300")
        app.press("push button", "Draw")
        render_and_ok(app)
        click(60, 128)
        render_and_ok(app)
        at300 = picture()
        set_text(app, "Max Iterations", "1000")
        app.press("push button", "Draw")
        box, _ = app.dialog_with_text(r"re-initialize zoom")
        app.press("push button", "No", box)
        render_and_ok(app)
        if picture() == at300:
            fail("the zoomed view at 300 and at 1000 passes look the same")
        focus_window("Render Window")
        key("alt+Left")
        render_and_ok(app)
        if picture() != at300:
            fail("Back did not draw the view at its own limit of 300")
        if field_text(app, "Max Iterations") != "1000":
            fail("Back changed the Max Iterations field")
        print(f"e2e explore: ok; 3 zooms walked back and forward, wheel, Julia set of ({cx!r}, {cy!r}), "
              "Back at the entry's limit")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def check_smooth_density(binary):
    """Smooth Colors' density in the real program: its field is enabled with
    the option, the window draws at a density what the command line exports at
    it, a bad density is refused with a message, and Open Picture restores the
    density of a picture."""
    work = tempfile.mkdtemp()
    app = App(binary, work)

    def enabled():
        return app.need("text", "Density").getState().contains(pyatspi.STATE_ENABLED)

    def window_rgb(name):
        shot = os.path.join(work, name)
        window_png("Render Window", shot)
        size = subprocess.run(["identify", "-format", "%wx%h", shot], capture_output=True, text=True).stdout
        if size != "256x256":
            fail("render window picture is " + size)
        return rgb_bytes(shot)

    def inner(rgb):
        # The window leaves row 0 and column 0 black; an export computes them.
        return b"".join(rgb[(y * 256 + 1) * 3:(y + 1) * 256 * 3] for y in range(1, 256))

    def exported(*args):
        out = os.path.join(work, "cli.png")
        subprocess.run([binary, "--export", out, "--size", "256x256", "--quiet"] + list(args), check=True)
        return out

    try:
        app.press("page tab", "Fractal")
        if enabled():
            fail("the density field is enabled in True Colors")
        app.press("radio button", "Smooth Colors")
        wait_for(enabled, 10, "the density field to be enabled with Smooth Colors")
        if field_text(app, "Density") != "16":
            fail("the density does not start at 16: " + field_text(app, "Density"))
        drawn = {}
        for d in ("16", "1", "300"):
            set_text(app, "Density", d)
            draw_and_ok(app)
            time.sleep(0.3)
            drawn[d] = window_rgb(f"density-{d}.png")
            want = rgb_bytes(exported("--mode", "smooth", "--density", d))
            if inner(drawn[d]) != inner(want):
                fail(f"the window at density {d} is not the command line's picture at it")
        if drawn["16"] == drawn["1"] or drawn["16"] == drawn["300"]:
            fail("the density does not change the picture")

        set_text(app, "Density", "0")
        app.press("push button", "Draw")
        box, text = app.dialog_with_text(r"density must be|Render complete\.")
        if "density must be" not in text:
            fail("a density of 0 was not refused: " + text)
        app.press("push button", "OK", box)
        render_and_ok(app)
        if window_rgb("refused.png") != drawn["300"]:
            fail("a refused density changed the picture")

        # Open Picture: the picture's density goes into the field and is drawn.
        picture = exported("--mode", "smooth", "--density", "7", "--limit", "500",
                           "--view", "-0.753,-0.737,0.096,0.108")
        app.press("menu item", "Open Picture\u2026")
        enter_file_name(app, "Open a Veltrin picture", picture)
        render_and_ok(app)
        if field_text(app, "Density") != "7":
            fail("Open Picture did not restore the density: " + field_text(app, "Density"))
        if inner(window_rgb("opened.png")) != inner(rgb_bytes(picture)):
            fail("the opened picture is not drawn at its density")
        print("e2e smooth density: ok; densities 16, 1 and 300 drawn as exported, 0 refused, 7 restored")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def check_right_to_left_locale(binary, lang):
    """In a right-to-left locale the default Julia constant and step, written
    as the locale writes numbers, draw and animate as in any other."""
    work = tempfile.mkdtemp()
    env = dict(os.environ, LANG=lang)
    env.pop("LC_ALL", None)
    env.pop("LC_NUMERIC", None)
    app = App(binary, work, env)
    try:
        app.press("page tab", "Fractal")
        app.press("radio button", "Julia Set")
        app.press("push button", "Draw")
        box, text = app.dialog_with_text(r"Render complete\.|not a number", timeout=120)
        if not text.startswith("Render complete."):
            fail(f"Julia Set with the defaults in {lang} says {text!r}")
        app.press("push button", "OK", box)
        app.press("page tab", "Animation")
        set_text(app, "Number of frames", "2")
        app.press("push button", "Create Animation")
        box, text = app.dialog_with_text(r"Animation complete\.|not correct|not a number", timeout=120)
        if not text.startswith("Animation complete."):
            fail(f"Create Animation with the defaults in {lang} says {text!r}")
        frames = sorted(n for n in os.listdir(work) if n.endswith(".bmp"))
        if frames != ["Julia01.bmp", "Julia02.bmp"]:
            fail("unexpected frame files: " + " ".join(frames))
        for f in frames:
            size = subprocess.run(["identify", "-format", "%wx%h", os.path.join(work, f)],
                                  capture_output=True, text=True).stdout
            if size != "256x256":
                fail(f"{f} is {size!r}")
        app.press("push button", "OK", box)
        print(f"e2e right-to-left locale {lang}: ok, drew and wrote {' '.join(frames)}")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def check_location(binary, kfr):
    """The Location tab: Open Location reads a .kfr file into the fields, Go
    draws it deep, the same picture as the command line's, and a zoom shows
    the new view in the fields exactly."""
    from decimal import Decimal, getcontext
    getcontext().prec = 200  # exact for these radii
    work = tempfile.mkdtemp()
    shutil.copy(kfr, os.path.join(work, "flake.kfr"))
    app = App(binary, work)
    try:
        app.press("page tab", "Location")
        app.press("push button", "Open Location\u2026")
        choose_file(app, "Open a location", "flake.kfr")
        if field_text(app, "Iterations") != "60000":
            fail("Open Location did not fill Iterations: " + field_text(app, "Iterations"))
        if not field_text(app, "Centre Re").startswith("-1.99996619445037030418434688506350579675531241540724851511"):
            fail("Open Location did not fill Centre Re: " + field_text(app, "Centre Re")[:60])
        radius = Decimal(field_text(app, "Radius"))
        app.press("push button", "Go")
        render_and_ok(app)
        shot = os.path.join(work, "window.png")
        window_png("Render Window", shot)
        # The command line draws the same location; the window leaves its
        # first row and column black.
        ref = os.path.join(work, "ref.png")
        subprocess.run([binary, "--export", ref, "--location", os.path.join(work, "flake.kfr"), "--size", "256x256",
                        "--quiet"], check=True)
        inner = lambda png: rgb_bytes_crop(png, "255x255+1+1")
        if inner(shot) != inner(ref):
            fail("the window's deep picture differs from the command line's")
        # A drag zoom (x2 by default) in the middle: the centre stays, the radius
        # halves, to the 17 significant digits a zoom keeps.
        render = window_id("Render Window")
        subprocess.run(["xdotool", "mousemove", "--window", render, "128", "128", "click", "1"], check=True)
        render_and_ok(app)
        if abs(Decimal(field_text(app, "Radius")) * 2 / radius - 1) > Decimal("1e-16"):
            fail("after a x2 zoom the radius is " + field_text(app, "Radius"))
        # A typed location that is refused says why and draws nothing.
        set_text(app, "Radius", "0")
        app.press("push button", "Go")
        box, text = app.dialog_with_text(r"Radius: ")
        app.press("push button", "OK", box)
        print("e2e location: ok, opened flake.kfr, drew it deep as the command line does, zoomed exactly")
    finally:
        app.close()
        shutil.rmtree(work, ignore_errors=True)


def rgb_bytes_crop(png, geometry):
    return subprocess.run(["convert", png, "-crop", geometry, "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout


CHECKS = {"draw-defaults": check_draw_defaults, "location": check_location, "right-to-left-locale": check_right_to_left_locale,
          "close-mid-animation": check_close_mid_animation, "accessibility": check_accessibility,
          "palette-formats": check_palette_formats, "palette-save-full": check_palette_save_full, "export-open": check_export_open,
          "export-dialog": check_export_dialog, "zoom-video": check_zoom_video, "explore": check_explore,
          "smooth-density": check_smooth_density,
          "screenshots": screenshots}

if __name__ == "__main__":
    CHECKS[sys.argv[1]](*sys.argv[2:])
