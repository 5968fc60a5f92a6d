#!/usr/bin/env python3
"""Prints the element and text events of XML files as an independent Expat reader sees them.

One block per file: "== <file name>", then one line per event:
  S <name> [<attr>=<value> ...]   start of an element, attributes sorted by name
  E <name>                        end of an element
  T <text>                        character data, adjacent chunks joined
  ! Failed to parse XML file: <error text>  Line Number: <line>
Texts escape backslash, line feed, carriage return and tab as \\ \\n \\r \\t.
"""
import os
import sys
import xml.parsers.expat


def escape(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n")
            .replace("\r", "\\r").replace("\t", "\\t"))


def events(path):
    lines = []
    pending = []

    def flush():
        if pending:
            lines.append("T " + escape("".join(pending)))
            pending.clear()

    def start(name, attributes):
        flush()
        parts = ["S " + escape(name)]
        parts += [escape(k) + "=" + escape(v) for k, v in sorted(attributes.items())]
        lines.append(" ".join(parts))

    def end(name):
        flush()
        lines.append("E " + escape(name))

    parser = xml.parsers.expat.ParserCreate()
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = pending.append
    with open(path, "rb") as f:
        data = f.read()
    try:
        parser.Parse(data, True)
        flush()
    except xml.parsers.expat.ExpatError as e:
        flush()
        # The facade's report, made from Expat's own pieces.
        lines.append("! Failed to parse XML file: %s  Line Number: %d"
                     % (xml.parsers.expat.ErrorString(e.code), e.lineno))
    return lines


def main():
    out = []
    for path in sys.argv[1:]:
        out.append("== " + os.path.basename(path))
        out += events(path)
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
