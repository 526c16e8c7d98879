#!/usr/bin/env python3
"""Lists product files over the line limit and functions over the function limit.

Product files are the C++ sources and headers outside tests/, bench/, fuzz/ and build
folders. A function runs from the first line of its signature to its closing brace; lambdas
and local classes count towards the function that holds them. Exits 1 when anything is over.

    scripts/size-limits.py [--files N] [--functions N] [ROOT]
"""

import argparse
import os
import re
import sys

SKIP_DIRS = {"tests", "bench", "fuzz", ".git", "third_party"}
EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")


def product_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(
            d for d in dirs
            if d not in SKIP_DIRS and not d.startswith("build") and not d.startswith(".")
            and not (rel == "." and d in ("packaging", "resources", "docs")))
        for name in sorted(files):
            if name.endswith(EXTENSIONS):
                yield os.path.join(folder, name)


def blank_out(text):
    """The text with comments, strings and character literals replaced by spaces, newlines
    kept, so that braces and lines can be counted."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                    and re.match(r"[0-9a-fA-FxXbB']", text[i - 1]):
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


SCOPE_RE = re.compile(r"\b(namespace|extern\s+\"C\")\b")
TYPE_RE = re.compile(r"^\s*(template\s*<.*>\s*)?(class|struct|union|enum)\b")


def functions(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_out(f.read())
    results = []
    stack = []  # (kind, name, start line)
    pending_start = None  # offset where the current statement's text began
    pending = []
    line = 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        inside_function = any(kind == "function" for kind, _, _ in stack)
        if c == "{":
            head = "".join(pending).strip()
            start_line = pending_start if pending_start is not None else line
            if inside_function:
                kind = "block"
            elif head.startswith("namespace") or head.startswith("extern"):
                kind = "scope"
            elif TYPE_RE.match(head) and "(" not in head.split("{")[0].split(":")[0]:
                kind = "type"
            else:
                bare = re.sub(r"\boperator\s*[^\s(]+", "operator", head)
                depth, assignment = 0, False
                for ch in bare:
                    if ch in "(<[":
                        depth += 1
                    elif ch in ")>]":
                        depth -= 1
                    elif ch == "=" and depth == 0:
                        assignment = True
                kind = "function" if ")" in bare and not assignment else "block"
            name = ""
            if kind == "function":
                m = re.search(r"([~\w:]+(?:operator\S*)?)\s*\(", head)
                name = m.group(1) if m else head[:40]
            stack.append((kind, name, start_line))
            pending, pending_start = [], None
        elif c == "}":
            if stack:
                kind, name, start = stack.pop()
                if kind == "function":
                    results.append((name, start, line, line - start + 1))
            pending, pending_start = [], None
        elif c == ";":
            pending, pending_start = [], None
        else:
            if not inside_function:
                if pending_start is None and not c.isspace():
                    pending_start = line
                pending.append(c)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=600, help="most lines a file may have")
    parser.add_argument("--functions", type=int, default=80,
                        help="most lines a function may have")
    parser.add_argument("root", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    over = 0
    for path in product_files(root):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = sum(1 for _ in f)
        if lines > args.files:
            print(f"file {rel}: {lines} lines")
            over += 1
        for name, start, end, length in functions(path):
            if length > args.functions:
                print(f"function {rel}:{start} {name}: {length} lines")
                over += 1
    print(f"{over} over the limits ({args.files} lines a file, {args.functions} a function)")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
