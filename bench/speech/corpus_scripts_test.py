#!/usr/bin/env python3
"""Tests of the speech corpus's planning of real recordings (real-cases) and
of the results table (merge-reports). With two corpus folders (main, then
held-out) it also checks the corpora that make-corpus built."""
import contextlib
import io
import json
import os
import sys
import tempfile
import unittest
from importlib.machinery import SourceFileLoader
from importlib.util import module_from_spec, spec_from_loader

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, file):
    loader = SourceFileLoader(name, os.path.join(HERE, file))
    module = module_from_spec(spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


real_cases = load("real_cases", "real-cases")
merge_reports = load("merge_reports", "merge-reports")

BENCH = [{"trigger": "close window", "action": {"wait": {"ms": 500}}, "id": "A"},
         {"trigger": "close window now", "action": {"wait": {"ms": 500}}, "id": "B"},
         {"trigger": "desktop 2", "action": {"wait": {"ms": 500}}, "id": "C"}]

# id, half, transcript
TABLE = [
    ("fwd-busy", "-", "Call-Forward on Busy."),
    ("waiting", "-", "Call waiting."),
    ("waiting-2", "-", "Call waiting."),
    ("waiting-hold", "-", "Call waiting, please hold for the next agent."),
    ("thanks", "-", "Thank you."),
    ("leave-in", "-", "To leave the conference..."),
    ("leave-out", "-", "...to leave the conference."),
    ("youhave", "-", "you have"),
    ("digits", "-", "Press 1 now."),
    ("letters", "-", "N B S"),
    ("joined", "-", "or pound to cancel"),
    ("window", "main", "Please close window now, it is cold."),
    ("two", "-", "Call waiting, we are on call forward on busy."),
    ("prose", "held", "He was not an ill disposed young man."),
    ("desk", "-", "Go to desktop 2 please"),
    ("tone", "-", "<beep ascending>"),
    ("holding", "-", "Call holding for the next agent."),
]


class TempFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def write_table(self, rows):
        return self.write("real.tsv", "".join("%s\t/audio/%s.wav\t%s\t%s\n" % (i, i, h, t) for i, h, t in rows))


class RealCasesTest(TempFiles):
    def setUp(self):
        super().setUp()
        self.rows = real_cases.read_table(self.write_table(TABLE))
        self.phrases = real_cases.phrase_list(self.rows, BENCH)

    def test_a_whole_short_transcript_becomes_a_trigger(self):
        self.assertEqual(self.phrases, ["close window", "close window now", "desktop 2", "call forward on busy",
                                        "call waiting"])

    def test_each_recording_is_the_case_its_transcript_makes(self):
        cases = {r["id"]: real_cases.classify(r["text"], self.phrases) for r in self.rows}
        self.assertEqual(cases, {
            "fwd-busy": ("alone", "call forward on busy"),
            "waiting": ("alone", "call waiting"),
            "waiting-2": ("alone", "call waiting"),
            "waiting-hold": ("insentence", "call waiting"),
            "thanks": ("ordinary", ""),  # one word besides function words: no trigger
            "leave-in": ("ordinary", ""),
            "leave-out": ("ordinary", ""),
            "youhave": ("ordinary", ""),
            "digits": ("ordinary", ""),
            "letters": ("ordinary", ""),
            "joined": ("ordinary", ""),
            "window": ("insentence", "close window now"),  # the longer of two nested triggers
            "two": None,  # two triggers side by side: neither is the case's
            "prose": ("ordinary", ""),
            "desk": ("insentence", "desktop 2"),
            "tone": ("ordinary", ""),
            "holding": ("ordinary", ""),
        })

    def test_a_trigger_with_one_word_swapped_is_a_near_miss(self):
        near = {r["id"]: real_cases.near_miss(r["text"], self.phrases) for r in self.rows
                if real_cases.classify(r["text"], self.phrases) == ("ordinary", "")}
        self.assertEqual({i: t for i, t in near.items() if t}, {"holding": "call waiting"})
        for text in ("Call holding for the next agent and then some more.",  # longer than 8 words
                     "Call 2 for the next agent.",  # digits
                     "Call the desk."):  # the word swapped for "waiting" is a function word
            self.assertIsNone(real_cases.near_miss(text, self.phrases), text)
        # a near miss is also an ordinary case, in the same half
        main = real_cases.plan(self.rows, self.phrases, "main")
        self.assertIn(("nearmiss", "holding", "/audio/holding.wav", "call waiting"), main)
        self.assertIn(("ordinary", "holding", "/audio/holding.wav", ""), main)

    def test_main_and_held_out_share_no_recording(self):
        main = real_cases.plan(self.rows, self.phrases, "main")
        held = real_cases.plan(self.rows, self.phrases, "held")
        main_ids = {c[1] for c in main}
        held_ids = {c[1] for c in held}
        self.assertFalse(main_ids & held_ids)
        self.assertEqual(main_ids | held_ids, {r["id"] for r in self.rows} - {"two"})
        self.assertIn("window", main_ids)
        self.assertIn("prose", held_ids)
        # each kind alternates: alone fwd-busy, waiting, waiting-2; ordinary thanks, leave-in, leave-out...
        self.assertEqual([c[1] for c in main if c[0] == "alone"], ["fwd-busy", "waiting-2"])
        self.assertEqual(held[0], ("alone", "waiting", "/audio/waiting.wav", "call waiting"))
        self.assertEqual([c[1] for c in held if c[0] == "ordinary"], ["leave-in", "youhave", "letters", "prose",
                                                                       "tone"])

    def test_the_phrase_file_gains_the_new_triggers(self):
        table = self.write_table(TABLE)
        bench = self.write("phrases.json", json.dumps(BENCH))
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            real_cases.main(["--json", bench, table])
        phrases = json.loads(out.getvalue())
        self.assertEqual([p["trigger"] for p in phrases], self.phrases)
        self.assertEqual(len({p["id"] for p in phrases}), len(phrases))
        self.assertEqual(phrases[-1]["action"], {"wait": {"ms": 500}})

    def test_a_table_row_with_an_unknown_half_is_refused(self):
        with self.assertRaises(SystemExit):
            real_cases.read_table(self.write_table([("x", "both", "Call waiting.")]))


def case_line(n, group, expected, result, fired, seconds):
    return "case=%d file=x%d.wav group=%s expected=%s result=%s fired=%s latency_ms=%s seconds=%.1f\n" % (
        n, n, group, expected or "-", result, fired or "-", "300" if result == "hit" else "-", seconds)


class MergeReportsTest(TempFiles):
    def test_real_voices_have_their_own_columns(self):
        lines = [case_line(1, "real-clean", "thank you", "hit", "thank you", 4),
                 case_line(2, "real-snr20", "thank you", "miss", "", 4),
                 case_line(3, "real-snr10", "a frog", "hit", "a frog", 4),
                 case_line(4, "real-insentence", "thank you", "miss", "", 6),
                 case_line(5, "real-ordinary", "", "false", "thank you", 1800),
                 case_line(6, "real-noisy", "", "ok", "", 1800),
                 case_line(7, "clean", "close window", "miss", "", 4),
                 case_line(8, "ordinary", "", "ok", "", 3600),
                 case_line(9, "real-nearmiss", "", "false", "thank you", 4),
                 case_line(10, "real-nearmiss", "", "ok", "", 4),
                 case_line(11, "nearmiss", "", "ok", "", 4)]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            merge_reports.main(["parlomatic=" + self.write("parlomatic.txt", "".join(lines))])
        header, _, row = out.getvalue().splitlines()
        cells = dict(zip([c.strip() for c in header.split("|")[1:-1]], [c.strip() for c in row.split("|")[1:-1]]))
        self.assertEqual(list(cells)[1], "real alone")
        self.assertEqual(cells["real alone"], "0.667")
        self.assertEqual((cells["real clean"], cells["real snr20"], cells["real snr10"]), ("1.000", "0.000", "1.000"))
        self.assertEqual(cells["real insentence"], "0.000")
        self.assertEqual(cells["real false/h"], "1.00 (1 in 1.00 h)")
        self.assertEqual(cells["real ordinary false/h"], "2.00 (1 in 0.50 h)")
        self.assertEqual(cells["real noisy false/h"], "0.00 (0 in 0.50 h)")
        self.assertEqual(cells["detection"], "0.000")
        self.assertEqual(cells["alone"], "0.000")
        self.assertEqual(cells["false/h"], "0.00 (0 in 1.00 h)")
        self.assertEqual(cells["real p50/p95 ms"], "300/300")
        # near misses count apart, not in any hour
        self.assertEqual((cells["real near misses that fire"], cells["near misses that fire"]), ("1 of 2", "0 of 1"))
        self.assertEqual(cells["p50/p95 ms"], "-")


def read_cases(corpus):
    """cases.tsv, or the cases-PART.tsv of parts built alone"""
    cases = []
    for name in sorted(os.listdir(corpus)):
        if name == "cases.tsv" or name.startswith("cases-") and name.endswith(".tsv"):
            with open(os.path.join(corpus, name), encoding="utf-8") as f:
                cases += [tuple(line.partition("\t")[::2]) for line in f.read().splitlines()]
    return cases


class BuiltCorporaTest(unittest.TestCase):
    """The corpora make-corpus built: main first, then held-out."""
    corpora = []

    def test_every_expected_trigger_is_a_phrase(self):
        for corpus in self.corpora:
            with open(os.path.join(corpus, "phrases.json"), encoding="utf-8") as f:
                phrases = {p["trigger"] for p in json.load(f)}
            missing = {e for _, e in read_cases(corpus) if e and e not in phrases}
            self.assertFalse(missing, corpus)

    def test_real_cases_are_built_and_not_shared(self):
        recordings = []
        for corpus in self.corpora:
            real = [(p, e) for p, e in read_cases(corpus) if p.startswith("real-")]
            groups = {p.split("/")[0] for p, e in real if e}
            self.assertLessEqual({"real-clean", "real-snr10", "real-insentence"}, groups, corpus)
            # a recording is a case in several backgrounds: real-snr10/ID.wav, real-insentence/ID-20.wav
            names = {os.path.splitext(os.path.basename(p))[0] for p, e in real if e}
            recordings.append({n.rsplit("-", 1)[0] if "real-insentence/" + n + ".wav" in dict(real) else n
                               for n in names})
        if len(recordings) == 2:
            self.assertFalse(recordings[0] & recordings[1])


if __name__ == "__main__":
    BuiltCorporaTest.corpora = sys.argv[1:]
    if not BuiltCorporaTest.corpora:
        del BuiltCorporaTest
    unittest.main(argv=sys.argv[:1], verbosity=2)
