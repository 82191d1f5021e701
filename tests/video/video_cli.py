#!/usr/bin/env python3
"""The zoom video's command line end to end: bad input, the formats, PNG
frames when ffmpeg is missing, ffmpeg failing, --assemble, and resume after
SIGKILL in every stage, the decoded FFV1 frames identical to one run.

Usage: video_cli.py VELTRIN LOCATIONS_DIR
"""
import json
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile

BIN, LOCATIONS = sys.argv[1], sys.argv[2]
TMP = tempfile.mkdtemp(prefix="veltrin-video-cli-")
failures = []
FFMPEG = shutil.which("ffmpeg")
if not FFMPEG:
    print("ffmpeg is missing (scripts/deps installs it)")
    sys.exit(1)
# A short dive at 32 x 18, 10 frames per second: a few dozen small strips, ~60 frames.
TARGET = ["--location", os.path.join(LOCATIONS, "flake.kfr"), "--radius", "1e-6", "--limit", "400",
          "--size", "32x18", "--fps", "10", "--hold", "0.5", "--threads", "2", "--quiet"]


def run(args, env=None, timeout=300):
    e = dict(os.environ)
    e.pop("VELTRIN_DIVE_KILL_AT", None)
    e.pop("VELTRIN_FFMPEG", None)
    e.update(env or {})
    p = subprocess.run([BIN] + args, capture_output=True, text=True, env=e, timeout=timeout,
                       stdin=subprocess.DEVNULL, cwd=TMP)
    return p.returncode, p.stdout, p.stderr


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def path(name):
    p = os.path.join(TMP, name)
    shutil.rmtree(p, ignore_errors=True)
    if os.path.exists(p):
        os.unlink(p)
    return p


def frames_of(video):
    """The decoded frames' checksums, as RGB."""
    out = subprocess.run([FFMPEG, "-v", "error", "-i", video, "-pix_fmt", "rgb24", "-f", "framemd5", "-"],
                         capture_output=True,
                         text=True, check=True).stdout
    return [l.split(",")[-1].strip() for l in out.splitlines() if not l.startswith("#")]


def one_line(rc, err, status):
    return rc == status and err.count("\n") == 1 and err.startswith("veltrin: ")


# One uninterrupted run: what every other way must decode to.
ref = path("ref.mkv")
rc, _, err = run(["--video", ref] + TARGET + ["--keep-work"])
check(rc == 0 and os.path.isfile(ref), f"video: {rc} {err!r}")
expected = frames_of(ref)
check(len(expected) > 40, f"frames: {len(expected)}")
check(os.path.isdir(ref + ".parts"), "--keep-work keeps the work folder")
probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height,pix_fmt",
                        "-of", "csv=p=0", ref], capture_output=True, text=True).stdout.strip()
check(probe == "ffv1,32,18,bgr0", f"mkv stream: {probe}")
# Without --keep-work the folder goes once the video is whole.
rc, _, err = run(["--video", path("plain.mkv")] + TARGET)
check(rc == 0 and not os.path.exists(os.path.join(TMP, "plain.mkv.parts")), f"work removed: {rc} {err!r}")
check(frames_of(os.path.join(TMP, "plain.mkv")) == expected, "the same frames on every run")

# Bad input: one line, status 2, nothing written.
audio_junk = os.path.join(TMP, "junk.wav")
open(audio_junk, "w").write("not a sound\n")
for extra, video in [(["--crf", "3"], "a.mkv"), (["--crf", "52"], "a.mp4"), (["--crf", "64"], "a.webm"),
                     ([], "a.avi"), (["--samples", "9"], "a.mp4"), (["--audio", audio_junk], "a.mp4"),
                     (["--audio", os.path.join(TMP, "none.wav")], "a.mp4"), (["--depth", "3"], "a.mp4"),
                     (["--mode", "distance", "--depth", "0"], "a.mp4"), (["--mode", "distance", "--shade", "2"], "a.mp4"),
                     (["--density", "many"], "a.mp4")]:
    rc, _, err = run(["--video", path(video)] + TARGET + extra)
    check(one_line(rc, err, 2) and not os.path.exists(os.path.join(TMP, video)), f"{video} {extra}: {rc} {err!r}")
rc, _, err = run(["--assemble", "--video", path("b.mkv")])
check(one_line(rc, err, 2), f"--assemble without --work: {rc} {err!r}")

