#!/usr/bin/env python3
"""The zoom video's faults end to end: a full disk for the video, the PNG
frames and the work folder; SIGTERM, SIGINT and SIGHUP in every stage; an
encoder that stops reading, never ends or is killed; and the bad input not
covered elsewhere. Each gets its one line and its status, leaves nothing
under the video's name and no ffmpeg running, and the same command then
resumes to the frames of an uninterrupted run.

The full disk is RLIMIT_FSIZE in the child (SIGXFSZ ignored): every write
past the limit fails with EFBIG, in this program and in the ffmpeg it
starts, as writes fail on a full disk. Stages are reached by the program's
test hold (VELTRIN_DIVE_HOLD), which says "held STAGE" on standard output
and waits for a signal or a line on standard input: no test sleeps.

Usage: video_faults.py VELTRIN LOCATIONS_DIR
"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BIN, LOCATIONS = sys.argv[1], sys.argv[2]
TMP = tempfile.mkdtemp(prefix="veltrin-video-faults-")
failures = []
FFMPEG = shutil.which("ffmpeg")
if not FFMPEG:
    print("ffmpeg is missing (scripts/deps installs it)")
    sys.exit(1)
INTERRUPTED = "veltrin: interrupted; the work folder resumes where it stopped\n"
# A short dive at 32 x 18, 10 frames per second: a few dozen small strips, ~60 frames.
TARGET = ["--location", os.path.join(LOCATIONS, "flake.kfr"), "--radius", "1e-6", "--limit", "400",
          "--size", "32x18", "--fps", "10", "--hold", "0.5", "--threads", "2", "--quiet"]
DIVE_FILE = re.compile(r"(plan\.json|reference\.bin|strip-[0-9]{6}\.(exr|json))$")


def env_of(extra):
    e = dict(os.environ)
    for k in ("VELTRIN_DIVE_KILL_AT", "VELTRIN_FFMPEG", "VELTRIN_DIVE_HOLD"):
        e.pop(k, None)
    e.update(extra or {})
    return e


def file_limit(size):
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def run(args, env=None, limit=None, timeout=300):
    p = subprocess.run([BIN] + args, capture_output=True, text=True, env=env_of(env), timeout=timeout,
                       stdin=subprocess.DEVNULL, cwd=TMP, preexec_fn=file_limit(limit) if limit else None)
    return p.returncode, p.stderr


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def fresh(name):
    p = os.path.join(TMP, name)
    for q in (p, p + ".parts"):
        shutil.rmtree(q, ignore_errors=True)
        if os.path.lexists(q):
            os.unlink(q)
    return p


def frames_of(video):
    """The decoded frames' checksums, as RGB."""
    out = subprocess.run([FFMPEG, "-v", "error", "-i", video, "-pix_fmt", "rgb24", "-f", "framemd5", "-"],
                         capture_output=True, text=True, check=True).stdout
    return [l.split(",")[-1].strip() for l in out.splitlines() if not l.startswith("#")]


def one_line(rc, err, status):
    return rc == status and err.count("\n") == 1 and err.startswith("veltrin: ")


def leftovers(video):
    """What a run left beside the video and in its folders that is not whole:
    the encoder's temporary file and log, a writer's temporary file."""
    base = os.path.basename(video.rstrip("/"))
    left = [n for n in os.listdir(TMP) if n.startswith(base + ".partial-") or n.startswith(base + ".ffmpeg-")
            or n.startswith(".veltrin-")]
    work = video.rstrip("/") + ".parts"
    if os.path.isdir(work):
        left += [os.path.join(work, n) for n in os.listdir(work) if not DIVE_FILE.match(n)]
    if os.path.isdir(video):
        left += [os.path.join(video, n) for n in os.listdir(video) if not re.match(r"frame-[0-9]{6}\.png$", n)]
    return left


def children(pid):
    """The processes pid started, by /proc."""
    out = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                if int(open(f"/proc/{d}/stat").read().rsplit(")", 1)[1].split()[1]) == pid:
                    out.append(int(d))
            except (OSError, IndexError, ValueError):
                pass
    return out


def alive(pid):
    try:
        return open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def resumes(video, args, expected, what):
    rc, err = run(["--video", video] + args)
    if video.endswith(".mp4"):
        expected = expected_mp4
    got = frames_of(video) if rc == 0 and not video.endswith("/") else (
        frames_of(os.path.join(video, "frame-%06d.png")) if rc == 0 else [])
    check(rc == 0 and got == expected, f"{what}: the same command resumes: {rc} {err!r}")
    check(not leftovers(video), f"{what}: a resume leaves nothing: {leftovers(video)}")


