#!/usr/bin/env python3
# The head composer's built-in tables, transcribed apart from the C++ constants: the tables are kept
# here as the text they were written in and parsed, and the tattoo rules are written out again.
# Prints one line per table entry in the form HeadMorphTablesTest compares with the program's own.

SLIDERS = """
| 0 | "UH_MTH_14a_0" | "UH_MTH_05a_0" | -, + |
| 1 | "UH_MTH_07a_0" | "UH_MTH_08a_0" | -, + |
| 2 | "UH_MTH_17a_0" | "UH_MTH_11a_0" | -, + |
| 3 | "UH_MTH_13a_0" | "UH_MTH_12a_0" | -, + |
| 4 | "UHM_EYE_08a_0", "UEM_EYE_08a_0", "ULM_EYE_08a_0" | "UHM_EYE_03a_0", "UEM_EYE_03a_0", "ULM_EYE_03a_0" | - (types 0, 1, 2), + (types 0, 1, 2) |
| 5 | "UHM_EYE_20a_0", "UEM_EYE_20a_0", "ULM_EYE_20a_0" | "UHM_EYE_19a_0", "UEM_EYE_19a_0", "ULM_EYE_19a_0" | - (types 0, 1, 2), + (types 0, 1, 2) |
| 6 | "UHM_EYE_06a_0", "UEM_EYE_06a_0", "ULM_EYE_06a_0" | "UHM_EYE_09a_0", "UEM_EYE_09a_0", "ULM_EYE_09a_0" | - (types 0, 1, 2), + (types 0, 1, 2) |
| 11 | "UH_CHK_06a_0" | "UH_CHK_01a_0" | -, + |
| 12 | "UH_CHK_03a_0" | "UH_CHK_02a_0" | -, + |
| 13 | "UH_CHK_07a_0" | none | + |
| 14 | "UH_CHK_08a_0" | "UH_CHK_13a_0" | +, - |
| 15 | "UH_CHK_04a_0" | none | + |
| 16 | "UH_BRW_01a_0" | "UH_BRW_02a_0" | +, - |
| 17 | "UH_BRW_04a_0" | "UH_BRW_05a_0" | +, - |
| 18 | "UH_JAW_06a_0" | "UH_JAW_02a_0" | -, + |
| 19 | "UH_JAW_04a_0" | "UH_JAW_03a_0" | -, + |
| 20 | "UH_JAW_07a_0" | "UH_JAW_05a_0" | -, + |
| 21 | "UH_JAW_10a_0" | "UH_JAW_09a_0" | -, + |
| 22 | "UH_NOS_08a_0" | "UH_NOS_07a_0" | -, + |
| 23 | "UH_NOS_10a_0" | "UH_NOS_09a_0" | -, + |
| 24 | "UH_NOS_18a_0" | "UH_NOS_11a_0" | -, + |
| 25 | "UH_NOS_35a_0" | "UH_NOS_36a_0" | +, - |
| 26 | "UH_NOS_15a_0" | "UH_NOS_13a_0" | -, + |
| 27 | "UH_NOS_34a_0" | "UH_NOS_33a_0" | -, + |
| 28 | "UH_NOS_37a_0" | "UH_NOS_38a_0" | +, - |
| 29 | "UH_NOS_01a_0" | "UH_NOS_02a_0" | +, - |
| 31 | "UH_EAR_06a_0" | "UH_EAR_01a_0" | -, + |
| 32 | "UH_EAR_03a_0" | "UH_EAR_05a_0" | +, - |
| 33 | "UH_NEC_03a_0" | "UH_NEC_02a_0" | -, + |
"""

