#!/usr/bin/env python3
"""Fault sweeps of pavek-cli over real files (not part of ctest).

1. Truncations and byte flips: a raw, a compressed, a protected and a --no-checksums set
   spanning several small disks are damaged one way at a time (a volume cut at a position, one
   byte flipped); each time `test` and `restore --tree` run on the damaged copy. Every run is
   counted as
     refused    - exit status not 0 and no restored file differs from its source without a word
     whole      - exit 0 and every restored file equals its source
     SILENT     - exit 0 but a restored file differs or is missing (a fault reported as success)
     WRONG      - exit not 0, but a file was restored with bytes that differ from its source
     crash/hang - killed by a signal, or still running after the time limit
   A flip inside a file's data of a --no-checksums set has nothing to be caught by; such runs
   are counted apart as "unguarded".
2. Cuts at block boundaries: every volume but the last loses its tail at the end of one of
   the blocks it holds (where the stored forms' 1024-byte blocks end, found from `list` and the
   end record), the case a reader cannot see from a block cut in two; counted as above.
3. SIGKILL then recover: a backup is killed at 20 moments, `recover` finishes the set, and
   every file it says it saved must restore whole.

Usage: scripts/fault-sweeps.py [--cli build/cli/pavek-cli] [--source DIR] [--cases N]
"""

import argparse
import filecmp
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 60