class Held:
    """The video started with VELTRIN_DIVE_HOLD=stage, once it says it is held there."""

    def __init__(self, video, stage, env=None, args=TARGET):
        self.p = subprocess.Popen([BIN, "--video", video] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, cwd=TMP,
                                  env=env_of(dict(env or {}, VELTRIN_DIVE_HOLD=stage)))
        self.line = self.p.stdout.readline()
        self.ok = self.line == f"held {stage}\n"

    def end(self, release=False):
        """Its status and standard error once it has ended; release: lets it go on first."""
        try:
            if release:
                self.p.stdin.write("\n")
            self.p.stdin.close()
        except BrokenPipeError:
            pass
        err = self.p.stderr.read()
        self.p.wait(timeout=120)
        return self.p.returncode, err


# One uninterrupted run: what every other way must decode to; its work folder
# is copied for the runs that start from whole strips.
ref = fresh("ref.mkv")
rc, err = run(["--video", ref] + TARGET + ["--keep-work"])
check(rc == 0, f"video: {rc} {err!r}")
expected = frames_of(ref)
whole_work = ref + ".parts"


def with_whole_work(video):
    shutil.copytree(whole_work, fresh(video) + ".parts")
    return os.path.join(TMP, video)


# H.264 is not lossless: its frames are those of one whole .mp4.
rc, err = run(["--video", fresh("ref.mp4"), "--work", with_whole_work("ref.mp4") + ".parts"] + TARGET)
check(rc == 0, f"mp4: {rc} {err!r}")
expected_mp4 = frames_of(os.path.join(TMP, "ref.mp4"))


# A full disk. The video (the encoder's file; ffmpeg's own message), the PNG
# frames, and the work folder when it writes the plan or a strip: one line,
# status 1, nothing under the video's name, the work folder as a resume wants it.
for video, limit, says in [("disk.mkv", 20000, "File too large"), ("disk.mp4", 4000, "File too large"),
                           ("disk-frames/", 300, "frame-000000.png: File too large")]:
    v = with_whole_work(video.rstrip("/"))
    if video.endswith("/"):
        v += "/"
    rc, err = run(["--video", v] + TARGET, limit=limit)
    check(one_line(rc, err, 1) and says in err, f"a full disk for {video}: {rc} {err!r}")
    check(not os.path.isfile(v.rstrip("/")) and not (video.endswith("/") and os.listdir(v)),
          f"{video}: nothing under its name")
    check(not leftovers(v), f"{video}: no temporary file left: {leftovers(v)}")
    check(os.path.isdir(v.rstrip("/") + ".parts"), f"{video}: the work folder is kept")
    resumes(v, TARGET, expected, f"a full disk for {video}")
# The work folder: the plan (fresh), a strip (once the plan is there: killed
# at its first strip, the plan being larger than a strip).
for what, kill_at, limit, says in [("the plan", None, 1000, "plan.json: File too large"),
                                   ("a strip", 6, 3000, "strip-000000.exr: File too large")]:
    v = fresh("work.mkv")
    if kill_at:
        rc, _ = run(["--video", v] + TARGET, env={"VELTRIN_DIVE_KILL_AT": str(kill_at)})
        check(rc == -signal.SIGKILL, f"killed at {kill_at}: {rc}")
    rc, err = run(["--video", v] + TARGET, limit=limit)
    check(one_line(rc, err, 1) and says in err, f"a full disk for {what}: {rc} {err!r}")
    check(not os.path.exists(v) and not leftovers(v), f"{what}: nothing left but whole files: {leftovers(v)}")
    resumes(v, TARGET, expected, f"a full disk for {what}")

# Every ending signal in every stage: the stage's work stops, its line, 128 +
# the signal, no encoder left running, nothing under the name, and a resume.
for stage in ["reference", "strips", "frames", "encoding"]:
    for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
        what = f"{signal.Signals(sig).name} in {stage}"
        v = fresh("sig.mkv")
        h = Held(v, stage)
        check(h.ok, f"{what}: held: {h.line!r}")
        encoders = children(h.p.pid)
        check((len(encoders) == 1) == (stage in ("frames", "encoding")), f"{what}: the encoder: {encoders}")
        h.p.send_signal(sig)
        rc, err = h.end()
        check(rc == 128 + sig and err == INTERRUPTED, f"{what}: {rc} {err!r}")
        check(not [e for e in encoders if alive(e)], f"{what}: an encoder is left running")
        check(not os.path.exists(v) and not leftovers(v), f"{what}: left {leftovers(v)}")
        resumes(v, TARGET, expected, what)

