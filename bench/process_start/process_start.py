#!/usr/bin/env python3
"""Whole-process cost of quorvel-solve: wall time and instructions.

Runs one or more quorvel-solve binaries on the same problem files, as a user
runs them (default options), interleaved run by run so that the load of a
shared machine falls on every binary alike, and prints the median wall time
per binary, file and thread count. With --instructions it also counts the
instructions of one whole process (valgrind's callgrind: from the dynamic
loader's first instruction to exit).

  bench/process_start/process_start.py [--runs 31] [--threads 1,16]
      [--instructions] [--collection FILE.cp] LABEL=BINARY ... -- FILE.cp ...

--collection solves the file whole once per binary and prints the time per
problem of the first and last ten problems and the peak resident memory.
--repeat K1,K2,... builds collections of the first problem of each FILE.cp
repeated K times and times whole runs of them (median of --runs): the cost
of one more problem, and the peak memory, must not grow with K.

Every run gets a fresh, empty settings, data and cache folder and an empty
working folder, so no run reads what another one left and nothing is written
to the user's folders.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def fresh_env(root):
    """A working folder and user folders of their own for one run."""
    if os.path.exists(root):
        shutil.rmtree(root)
    home = os.path.join(root, "home")
    work = os.path.join(root, "work")
    os.makedirs(home)
    os.makedirs(work)
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    return env, work


def run_once(binary, args, root):
    """Wall seconds, peak RSS in KiB, exit status and standard output of one process."""
    env, work = fresh_env(root)
    start = time.perf_counter()
    proc = subprocess.Popen([binary] + args, cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read()
    # wait4 rather than Popen's wait: it gives this child's own peak memory.
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    proc.stdout.close()
    return wall, usage.ru_maxrss, proc.returncode, out.decode("utf-8", "replace")


def instructions(binary, args, root):
    env, work = fresh_env(root)
    out_file = os.path.join(root, "callgrind.out")
    res = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, binary] + args,
                         cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"Collected : (\d+)", res.stderr)
    return int(m.group(1)) if m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=31)
    ap.add_argument("--threads", default="1,16", help="comma-separated; 0 runs without --threads")
    ap.add_argument("--instructions", action="store_true")
    ap.add_argument("--collection")
    ap.add_argument("--repeat", help="comma-separated collection lengths")
    ap.add_argument("items", nargs="+", help="LABEL=BINARY ... -- FILE.cp ...")
    a = ap.parse_args()
    binaries, files = [], []
    for item in a.items:
        if "=" in item:
            label, path = item.split("=", 1)
            binaries.append((label, os.path.abspath(path)))
        elif item != "--":
            files.append(os.path.abspath(item))
    if not binaries:
        ap.error("no LABEL=BINARY given")
    threads = [int(t) for t in a.threads.split(",")]
    root = tempfile.mkdtemp(prefix="quorvel-process-start-")

    def args_for(f, t):
        return (["--threads", str(t)] if t > 0 else []) + ["--quiet", f]

    if a.repeat:
        repeat(a, binaries, files, root)
        shutil.rmtree(root)
        return
    configs = [(f, t) for f in files for t in threads]
    times = {(b, c): [] for b in binaries for c in configs}
    outputs = {}
    for _ in range(a.runs):
        for c in configs:
            for b in binaries:
                wall, _, rc, out = run_once(b[1], args_for(*c), os.path.join(root, "run"))
                times[(b, c)].append(wall)
                outputs.setdefault((b, c), (rc, out))
    print("%-12s %-28s %7s %10s %10s %12s" % ("binary", "file", "threads", "median ms", "min ms", "instructions"))
    for c in configs:
        for b in binaries:
            ins = instructions(b[1], args_for(*c), os.path.join(root, "run")) if a.instructions else None
            ts = times[(b, c)]
            print("%-12s %-28s %7s %10.2f %10.2f %12s" % (b[0], os.path.basename(c[0]), c[1] or "default",
                                                         1000 * statistics.median(ts), 1000 * min(ts),
                                                         "{:,}".format(ins) if ins else "-"))
        # Every binary must give the same answers; the times in them differ.
        answers = {b[0]: re.sub(r"\([0-9.]+ sec\.\)", "", outputs[(b, c)][1]) for b in binaries}
        if len(set(answers.values())) > 1:
            print("  answers differ between binaries:", answers)

    if a.collection:
        path = os.path.abspath(a.collection)
        for b in binaries:
            wall, rss, rc, out = run_once(b[1], ["--quiet", path], os.path.join(root, "run"))
            secs = [float(x) for x in re.findall(r"\(([0-9.]+) sec\.\)\s*$", out, re.M)]
            print("%s collection: %d problems, %.2f s wall, exit %d, peak RSS %s KiB%s" %
                  (b[0], len(secs), wall, rc, rss, ""))
            if len(secs) >= 20:
                print("  first 10: %.4f s per problem, last 10: %.4f s per problem (as each line reports)" %
                      (sum(secs[:10]) / 10, sum(secs[-10:]) / 10))
    shutil.rmtree(root)


def first_problem(path):
    """The lines of the first problem of a .cp file, without its number line."""
    lines = open(path, encoding="utf-8").read().split("\n")
    start = next(i for i, l in enumerate(lines) if re.match(r"^\d+ #", l))
    end = next((i for i in range(start + 1, len(lines)) if re.match(r"^\d+ #", lines[i])), len(lines))
    head = lines[start].split(" ", 1)[1]
    body = [l for l in lines[start + 1:end]]
    while body and not body[-1].strip():
        body.pop()
    return head, body


def repeat(a, binaries, files, root):
    lengths = [int(k) for k in a.repeat.split(",")]
    print("%-12s %-20s %6s %12s %14s %14s" % ("binary", "problem", "count", "median ms", "ms / problem", "peak RSS KiB"))
    for f in files:
        head, body = first_problem(f)
        collections = {}
        for k in lengths:
            path = os.path.join(root, "%s.x%d.cp" % (os.path.basename(f), k))
            with open(path, "w", encoding="utf-8") as out:
                out.write("UTF-8\n")
                for i in range(1, k + 1):
                    out.write("%d %s\n%s\n\n" % (i, head, "\n".join(body)))
            collections[k] = path
        times = {(b, k): [] for b in binaries for k in lengths}
        rss = {}
        for _ in range(a.runs):
            for k in lengths:
                for b in binaries:
                    wall, peak, rc, out = run_once(b[1], ["--quiet", collections[k]], os.path.join(root, "run"))
                    if rc != 0 or out.count("\n") != k:
                        print("  %s on %d copies: exit %d, %d lines" % (b[0], k, rc, out.count("\n")))
                    times[(b, k)].append(wall)
                    rss[(b, k)] = max(rss.get((b, k), 0), peak)
        for b in binaries:
            first = statistics.median(times[(b, lengths[0])])
            for k in lengths:
                med = statistics.median(times[(b, k)])
                # The cost of one more problem from the shortest collection on.
                per = (med - first) / (k - lengths[0]) if k != lengths[0] else float("nan")
                print("%-12s %-20s %6d %12.2f %14.3f %14d" % (b[0], os.path.basename(f), k, 1000 * med, 1000 * per, rss[(b, k)]))


if __name__ == "__main__":
    main()
