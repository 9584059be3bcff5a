"""The cash storm across three server processes on one PostgreSQL database: players apply, bind
WeChat, buy with diamonds and claim tasks, spread over the processes, while operators pay and
reject from the command line; the first process is killed mid-storm and its unanswered requests
go to the others. Run twice: once with only the kill, once with every process also losing a tenth
of its answers on purpose after applying them, each sent again to the next process. The storm's
check of the store must hold both times: nothing answered is lost, nothing is paid twice, no
union id is on two accounts.

The storm has a deadline of its own, under this script's: a storm that hangs prints what each of
its threads waits for and exits with status 3, rather than being cut off without a word."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import PgCluster, game_binary, limit_run  # noqa: E402


def storm(cluster, name, *extra):
    store = cluster.database("%s_%d" % (name, os.getpid()))
    binary = os.path.join(os.path.dirname(game_binary()), "eggidle-cash-storm")
    run = subprocess.run([binary, "--servers", "3", "--db", store, "--clients", "20",
                          "--rounds", "40", "--operators", "2", "--kill-after", "300",
                          "--deadline", "120"] + list(extra),
                         capture_output=True, text=True, timeout=135)
    out = run.stdout + run.stderr
    print(out)
    assert run.returncode != 3, "the storm hung:\n" + out
    assert run.returncode == 0, out
    assert "(killed)" in out, out
    checks = [line for line in out.splitlines() if line.strip().startswith("check ")]
    assert len(checks) == 7 and all(line.endswith(" ok") for line in checks), out
    return out


def main():
    limit_run(290, "the storms across server processes")
    cluster = PgCluster()
    try:
        storm(cluster, "storm")
        out = storm(cluster, "storm_lose", "--lose", "10")
        lost = re.search(r"(\d+) answers lost by a live server", out)
        assert lost and int(lost.group(1)) > 0, "no answer was lost on purpose:\n" + out
    finally:
        cluster.close()
    print("ok")


if __name__ == "__main__":
    main()
