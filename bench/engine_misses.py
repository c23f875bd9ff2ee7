#!/usr/bin/env python3
"""Why candidates are wrong: reads the misses written by
`engine_accuracy [DEV_DIR] --dump FILE` and the lexicon, and sorts each miss
into one of these kinds:

  absent         the expected text is no lexicon word (words and digits)
  wrong-reading  the lexicon has the word, but not with the expected reading
  cut            the sentence has more syllables than the decoder keeps (9)
  model          the expected path costs more than the one the decoder gave:
                 the counts, not the search, chose the answer
  search         the expected path is cheaper, yet the decoder missed it

Path costs are lemma psb before class quantisation, best cut over lexicon
words with the expected syllables. Usage:
  engine_misses.py LEXICON MISSES [--set sentences|words|digits|digit-phrases] [--show N]
"""
import argparse
import collections
import math

SINGLE_CHAR_COST = 800.0  # as tools/dictbuild
PHRASE_SETS = ('sentences', 'digit-phrases')  # phrases, not lexicon words


def load_lexicon(path):
    counts = collections.Counter()
    for line in open(path, encoding='utf-8'):
        word, syllables, count = line.rstrip('\n').split('\t')
        counts[(word, syllables)] += int(count)
    total = sum(counts.values()) + len(counts)
    psb = {}
    for (word, syllables), count in counts.items():
        cost = -800.0 * math.log((count + 1) / total)
        psb[(word, syllables)] = cost + (SINGLE_CHAR_COST if len(word) == 1 else 0.0)
    return psb


def best_path(psb, text, syllables):
    """Cheapest cut of text into lexicon words read as syllables: (cost, cut)."""
    n = len(text)
    cost = [math.inf] * (n + 1)
    back = [0] * (n + 1)
    cost[0] = 0.0
    for i in range(n):
        if cost[i] == math.inf:
            continue
        for j in range(i + 1, min(n, i + 8) + 1):
            c = psb.get((text[i:j], "'".join(syllables[i:j])))
            if c is not None and cost[i] + c < cost[j]:
                cost[j], back[j] = cost[i] + c, i
    if cost[n] == math.inf:
        return None, None
    cut, j = [], n
    while j:
        cut.append(text[back[j]:j])
        j = back[j]
    return cost[n], '/'.join(reversed(cut))


def classify(psb, words, line):
    kind_set, _keys, text, syllables, _rank, _decoded, *cands = line
    syllables = syllables.split("'")
    cands = [c for c in cands if c]  # digit lines leave the committed text empty
    got = cands[0].split(':')[0] if cands else ''
    if kind_set not in PHRASE_SETS:
        if text not in words:
            return 'absent', ''
        if (text, "'".join(syllables)) not in psb:
            return 'wrong-reading', ' '.join(words[text])
    if kind_set in PHRASE_SETS and len(text) > 9:
        return 'cut', ''
    want, want_cut = best_path(psb, text, syllables)
    have, have_cut = best_path(psb, got, syllables) if len(got) == len(text) else (None, None)
    if want is None or have is None:
        return 'model', f'{want_cut} vs {got}'
    kind = 'search' if want < have - 1 else 'model'
    return kind, f'{want_cut} {want:.0f} vs {have_cut} {have:.0f}'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('lexicon')
    ap.add_argument('misses')
    ap.add_argument('--set', default=None)
    ap.add_argument('--show', type=int, default=10)
    args = ap.parse_args()
    psb = load_lexicon(args.lexicon)
    words = collections.defaultdict(list)
    for word, syllables in psb:
        words[word].append(syllables)
    kinds = collections.Counter()
    examples = collections.defaultdict(list)
    for raw in open(args.misses, encoding='utf-8'):
        line = raw.rstrip('\n').split('\t')
        if args.set and line[0] != args.set:
            continue
        in_top5 = 0 <= int(line[4]) < 5
        kind, detail = classify(psb, words, line)
        key = (line[0], kind, 'top-5' if in_top5 else 'out')
        kinds[key] += 1
        examples[key].append(f'{line[2]} {line[3]}: {detail} | got {" ".join(line[6:10])}')
    for key, n in sorted(kinds.items()):
        print(' '.join(key), n)
        for example in examples[key][:args.show]:
            print('   ', example)


if __name__ == '__main__':
    main()
