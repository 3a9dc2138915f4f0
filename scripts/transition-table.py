#!/usr/bin/env python3
"""Writes docs/transitions.md, the table of the sixteen transitions (what
each shows and how its two renderers differ), from the one list,
transitions/transitions.def. With --check it only compares and fails when
the committed page differs from what the list says."""
import csv
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIST = ROOT / "transitions" / "transitions.def"
PAGE = ROOT / "docs" / "transitions.md"


def rows():
    """The list's rows as dictionaries of their named fields."""
    fields = ["symbol", "file", "name", "identifier", "row_order_free", "parallel_packed",
              "draws_random", "description", "renderers"]
    for line in LIST.read_text(encoding="utf-8").splitlines():
        if line.startswith("ERASEFX_TRANSITION(") and line.endswith(")"):
            inner = line[len("ERASEFX_TRANSITION("):-1]
            values = next(csv.reader([inner], skipinitialspace=True))
            yield dict(zip(fields, values))


def page():
    lines = [
        "# The transitions",
        "",
        "Made from `transitions/transitions.def` by `scripts/transition-table.py`;",
        "edit the list, then run the script.",
        "",
        "Every transition has a planar renderer (8-bit YUV 4:2:0) and a packed one",
        "(4-byte pixels). They differ by design, in progress curve, blend arithmetic",
        "and sometimes geometry; `erasefx list --long` says the same.",
        "",
        "| index | name | what it shows | how the planar and packed renderers differ |",
        "|---|---|---|---|",
    ]
    for index, row in enumerate(rows()):
        lines.append(f"| {index} | {row['name']} | {row['description']} | {row['renderers']} |")
    return "\n".join(lines) + "\n"


def main():
    text = page()
    if sys.argv[1:] == ["--check"]:
        if PAGE.read_text(encoding="utf-8") != text:
            sys.exit(f"{PAGE.relative_to(ROOT)} differs from transitions/transitions.def: "
                     "run scripts/transition-table.py")
        return
    PAGE.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
