#!/usr/bin/env python3
"""The running program idle in the test module: CPU time of each of its threads per 60 Hz frame.

    bench/idle_frame.py [--build BUILD] [--seconds 10] [--settle 3] [--perf FILE [--perf-thread NAME]]

Lays out a program folder with the fixture campaign (tools/lay_out_program.sh) in a temporary
folder with a home and lock folder of its own, starts "quellmoor -autologin=testmod", waits in its
log for the new game to be loaded, lets it settle, then reads every thread's user and system time
from /proc/<pid>/task/<tid>/stat at the start and end of the measured span. The figure is the CPU
time a thread spent in the span divided by the span's 60 Hz frames; the update thread's ("Update")
is the one the idle frame is judged by. The program is stopped with SIGTERM at the end. With
--perf, "perf record -g" samples the update thread (or the one --perf-thread names, e.g. Render)
over the span into FILE.

A benchmark, not a test: the machine's load changes the figure, so compare runs of one sitting.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FRAME_HZ = 60
LOADED = "Loading: work of kind 8 finished"


def read_log(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-16-le", errors="replace")
    except OSError:
        return ""


def thread_times(pid):
    """{tid: (name, clock ticks of user + system time)} of the process's threads."""
    times = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/comm" % (base, tid)) as f:
                name = f.read().strip()
            with open("%s/%s/stat" % (base, tid)) as f:
                stat = f.read()
        except OSError:
            continue
        # The name in parentheses may hold blanks: the fields follow its closing parenthesis.
        fields = stat[stat.rindex(")") + 2:].split()
        times[int(tid)] = (name, int(fields[11]) + int(fields[12]))
    return times


def main():
    root_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(root_dir, "build"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--load-timeout", type=float, default=120.0)
    parser.add_argument("--perf", help="record the update thread's profile into this file")
    parser.add_argument("--perf-thread", default="Update", help="the thread --perf samples (default Update)")
    args = parser.parse_args()

    program = os.path.join(args.build, "quellmoor")
    fixture = os.path.join(args.build, "tools", "qm_make_fixture")
    for path in (program, fixture):
        if not os.access(path, os.X_OK):
            sys.exit("not built: %s" % path)

    root = tempfile.mkdtemp(prefix="qmidle")
    process = None
    try:
        folder = os.path.join(root, "prog")
        # The folders the program looks in, as the program tests lay them out.
        for sub in ("modules", "packages/core/audio/vo/en-us", "AddIns", "Offers"):
            os.makedirs(os.path.join(folder, sub))
        subprocess.run([os.path.join(root_dir, "tools", "lay_out_program.sh"), program, fixture, folder],
                       check=True, stdout=subprocess.DEVNULL)
        for sub in ("home", "lock"):
            os.makedirs(os.path.join(root, sub), mode=0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("HOME", "XDG_", "QM_"))}
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "home", ".config"),
                   QM_LOCK_DIR=os.path.join(root, "lock"))
        log = os.path.join(root, "home", "Documents", "Kadrith", "Quellmoor", "Logs", "Quellmoor_1.log")
        process = subprocess.Popen([os.path.join(folder, "quellmoor"), "-autologin=testmod"], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + args.load_timeout
        while LOADED not in read_log(log):
            if process.poll() is not None or time.monotonic() > deadline:
                sys.exit("the program did not load the test module (log: %s)" % log)
            time.sleep(0.2)
        time.sleep(args.settle)

        ticks = os.sysconf("SC_CLK_TCK")
        before = thread_times(process.pid)
        recorder = None
        if args.perf:
            update = [str(tid) for tid, (name, _) in before.items() if name == args.perf_thread]
            recorder = subprocess.Popen(["perf", "record", "-g", "-o", args.perf, "-t", ",".join(update)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start = time.monotonic()
        time.sleep(args.seconds)
        after = thread_times(process.pid)
        if recorder is not None:
            recorder.send_signal(signal.SIGINT)
            recorder.wait()
        span = time.monotonic() - start
        frames = span * FRAME_HZ

        print("%.1f s idle in the test module, %.0f frames at %d Hz" % (span, frames, FRAME_HZ))
        print("%-16s %12s %14s" % ("thread", "CPU ms", "ms per frame"))
        rows = []
        for tid, (name, used) in after.items():
            spent = (used - before.get(tid, (name, 0))[1]) * 1000.0 / ticks
            rows.append((name, spent))
        by_name = {}
        for name, spent in rows:
            by_name[name] = by_name.get(name, 0.0) + spent
        for name, spent in sorted(by_name.items(), key=lambda item: -item[1]):
            print("%-16s %12.1f %14.3f" % (name, spent, spent / frames))
        update = by_name.get("Update")
        if update is not None:
            print("update thread: %.3f ms per frame" % (update / frames))
    finally:
        if process is not None and process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
