#!/usr/bin/env python3
"""Writes numbers.txt: number texts with the locale number formatting worked out here with the
decimal module (rounding half up, that is away from zero), so that the formatter has an answer
that does not share its code.

One case a line, fields separated by tabs:
  <input> <fraction digits> <thousands separator> <decimal separator> <expected>
The expected text is "!" when the input must be refused. A number that rounds to zero is written
without its sign; a number below 1 keeps its leading zero; groups are three digits.
"""
import decimal
import random
import re

VALID = re.compile(r"-?[0-9]+(\.[0-9]+)?\Z")


def expected(text, digits, thousands, point):
    if not VALID.match(text):
        return "!"
    quantum = decimal.Decimal(1).scaleb(-digits)
    value = decimal.Decimal(text).quantize(quantum, rounding=decimal.ROUND_HALF_UP)
    negative = value < 0
    whole, _, fraction = format(abs(value), "f").partition(".")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    out = thousands.join(groups)
    if digits:
        out += point + fraction
    if negative:
        out = "-" + out
    return out


def random_number(rng):
    whole = str(rng.randrange(10 ** rng.randrange(1, 16)))
    if rng.random() < 0.2:
        whole = "0" * rng.randrange(1, 3) + whole
    text = whole
    if rng.random() < 0.8:
        text += "." + "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 13)))
    if rng.random() < 0.4:
        text = "-" + text
    return text


def main():
    decimal.getcontext().prec = 80
    rng = random.Random(22113)
    cases = [
        ("1234.5", 2, ".", ","),
        ("1234.5", 2, ",", "."),
        ("-1234567.125", 2, ",", "."),
        ("0.005", 2, ",", "."),
        ("-0.004", 2, ",", "."),
        ("-0.005", 2, ",", "."),
        ("999.995", 2, ",", "."),
        ("999999.5", 0, " ", ","),
        ("0", 0, ",", "."),
        ("12", 9, ",", "."),
        ("0.1234567895", 9, ",", "."),
        ("007", 1, ",", "."),
        ("", 2, ",", "."),
        ("-", 2, ",", "."),
        (".5", 2, ",", "."),
        ("5.", 2, ",", "."),
        ("+5", 2, ",", "."),
        (" 5", 2, ",", "."),
        ("5 ", 2, ",", "."),
        ("1e5", 2, ",", "."),
        ("1.2.3", 2, ",", "."),
        ("--1", 2, ",", "."),
        ("1,000", 2, ",", "."),
    ]
    separators = [(",", "."), (".", ","), (" ", ","), ("'", ".")]
    for _ in range(400):
        thousands, point = rng.choice(separators)
        cases.append((random_number(rng), rng.randrange(0, 10), thousands, point))
    with open("numbers.txt", "w", encoding="utf-8", newline="\n") as out:
        for text, digits, thousands, point in cases:
            out.write("\t".join([text, str(digits), thousands, point, expected(text, digits, thousands, point)]) + "\n")


if __name__ == "__main__":
    main()
