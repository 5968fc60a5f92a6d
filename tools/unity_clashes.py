#!/usr/bin/env python3
"""Lists file-local names that two files of one unity-built target both define.

    tools/unity_clashes.py [build folder, default: build]

In a unity build the files of a target are compiled in batches, one file after the other in one
translation unit, so helpers in anonymous namespaces, `static` functions and file-scope constants
of two files meet (and the values of unscoped enumerations among them). Which files share a batch changes whenever a file is added, so this looks at
every pair in the target, not only today's batches. It reads the batches CMake wrote into the
configured build folder (CMakeFiles/<target>.dir/Unity/) and scans the sources with a rough parser:
it may list a harmless overload or an alias to the same type, and it misses clashes hidden behind
macros. docs/building.md says how to fix what it lists.
"""
import collections
import glob
import os
import re
import sys

# Names whose repetition is harmless: test macros, and aliases the code base uses everywhere.
HARMLESS = {"TEST", "TEST_F", "TEST_P", "BENCHMARK", "YDString", "YDStringNarrow", "int32_t", "size_type",
            "QM_DEFINE_RECEIVER_TYPE", "YDBase"}
TOKENS = re.compile(r"namespace\s+([\w:]+)\s*\{|namespace\s*\{|\{|\}|;")


def file_local_names(path):
    """Names declared at file scope in anonymous namespaces, `static` declarations and macros."""
    with open(path, errors="replace") as fh:
        text = fh.read()
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    names = set("#define " + m.group(1) for m in re.finditer(r"^\s*#\s*define\s+(\w+)", text, re.M))
    stack = []
    last = 0
    for m in TOKENS.finditer(text):
        tok = m.group(0)
        if all(k != "block" for k in stack):
            stmt = re.sub(r"^\s*#.*$", "", text[last:m.start()], flags=re.M).strip()
            if stmt and ("anon" in stack or re.match(r"static\b", stmt)) and not stmt.startswith("using namespace"):
                # A name inside a named namespace (a test file's own, around its anonymous one) only
                # meets the same name of the same namespace.
                scope = "".join(k[3:] + "::" for k in stack if k.startswith("ns:"))
                decl = (re.match(r"(?:template\s*<.*?>\s*)?(?:struct|class|enum\s+class|enum|union)\s+(\w+)", stmt, re.S)
                        or re.match(r"using\s+(\w+)\s*=", stmt))
                if tok == "{" and re.match(r"enum\b(?!\s+(?:class|struct)\b)", stmt):
                    # An unscoped enumeration's values are file-local names of their own.
                    body = text[m.end():text.find("}", m.end())]
                    names.update(scope + e.group(1) for e in re.finditer(r"(?:^|,)\s*(\w+)", body))
                if decl:
                    names.add(scope + decl.group(1))
                elif re.fullmatch(r"enum(?:\s*:\s*[\w:]+)?", stmt):
                    pass
                else:
                    words = re.findall(r"[\w~]+", re.split(r"[(=\[]", stmt, 1)[0])
                    if words and words[-1] != "operator":
                        names.add(scope + words[-1])
        if tok == "}":
            if stack:
                stack.pop()
            last = m.end()
        elif tok == ";":
            last = m.end()
        elif tok.startswith("namespace"):
            stack.append("ns:" + m.group(1) if m.group(1) else "anon")
            last = m.end()
        else:
            stack.append("block")
    return {n for n in names if n.split("::")[-1] not in HARMLESS}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    targets = collections.defaultdict(list)
    for unity in glob.glob(os.path.join(build, "**", "CMakeFiles", "*.dir", "Unity", "unity_*.cxx"), recursive=True):
        target = os.path.basename(os.path.dirname(os.path.dirname(unity)))[: -len(".dir")]
        with open(unity) as fh:
            targets[target] += re.findall(r'#include "([^"]+)"', fh.read())
    if not targets:
        sys.exit("unity_clashes: no unity batches in %s (configure it first, with QM_UNITY on)" % build)
    found = 0
    for target, files in sorted(targets.items()):
        owners = collections.defaultdict(list)
        for f in files:
            for n in file_local_names(f):
                owners[n].append(f)
        for name, fs in sorted(owners.items()):
            if len(fs) > 1:
                found += 1
                print("%s: %s in %s" % (target, name, ", ".join(os.path.relpath(f) for f in fs)))
    print("%d possible clash%s" % (found, "" if found == 1 else "es"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
