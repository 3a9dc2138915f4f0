"""The README's examples of the doors run as written where their guides
are tested: every code block of its section "The doors into other tools"
is, word for word, a code block of the guide it links to."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def blocks(text):
    return re.findall(r"^```[a-z]*\n(.*?)^```", text, re.S | re.M)


def main():
    readme = (ROOT / "README.md").read_text()
    doors = readme.split("\n## The doors into other tools\n", 1)[1].split("\n## ", 1)[0]
    failures = []
    # Each paragraph names its guide; the blocks after it are from that guide.
    checked = 0
    for part in re.split(r"\n(?=\*\*)", doors)[1:]:
        guides = re.findall(r"\]\((docs/[a-z0-9-]+\.md)\)", part)
        for block in blocks(part):
            checked += 1
            if not guides or block not in blocks((ROOT / guides[0]).read_text()):
                failures.append(f"{guides[:1]}: no such block:\n{block}")
    if checked == 0:
        failures.append("the README's doors section holds no example")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
