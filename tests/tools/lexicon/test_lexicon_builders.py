"""Rebuilds the lexicon, the hanzi-to-pinyin tables and the English word list from the small
fixture through the builders' own entry points (everything but the pinyin-pro pass, whose
output the fixture holds), and checks the committed data files for their format rules."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

TOOLS = os.environ.get("PAVONA_LEXICON_TOOLS") or os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "tools", "lexicon")
RESOURCES = os.environ.get("PAVONA_RESOURCES") or os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "resources")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
sys.path.insert(0, TOOLS)

import build_english  # noqa: E402
import build_lexicon  # noqa: E402
import chat  # noqa: E402
import lexdata  # noqa: E402


def fixture(name):
    return os.path.join(FIXTURE, name)


def run_quietly(main, argv):
    with contextlib.redirect_stderr(io.StringIO()):
        return main(argv)


def read_rows(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f]


class LexiconTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def build(self, name="lexicon.tsv", extra=()):
        out = os.path.join(self.tmp.name, name)
        unihan_out = os.path.join(self.tmp.name, name + ".unihan")
        code = run_quietly(build_lexicon.main, [
            "lexicon", "--jieba", fixture("dict.txt"), "--pinyin-pro", fixture("pinyin_pro.tsv"),
            "--unihan", fixture("Unihan_Readings.txt"), "--overrides", fixture("overrides.tsv"),
            "--out", out, "--unihan-out", unihan_out, *extra])
        self.assertEqual(code, 0)
        return out, unihan_out

    def words(self, path):
        table = {}
        for word, syllables, count in read_rows(path):
            table.setdefault(word, []).append((syllables, int(count)))
        return table

    def test_same_inputs_give_same_bytes(self):
        first, first_tables = self.build("a.tsv")
        second, second_tables = self.build("b.tsv")
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())
        for table in ("customary.tsv", "readings.tsv", "phrases.tsv"):
            with open(os.path.join(first_tables, table), "rb") as a, \
                    open(os.path.join(second_tables, table), "rb") as b:
                self.assertEqual(a.read(), b.read(), table)

    def test_word_readings(self):
        words = self.words(self.build()[0])
        cases = [
            ("长江", "chang'jiang", 500),            # pinyin-pro's reading kept
            ("绿化", "lv'hua", 100),                 # ü written v
            ("忽略", "hu'lue", 50),                  # lüe written lue
            ("局长", "ju'zhang", 50),                # part override on the whole word
            ("重新启动", "chong'xin'qi'dong", 12),   # part override inside a longer word
            ("命令行", "ming'ling'hang", 6),
            ("总长", "zong'zhang", 30),              # whole-word override...
            ("总长度", "zong'chang'du", 10),         # ...leaves longer words alone
            ("慢慢地", "man'man'de", 20),            # adverbial 地 after a doubled character...
            ("剧烈地", "ju'lie'de", 3),              # ...or after an adjective...
            ("出生地", "chu'sheng'di", 50),          # ...but not after a verb
            ("了解", "liao'jie", 1000),
            ("嗯哼", "en'heng", 10),                 # one-character override
            ("首都", "shou'du", 100),                # one-character override for words only...
            ("全都", "quan'dou", 50),                # ...that a longer key beats
            ("朝三暮四", "zhao'san'mu'si", 30),      # 朝 against 暮 is "morning"
            ("行员", "hang'yuan", 5),                # part override on the whole word...
            ("飞行员", "fei'xing'yuan", 100),        # ...not where 飞行 across its edge reads xing
            ("大城", "da'cheng", 50),
            ("大城市", "da'cheng'shi", 80),          # 城市 across the key's edge agrees
            ("栅门", "zha'men", 10),                 # a default override reaches words...
            ("了解", "liao'jie", 1000),              # ...an `alone` one does not
        ]
        for word, syllables, count in cases:
            with self.subTest(word=word):
                self.assertEqual(words.get(word), [(syllables, count)])

    def test_override_keys_fit_the_words_they_are_part_of(self):
        counts = {"飞行": 500, "飞": 5000, "员": 3000, "行员": 5, "城市": 3000, "大": 50000}
        readings = {"飞行": ["fei", "xing"], "城市": ["cheng", "shi"], "行员": ["xing", "yuan"]}
        cut = build_lexicon.best_cut("飞行员", counts)
        self.assertEqual(cut, [(0, 2), (2, 3)])
        self.assertFalse(build_lexicon.key_fits("飞行员", 1, ["hang", "yuan"], cut, readings.get))
        cut = build_lexicon.best_cut("大城市", counts)
        self.assertTrue(build_lexicon.key_fits("大城市", 0, ["da", "cheng"], cut, readings.get))

    def test_words_left_out(self):
        words = self.words(self.build()[0])
        cases = {
            "长长长长长长长长长": "more than 8 characters",
            "卡拉OK": "not all GB2312 hanzi",
            "呣呣": "not GB2312",
            "哼哼": "syllable hng is not one of the engine's",
        }
        for word, why in cases.items():
            with self.subTest(word=word, why=why):
                self.assertNotIn(word, words)

    def test_count_thresholds(self):
        cases = [
            ([], {"行长": True, "一丘": True, "一丘之貉": True}),
            (["--min-count", "3"], {"行长": False, "一丘": True, "一丘之貉": True}),
            (["--min-count", "4"], {"行长": False, "一丘": False, "一丘之貉": True}),
            (["--min-count", "4", "--idiom-min-count", "4"], {"一丘": False, "一丘之貉": False}),
        ]
        for number, (options, kept) in enumerate(cases):
            with self.subTest(options=options):
                words = self.words(self.build(f"t{number}.tsv", options)[0])
                self.assertEqual({w: w in words for w in kept}, kept)
        self.assertEqual(self.words(self.build()[0])["一丘之貉"], [("yi'qiu'zhi'he", 3)])

    def test_character_readings_and_counts(self):
        words = self.words(self.build()[0])
        cases = [
            # kHanyuPinlu shares: xíng 2943, háng 218; héng (kTGHZ2013) has none: floor 1.
            ("行", {"xing": 18621, "hang": 1379, "heng": 1}),
            # kHanyuPinlu 30101/654/19 over le and liao (liǎo and liào add up).
            ("了", {"le": 782505, "liao": 17495}),
            # No shares: most to the default, here set by the override table (pinyin-pro
            # alone says bo).
            ("簿", {"bu": 900, "bo": 100}),
            # kHanyuPinyin's rǔ and kXHC1983's archaic readings are not modern readings.
            ("女", {"nv": 28000}),
            # lù from kTGHZ2013 with no share keeps a floor of 1.
            ("绿", {"lv": 3000, "lu": 1}),
            # No syllable of ours in the sources; the override table gives one.
            ("嗯", {"en": 2000}),
            # A words-only override leaves the character's own default alone.
            ("都", {"dou": 196778, "du": 3222}),
            # A share override gives one reading that part of the count.
            ("扒", {"ba": 700, "pa": 300}),
            ("栅", {"zha": 90, "shan": 10}),
        ]
        for char, expected in cases:
            with self.subTest(char=char):
                self.assertEqual(dict(words[char]), expected)

    def test_hanzi_to_pinyin_tables(self):
        _, tables = self.build()
        customary = dict(read_rows(os.path.join(tables, "customary.tsv")))
        readings = {c: r.split() for c, r in read_rows(os.path.join(tables, "readings.tsv"))}
        phrases = dict(read_rows(os.path.join(tables, "phrases.tsv")))
        self.assertEqual(customary["长"], "chang")        # pinyin-pro's reading alone
        self.assertEqual(readings["长"], ["chang", "zhang"])
        self.assertEqual(customary["簿"], "bu")           # the override table's default
        self.assertEqual(customary["㐀"], "qiu")          # outside GB2312, from Unihan
        self.assertEqual(readings["呣"], ["m"])           # no syllable of ours: kept as is
        self.assertEqual(phrases["局长"], "ju'zhang")      # differs from ju'chang
        self.assertNotIn("长江", phrases)                  # chang'jiang is the customary reading
        self.assertEqual(customary["地"], "di")
        self.assertEqual(phrases["慢慢地"], "man'man'de")
        self.assertEqual(customary["行"], "xing")
        self.assertEqual(phrases["银行"], "yin'hang")

    def test_bad_override_is_reported(self):
        bad = os.path.join(self.tmp.name, "bad.tsv")
        for line in ("重新\tchong\n", "重新\tchong'xyz\n", "重新\tchong'xin\tsome\n"):
            with self.subTest(line=line):
                with open(bad, "w", encoding="utf-8") as f:
                    f.write(line)
                code = run_quietly(build_lexicon.main, [
                    "lexicon", "--jieba", fixture("dict.txt"),
                    "--pinyin-pro", fixture("pinyin_pro.tsv"),
                    "--unihan", fixture("Unihan_Readings.txt"), "--overrides", bad,
                    "--out", os.path.join(self.tmp.name, "x.tsv")])
                self.assertEqual(code, 1)

    def test_candidates_hold_every_gb2312_character_and_the_wanted_words(self):
        out = os.path.join(self.tmp.name, "words.txt")
        self.assertEqual(run_quietly(build_lexicon.main, [
            "candidates", "--jieba", fixture("dict.txt"), "--out", out]), 0)
        with open(out, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
        self.assertEqual(len([w for w in lines if len(w) == 1]), 6763)
        words = [w for w in lines if len(w) > 1]
        self.assertIn("一丘之貉", words)
        self.assertIn("一丘", words)
        self.assertIn("行长", words)               # count 2, jieba's lowest
        self.assertNotIn("卡拉OK", words)
        self.assertEqual(words, sorted(words))


class CedictTest(unittest.TestCase):
    """CC-CEDICT's words: which the selection keeps, and how the lexicon takes them in."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def select(self):
        out = os.path.join(self.tmp.name, "cedict.tsv")
        self.assertEqual(run_quietly(build_lexicon.main, [
            "cedict", "--cedict", fixture("cedict_all.js"), "--out", out]), 0)
        return out

    def build(self, extra=(), cedict=True):
        out = os.path.join(self.tmp.name, "lexicon.tsv")
        self.assertEqual(run_quietly(build_lexicon.main, [
            "lexicon", "--jieba", fixture("dict.txt"), "--pinyin-pro", fixture("pinyin_pro.tsv"),
            "--unihan", fixture("Unihan_Readings.txt"), "--overrides", fixture("overrides.tsv"),
            *(["--cedict", self.select()] if cedict else []), "--particle-heads", "0",
            "--out", out, *extra]), 0)
        table = {}
        for word, syllables, count in read_rows(out):
            table.setdefault(word, []).append((syllables, int(count)))
        return table

    def test_selection(self):
        _, words = lexdata.read_cedict(self.select())
        cases = {
            "城市": [["cheng", "shi"]],
            "大市": [["da", "shi"]],
            "大江": None,                       # a proper noun: capitalised syllable
            "江长": None,                       # only a variant of another word
            "江地": None,                       # only variants, qualified ones
            "重城": [["zhong", "cheng"]],       # a variant, but also a sense of its own
            "卡拉OK": None,                     # Latin letters
            "大1": None,                        # a digit
            "大": None,                         # one character
            "大城市长": [["da", "cheng", "shi", "zhang"]],
            "大城市长江": None,                 # five characters
            "绿女": [["lv", "nv"]],             # u: written v
            "女儿": None,                       # erhua r5 is no syllable of ours
            "地了": [["di", "le"], ["di", "liao"]],  # each reading once, first seen first
        }
        for word, readings in cases.items():
            with self.subTest(word=word):
                self.assertEqual(words.get(word), readings)

    def test_words_the_lexicon_lacks_join_with_the_common_reading(self):
        plain = self.build(cedict=False)
        words = self.build()
        self.assertEqual(words["城市"], plain["城市"])       # listed: left as jieba has it
        self.assertEqual(set(words) - set(plain), {"大市", "重城", "大城市长", "绿女", "地了",
                                                   "大了"})
        # CC-CEDICT reads 大了 da'liao; pinyin-pro's and the table's da'le is the common one.
        self.assertEqual([s for s, _ in words["大了"]], ["da'le"])
        self.assertEqual([s for s, _ in words["大城市长"]], ["da'cheng'shi'zhang"])

    def test_estimated_counts(self):
        counts = {"大": 50000, "城市": 3000, "城": 2000, "市": 3000, "长": 24000, "大城市": 800}
        total = 1_000_000
        cases = [
            # total x 50000/total x 3000/total
            ("大市", 150),
            # 大城市|长 (800 x 24000 / total) beats 大|城市|长 (50000 x 3000 x 24000 / total²)
            ("大城市长", 19),
            # 大|城市: 50000 x 3000 / total
            ("大城市", 150),
            # a character the lexicon lacks counts half: 0.5 x 3000 / total, floor 1
            ("市丂", 1),
        ]
        for word, expected in cases:
            with self.subTest(word=word):
                self.assertEqual(build_lexicon.estimated_count(word, counts, total), expected)

    def test_characters_misread_from_utf8_are_held_to_their_words(self):
        # 浜 and 杩 are what UTF-8 人 and 这 read as GBK make; 帮 and 咦 are no such characters,
        # however few words they form.
        rows = [
            ("浜", "bang", 6000), ("浜", "hang", 1000), ("沙家浜", "sha'jia'bang", 54),
            ("杩", "ma", 3505),
            ("帮", "bang", 6493), ("咦", "yi", 823),
            ("涓", "juan", 500), ("涓涓", "juan'juan", 200),
        ]
        held, count = build_lexicon.hold_misread_chars(rows)
        self.assertEqual(count, 2)
        table = {(w, r): c for w, r, c in held}
        cases = [
            # 5 x 54 = 270 spread over the readings as before (6000 : 1000)
            ("浜", "bang", 231), ("浜", "hang", 39),
            ("沙家浜", "sha'jia'bang", 54),
            # no words: at least 1
            ("杩", "ma", 1),
            ("帮", "bang", 6493), ("咦", "yi", 823),
            # within five times its words
            ("涓", "juan", 500),
        ]
        for word, reading, expected in cases:
            with self.subTest(word=word, reading=reading):
                self.assertEqual(table[(word, reading)], expected)
        self.assertTrue(build_lexicon.misread_from_utf8("涓"))
        self.assertFalse(build_lexicon.misread_from_utf8("帮"))
        self.assertFalse(build_lexicon.misread_from_utf8("a"))

    def test_cap_keeps_an_estimate_below_the_listed_words_of_its_pinyin(self):
        # 地了 di'le: 地 and 了 are common, so the estimate is large; jieba lists 地乐
        # di'le with count 2.
        words = self.build(["--cedict-cap", "10"])
        self.assertEqual(words["地了"], [("di'le", 20)])
        self.assertEqual(words["地乐"], [("di'le", 2)])
        uncapped = self.build(["--cedict-cap", "0"])
        self.assertGreater(uncapped["地了"][0][1], 1000)