EXTENTS = """
| 0 | 0.8 / 0.8 | 0.6 / 0.6 | 0.8 / 0.6 | 0.8 / 0.6 | 0.8 / 0.8 | 0.6 / 0.6 |
| 2 | 0.8 / 1 | 0.6 / 0.6 | 1 / 1 | 0.8 / 1 | 0.7 / 0.6 | 0.5 / 1 |
| 4 | 0.8 / 1 | 0.6 / 1 | 1 / 1 | 1 / 1 | 0.8 / 0.8 | 0.6 / 0.6 |
| 6 | 0.5 / 0.3 | 0.5 / 0.3 | 0.3 / 0.3 | 0.6 / 0.3 | 0.5 / 0.3 | 0.5 / 0.3 |
| 11 | 0.4 / 1 | 1 / 1 | 1 / 1 | 1 / 1 | 0.4 / 1 | 0.4 / 1 |
| 12 | 0.5 / 0.4 | 0.5 / 0.4 | 1 / 0.4 | 1 / 0.5 | 0.5 / 0.4 | 0.5 / 0.4 |
| 13 | 1 / 1 | 1 / 0.7 | 1 / 1 | 1 / 1 | 1 / 1 | 1 / 1 |
| 14 | 1 / 0.5 | 1 / 0.5 | 0.1 / 0.5 | 1 / 0.5 | 1 / 0.5 | 1 / 0.5 |
| 15 | 1 / 0.4 | 1 / 1 | 1 / 1 | 1 / 1 | 1 / 1 | 1 / 1 |
| 16 | 1 / 1 | 0.8 / 0.8 | 1 / 1 | 1 / 1 | 1 / 0.8 | 0.6 / 1 |
| 17 | 1 / 0.8 | 0.8 / 0.6 | 1 / 1 | 1 / 0.6 | 1 / 0.6 | 1 / 0.6 |
| 18 | 0.8 / 0.8 | 0.8 / 0.6 | 1 / 1 | 0.6 / 0.8 | 0.8 / 0.8 | 0.6 / 0.6 |
| 19 | 1 / 0.6 | 0.6 / 0.6 | 1 / 1 | 1 / 1 | 1 / 0.6 | 0.8 / 0.5 |
| 20 | 0.8 / 1 | 0.6 / 0.8 | 1 / 1 | 1 / 1 | 0.6 / 1 | 0.6 / 0.8 |
| 21 | 0.6 / 0.4 | 0.6 / 0.6 | 1 / 0.5 | 0.8 / 0.6 | 0.6 / 0.8 | 0.6 / 0.6 |
| 22 | 1 / 0.6 | 0.6 / 0.6 | 1 / 1 | 0.6 / 1 | 0.6 / 1 | 0.6 / 0.3 |
| 23 | 0.8 / 1 | 0.2 / 0.8 | 1 / 1 | 0.3 / 0.6 | 1 / 1 | 0.2 / 0.5 |
| 24 | 0.5 / 0.6 | 0.5 / 0.6 | 0.6 / 0.8 | 0.5 / 0.6 | 0.5 / 0.6 | 0.5 / 0.4 |
| 25 | 1 / 0.8 | 0.6 / 0.6 | 1 / 1 | 0.6 / 1 | 0.6 / 0.6 | 0.6 / 0.4 |
| 26 | 0.8 / 1 | 0.2 / 0.8 | 1 / 1 | 0.3 / 1 | 0.5 / 0.8 | 0.2 / 1 |
| 27 | 0.4 / 1 | 0.3 / 0.8 | 1 / 1 | 0.3 / 1 | 0.5 / 0.8 | 0.3 / 0.6 |
| 28 | 0.8 / 0.8 | 0.6 / 0.8 | 1 / 1 | 0.6 / 1 | 0.6 / 0.6 | 0.4 / 0.8 |
| 29 | 0.6 / 0.6 | 0.3 / 1 | 1 / 1 | 0.3 / 1 | 0.4 / 0.6 | 0.3 / 0.5 |
| 31 | 1 / 0.6 | 0.6 / 1 | 1 / 1 | 1 / 1 | 1 / 0.6 | 1 / 1 |
| 32 | 0.2 / 1 | 0.2 / 1 | 1 / 1 | 1 / 1 | 0.4 / 1 | 0.4 / 1 |
| 33 | 1 / 0.4 | 0.6 / 0.4 | 1 / 0.4 | 0.6 / 1 | 0.8 / 0.2 | 0.4 / 0.3 |
"""

