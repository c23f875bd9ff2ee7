#!/usr/bin/env python3
"""Builds the English word source (`word<TAB>frequency`) from a spelling word list (the
word set and its capitals) and a popularity ranking (the order).

  build_english.py --words american-english --ranks words.js --count 25000 --out words.tsv

--words: one word per line (Debian wamerican). --ranks: popular-english-words' words.js,
or any file that lists the ranked lower-case words as quoted strings in order. A ranked
word is kept when the word list has it in letters only: as written in lower case, or
else in the capitals the word list gives it (english, i -> English, I). Single letters
other than "a" and "I" are left out. The frequency falls with the rank (Zipf's law):
round(10000000 / rank), rank counted from 1 in the ranking file.
"""

import argparse
import re
import sys

import lexdata

_LETTERS = re.compile(r"[A-Za-z]+")
_QUOTED = re.compile(r"'([^'\\]*)'|\"([^\"\\]*)\"")
FREQUENCY_SCALE = 10_000_000


def read_word_forms(path):
    """Answers {lower-case word: the form to write}: the lower-case form where the list
    has it, otherwise its capitalised form, otherwise the first other form in code
    order."""
    forms = {}
    with lexdata.open_text(path) as f:
        for line in f:
            word = line.strip()
            if _LETTERS.fullmatch(word):
                forms.setdefault(word.lower(), set()).add(word)
    chosen = {}
    for lower, written in forms.items():
        if lower in written:
            chosen[lower] = lower
        elif lower.capitalize() in written:
            chosen[lower] = lower.capitalize()
        else:
            chosen[lower] = min(written)
    return chosen


def read_ranking(path):
    with lexdata.open_text(path) as f:
        text = f.read()
    return [a or b for a, b in _QUOTED.findall(text)]


def build(words_path, ranks_path, count):
    forms = read_word_forms(words_path)
    rows = []
    seen = set()
    for rank, word in enumerate(read_ranking(ranks_path), 1):
        if len(rows) >= count:
            break
        lower = word.lower()
        if lower in seen or lower not in forms:
            continue
        # The word list has every single letter in both cases; only two are words.
        written = {"a": "a", "i": "I"}.get(lower, forms[lower]) if len(lower) == 1 else forms[lower]
        if len(written) == 1 and written not in ("a", "I"):
            continue
        seen.add(lower)
        rows.append((written, max(1, round(FREQUENCY_SCALE / rank))))
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--words", required=True)
    parser.add_argument("--ranks", required=True)
    parser.add_argument("--count", type=int, default=25000)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    try:
        rows = build(args.words, args.ranks, args.count)
        lexdata.write_text(args.out, "".join(f"{word}\t{frequency}\n" for word, frequency in rows))
    except OSError as err:
        print(f"build_english: {err}", file=sys.stderr)
        return 1
    print(f"{len(rows)} English words", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
