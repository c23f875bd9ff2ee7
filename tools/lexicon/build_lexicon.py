#!/usr/bin/env python3
"""Builds the lexicon source (`word<TAB>syllables<TAB>count`) from jieba's word counts,
pinyin-pro's word readings, Unihan's character readings and our override table.

  build_lexicon.py candidates --jieba dict.txt --out words.txt
      the words (and the GB2312 single characters) to hand to pinyin_pro_readings.cjs
  build_lexicon.py lexicon --jieba dict.txt --pinyin-pro pinyin_pro.tsv
                   --unihan Unihan_Readings.txt --overrides overrides.tsv --out lexicon.tsv
                   [--unihan-out DIR]
      the lexicon itself, and the hanzi-to-pinyin tables when DIR is given; a summary
      goes to standard error

The output is sorted and holds no timestamps, so the same inputs give the same bytes.
"""

import argparse
import os
import sys

import lexdata

MIN_WORD_CHARS = 2
MAX_WORD_CHARS = 8
# jieba gives most of its words the count 3 and about 40,000 the count 2; keeping them
# all (about 196,000 words of 2-8 GB2312 hanzi) measurably helps conversion.
MIN_COUNT = 2
# Share of a character's count that goes to its readings other than the default one
# when Unihan has no reading frequencies for it.
OTHER_READINGS_SHARE = 0.1


def word_wanted(word, count, tag, min_count, idiom_min_count):
    if not MIN_WORD_CHARS <= len(word) <= MAX_WORD_CHARS:
        return False
    if not all(lexdata.is_gb2312_hanzi(c) for c in word):
        return False
    if count >= min_count:
        return True
    # Set phrases (jieba tags i and l) are rarer in its counts than in use.
    return len(word) == 4 and tag in ("i", "l") and count >= idiom_min_count