SHAPE10 = """
| human_male | "UHM_CHM_09a_0", "ULM_CHM_09a_0", 1 | "UHM_CHM_10a_0", "ULM_CHM_10a_0", 1 | "UHM_CHM_11a_0", "ULM_CHM_11a_0", 1 | "UHM_CHM_12a_0", "ULM_CHM_12a_0", 0.8 |
| human_female | "UHM_CHF_07a_0", "ULM_CHF_07a_0", 0.7 | "UHM_CHF_08a_0", "ULM_CHF_08a_0", 1 | "UHM_CHF_09a_0", "ULM_CHF_09a_0", 0.7 | "UHM_CHF_10a_0", "ULM_CHF_10a_0", 0.8 |
| dwarf_male | "UHM_CDM_02a_0", "ULM_CDM_02a_0", 0.6 | "UHM_CDM_03a_0", "ULM_CDM_03a_0", 0.8 | "UHM_CDM_04a_0", "ULM_CDM_04a_0", 0.8 | "UHM_CDM_05a_0", "ULM_CDM_05a_0", 0.6 |
| dwarf_female | "UHM_CDF_02a_0", "ULM_CDF_02a_0", 0.6 | "UHM_CDF_03a_0", "ULM_CDF_03a_0", 0.7 | "UHM_CDF_04a_0", "ULM_CDF_04a_0", 0.6 | "UHM_CDF_05a_0", "ULM_CDF_05a_0", 0.7 |
| elf_male | "UHM_CEM_03a_0", "ULM_CEM_03a_0", 0.7 | "UHM_CEM_04a_0", "ULM_CEM_04a_0", 0.7 | "UHM_CEM_05a_0", "ULM_CEM_05a_0", 0.8 | "UHM_CEM_06a_0", "ULM_CEM_06a_0", 0.7 |
| elf_female | "UHM_CEF_02a_0", "ULM_CEF_02a_0", 0.7 | "UHM_CEF_03a_0", "ULM_CEF_03a_0", 0.8 | "UHM_CEF_04a_0", "ULM_CEF_04a_0", 0.8 | "UHM_CEF_05a_0", "ULM_CEF_05a_0", 0.6 |
"""

SHAPE30 = """
| human_male | "UH_CHM_04a_0" 0.8; "UH_CHM_02a_0" 0.8; "UH_CHM_01a_0" 0.8; "UH_CHM_03a_0" 0.8; "UH_CHM_05a_0" 1; "UH_CHM_06a_0" 1 |
| human_female | "UH_CHF_02a_0" 0.9; "UH_CHF_04a_0" 0.7; "UH_CHF_01a_0" 0.8; "UH_CHF_03a_0" 0.7 |
| dwarf_male | "UH_CDM_04a_0" 0.6; "UH_CDM_03a_0" 0.8; "UH_CDM_08a_0" 0.6; "UH_CDM_09a_0" 0.7; "UH_CDM_01a_0" 1; "UH_CDM_02a_0" 0.7 |
| dwarf_female | "UH_CDF_06a_0" 0.1; "UH_CDF_03a_0" 0.6; "UH_CDF_05a_0" 0.5; "UH_CDF_01a_0" 0.7; "UH_CDF_01a_0" 0.5; "UH_CDF_04a_0" 0.6 |
| elf_male | "UH_CEM_04a_0" 0.7; "UH_CEM_03a_0" 0.8; "UH_CEM_05a_0" 0.8; "UH_CEM_02a_0" 0.8; "UH_CEM_01a_0" 0.6 |
| elf_female | "UH_CEF_03a_0" 0.6; "UH_CEF_02a_0" 0.7; "UH_CEF_06a_0" 0.7; "UH_CEF_01a_0" 0.8; "UH_CEF_04a_0" 0.8; "UH_CEF_05a_0" 0.8 |
"""

BEARDS = """"UH_SHP_01a_0" 0, "UH_SHP_02a_0" 0, "UH_CHM_07a_0" 0, "UH_CHM_08a_0" 0, "UH_CHM_09a_0" 0, "UHM_CHM_08a_0" 0, "UEM_CHM_08a_0" 1, "ULM_CHM_08a_0" 2, "UH_CHM_10a_0" 0, "UH_CHM_11a_0" 0, "UHM_CEF_01a_0" 0, "UEM_CEF_01a_0" 1, "ULM_CEF_01a_0" 2, "UH_CDM_05a_0" 0, "UH_CDM_07a_0" 0, "UH_CHF_05a_0" 0, "UH_JAW_01a_0" 0, "UH_JAW_11a_0" 0"""

