#!/usr/bin/env python3
"""Prints an XML document as one line per element: its depth as two blanks each, its tag, then
its attributes in document order as name=value. Read with the standard library's ElementTree, a
reader independent of the one that wrote the document."""
import sys
import xml.etree.ElementTree as ET


def outline(element, depth, out):
    attributes = " ".join(f"{k}={v}" for k, v in element.attrib.items())
    out.append(("  " * depth + element.tag + (" " + attributes if attributes else "")))
    for child in element:
        outline(child, depth + 1, out)


def main():
    lines = []
    outline(ET.parse(sys.argv[1]).getroot(), 0, lines)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