class ParticleTest(unittest.TestCase):
    def build(self, heads):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "lexicon.tsv")
            self.assertEqual(run_quietly(build_lexicon.main, [
                "lexicon", "--jieba", fixture("dict.txt"),
                "--pinyin-pro", fixture("pinyin_pro.tsv"), "--unihan",
                fixture("Unihan_Readings.txt"), "--overrides", fixture("overrides.tsv"),
                "--particle-heads", str(heads), "--out", out]), 0)
            table = {}
            for word, syllables, count in read_rows(out):
                table.setdefault(word, []).append((syllables, int(count)))
            return table

    def test_particles_follow_the_most_frequent_words_of_their_parts_of_speech(self):
        plain = self.build(0)
        words = self.build(2)
        added = {w: v for w, v in words.items() if w not in plain}
        # Top two by count: verbs and adjectives 大 50000, 新 40000 (行 20000 and 长 24000
        # are further down); for 的 also the pronoun 我 50000, ahead of 新.
        expected = {h + p for h in "大新" for p in "了吗吧呢啊"} | {"大的", "我的"}
        self.assertEqual(set(added), expected)
        self.assertNotIn("地了", words)                      # a noun takes no particle
        self.assertEqual([s for s, _ in added["大了"]], ["da'le"])  # the particle's neutral reading
        self.assertEqual([s for s, _ in added["我的"]], ["wo'de"])
        self.assertEqual([s for s, _ in added["新啊"]], ["xin'a"])
        # A fifth of what the parts give: 大 is 50000 of the total, 了 le is 782505.
        total = sum(c for readings in plain.values() for _, c in readings)
        self.assertEqual(added["大了"][0][1], round(50000 * 782505 / total * 0.2))
        self.assertGreater(added["大了"][0][1], added["新了"][0][1])