def read_overrides(path):
    """overrides.tsv: `key<TAB>syllables[<TAB>whole]`. A key marked `whole` replaces the
    reading of exactly that word; any other key replaces the reading of its characters
    wherever it occurs inside a word (leftmost, longest key first). A one-character key
    also becomes that character's default reading, unless it is marked `words`: then it
    only corrects the character inside words; marked `default`, it only sets the default
    reading. Answers (whole, parts, words-only parts, defaults)."""
    whole = {}
    parts_table = {}
    in_words = {}
    defaults = {}
    with lexdata.open_text(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            fields = line.split("\t")
            if len(fields) < 2:
                raise ValueError(f"{path}:{number}: expected key<TAB>syllables")
            key, reading = fields[0].strip(), fields[1].strip().split("'")
            scope = fields[2].strip() if len(fields) > 2 else ""
            if len(reading) != len(key) or not all(lexdata.is_syllable(s) for s in reading):
                raise ValueError(f"{path}:{number}: bad reading for {key}")
            if scope not in ("", "whole", "words", "default") or (
                    scope in ("words", "default") and len(key) != 1):
                raise ValueError(f"{path}:{number}: unknown scope {scope}")
            if scope == "words":
                in_words[key] = reading
            elif scope == "default":
                defaults[key] = reading
            else:
                (whole if scope == "whole" else parts_table)[key] = reading
    return whole, parts_table, in_words, defaults


# jieba tags of adjectives and adverbs: 地 after one of them makes an adverb.
ADVERB_HEAD_TAGS = ("a", "ad", "ag", "an", "d", "z")


def apply_overrides(word, syllables, whole, parts_table, longest, adverb_heads=frozenset()):
    if word in whole:
        return list(whole[word])
    out = list(syllables)
    # Adverbial 地 reads de: after a doubled character (慢慢地, 轻轻松松地) or after an
    # adjective or adverb (剧烈地, 熟练地).
    if len(word) >= 3 and word[-1] == "地" and (word[-2] == word[-3] or word[:-1] in adverb_heads):
        out[-1] = "de"
    # 朝 set against 暮 or 夕 is "morning" (朝三暮四, 朝花夕拾): zhao.
    if "暮" in word or "夕" in word:
        out = ["zhao" if c == "朝" else s for c, s in zip(word, out)]
    i = 0
    while i < len(word):
        for size in range(min(longest, len(word) - i), 0, -1):
            reading = parts_table.get(word[i:i + size])
            if reading is not None:
                out[i:i + size] = reading
                i += size
                break
        else:
            i += 1
    return out


def char_readings(char, unihan, pp_multi, pp_words, forced=None):
    """Modern readings of a character: pinyin-pro's, kTGHZ2013's and kMandarin's, in that
    order, valid syllables only. The default reading comes first: the override table's,
    else pinyin-pro's reading of the character alone, else kMandarin's customary one.
    (Read by eye, pinyin-pro's choice is the better one where the two differ: 粘 nian,
    泊 bo, 幢 zhuang, 帧 zhen, where kMandarin gives zhan, po, chuang, zheng.)"""
    entry = unihan.get(char, {})
    mandarin = [r for r in entry.get("kMandarin", []) if lexdata.is_syllable(r)]
    alone = [lexdata.toneless(r) for r in pp_words.get(char, [])]
    alone = [r for r in alone if r is not None and lexdata.is_syllable(r)]
    readings = []
    for raw in pp_multi.get(char, []) + pp_words.get(char, []):
        readings.append(lexdata.toneless(raw))
    readings += entry.get("kTGHZ2013", []) + mandarin
    readings = [r for r in lexdata._dedup(readings) if lexdata.is_syllable(r)]
    default = next(iter((forced or []) + alone + mandarin), None)
    if default is not None:
        if default in readings:
            readings.remove(default)
        readings.insert(0, default)
    return readings


def split_count(count, readings, pinlu):
    """Spreads a character's count over its readings: by kHanyuPinlu shares where Unihan
    has them, otherwise most of it to the default (first) reading. Every reading gets at
    least 1."""
    shares = {r: pinlu[r] for r in readings if pinlu.get(r, 0) > 0}
    out = {}
    if shares:
        total = sum(shares.values())
        for r in readings:
            out[r] = max(1, round(count * shares.get(r, 0) / total))
    elif len(readings) == 1:
        out[readings[0]] = max(1, count)
    else:
        rest = count * OTHER_READINGS_SHARE / (len(readings) - 1)
        out[readings[0]] = max(1, round(count - rest * (len(readings) - 1)))
        for r in readings[1:]:
            out[r] = max(1, round(rest))
    return out


def cmd_candidates(args):
    jieba = lexdata.read_jieba(args.jieba)
    words = [w for w, (count, tag) in jieba.items()
             if word_wanted(w, count, tag, args.min_count, args.idiom_min_count)]
    words.sort()
    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        for char in lexdata.gb2312_hanzi():
            out.write(char + "\n")
        for word in words:
            out.write(word + "\n")
    print(f"{len(words)} words and 6763 characters", file=sys.stderr)


def build(args):
    """Answers (rows, char_table, unihan, stats): rows are (word, syllables, count) in
    output order, char_table the readings of each GB2312 character, default first."""
    jieba = lexdata.read_jieba(args.jieba)
    version, pp_words, pp_multi = lexdata.read_pinyin_pro(args.pinyin_pro)
    unihan = lexdata.read_unihan(args.unihan)
    whole, parts_table, in_words, defaults = read_overrides(args.overrides)
    word_parts = dict(in_words, **parts_table)
    longest = max((len(k) for k in word_parts), default=0)
    adverb_heads = frozenset(w for w, (_, tag) in jieba.items() if tag in ADVERB_HEAD_TAGS)

    rows = []
    char_table = {}
    stats = {"pinyin-pro": version, "dropped_no_reading": 0, "dropped_syllable": 0,
             "overridden": 0, "chars_without_reading": []}
    for char in lexdata.gb2312_hanzi():
        readings = char_readings(char, unihan, pp_multi, pp_words, parts_table.get(char) or defaults.get(char))
        if not readings:
            stats["chars_without_reading"].append(char)
            continue
        char_table[char] = readings
        count = jieba.get(char, (0, ""))[0]
        pinlu = unihan.get(char, {}).get("kHanyuPinlu", {})
        for reading, share in split_count(count, readings, pinlu).items():
            rows.append((char, reading, share))

    for word, (count, tag) in jieba.items():
        if not word_wanted(word, count, tag, args.min_count, args.idiom_min_count):
            continue
        raw = pp_words.get(word)
        if raw is None or len(raw) != len(word):
            stats["dropped_no_reading"] += 1
            continue
        syllables = [lexdata.toneless(s) for s in raw]
        fixed = apply_overrides(word, syllables, whole, word_parts, longest, adverb_heads)
        if fixed != syllables:
            stats["overridden"] += 1
        if not all(s is not None and lexdata.is_syllable(s) for s in fixed):
            stats["dropped_syllable"] += 1
            continue
        rows.append((word, "'".join(fixed), count))

    rows.sort(key=lambda r: (r[0], r[1]))
    return rows, char_table, unihan, stats


def unihan_readings(char, entry, char_table):
    """All readings of a character for the hanzi-to-pinyin converter, customary first.
    GB2312 characters take the lexicon's readings; the others take Unihan's modern
    readings, or its dictionary readings when it has no modern one. Letters that are no
    syllable of ours (m, ng, hm) are kept only when nothing else is left."""
    if char in char_table:
        return char_table[char]
    modern = (entry.get("kMandarin", []) + entry.get("kTGHZ2013", [])
              + list(entry.get("kHanyuPinlu", {})))
    readings = lexdata._dedup(modern) or lexdata._dedup(
        entry.get("kHanyuPinyin", []) + entry.get("kXHC1983", []))
    valid = [r for r in readings if lexdata.is_syllable(r)]
    return valid or readings


def write_unihan_tables(out_dir, rows, char_table, unihan):
    """customary.tsv `char<TAB>reading`, readings.tsv `char<TAB>reading reading ...`
    (customary first) for every character Unihan gives a Mandarin reading, and
    phrases.tsv `word<TAB>syllables` for the lexicon words that the customary readings
    alone would read otherwise."""
    os.makedirs(out_dir, exist_ok=True)
    table = {}
    for char in sorted(set(unihan) | set(char_table)):
        readings = unihan_readings(char, unihan.get(char, {}), char_table)
        if readings:
            table[char] = readings
    with open(os.path.join(out_dir, "customary.tsv"), "w", encoding="utf-8",
              newline="\n") as out:
        for char, readings in table.items():
            out.write(f"{char}\t{readings[0]}\n")
    with open(os.path.join(out_dir, "readings.tsv"), "w", encoding="utf-8",
              newline="\n") as out:
        for char, readings in table.items():
            out.write(f"{char}\t{' '.join(readings)}\n")
    phrases = 0
    with open(os.path.join(out_dir, "phrases.tsv"), "w", encoding="utf-8",
              newline="\n") as out:
        for word, syllables, _ in rows:
            if len(word) < 2:
                continue
            customary = [table[c][0] if c in table else "" for c in word]
            if syllables != "'".join(customary):
                out.write(f"{word}\t{syllables}\n")
                phrases += 1
    return len(table), phrases


def cmd_lexicon(args):
    rows, char_table, unihan, stats = build(args)
    if args.unihan_out:
        chars, phrases = write_unihan_tables(args.unihan_out, rows, char_table, unihan)
        print(f"{chars} characters with readings, {phrases} phrases", file=sys.stderr)
    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        for word, syllables, count in rows:
            out.write(f"{word}\t{syllables}\t{count}\n")
    chars = {w for w, _, _ in rows if len(w) == 1}
    used = {s for _, syl, _ in rows for s in syl.split("'")}
    print(f"pinyin-pro {stats['pinyin-pro']}: {len(rows)} entries, "
          f"{len(rows) - sum(1 for w, _, _ in rows if len(w) == 1)} words, "
          f"{len(chars)} of 6763 characters, {len(used)} syllables used; "
          f"{stats['overridden']} words overridden, dropped {stats['dropped_no_reading']} "
          f"without a reading and {stats['dropped_syllable']} with a foreign syllable",
          file=sys.stderr)
    if stats["chars_without_reading"]:
        print("characters without a reading: " + "".join(stats["chars_without_reading"]),
              file=sys.stderr)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    cand = sub.add_parser("candidates")
    cand.add_argument("--jieba", required=True)
    cand.add_argument("--out", required=True)
    lex = sub.add_parser("lexicon")
    lex.add_argument("--jieba", required=True)
    lex.add_argument("--pinyin-pro", required=True)
    lex.add_argument("--unihan", required=True)
    lex.add_argument("--overrides", required=True)
    lex.add_argument("--out", required=True)
    lex.add_argument("--unihan-out", help="folder for the hanzi-to-pinyin tables")
    for p in (cand, lex):
        p.add_argument("--min-count", type=int, default=MIN_COUNT,
                       help="lowest jieba count kept for words")
        p.add_argument("--idiom-min-count", type=int, default=MIN_COUNT,
                       help="lowest jieba count kept for 4-character set phrases")
    args = parser.parse_args(argv)
    try:
        if args.command == "candidates":
            cmd_candidates(args)
        else:
            cmd_lexicon(args)
    except (OSError, ValueError) as err:
        print(f"build_lexicon: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
