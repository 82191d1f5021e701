#!/usr/bin/env python3
"""The dive's command line end to end: bad input, resume after SIGKILL at
moments drawn from a fixed seed, SIGTERM, and the strips spread over
xargs -P and GNU parallel, every file byte-identical to one process.

Usage: dive_cli.py VELTRIN LOCATIONS_DIR
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BIN, LOCATIONS = sys.argv[1], sys.argv[2]
TMP = tempfile.mkdtemp(prefix="veltrin-dive-cli-")
failures = []
# A short dive at 16 x 16: a few dozen small strips.
TARGET = ["--location", os.path.join(LOCATIONS, "flake.kfr"), "--radius", "1e-6", "--limit", "400",
          "--size", "16x16", "--threads", "2"]


def run(args, env=None, timeout=120):
    e = dict(os.environ)
    e.pop("VELTRIN_DIVE_KILL_AT", None)
    e.update(env or {})
    p = subprocess.run([BIN] + args, capture_output=True, text=True, env=e, timeout=timeout,
                       stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def folder(name):
    d = os.path.join(TMP, name)
    shutil.rmtree(d, ignore_errors=True)
    return d


def contents(d):
    return {n: open(os.path.join(d, n), "rb").read() for n in sorted(os.listdir(d))
            if n.startswith("strip-") or n in ("plan.json", "reference.bin")}


def plan(d, extra=(), env=None):
    return run(["--plan", "--work", d] + TARGET + list(extra), env)


# One process, uninterrupted: the bytes every other way must give.
ref_dir = folder("one")
rc, out, err = plan(ref_dir)
check(rc == 0 and out.strip().isdigit(), f"plan: {rc} {out!r} {err!r}")
J = int(out.strip())
rc, out, err = run(["--strips", f"0-{J - 1}", "--work", ref_dir])
check(rc == 0, f"strips: {rc} {err!r}")
expected = contents(ref_dir)
check(len([n for n in expected if n.endswith(".exr")]) == J, "one file per strip")

# Bad input: one line and its status; the folder is left as it was.
bad = [
    (["--plan", "--work", folder("bad")] + TARGET + ["--size", "17x16"], 2),
    (["--plan", "--work", folder("bad")] + TARGET + ["--start", "1.5e-6"], 2),
    (["--plan", "--work", folder("bad")] + TARGET + ["--fps", "241"], 2),
    (["--plan", "--work", folder("bad")] + TARGET + ["--speed", "0"], 2),
    (["--plan", "--work", folder("bad")] + TARGET + ["--dive-limit", "some"], 2),
    (["--plan", "--strips", "0", "--work", ref_dir], 2),
    (["--strips", str(J), "--work", ref_dir], 2),
    (["--strips", "3-1", "--work", ref_dir], 2),
    (["--strips", "0"], 2),
    (["--strips", "0", "--work", os.path.join(ref_dir, "plan.json")], 2),
    (["--strips", "0", "--work", folder("empty-missing")], 2),
]
for args, status in bad:
    rc, out, err = run(args)
    check(rc == status and err.count("\n") == 1 and err.startswith("veltrin: "),
          f"{' '.join(args[-4:])}: {rc} {err!r}")
check(contents(ref_dir) == expected, "bad input changed nothing")
rc, out, err = run(["--plan", "--help"])
check(rc == 0 and "--strips A-B" in out and "--dive-limit" in out, f"--plan --help: {rc}")
# A plan with another strip part is refused and names the difference.
rc, out, err = plan(ref_dir, ["--oversampling", "2"])
check(rc == 2 and "oversampling" in err and "--fresh" in err, f"other plan: {rc} {err!r}")
# A frame part change is taken and keeps the strips.
rc, out, err = plan(ref_dir, ["--fps", "30"])
check(rc == 0, f"frame part change: {rc} {err!r}")
now = contents(ref_dir)
check(all(now[n] == expected[n] for n in expected if n.startswith("strip-")), "strips kept")
rc, out, err = plan(ref_dir)
check(rc == 0 and contents(ref_dir) == expected, "the plan back as it was")

# SIGKILL at 20 steps drawn from a fixed seed (the plan's 5, then 6 per
# strip: before it, in the middle of its file and of its record, after it),
# each resumed by running the same commands again.
steps = 5 + 6 * J
moments = sorted(random.Random(27).sample(range(1, steps + 1), 20))
for k in [1, 3] + moments:
    d = folder("killed")
    if k <= 5:
        rc, _, _ = plan(d, env={"VELTRIN_DIVE_KILL_AT": str(k)})
        check(rc == -signal.SIGKILL, f"killed in the plan at {k}: {rc}")
    else:
        check(plan(d)[0] == 0, "plan before the kill")
        rc, _, _ = run(["--strips", f"0-{J - 1}", "--work", d], env={"VELTRIN_DIVE_KILL_AT": str(k - 5)})
        check(rc == -signal.SIGKILL, f"killed in the strips at {k}: {rc}")
    check(plan(d)[0] == 0, f"plan after the kill at {k}")
    rc, _, err = run(["--strips", f"0-{J - 1}", "--work", d])
    check(rc == 0, f"resumed after {k}: {rc} {err!r}")
    got = contents(d)
    check(got == expected, f"resumed after the kill at {k}: " +
          ",".join(n for n in set(got) | set(expected) if got.get(n) != expected.get(n)))

# SIGTERM while strips render: a line, 128 + 15, and a folder that resumes
# to the bytes of an uninterrupted run (a longer dive, so that the signal
# comes while it works).
LONG = ["--location", os.path.join(LOCATIONS, "flake.kfr"), "--limit", "4000", "--size", "32x18"]
whole, d = folder("whole"), folder("term")
for f in (whole, d):
    check(run(["--plan", "--work", f] + LONG)[0] == 0, "plan of the longer dive")
check(run(["--strips", "0-299", "--work", whole])[0] == 0, "the longer dive whole")
p = subprocess.Popen([BIN, "--strips", "0-299", "--work", d, "--threads", "1"], stderr=subprocess.PIPE, text=True)
for _ in range(6000):
    if os.path.exists(os.path.join(d, "strip-000010.json")) or p.poll() is not None:
        break
    time.sleep(0.01)
p.send_signal(signal.SIGTERM)
err = p.communicate(timeout=60)[1]
if p.returncode != 0:  # it may have finished before the signal came
    check(p.returncode == 128 + signal.SIGTERM and err.count("\n") == 1 and "resumes" in err,
          f"SIGTERM: {p.returncode} {err!r}")
check(run(["--strips", "0-299", "--work", d])[0] == 0 and contents(d) == contents(whole), "resumed after SIGTERM")

# xargs -P: one strip per process, three at a time.
d = folder("xargs")
check(plan(d)[0] == 0, "plan for xargs")
x = subprocess.run(f"seq 0 {J - 1} | xargs -P 3 -I{{}} '{BIN}' --strips {{}} --work '{d}' --threads 1",
                   shell=True, capture_output=True, text=True)
check(x.returncode == 0 and contents(d) == expected, f"xargs: {x.returncode} {x.stderr!r}")

# GNU parallel (scripts/deps installs it): three jobs of a third each, with a job log; --resume then
# runs nothing again.
d = folder("parallel")
check(shutil.which("parallel") is not None, "GNU parallel is not installed: run scripts/deps")
check(plan(d)[0] == 0, "plan for parallel")
third = (J + 2) // 3
ranges = [f"{a}-{min(a + third, J) - 1}" for a in range(0, J, third)]
check(len(ranges) == 3, f"three ranges: {ranges}")
log = os.path.join(TMP, "joblog")
cmd = ["parallel", "--joblog", log, "-j", "3", BIN, "--strips", "{}", "--work", d, "--threads", "1", ":::"] + ranges
x = subprocess.run(cmd, capture_output=True, text=True)
check(x.returncode == 0 and contents(d) == expected, f"parallel: {x.returncode} {x.stderr!r}")
before = os.path.getmtime(os.path.join(d, "strip-000000.exr"))
x = subprocess.run(cmd[:1] + ["--resume"] + cmd[1:], capture_output=True, text=True)
check(x.returncode == 0 and len(open(log).read().splitlines()) == 4, f"parallel --resume: {x.returncode}")
check(os.path.getmtime(os.path.join(d, "strip-000000.exr")) == before and contents(d) == expected,
      "parallel --resume rendered nothing again")

shutil.rmtree(TMP, ignore_errors=True)
print(f"{1 if not failures else 0} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