class ChatTest(unittest.TestCase):
    def test_lift_to_the_tiers(self):
        rows = [("再见", "zai'jian", 341), ("在建", "zai'jian", 398), ("外交", "wai'jiao", 2015),
                ("谢谢", "xie'xie", 908), ("这些", "zhe'xie", 27362), ("收到", "shou'dao", 1583),
                ("受到", "shou'dao", 8364), ("早上好", "zao'shang'hao", 7),
                ("晚上好", "wan'shang'hao", 7), ("哪里", "na'li", 9000), ("那里", "na'li", 8000),
                ("好把", "hao'ba", 5000), ("满了", "man'le", 33), ("在", "zai", 900000)]
        listed = [("再见", "very", "zai'jian"), ("谢谢", "very", "xie'xie"),
                  ("早上好", "very", "zao'shang'hao"), ("晚上好", "very", "wan'shang'hao"),
                  ("微信", "very", "wei'xin"), ("收到", "common", "shou'dao"),
                  ("哪里", "common", "na'li"), ("好吧", "common", "hao'ba"),
                  ("慢了", "common", "man'le")]
        lifted, added, raised = chat.lift(rows, listed)
        counts = {w: c for w, _, c in lifted}
        self.assertEqual((added, raised), (3, 5))
        # Very common: above every word of its pinyin (在建) and of its keypad digits (外交,
        # 这些), by the margin; the first listed of one spelling first (早上好, 晚上好).
        self.assertGreaterEqual(counts["再见"], 2015 * chat.VERY_MARGIN)
        self.assertGreaterEqual(counts["谢谢"], 27362 * chat.VERY_MARGIN)
        self.assertGreaterEqual(counts["早上好"], counts["晚上好"] * chat.VERY_MARGIN)
        self.assertEqual(counts["微信"], chat.VERY_FLOOR)  # new, nothing of its spelling
        # Common: half the most frequent other word of its pinyin, at least the floor.
        self.assertEqual(counts["收到"], round(8364 * chat.COMMON_SHARE))
        self.assertEqual(counts["好吧"], 2500)
        self.assertEqual(counts["哪里"], 9000)  # already there
        self.assertEqual(counts["慢了"], 32)  # the floor stops below the word of its pinyin
        # No other word moves.
        for word, _, count in rows:
            if word not in {w for w, _, _ in listed}:
                self.assertEqual(counts[word], count, word)

    def build(self, chat_lines, extra_readings):
        with tempfile.TemporaryDirectory() as tmp:
            readings = os.path.join(tmp, "pinyin_pro.tsv")
            with open(fixture("pinyin_pro.tsv"), encoding="utf-8") as f:
                text = f.read()
            with open(readings, "w", encoding="utf-8") as f:
                f.write(text + "".join(line + "\n" for line in extra_readings))
            listed = os.path.join(tmp, "chat.tsv")
            with open(listed, "w", encoding="utf-8") as f:
                f.write("# a comment\n\n" + "".join(line + "\n" for line in chat_lines))
            verbs = os.path.join(tmp, "chat_verbs.tsv")
            with open(verbs, "w", encoding="utf-8") as f:
                f.write("飞\t了吗\n")
            out = os.path.join(tmp, "lexicon.tsv")
            stderr = io.StringIO()
            with contextlib.redirect_stderr(stderr):
                code = build_lexicon.main([
                    "lexicon", "--jieba", fixture("dict.txt"), "--pinyin-pro", readings,
                    "--unihan", fixture("Unihan_Readings.txt"), "--overrides",
                    fixture("overrides.tsv"), "--chat", listed, "--chat-verbs", verbs,
                    "--particle-heads", "0", "--out", out,
                    "--written-out", os.path.join(tmp, "written.tsv")])
            if code != 0:
                return stderr.getvalue()
            self.written = read_rows(os.path.join(tmp, "written.tsv"))
            table = {}
            for word, syllables, count in read_rows(out):
                table.setdefault(word, []).append((syllables, int(count)))
            return table

    READINGS = ["吗\tma\tma", "受\tshou\tshou", "不\tbu\tbu", "大了吗\tda'liao'ma",
                "受不了\tshou'bu'liao", "飞了\tfei'liao", "飞吗\tfei'ma", "大城\tdai'cheng"]

    def test_readings_of_the_list(self):
        words = self.build(["大了吗\tvery", "受不了\tcommon", "大城\tcommon",
                            "嗯嗯\tcommon\ten'en"], self.READINGS)
        self.assertEqual(words["大了吗"], [("da'le'ma", chat.VERY_FLOOR)])  # 了 at the end: le
        self.assertEqual(words["受不了"], [("shou'bu'liao", chat.COMMON_FLOOR)])  # after 不: liao
        self.assertEqual(words["大城"], [("da'cheng", chat.COMMON_FLOOR)])  # the override table
        self.assertEqual(words["嗯嗯"], [("en'en", chat.COMMON_FLOOR)])  # the list's own
        # The verbs take their endings.
        self.assertEqual(words["飞了"], [("fei'le", chat.COMMON_FLOOR)])
        self.assertEqual(words["飞吗"], [("fei'ma", chat.COMMON_FLOOR)])
        self.assertNotIn("飞吧", words)
        # The entries the list lifted or added, with their counts before it.
        self.assertEqual(self.written, [["受不了", "shou'bu'liao", "0"], ["嗯嗯", "en'en", "0"],
                                        ["大了吗", "da'le'ma", "0"],
                                        ["飞了", "fei'le", "0"], ["飞吗", "fei'ma", "0"]])

    def test_faults_in_the_list_are_reported(self):
        cases = {
            "大了\tvery\tda'lei": "never reads",           # 了 has no reading lei
            "城大\tcommon": "no reading",                   # pinyin-pro never read it
            "大了\tsome": "expected word",                  # unknown tier
            "大\tvery": "not 2 to 8",                       # one character
            "大了\tcommon\tda": "bad reading",              # syllables and characters differ
        }
        for line, message in cases.items():
            with self.subTest(line=line):
                self.assertIn(message, self.build([line], self.READINGS))
        self.assertIn("listed twice", self.build(["大了\tvery", "大了\tcommon"], self.READINGS))


