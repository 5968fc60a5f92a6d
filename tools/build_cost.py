#!/usr/bin/env python3
"""What a full build costs: builds the project from an empty folder with the compiler cache off and
prints the CPU time (user + system) of every compiler and linker run, the share per target, the
slowest files and the cost per 1,000 lines of C++.

    tools/build_cost.py [-B build-cost] [-S .] [-j 4] [--top 20] [-- <cmake configure args>...]

The build folder is emptied first (a folder that is not a build folder is refused). CPU time is the
measure because job wall times (.ninja_log) swell when the machine is busy. See docs/building.md.
"""
import argparse
import collections
import os
import re
import resource
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_EXTS = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".hxx", ".inl")
SKIP_DIRS = {".git", "corpus"}


def count_lines(src):
    """Lines of C++ below src: (code, tests). Build folders (those holding a CMakeCache.txt) are skipped."""
    code = tests = 0
    for root, dirs, files in os.walk(src):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS
                   and not os.path.exists(os.path.join(root, d, "CMakeCache.txt"))]
        rel = os.path.relpath(root, src)
        in_tests = rel == "tests" or rel.startswith("tests" + os.sep)
        for f in files:
            if f.endswith(SOURCE_EXTS):
                with open(os.path.join(root, f), "rb") as fh:
                    n = sum(1 for _ in fh)
                if in_tests:
                    tests += n
                else:
                    code += n
    return code, tests


def target_of(cwd, out, build):
    """The CMake target a compiler or linker output belongs to."""
    path = os.path.normpath(os.path.join(cwd, out))
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", path)
    if m:
        return m.group(1)
    return os.path.basename(path)


def source_of(cwd, out, build):
    """A readable name for an object file: its path below the target folder, without '.o'."""
    path = os.path.normpath(os.path.join(cwd, out))
    m = re.search(r"CMakeFiles/([^/]+)\.dir/(.*)$", path)
    if not m:
        return os.path.relpath(path, build) + " (link)"
    rest = m.group(2)
    for suffix in (".o", ".obj"):
        if rest.endswith(suffix):
            rest = rest[: -len(suffix)]
    return "%s: %s" % (m.group(1), rest)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-S", "--source", default=os.path.dirname(HERE), help="source folder (default: this project)")
    ap.add_argument("-B", "--build", default=None, help="build folder, emptied first (default: <source>/build-cost)")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="parallel jobs (default 4)")
    ap.add_argument("--top", type=int, default=20, help="how many of the slowest files to list (default 20)")
    ap.add_argument("--target", action="append", default=[], help="build only this target (repeatable)")
    ap.add_argument("--keep-going", action="store_true",
                    help="go on past failed commands and list them; their time is left out of the totals")
    ap.add_argument("cmake_args", nargs="*", help="extra cmake configure arguments (after --)")
    args = ap.parse_args()

    src = os.path.abspath(args.source)
    build = os.path.abspath(args.build or os.path.join(src, "build-cost"))
    if os.path.exists(build) and os.listdir(build):
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            sys.exit("build_cost: %s is not empty and not a build folder; refusing to empty it" % build)
        shutil.rmtree(build)
    os.makedirs(build, exist_ok=True)
    log = os.path.join(build, "build_cost.log")

    env = dict(os.environ)
    env["CCACHE_DISABLE"] = "1"
    timer = shutil.which("time", path="/usr/bin:/bin")
    if not timer:
        sys.exit("build_cost: needs GNU time (/usr/bin/time, Debian package 'time')")
    # GNU time runs each compiler and linker and appends its CPU time and command line to the log;
    # it is a small C program, so the launcher itself costs next to nothing.
    def launcher(kind):
        return ";".join([timer, "-a", "-o", log, "-f", kind + " %U %S %C"])
    # QM_CCACHE is the compiler launcher the project's build uses; giving it the timer keeps ccache
    # out of the build altogether.
    configure = ["cmake", "-S", src, "-B", build, "-G", "Ninja",
                 "-DQM_CCACHE=" + launcher("compile"),
                 "-DCMAKE_CXX_COMPILER_LAUNCHER=" + launcher("compile"),
                 "-DCMAKE_C_COMPILER_LAUNCHER=" + launcher("compile"),
                 "-DCMAKE_CXX_LINKER_LAUNCHER=" + launcher("link"),
                 "-DCMAKE_C_LINKER_LAUNCHER=" + launcher("link")]
    if not any(a.startswith("-DCMAKE_BUILD_TYPE=") for a in args.cmake_args):
        configure.append("-DCMAKE_BUILD_TYPE=RelWithDebInfo")
    configure += args.cmake_args
    subprocess.run(configure, env=env, check=True, stdout=subprocess.DEVNULL)
    if os.path.exists(log):
        os.remove(log)  # compiler checks of the configure step

    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    cmd = ["cmake", "--build", build, "-j", str(args.jobs)]
    for t in args.target:
        cmd += ["--target", t]
    if args.keep_going:
        cmd += ["--", "-k", "0"]
    rc = subprocess.run(cmd, env=env).returncode
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if rc != 0 and not args.keep_going:
        sys.exit("build_cost: the build failed (exit status %d)" % rc)
    whole = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

    per_target = collections.Counter()
    files = []
    failed = []
    total = compile_total = 0.0
    with open(log) as fh:
        failing = False
        for line in fh:
            # GNU time adds a line of its own before a failed command's.
            if line.startswith("Command exited with non-zero status") or line.startswith("Command terminated"):
                failing = True
                continue
            fields = line.split()
            if len(fields) < 4 or fields[0] not in ("compile", "link"):
                continue
            kind, user, system, argv = fields[0], fields[1], fields[2], fields[3:]
            out = ""
            for i, a in enumerate(argv[:-1]):
                if a == "-o":
                    out = argv[i + 1]
            cwd = build
            if failing:
                failing = False
                failed.append(source_of(cwd, out, build))
                continue
            cpu = float(user) + float(system)
            total += cpu
            if kind == "compile":
                compile_total += cpu
            per_target[target_of(cwd, out, build)] += cpu
            files.append((cpu, source_of(cwd, out, build)))

    code, tests = count_lines(src)
    lines = code + tests
    print()
    print("Build folder: %s (-j%d, compiler cache off)" % (build, args.jobs))
    print("Lines of C++: %d (%d code, %d tests)" % (lines, code, tests))
    print("CPU time of compilers and linkers: %.0f s (compiling %.0f s, linking %.0f s)"
          % (total, compile_total, total - compile_total))
    print("CPU time of the whole build (with cmake, ninja, ar and GNU time): %.0f s; wall time %.0f s"
          % (whole, wall))
    print("CPU seconds per 1,000 lines: %.2f" % (total * 1000.0 / lines if lines else 0.0))
    if failed:
        print("Failed, left out of the totals (%d):" % len(failed))
        for name in failed:
            print("  " + name)
    print()
    print("Share per target:")
    tests_share = 0.0
    for name, cpu in per_target.most_common():
        if name.startswith("test_") or name == "qm_test_support":
            tests_share += cpu
        print("  %8.1f s  %5.1f%%  %s" % (cpu, 100.0 * cpu / total, name))
    print("  test programs and their support: %.1f%%" % (100.0 * tests_share / total))
    print()
    print("The %d slowest files:" % args.top)
    for cpu, name in sorted(files, reverse=True)[: args.top]:
        print("  %8.1f s  %s" % (cpu, name))


if __name__ == "__main__":
    main()