SETS = ["human_male", "human_female", "dwarf_male", "dwarf_female", "elf_male", "elf_female"]
SHAPE30_COUNTS = [6, 4, 6, 6, 5, 6]


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def names(cell):
    return [] if cell == "none" else [n.strip().strip('"') for n in cell.split(",")]


def number(text):
    return "%.6g" % float(text)


out = []
for line in SLIDERS.strip().splitlines():
    slider, plus, minus, order = cells(line)
    sides = {"+": names(plus), "-": names(minus)}
    for sign in [c for c in order if c in "+-"]:
        for base_type, name in enumerate(sides[sign]):
            out.append("target %s %s %d %s" % (slider, sign, base_type, name))

for base_type, name in enumerate(["UH_UHM_BASa_0", "UH_UEM_BASa_0", "UH_ULM_BASa_0"]):
    out.append("base %d %s" % (base_type, name))

extents = {}
for line in EXTENTS.strip().splitlines():
    row = cells(line)
    extents[int(row[0])] = [tuple(number(v) for v in c.split("/")) for c in row[1:]]
for slider in (1, 3, 5):
    extents[slider] = [("1", "1")] * 6
for slider in range(0, 40):
    for s in range(6):
        if slider in extents:
            n, p = extents[slider][s]
            out.append("extents %d %d %s %s" % (slider, s, n, p))

for line in SHAPE10.strip().splitlines():
    row = cells(line)
    s = SETS.index(row[0])
    for choice, cell in enumerate(row[1:], start=1):
        first, second, weight = [v.strip().strip('"') for v in cell.split(",")]
        out.append("shape10 %d %d %s %s %s" % (s, choice, first, second, number(weight)))

for s in range(-1, 7):
    out.append("shape30count %d %d" % (s, SHAPE30_COUNTS[s] if 0 <= s < 6 else 0))
for line in SHAPE30.strip().splitlines():
    row = cells(line)
    s = SETS.index(row[0])
    entries = [e.strip() for e in row[1].split(";")]
    assert len(entries) == SHAPE30_COUNTS[s]
    for choice, entry in enumerate(entries, start=1):
        name, weight = entry.rsplit(" ", 1)
        out.append("shape30 %d %d %s %s" % (s, choice, name.strip('"'), number(weight)))

for pair in BEARDS.split(","):
    name, base_type = pair.strip().rsplit(" ", 1)
    out.append("beard %s %s" % (name.strip('"'), base_type))


def tattoos(has_creature, racial, origin, configured):
    choices = [("", 0)]
    if has_creature:
        if racial == 3 or (racial == 2 and origin != 1):
            choices += [("UH_PCT_H01_0T", c) for c in (0, 1, 2, 3)] + [("UH_PCT_H02_0T", c) for c in (0, 1, 2, 3)]
        if racial == 2 and origin in (1, 6):
            choices += [("UH_TAT_ED1_0T", c) for c in (2, 3, 0, 1)]
            for t in ("UH_TAT_ED2_0T", "UH_TAT_ED3_0T", "UH_TAT_ED4_0T"):
                choices += [(t, c) for c in (0, 1, 2, 3)]
        if racial == 1 and origin in (5, 6):
            choices += [("UH_PCT_DN1_0T", c) for c in (0, 1, 2, 3)]
        if racial == 1 and origin in (2, 6):
            choices += [("UH_PMT_001_0T", 3)] + [("UH_PCT_DC1_0T", c) for c in (0, 1, 2, 3)]
    if len(choices) == 1:
        for t in configured:
            choices += [(t, c) for c in (0, 1, 2, 3)]
    return choices


for has_creature in (False, True):
    for racial in range(0, 5):
        for origin in range(0, 8):
            listed = " ".join("%s/%d" % (t or "-", c) for t, c in tattoos(has_creature, racial, origin, ["cfg_a", "cfg_b"]))
            out.append("tattoo %d %d %d %s" % (int(has_creature), racial, origin, listed))

print("\n".join(out))