class SpellingTest(unittest.TestCase):
    def test_toneless(self):
        cases = {"zhǎng": "zhang", "lǜ": "lv", "lüè": "lue", "nüè": "nue", "nǚ": "nv",
                 "ńg": "ng", "ê̄": "e", "Xíng": "xing", "a1": None, "": None}
        for raw, expected in cases.items():
            with self.subTest(raw=raw):
                self.assertEqual(lexdata.toneless(raw), expected)

    def test_gb2312(self):
        chars = lexdata.gb2312_hanzi()
        self.assertEqual(len(chars), 6763)
        self.assertEqual((chars[0], chars[-1]), ("啊", "齄"))
        for char, expected in {"长": True, "呣": False, "A": False, "、": False,
                               "長": False}.items():
            with self.subTest(char=char):
                self.assertEqual(lexdata.is_gb2312_hanzi(char), expected)

    def test_syllable_set(self):
        self.assertEqual(len(lexdata.SYLLABLES), 413)
        self.assertTrue(lexdata.is_syllable("lue"))
        self.assertFalse(lexdata.is_syllable("lve"))
        self.assertFalse(lexdata.is_syllable("m"))


class EnglishTest(unittest.TestCase):
    def test_words_capitals_and_frequencies(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "words.tsv")
            self.assertEqual(run_quietly(build_english.main, [
                "--words", fixture("american-english"), "--ranks", fixture("words.js"),
                "--count", "9", "--out", out]), 0)
            rows = read_rows(out)
        self.assertEqual(rows, [
            ["the", "10000000"], ["I", "3333333"], ["a", "2500000"],
            ["English", "2000000"],  # only capitalised in the word list
            ["cat", "1428571"],      # b: a single letter; cat's: not letters only
            ["NASA", "1250000"], ["Paris", "1111111"],
            ["london", "1000000"],   # the lower-case form wins
            ["zebra", "833333"],     # cafe: the list has only café; the count stops at 9
        ])