# An encoder that stops reading (the pipe fills in the frames) or never ends
# (the wait in encoding): Ctrl+C still ends the video at once, and the encoder.
for what, script in [("stops reading", "echo $$ >\"$MARK\"\nexec sleep 600\n"),
                     ("never ends", "cat >/dev/null\necho $$ >\"$MARK\"\nexec sleep 600\n")]:
    fake = os.path.join(TMP, "stuck-ffmpeg")
    mark = os.path.join(TMP, "stuck-mark")
    if os.path.exists(mark):
        os.unlink(mark)
    open(fake, "w").write("#!/bin/sh\n" + script)
    os.chmod(fake, 0o755)
    v = with_whole_work("stuck.mkv")
    p = subprocess.Popen([BIN, "--video", v] + TARGET, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                         cwd=TMP, env=env_of({"VELTRIN_FFMPEG": fake, "MARK": mark}))
    # The encoder has started, and (never ends) has been given every frame.
    while p.poll() is None and not (os.path.exists(mark) and open(mark).read().endswith("\n")):
        time.sleep(0.01)
    check(p.poll() is None, f"an encoder that {what}: the video ended first")
    encoder = int(open(mark).read()) if os.path.exists(mark) else 0
    p.send_signal(signal.SIGINT)
    _, err = p.communicate(timeout=120)
    check(p.returncode == 128 + signal.SIGINT and err == INTERRUPTED, f"an encoder that {what}: {p.returncode} {err!r}")
    check(encoder and not alive(encoder), f"an encoder that {what} is left running")
    check(not os.path.exists(v) and not leftovers(v), f"an encoder that {what}: left {leftovers(v)}")

# ffmpeg killed mid-encode: its end is said, status 1, the work kept, and the
# same command resumes.
v = fresh("crash.mkv")
h = Held(v, "frames")
encoders = children(h.p.pid)
check(h.ok and len(encoders) == 1, f"ffmpeg killed: held {h.line!r} {encoders}")
for e in encoders:
    os.kill(e, signal.SIGKILL)
rc, err = h.end(release=True)
check(one_line(rc, err, 1) and "ffmpeg failed" in err and "signal 9" in err, f"ffmpeg killed: {rc} {err!r}")
check(not os.path.exists(v) and not leftovers(v) and os.path.isdir(v + ".parts"), f"ffmpeg killed: {leftovers(v)}")
resumes(v, TARGET, expected, "ffmpeg killed")

# Bad input the other tests leave out: a folder or a named pipe as the
# soundtrack (status 2; the pipe, with no writer, would hold ffmpeg for ever),
# --assemble with a strip gone (status 1, named), --dive-frame below 0 (2).
fifo = os.path.join(TMP, "sound.fifo")
os.mkfifo(fifo)
for audio in [TMP, fifo]:
    rc, err = run(["--video", fresh("a.mp4"), "--audio", audio] + TARGET, timeout=120)
    check(one_line(rc, err, 2) and "--audio" in err and not os.path.exists(os.path.join(TMP, "a.mp4")),
          f"--audio {audio}: {rc} {err!r}")
v = with_whole_work("asm.mkv")
os.unlink(os.path.join(v + ".parts", "strip-000004.exr"))
rc, err = run(["--assemble", "--work", v + ".parts", "--video", v])
check(one_line(rc, err, 1) and re.search(r"\b1 strip.* 4\n", err) and not os.path.exists(v),
      f"--assemble with a strip gone: {rc} {err!r}")
rc, err = run(["--export", os.path.join(TMP, "x.png"), "--dive-frame", "-1", "--work", whole_work])
check(one_line(rc, err, 2) and not os.path.exists(os.path.join(TMP, "x.png")), f"--dive-frame -1: {rc} {err!r}")

shutil.rmtree(TMP, ignore_errors=True)
if failures:
    print(len(failures), "failure(s)")
    sys.exit(1)
print("ok")
