#!/usr/bin/env python3
"""Prints a little-endian GFF V4.0 file, read with nothing but the standard library: the header's
codes, the struct definitions in file order (four-character type and field labels), then the root
struct as JSON keyed by decimal label. Strings are text, lists are arrays, a null list or string
offset is null, floats are rounded to six places. A reader written apart from the engine's, so
that a file the engine writes and reads back the same way is also checked against the layout."""
import json
import struct
import sys

LIST, STRUCT, REFERENCE = 0x80000000, 0x40000000, 0x20000000
NO_OFFSET = 0xFFFFFFFF
VALUES = {0: "<B", 1: "<b", 2: "<H", 3: "<h", 4: "<I", 5: "<i", 6: "<Q", 7: "<q", 8: "<f", 9: "<d"}
SIZES = {0: 1, 1: 1, 2: 2, 3: 2, 4: 4, 5: 4, 6: 8, 7: 8, 8: 4, 9: 8, 10: 12, 12: 16, 13: 16, 14: 4, 15: 16, 16: 64}


class Gff:
    def __init__(self, data):
        self.data = data
        magic, version, platform, file_type, file_version, count, data_offset = struct.unpack_from("<4s4s4s4s4sII", data)
        self.header = [c.decode("latin-1") for c in (magic, version, platform, file_type, file_version)]
        self.base = data_offset
        self.defs = []
        for i in range(count):
            kind, fields, table, size = struct.unpack_from("<4sIII", data, 28 + 16 * i)
            entries = [struct.unpack_from("<III", data, table + 12 * f) for f in range(fields)]
            self.defs.append((kind.decode("latin-1"), size, entries))

    def word(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def text(self, offset):
        if offset == NO_OFFSET:
            return None
        at = self.base + offset
        count = self.word(at)
        # The count takes in a closing zero unit; the text ends at the first one.
        return self.data[at + 4:at + 4 + 2 * count].decode("utf-16-le").split("\0")[0]

    def value(self, kind, at):
        if kind == 14:
            return self.text(self.word(at))
        if kind == 12:
            return [round(v, 6) for v in struct.unpack_from("<4f", self.data, at)]
        number = struct.unpack_from(VALUES[kind], self.data, at)[0]
        return round(number, 6) if kind in (8, 9) else number

    def struct_at(self, index, at):
        out = {}
        for label, type_and_flags, offset in self.defs[index][2]:
            kind = type_and_flags & 0xFFFF
            slot = at + offset
            if type_and_flags & LIST:
                list_offset = self.word(slot)
                if list_offset == NO_OFFSET:
                    out[str(label)] = None
                    continue
                list_at = self.base + list_offset
                count = self.word(list_at)
                size = self.defs[kind][1] if type_and_flags & STRUCT else SIZES[kind]
                elements = range(count)
                if type_and_flags & STRUCT:
                    out[str(label)] = [self.struct_at(kind, list_at + 4 + size * i) for i in elements]
                else:
                    out[str(label)] = [self.value(kind, list_at + 4 + size * i) for i in elements]
            elif type_and_flags & STRUCT:
                out[str(label)] = self.struct_at(kind, slot)
            else:
                out[str(label)] = self.value(kind, slot)
        return out


def main():
    gff = Gff(open(sys.argv[1], "rb").read())
    print(" ".join(gff.header))
    for kind, _, entries in gff.defs:
        print(kind + ": " + " ".join(str(label) for label, _, _ in entries))
    print(json.dumps(gff.struct_at(0, gff.base), sort_keys=False))


if __name__ == "__main__":
    main()