def run(cli, args, cwd, env, timeout=TIME_LIMIT):
    try:
        p = subprocess.run([cli] + args, cwd=cwd, env=env, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return "hang", "", ""


def files_under(root):
    out = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            if os.path.isfile(p) and not os.path.islink(p):
                out[os.path.relpath(p, root)] = p
    return out


def restored_state(source, rest):
    """(whole, wrong): every regular file restored equals its source and none is missing;
    some file was restored with bytes that differ from its source."""
    want = files_under(source)
    got = files_under(rest)
    whole = True
    wrong = False
    for rel, path in want.items():
        back = got.get(rel)
        if back is None:
            whole = False
        elif not filecmp.cmp(path, back, shallow=False):
            whole = False
            wrong = True
    return whole, wrong


def volumes(folder):
    return sorted(f for f in os.listdir(folder) if f[:4] == "pak." and f[4:].isdigit())


def classify(cli, damaged, source, work, env, code):
    last = os.path.join(damaged, volumes(damaged)[-1])
    extra = ["--code-file", code] if code else []
    t = run(cli, ["test", "--quiet"] + extra + [last], work, env)
    rest = tempfile.mkdtemp(dir=work)
    r = run(cli, ["restore", "--tree", "--quiet"] + extra + [last, rest], work, env)
    whole, wrong = restored_state(os.path.join(source, "src"), os.path.join(rest, "src"))
    shutil.rmtree(rest, ignore_errors=True)
    results = []
    for status, restoring in ((t[0], False), (r[0], True)):
        if status == "hang":
            results.append("hang")
        elif status < 0:
            results.append("crash")
        elif status == 0:
            results.append("whole" if whole else "SILENT")
        elif restoring and wrong:
            results.append("WRONG")
        else:
            results.append("refused")
    return results


def sweep_damage(cli, work, env, source, kinds, cases, rng):
    figures = {}
    code = os.path.join(work, "code")
    with open(code, "w") as f:
        f.write("sésame\n")
    for name, options in kinds:
        out = os.path.join(work, "set-" + name)
        os.mkdir(out)
        words = ["backup", "--recurse", "--tree", "--quiet", "--disk-size", "65536"] + options
        if "--protect" in options:
            words += ["--code-file", code]
        status, _, err = run(cli, words + ["--to", out, "src"], source, env)
        if status != 0:
            print(f"{name}: backup failed: {err}", file=sys.stderr)
            continue
        vols = volumes(out)
        for damage in ("cut", "flip"):
            counts = {}
            for _ in range(cases):
                damaged = tempfile.mkdtemp(dir=work)
                for v in vols:
                    shutil.copy(os.path.join(out, v), damaged)
                victim = os.path.join(damaged, rng.choice(vols))
                size = os.path.getsize(victim)
                at = rng.randrange(0, size)
                unguarded = False
                if damage == "cut":
                    os.truncate(victim, at)
                else:
                    with open(victim, "r+b") as f:
                        f.seek(at)
                        b = f.read(1)
                        f.seek(at)
                        f.write(bytes([b[0] ^ (1 << rng.randrange(8))]))
                    # Without checksums a flip inside data has nothing to catch it.
                    unguarded = "--no-checksums" in options
                for result in classify(cli, damaged, source, work, env,
                                       code if "--protect" in options else None):
                    if result in ("SILENT", "WRONG") and unguarded:
                        result = "unguarded"
                    counts[result] = counts.get(result, 0) + 1
                shutil.rmtree(damaged, ignore_errors=True)
            figures[(name, damage)] = counts
    return figures


def block_ends(cli, folder, env, code):
    """Each volume but the last, with the offsets at which one of its blocks ends (2 for none
    left), from the locators that `list` and the end record give."""
    vols = volumes(folder)
    sizes = {int(v[4:]): os.path.getsize(os.path.join(folder, v)) for v in vols}
    last = os.path.join(folder, vols[-1])
    extra = ["--code-file", code] if code else []
    _, out, _ = run(cli, ["list"] + extra + [last], folder, env)
    forms = []
    for line in out.splitlines():
        cells = line.split("\t")
        if len(cells) >= 6 and all(c.isdigit() for c in cells[2:6]):
            forms.append((int(cells[4]), int(cells[5]), int(cells[2])))
    with open(last, "rb") as f:
        data = f.read()
    length = int.from_bytes(data[-10:-8], "little")
    at = len(data) - length
    at = data.index(0, at) + 1  # the code check
    at = data.index(0, at) + 1  # the extra string
    forms.append((int.from_bytes(data[at:at + 2], "little"), int.from_bytes(data[at + 2:at + 6], "little"),
                  int.from_bytes(data[at + 6:at + 10], "little")))
    ends = {n: {2} for n in sizes if n != max(sizes)}
    for volume, offset, stored in forms:
        v, p, left = volume, offset, stored
        while left > 0:
            b = min(1024, left)
            if p + b > sizes.get(v, 0):
                v, p = v + 1, 2
            p += b
            left -= b
            if v in ends and p < sizes[v]:
                ends[v].add(p)
    return [(v, p) for v in sorted(ends) for p in sorted(ends[v])]


def sweep_block_cuts(cli, work, env, source, kinds, cases, rng):
    figures = {}
    code = os.path.join(work, "code")
    for name, options in kinds:
        out = os.path.join(work, "set-" + name)
        if not os.path.isdir(out):
            continue
        key = code if "--protect" in options else None
        cuts = block_ends(cli, out, env, key)
        rng.shuffle(cuts)
        counts = {"cuts": len(cuts)}
        for v, p in cuts[:cases]:
            damaged = tempfile.mkdtemp(dir=work)
            for f in volumes(out):
                shutil.copy(os.path.join(out, f), damaged)
            os.truncate(os.path.join(damaged, "pak.%03d" % v), p)
            for result in classify(cli, damaged, source, work, env, key):
                counts[result] = counts.get(result, 0) + 1
            shutil.rmtree(damaged, ignore_errors=True)
        figures[name] = counts
    return figures


def sweep_kills(cli, work, env, source, moments, rng):
    figures = {"killed": 0, "ended first": 0, "nothing whole yet": 0, "recover failed": 0,
               "saved whole": 0, "saved damaged": 0, "files saved": 0, "crash/hang": 0}
    state = os.path.join(work, "state")
    # The moments spread over one backup's length.
    timed = os.path.join(work, "timed")
    os.mkdir(timed)
    began = time.monotonic()
    run(cli, ["backup", "--recurse", "--tree", "--quiet", "--disk-size", "65536", "--to", timed,
              "src"], source, dict(env, XDG_STATE_HOME=state))
    length = time.monotonic() - began
    for moment in range(moments):
        out = os.path.join(work, f"kill{moment}")
        os.mkdir(out)
        shutil.rmtree(state, ignore_errors=True)
        kenv = dict(env, XDG_STATE_HOME=state)
        p = subprocess.Popen([cli, "backup", "--recurse", "--tree", "--quiet", "--disk-size", "65536",
                              "--to", out, "src"], cwd=source, env=kenv,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(length * (moment + 0.5) / moments)
        p.send_signal(signal.SIGKILL)
        p.wait()
        if p.returncode != -signal.SIGKILL:
            figures["ended first"] += 1
            continue
        figures["killed"] += 1
        status, said, err = run(cli, ["recover", out], work, kenv)
        if status == "hang" or (isinstance(status, int) and status < 0):
            figures["crash/hang"] += 1
            continue
        vols = volumes(out)
        if status == 1 and "aucun fichier n'est entier" in err:
            figures["nothing whole yet"] += 1
            continue
        if status == 2 and "aucun backup inachevé" in err:
            # Killed between the removal of its work file and its exit: nothing to finish.
            figures["finished before the kill"] = figures.get("finished before the kill", 0) + 1
            continue
        if status == 0 and "déjà terminé" in said:
            figures["finished before the kill"] = figures.get("finished before the kill", 0) + 1
        elif not vols or status != 0 or "dans " not in said:
            figures["recover failed"] += 1
            continue
        rest = tempfile.mkdtemp(dir=work)
        r = run(cli, ["restore", "--tree", "--quiet", os.path.join(out, vols[-1]), rest], work,
                kenv)
        src = os.path.join(source, "src")
        good = True
        n = 0
        for rel, path in files_under(os.path.join(rest, "src")).items():
            n += 1
            if not filecmp.cmp(path, os.path.join(src, rel), shallow=False):
                good = False
        figures["files saved"] += n
        figures["saved whole" if good and r[0] == 0 else "saved damaged"] += 1
        shutil.rmtree(rest, ignore_errors=True)
    return figures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "pavek-cli"))
    parser.add_argument("--source", default="/usr/share/doc")
    parser.add_argument("--cases", type=int, default=60)
    parser.add_argument("--moments", type=int, default=20)
    parser.add_argument("--seed", type=int, default=25)
    a = parser.parse_args()
    rng = random.Random(a.seed)
    cli = os.path.abspath(a.cli)
    work = tempfile.mkdtemp(prefix="pavek-sweep-")
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"), TMPDIR=work)
    try:
        source = os.path.join(work, "tree")
        os.mkdir(source)
        # A few hundred KB of real files, so that every set spans several 64K disks.
        src = os.path.join(source, "src")
        os.mkdir(src)
        total = 0
        for d in sorted(os.listdir(a.source)):
            path = os.path.join(a.source, d)
            if not os.path.isdir(path) or os.path.islink(path):
                continue
            shutil.copytree(path, os.path.join(src, d), symlinks=True, ignore_dangling_symlinks=True)
            total = sum(os.path.getsize(p) for p in files_under(src).values())
            if total > 600 * 1024:
                break
        kinds = [("raw", []), ("compressed", ["--compress-each"]), ("protected", ["--protect"]),
                 ("no-checksums", ["--no-checksums"])]
        print(f"source: {len(files_under(src))} files, {total} bytes from {a.source}")
        figures = sweep_damage(cli, work, env, source, kinds, a.cases, rng)
        for (name, damage), counts in figures.items():
            shown = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
            print(f"{name:13} {damage:4} ({2 * a.cases} runs of test and restore): {shown}")
        cuts = sweep_block_cuts(cli, work, env, source, kinds, a.cases, rng)
        for name, counts in cuts.items():
            tried = min(counts.pop("cuts"), a.cases)
            shown = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
            print(f"{name:13} block-boundary cuts ({2 * tried} runs of test and restore): {shown}")
        kills = sweep_kills(cli, work, env, source, a.moments, rng)
        print("SIGKILL then recover: " + ", ".join(f"{k} {v}" for k, v in kills.items()))
        silent = sum(c.get("SILENT", 0) + c.get("WRONG", 0) + c.get("crash", 0) + c.get("hang", 0)
                     for c in list(figures.values()) + list(cuts.values()))
        silent += kills["saved damaged"] + kills["crash/hang"]
        return 1 if silent else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
