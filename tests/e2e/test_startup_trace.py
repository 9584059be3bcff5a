"""--trace-startup writes where a fresh start's time went, and the steps keep the boot's order:
splash, loading, the remote configuration before the login, the tables and the login both done
before the switch to the main scene, the main scene shown last; the pictures are read on threads
of their own. --log-level D puts the same steps into the log."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import Game, wait_for  # noqa: E402


def read_trace(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert lines[0].startswith("# "), lines[0]
    assert lines[1] == "step\tstart_ms\tend_ms\tthread", lines[1]
    steps = {}
    for line in lines[2:]:
        name, start, end, thread = line.split("\t")
        start, end = float(start), float(end)
        assert 0 <= start <= end, line
        steps.setdefault(name, (start, end, thread))  # the first of a name
    return steps


def main():
    with tempfile.TemporaryDirectory() as data:
        trace = os.path.join(data, "trace.tsv")
        game = Game(["--headless", "--data-dir", data, "--trace-startup", trace,
                     "--log-level", "D"])
        try:
            wait_for(game, "the start-up trace", lambda: os.path.exists(trace))
            code, err = game.quit()
            assert code == 0, code
        finally:
            game.kill()
        steps = read_trace(trace)
        for name in ("setup", "switch to Loading", "loading scene starts", "tables",
                     "remote configuration", "login", "switch to Main", "main scene shown"):
            assert name in steps, (name, sorted(steps))
            assert steps[name][2] == "main", (name, steps[name])

        def start(n):
            return steps[n][0]

        def end(n):
            return steps[n][1]

        assert end("switch to Loading") <= start("loading scene starts")
        assert end("remote configuration") <= start("login")
        assert max(end("tables"), end("login")) <= start("switch to Main")
        assert end("switch to Main") <= start("main scene shown")
        assert start("main scene shown") == max(s[0] for s in steps.values()), "shown last"
        atlases = [s for n, s in steps.items() if n.startswith("read atlas ")]
        assert atlases and all(s[2] != "main" for s in atlases), atlases
        assert "[Vexor-StartupTrace] : login " in err, err[-2000:]


if __name__ == "__main__":
    main()
