"""The lexicon builders write the committed data files whole and leave them alone when
nothing changed: each builder run from the command line on the small fixture, and cut short
while it writes."""

import os
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.environ.get("PAVONA_LEXICON_TOOLS") or os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "tools", "lexicon")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")

KILLED_BY_THE_LIMIT = (
    "import os, runpy, signal, sys; signal.signal(signal.SIGXFSZ, signal.SIG_DFL); "
    "sys.argv = sys.argv[1:]; sys.path.insert(0, os.path.dirname(sys.argv[0])); "
    "runpy.run_path(sys.argv[0], run_name='__main__')")


def fixture(name):
    return os.path.join(FIXTURE, name)


class WrittenFilesTest(unittest.TestCase):
    """Every builder's outputs, as the builders write the committed files: a run cut short
    while it writes (killed by the file size limit's signal, or its writes failing) leaves
    the old files or none, never a torn one; a run that changes no bytes leaves the files
    and their times alone, so that the build does not remake the data."""

    BUILDERS = [
        ("cedict", "build_lexicon.py",
         ["cedict", "--cedict", fixture("cedict_all.js"), "--out", "OUT/cedict.tsv"]),
        ("candidates", "build_lexicon.py",
         ["candidates", "--jieba", fixture("dict.txt"), "--out", "OUT/words.txt"]),
        ("lexicon", "build_lexicon.py",
         ["lexicon", "--jieba", fixture("dict.txt"), "--pinyin-pro", fixture("pinyin_pro.tsv"),
          "--unihan", fixture("Unihan_Readings.txt"), "--overrides", fixture("overrides.tsv"),
          "--out", "OUT/lexicon.tsv", "--written-out", "OUT/written.tsv", "--unihan-out", "OUT"]),
        ("english", "build_english.py",
         ["--words", fixture("american-english"), "--ranks", fixture("words.js"),
          "--count", "9", "--out", "OUT/words.tsv"]),
    ]

    @staticmethod
    def run_builder(script, args, folder, limit=None, killed=False):
        """The builder's exit status (negative: the signal that ended it). With a limit, no
        file grows past it: a write beyond kills the builder (killed) or fails."""
        def cut():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        # Python ignores the limit's signal from its start; the killed run takes it back.
        argv = [sys.executable, "-B"]
        if killed:
            argv += ["-c", KILLED_BY_THE_LIMIT]
        argv += [os.path.join(TOOLS, script)] + [a.replace("OUT", folder) for a in args]
        return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=cut if limit else None).returncode

    @staticmethod
    def files(folder):
        out = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
        return out

    def test_outputs_are_written_whole_and_left_alone_when_unchanged(self):
        for name, script, args in self.BUILDERS:
            with self.subTest(name), tempfile.TemporaryDirectory() as made:
                self.assertEqual(self.run_builder(script, args, made), 0)
                outputs = self.files(made)
                largest = max(len(b) for b in outputs.values())
                self.assertGreater(largest, 1)

                # The same bytes again: every file and its time as they were.
                for output in outputs:
                    os.utime(os.path.join(made, output), (1_000_000_000, 1_000_000_000))
                self.assertEqual(self.run_builder(script, args, made), 0)
                self.assertEqual(self.files(made), outputs)
                for output in outputs:
                    self.assertEqual(os.stat(os.path.join(made, output)).st_mtime, 1_000_000_000,
                                     output)

                for killed, old in ((True, True), (False, False)):
                    with self.subTest(killed=killed, old=old), \
                            tempfile.TemporaryDirectory() as folder:
                        before = {n: b"old " + n.encode() for n in outputs} if old else {}
                        for n, b in before.items():
                            with open(os.path.join(folder, n), "wb") as f:
                                f.write(b)
                        code = self.run_builder(script, args, folder, largest // 2, killed)
                        if killed:
                            self.assertEqual(code, -signal.SIGXFSZ)
                        else:
                            self.assertGreater(code, 0)
                        # A killed run's temporary may stay; no output is touched.
                        after = {n: b for n, b in self.files(folder).items() if ".tmp." not in n}
                        self.assertEqual(after, before)
                        if killed:
                            # The next run puts them in place and removes the temporary.
                            self.assertEqual(self.run_builder(script, args, folder), 0)
                            self.assertEqual(self.files(folder), outputs)


if __name__ == "__main__":
    unittest.main()