# Other formats, by the ending; a soundtrack cut to the video's length.
tone = os.path.join(TMP, "tone.wav")
subprocess.run([FFMPEG, "-v", "error", "-f", "lavfi", "-i", "sine=d=60", tone], check=True)
for video, codecs in [("s.mp4", "h264,aac"), ("s.webm", "vp9,opus"), ("s.mkv", "ffv1,flac")]:
    rc, _, err = run(["--video", path(video), "--audio", tone, "--work", ref + ".parts"] + TARGET + ["--keep-work"])
    got = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                          os.path.join(TMP, video)], capture_output=True, text=True).stdout.split()
    check(rc == 0 and ",".join(got) == codecs, f"{video}: {rc} {got} {err!r}")
dur = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                      os.path.join(TMP, "s.mp4")], capture_output=True, text=True).stdout.strip()
check(abs(float(dur) - len(expected) / 10) < 0.2, f"the soundtrack cut to the video: {dur}")

# A folder writes PNG frames from 0; they are the video's frames, pixel for pixel.
frames = path("frames") + "/"
rc, _, err = run(["--video", frames, "--work", ref + ".parts"] + TARGET + ["--keep-work"])
names = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
check(rc == 0 and names[0] == "frame-000000.png" and len(names) == len(expected), f"PNG frames: {rc} {err!r}")
check(frames_of(os.path.join(frames, "frame-%06d.png")) == expected, "PNG frames equal the FFV1 frames")

# Frames against stills of their views through the deep engine: the assembled
# frame is at least as close to 8 x 8 samples as one sample a pixel is, at the
# first and last frames, two whose radius lies on a strip boundary and one between.
def rgb(png):
    return subprocess.run([FFMPEG, "-v", "error", "-i", png, "-pix_fmt", "rgb24", "-f", "rawvideo", "-"],
                          capture_output=True, check=True).stdout


def psnr(a, b):
    mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 10 * math.log10(255 ** 2 / mse) if mse else 99.0


