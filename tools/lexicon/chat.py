"""The everyday-chat list: words and short phrases people type in messages, each in a tier,
and the verbs that take the particle endings. The lexicon's counts come from written text,
where 再见 loses to 在建 and 谢谢 to 这些 on the keypad; `lift` raises the listed words to
their tier's count for their spelling and lowers nothing.

  chat.tsv        word<TAB>tier[<TAB>reading]   tier: very or common
  chat_verbs.tsv  word[<TAB>endings]            endings: particle characters, all five if none
"""

import lexdata

TIERS = ("very", "common")
ENDINGS = "了吗呢吧啊"
# A "very common" word stands this factor above every other word of its pinyin and of its
# keypad digits: the dictionary keeps counts in classes about 2.5 % apart.
VERY_MARGIN = 1.25
# The least count of a tier: about the 98th percentile of the lexicon's two-character words
# (very common), and the 75th (common). Higher ones cost the keypad's figures (the syllable
# frequencies of its spelling come from the same counts) and the sentences (every lifted
# count weighs on the words around it).
VERY_FLOOR = 1200
COMMON_FLOOR = 50
# A common word stands at least at this share of the most frequent other word of its
# pinyin: near the top of the list without pushing that word down. Neither the share nor
# the floor takes it above that word (满了 stays before 慢了).
COMMON_SHARE = 0.5
# Mood and aspect particles at a phrase's end read neutral (pinyin-pro reads 了 alone liao).
PARTICLE_READINGS = {"了": "le", "吗": "ma", "呢": "ne", "吧": "ba", "啊": "a", "呀": "ya",
                     "啦": "la", "哦": "o", "嘛": "ma", "的": "de"}
# 了 after these keeps pinyin-pro's reading: 受不了, 吃得了 read liao.
LIAO_AFTER = "不得"
KEYS = "22233344455566677778889999"


def _fields(path):
    """(line number, fields) of the lines that are no comment or blank."""
    with lexdata.open_text(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                yield number, [field.strip() for field in line.split("\t")]


def _check_word(path, number, word):
    if not 2 <= len(word) <= 8 or not all(lexdata.is_gb2312_hanzi(c) for c in word):
        raise ValueError(f"{path}:{number}: {word} is not 2 to 8 GB2312 hanzi")


def read_chat(path):
    """Answers [(word, tier, reading or None)] in file order; a word listed twice, an unknown
    tier or a malformed reading is an error."""
    entries = []
    seen = set()
    for number, fields in _fields(path):
        if len(fields) not in (2, 3) or fields[1] not in TIERS:
            raise ValueError(f"{path}:{number}: expected word<TAB>very|common[<TAB>reading]")
        word = fields[0]
        _check_word(path, number, word)
        if word in seen:
            raise ValueError(f"{path}:{number}: {word} is listed twice")
        seen.add(word)
        reading = fields[2].split("'") if len(fields) == 3 else None
        if reading is not None and (len(reading) != len(word)
                                    or not all(lexdata.is_syllable(s) for s in reading)):
            raise ValueError(f"{path}:{number}: bad reading for {word}")
        entries.append((word, fields[1], reading))
    return entries


def read_verbs(path):
    """Answers [(word, endings)] in file order."""
    verbs = []
    for number, fields in _fields(path):
        endings = fields[1] if len(fields) > 1 else ENDINGS
        if len(fields) > 2 or not endings or any(e not in ENDINGS for e in endings):
            raise ValueError(f"{path}:{number}: expected word[<TAB>endings of {ENDINGS}]")
        if not 1 <= len(fields[0]) <= 7 or not all(lexdata.is_gb2312_hanzi(c) for c in fields[0]):
            raise ValueError(f"{path}:{number}: {fields[0]} is not 1 to 7 GB2312 hanzi")
        verbs.append((fields[0], endings))
    return verbs


def entries(chat_path, verbs_path=None):
    """The list's entries followed by each verb with each of its endings that the list lacks
    (tier common, no reading given)."""
    listed = read_chat(chat_path)
    known = {word for word, _, _ in listed}
    for verb, endings in read_verbs(verbs_path) if verbs_path else []:
        for ending in endings:
            if verb + ending not in known:
                known.add(verb + ending)
                listed.append((verb + ending, "common", None))
    return listed


def reading(word, given, pinyin_pro):
    """The entry's reading: the one the list gives, else pinyin-pro's (`pinyin_pro`, after the
    override table; None when it has none) with the particles at the phrase's end read
    neutral. Answers (syllables or None, whether the particle rule changed pinyin-pro's)."""
    if given is not None:
        return list(given), False
    if pinyin_pro is None or len(pinyin_pro) != len(word):
        return None, False
    out = list(pinyin_pro)
    at = len(word) - 1
    while at > 0 and word[at] in PARTICLE_READINGS:
        if not (word[at] == "了" and word[at - 1] in LIAO_AFTER):
            out[at] = PARTICLE_READINGS[word[at]]
        at -= 1
    return out, out != list(pinyin_pro)


def digits(syllables):
    """Keypad digits of a reading `a'b'c`."""
    return "".join(KEYS[ord(c) - ord("a")] for c in syllables if c != "'")


def lift(rows, chat):
    """`rows` (word, syllables, count) with the chat entries `chat` [(word, tier, syllables)]
    lifted, new ones added. A common entry reaches COMMON_FLOOR and COMMON_SHARE of the most
    frequent other word of its pinyin, but stays below that word; a very common one VERY_FLOOR and VERY_MARGIN times
    every other word of its pinyin and of its keypad digits (words of two or more
    characters), very common entries of one spelling in list order. No count goes down.
    Answers (rows, number of entries added, number lifted)."""
    rows = list(rows)
    at = {(w, s): i for i, (w, s, _) in enumerate(rows)}
    added = 0
    for word, _, syllables in chat:
        if (word, syllables) not in at:
            at[word, syllables] = len(rows)
            rows.append((word, syllables, 0))
            added += 1
    by_pinyin, by_digits = {}, {}
    for i, (word, syllables, _) in enumerate(rows):
        if len(word) > 1:
            by_pinyin.setdefault(syllables, []).append(i)
            by_digits.setdefault(digits(syllables), []).append(i)
    counts = [count for _, _, count in rows]

    def top_other(i, groups):
        return max((counts[j] for group in groups for j in group if j != i), default=0)

    lifted = 0
    common = [e for e in chat if e[1] == "common"]
    very = [e for e in chat if e[1] == "very"]
    # The very common ones last, and in reverse: the first listed of a spelling ends on top.
    for word, tier, syllables in common + very[::-1]:
        i = at[word, syllables]
        if tier == "very":
            groups = (by_pinyin[syllables], by_digits[digits(syllables)])
            target = max(VERY_FLOOR, round(top_other(i, groups) * VERY_MARGIN) + 1)
        else:
            top = top_other(i, (by_pinyin[syllables],))
            target = max(COMMON_FLOOR, round(top * COMMON_SHARE))
            if top > counts[i]:
                target = min(target, max(1, top - 1))
        if target > counts[i]:
            lifted += counts[i] > 0
            counts[i] = target
    return [(w, s, counts[i]) for i, (w, s, _) in enumerate(rows)], added, lifted
