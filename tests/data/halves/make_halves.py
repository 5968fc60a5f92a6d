#!/usr/bin/env python3
"""Writes halves.txt: 32-bit floats and their 16-bit halves as Python's struct format 'e' packs
them (IEEE binary16, round to nearest), so that the engine's conversion has an answer that does
not share its code. Floats halfway between two halves are left out: IEEE rounds them to even,
the engine away from zero. Floats beyond the largest half overflow to infinity.

One case a line: <float bits> <half bits>, both hexadecimal.
Ranges: normal halves (float exponent fields 113 to 142), subnormal halves and underflow to zero
(90 to 112), overflow (143 to 150), each sign.
"""
import random
import struct
from fractions import Fraction


def is_tie(value):
    magnitude = abs(Fraction(value))
    if magnitude == 0:
        return False
    if magnitude < Fraction(1, 2 ** 14):
        ulp = Fraction(1, 2 ** 24)
    else:
        exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
        if Fraction(2) ** exponent > magnitude:
            exponent -= 1
        ulp = Fraction(2) ** (exponent - 10)
    return (magnitude / ulp) % 1 == Fraction(1, 2)


def half_bits(value):
    try:
        return struct.unpack("<H", struct.pack("<e", value))[0]
    except OverflowError:
        return 0xFC00 if value < 0 else 0x7C00


def main():
    rng = random.Random(21115)
    lines = []
    for low, high, count in ((113, 142, 3000), (90, 112, 800), (143, 150, 200)):
        written = 0
        while written < count:
            bits = rng.getrandbits(1) << 31 | rng.randint(low, high) << 23 | rng.getrandbits(23)
            value = struct.unpack("<f", struct.pack("<I", bits))[0]
            if is_tie(value):
                continue
            lines.append("%08x %04x" % (bits, half_bits(value)))
            written += 1
    with open("halves.txt", "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