radii = json.load(open(os.path.join(ref + ".parts", "plan.json")))["frame_part"]["frame_radii"]
off = [abs(math.log2(float(r)) - round(math.log2(float(r)))) for r in radii[: len(radii) // 2]]
on = sorted(range(len(off)), key=lambda k: off[k])[:2]
for k in [0, len(radii) - 1] + on + [(on[0] + on[1]) // 2]:
    stills = {}
    for n in (8, 1):
        out = os.path.join(TMP, f"still-{k}-{n}.png")
        rc, _, err = run(["--export", out, "--dive-frame", str(k), "--work", ref + ".parts", "--samples", str(n)])
        check(rc == 0, f"--dive-frame {k} --samples {n}: {rc} {err!r}")
        stills[n] = rgb(out) if rc == 0 else b""
    if stills[8] and stills[1]:
        mine = psnr(rgb(os.path.join(frames, f"frame-{k:06d}.png")), stills[8])
        check(mine >= psnr(stills[1], stills[8]), f"frame {k}: PSNR {mine:.1f} below one sample's")

# A dive coloured by distance, its density and depth automatic: both are
# resolved once, from the target view, and the plan holds the numbers; the
# stills of its frames are drawn with them (not settled again), and the frames
# keep the PSNR rule with the estimate read from the strips.
dist = path("dist") + "/"
rc, _, err = run(["--video", dist] + TARGET + ["--mode", "distance", "--density", "auto", "--depth", "auto",
                                               "--shade", "0.7", "--keep-work"])
check(rc == 0, f"distance dive: {rc} {err!r}")
plan = json.load(open(os.path.join(TMP, "dist.parts", "plan.json")))
colouring = plan["frame_part"]["colouring"].split(":")
check(len(colouring) == 5 and colouring[0] == "distance" and colouring[2] == "linear" and colouring[4] == "0.7"
      and "auto" not in colouring and float(colouring[1]) > 0 and float(colouring[3]) > 0,
      f"the plan's colouring: {colouring}")
check(plan["strip_part"]["distance"] is True, "a distance dive's strips carry DE")
dradii = plan["frame_part"]["frame_radii"]
for k in [0, len(dradii) // 2, len(dradii) - 1]:
    stills = {}
    for n in (8, 1):
        out = os.path.join(TMP, f"dstill-{k}-{n}.png")
        rc, _, err = run(["--export", out, "--dive-frame", str(k), "--work", os.path.join(TMP, "dist.parts"),
                          "--samples", str(n)])
        check(rc == 0, f"distance --dive-frame {k} --samples {n}: {rc} {err!r}")
        stills[n] = rgb(out) if rc == 0 else b""
        text = open(out, "rb").read() if rc == 0 else b""
        for key, value in (("distance", "1"), ("density", colouring[1]), ("depth", colouring[3])):
            check(f"{key}={value}".encode() in text, f"distance still {k}: {key} is not the plan's {value}")
    if stills[8] and stills[1]:
        mine = psnr(rgb(os.path.join(dist, f"frame-{k:06d}.png")), stills[8])
        check(mine >= psnr(stills[1], stills[8]), f"distance frame {k}: PSNR {mine:.1f} below one sample's")

rc, _, err = run(["--export", os.path.join(TMP, "x.png"), "--dive-frame", str(len(radii)), "--work", ref + ".parts"])
check(one_line(rc, err, 2), f"--dive-frame outside the plan: {rc} {err!r}")

# No ffmpeg: the frames go to NAME.frames/ with one line, and the exit is 0.
rc, _, err = run(["--video", path("n.mp4"), "--work", ref + ".parts"] + TARGET + ["--keep-work"],
                 env={"VELTRIN_FFMPEG": os.path.join(TMP, "no-such-ffmpeg")})
check(rc == 0 and "n.mp4.frames" in err and err.count("\n") == 1 and
      len(os.listdir(os.path.join(TMP, "n.mp4.frames"))) == len(expected), f"no ffmpeg: {rc} {err!r}")

# ffmpeg failing or ending early: its last words, status 1, nothing under the
# final name, the work kept; the same command then resumes.
early = os.path.join(TMP, "early-ffmpeg")
open(early, "w").write("#!/bin/sh\nhead -c 3000 >/dev/null\necho 'disk quota exceeded' >&2\nexit 3\n")
os.chmod(early, 0o755)
for fake in ["/bin/false", early]:
    v = path("f.mkv")
    rc, _, err = run(["--video", v] + TARGET, env={"VELTRIN_FFMPEG": fake})
    check(one_line(rc, err, 1) and "ffmpeg" in err and not os.path.exists(v) and os.path.isdir(v + ".parts"),
          f"{fake}: {rc} {err!r}")
    check(fake == "/bin/false" or "disk quota exceeded" in err, f"ffmpeg's last lines: {err!r}")
    check(not [n for n in os.listdir(TMP) if n.startswith("f.mkv.partial")], "no temporary file left")
rc, _, err = run(["--video", v] + TARGET)
check(rc == 0 and frames_of(v) == expected, f"resumed after ffmpeg failed: {rc} {err!r}")

# --assemble: every strip there and matching its record, or the missing ones named.
work = ref + ".parts"
strip3 = os.path.join(work, "strip-000003.exr")
saved = open(strip3, "rb").read()
open(strip3, "wb").write(saved[:100])
rc, _, err = run(["--assemble", "--work", work, "--video", path("asm.mkv")])
check(one_line(rc, err, 1) and " 3" in err and not os.path.exists(os.path.join(TMP, "asm.mkv")),
      f"--assemble with a damaged strip: {rc} {err!r}")
open(strip3, "wb").write(saved)
rc, _, err = run(["--assemble", "--work", work, "--video", os.path.join(TMP, "asm.mkv")])
check(rc == 0 and frames_of(os.path.join(TMP, "asm.mkv")) == expected, f"--assemble: {rc} {err!r}")

# SIGKILL at moments drawn from a fixed seed over every stage (the plan's 5
# steps, 6 per strip, one per frame), each from a fresh start and resumed by
# the same command: the same frames, nothing under the final name before.
J = json.load(open(os.path.join(work, "plan.json")))["strip_part"]["strips"]
steps = 5 + 6 * J + len(expected)
moments = [3] + sorted(random.Random(28).sample(range(6, steps + 1), 10)) + [steps - 2]
stages = set()
for k in moments:
    v = path("k.mkv")
    rc, _, _ = run(["--video", v] + TARGET, env={"VELTRIN_DIVE_KILL_AT": str(k)})
    check(rc == -signal.SIGKILL and not os.path.exists(v), f"killed at {k}: {rc}")
    stages.add("plan" if k <= 5 else "strips" if k <= 5 + 6 * J else "frames")
    rc, _, err = run(["--video", v] + TARGET)
    check(rc == 0 and frames_of(v) == expected, f"resumed after SIGKILL at {k}: {rc} {err!r}")
    check(not [n for n in os.listdir(TMP) if n.startswith("k.mkv.partial") or n.startswith("k.mkv.ffmpeg")],
          f"a resume removes what a killed encoder left ({k})")
check(stages == {"plan", "strips", "frames"}, f"kills in every stage: {stages}")

shutil.rmtree(TMP, ignore_errors=True)
if failures:
    print(len(failures), "failure(s)")
    sys.exit(1)
print("ok")
