"""Prints the tests of a pytest file, one node a line ("test_x" or
"TestGroup::test_x"), read from its source without importing it, so a build
can list them before anything they import exists."""
import ast
import sys


def tests(path):
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    for node in tree.body:
        if isinstance(node, ast.FunctionDef) and node.name.startswith("test"):
            yield node.name
        elif isinstance(node, ast.ClassDef) and node.name.startswith("Test"):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and item.name.startswith("test"):
                    yield f"{node.name}::{item.name}"


if __name__ == "__main__":
    for name in tests(sys.argv[1]):
        print(name)