def committed(*parts):
    return os.path.join(RESOURCES, *parts)


@unittest.skipUnless(os.path.exists(committed("lexicon", "lexicon.tsv")), "no committed data")
class CommittedDataTest(unittest.TestCase):
    """The rules the consumers rely on, checked on the committed files."""

    def test_every_override_is_used(self):
        whole, parts, in_words, _, _, _ = build_lexicon.read_overrides(
            os.path.join(TOOLS, "overrides.tsv"))
        lexicon = {}
        for word, syllables, _ in read_rows(os.path.join(RESOURCES, "lexicon", "lexicon.tsv")):
            lexicon.setdefault(word, []).append(syllables.split("'"))
        by_char = {}
        for word in lexicon:
            for char in set(word):
                by_char.setdefault(char, []).append(word)
        for key, reading in [*whole.items(), *parts.items(), *in_words.items()]:
            with self.subTest(key=key):
                used = reading in lexicon.get(key, [])
                for word in by_char.get(key[0], []):
                    at = word.find(key)
                    if used or len(word) <= len(key) or at < 0:
                        continue
                    used = any(r[at:at + len(key)] == reading for r in lexicon[word])
                self.assertTrue(used, "no lexicon word takes this reading")

    def test_lexicon(self):
        rows = read_rows(committed("lexicon", "lexicon.tsv"))
        keys = [(w, s) for w, s, _ in rows]
        self.assertEqual(keys, sorted(set(keys)))
        chars = set()
        for word, syllables, count in rows:
            parts = syllables.split("'")
            self.assertEqual(len(parts), len(word), word)
            self.assertTrue(all(lexdata.is_syllable(p) for p in parts), word)
            self.assertTrue(all(lexdata.is_gb2312_hanzi(c) for c in word), word)
            self.assertTrue(count.isdigit() and int(count) >= 1, word)
            self.assertLessEqual(len(word), 8, word)
            if len(word) == 1:
                chars.add(word)
        self.assertEqual(len(chars), 6763)

    def test_chat_words_stand_at_their_tiers(self):
        best, by_pinyin = {}, {}  # word -> (count, syllables); syllables -> {word: count}
        for word, syllables, count in read_rows(committed("lexicon", "lexicon.tsv")):
            best[word] = max(best.get(word, (0, "")), (int(count), syllables))
            by_pinyin.setdefault(syllables, {})[word] = int(count)
        floors = {"very": chat.VERY_FLOOR, "common": chat.COMMON_FLOOR}
        for word, tier, _ in chat.entries(committed("lexicon", "chat.tsv"),
                                          committed("lexicon", "chat_verbs.tsv")):
            count, syllables = best.get(word, (0, ""))
            # A common word under the floor stays below another word of its pinyin (at 1 it
            # may tie).
            if tier == "common" and count < chat.COMMON_FLOOR:
                others = [c for w, c in by_pinyin[syllables].items() if w != word]
                self.assertLess(count, max(others + [2]), word)
            else:
                self.assertGreaterEqual(count, floors[tier], word)

    def test_english(self):
        rows = read_rows(committed("english", "words.tsv"))
        self.assertTrue(20000 <= len(rows) <= 30000)
        self.assertEqual(len({w.lower() for w, _ in rows}), len(rows))
        for word, frequency in rows:
            self.assertTrue(word.isascii() and word.isalpha(), word)
            self.assertTrue(frequency.isdigit(), word)


if __name__ == "__main__":
    unittest.main()
