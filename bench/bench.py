#!/usr/bin/env python3
"""Measures d88cut against its floor: a program that writes the same files from memory, each
fresh (the name removed, the file created, written and closed).

Usage: bench.py BUILD_DIR [RUNS]. Prints medians of RUNS runs (default 7), each program run in
turn within one sitting, so that the machine's load falls on all of them alike.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


TIME = "/usr/bin/time"


def run(program, d88, cwd):
    """Runs one program; returns (wall seconds, cpu seconds, peak RSS in KiB).

    The program runs under /usr/bin/time, whose own small process forks it: the peak RSS of a
    child forked straight from Python would count Python's pages from before the exec.
    """
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report, \
            open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run([TIME, "-f", "%U %S %M", "-o", report.name, program, d88], cwd=cwd,
                       stdout=null, stderr=null, check=True)
        wall = time.perf_counter() - start
        user, system, peak = report.read().split()[-3:]
    return wall, float(user) + float(system), int(peak)


def strace_counts(program, d88, cwd):
    """System calls of one run, by name, from strace -c -f; None without strace."""
    if shutil.which("strace") is None:  # Debian package strace
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
        subprocess.run(["strace", "-c", "-f", "-o", log.name, program, d88], cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        counts = {}
        for line in log.read().splitlines():
            fields = line.split()
            if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]) and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
        return counts


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    inputs = os.path.join(build, "bench-inputs")
    subprocess.run([os.path.join(build, "bench", "d88cut_bench_inputs"), inputs], check=True)
    ordinary = os.path.join(inputs, "ordinary.d88")
    walk = os.path.join(inputs, "walk.d88")
    with open(os.path.join(inputs, "walk.records")) as f:
        walk_records = int(f.read())
    programs = {
        "d88cut": os.path.join(build, "d88cut"),
        "floor": os.path.join(build, "bench", "d88cut_floor"),
    }
    print(f"cores: {os.cpu_count()}, runs per figure: {runs}")
    print(f"ordinary: {os.path.getsize(ordinary):,} bytes, 64 Disk A images, 1,216 files")
    print(f"walk-heavy: {os.path.getsize(walk):,} bytes, {walk_records:,} records walked a run")

    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is needed (Debian package time)")
    # The worst inputs for a reader that walks each track once: tiny images whose tracks all run
    # into one shared tail whose counts end no walk, so that every walk goes on to its 65,535th
    # record, with one start per image or one per slot; the same with the tail's records 1 KiB
    # apart ("spread"); and one chain of the image's own for each image, the 64 chains'
    # records interleaved 1 KiB apart, so that no walk shares a record ("apart", and at the
    # ordinary file's size "apart-22"); and 64 full
    # images whose names and counts make every walk run on through the images after its own
    # to its 65,535th record, each slot a start of its own along one chain ("runon").
    tails = {label: os.path.join(inputs, f"{label}.d88")
             for label in ("tail", "starts", "spread", "spread-starts", "apart", "apart-22",
                           "runon")}
    tail_records = {}
    for label in tails:
        with open(os.path.join(inputs, f"{label}.records")) as f:
            tail_records[label] = int(f.read())
    timed = (ordinary, walk, *tails.values())
    results = {(name, d88): [] for name in programs for d88 in timed}
    with tempfile.TemporaryDirectory() as cwd:
        for i in range(runs):
            for d88 in timed:
                for name, program in programs.items():
                    if name == "floor" and d88 != ordinary:
                        continue
                    results[(name, d88)].append(run(program, d88, cwd))

        def median(name, d88, field):
            return statistics.median(r[field] for r in results[(name, d88)])

        print("\n1. ordinary work (wall time, median)")
        floor = median("floor", ordinary, 0)
        for name in ("d88cut",):
            wall = median(name, ordinary, 0)
            ratios = [a[0] / b[0] for a, b in zip(results[(name, ordinary)],
                                                  results[("floor", ordinary)])]
            print(f"   {name:7s} {wall * 1000:8.1f} ms   ratio to floor {wall / floor:.3f}"
                  f" (median of pairwise ratios {statistics.median(ratios):.3f})")
        print(f"   floor   {floor * 1000:8.1f} ms")

        print("\n2. walk-heavy work (records a walk per look-up would take, per cpu second, median)")
        for name in ("d88cut",):
            cpu = median(name, walk, 1)
            runs_done = len(results[(name, walk)])
            print(f"   {name:7s} {walk_records / cpu / 1e6:8.1f} M records/s"
                  f"   ({cpu * 1000:.1f} ms cpu, {runs_done} run{'s' if runs_done > 1 else ''})")

        print("\n3. the worst inputs, against the ordinary one (wall time, median)")
        ordinary_wall = median("d88cut", ordinary, 0)
        for label, d88 in tails.items():
            what = ("one start per slot" if label.endswith("starts") or label == "runon"
                    else "one start per image")
            wall = median("d88cut", d88, 0)
            ratios = [a[0] / b[0] for a, b in zip(results[("d88cut", d88)],
                                                  results[("d88cut", ordinary)])]
            print(f"   {label:13s} {os.path.getsize(d88):,} bytes, {what}, {tail_records[label]:,}"
                  f" records for a walk per look-up: {wall * 1000:.1f} ms,"
                  f" {wall / ordinary_wall:.2f} x ordinary"
                  f" (median of pairwise ratios {statistics.median(ratios):.2f}),"
                  f" peak {median('d88cut', d88, 2):,} KiB")

        worst = os.path.join(inputs, "worst.d88")
        with open(os.path.join(inputs, "worst.records")) as f:
            worst_records = int(f.read())
        wall, cpu, peak = run(programs["d88cut"], worst, cwd)
        print(f"\n   worst case: {os.path.getsize(worst):,} bytes, 64 Disk A images whose every"
              f" look-up walks a track of 65,535 records: {worst_records:,} records in"
              f" {wall:.2f} s wall, {cpu:.2f} s cpu, peak {peak:,} KiB (one run)")

        print("\n4. system calls of one run, and peak memory (median max RSS)")
        for d88, label in ((ordinary, "ordinary"), (walk, "walk-heavy")):
            for name in ("d88cut", "floor"):
                if name == "floor" and d88 == walk:
                    continue
                counts = strace_counts(programs[name], d88, cwd)
                calls = ("strace not installed" if counts is None else
                         "  ".join(f"{call} {counts.get(call, 0)}"
                                   for call in ("read", "pread64", "lseek", "openat", "write", "writev")))
                print(f"   {label:10s} {name:7s} {calls}   peak {median(name, d88, 2):,} KiB")
                if counts is not None and d88 == ordinary:
                    # What writing the 1,216 files costs, call by call: the floor's four a file
                    # (unlink, openat, write, close) against the writer's.
                    files = ("unlink", "openat", "write", "close", "linkat", "renameat2",
                             "newfstatat", "access", "fchmod", "rt_sigprocmask", "ioctl")
                    print(f"   {'':10s} {'':7s} " +
                          "  ".join(f"{call} {counts.get(call, 0)}" for call in files))


if __name__ == "__main__":
    main()
