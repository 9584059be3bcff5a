"""The cash storm across three server processes on one PostgreSQL database: players apply, bind
WeChat, buy with diamonds and claim tasks, spread over the processes, while operators pay and
reject from the command line; the first process is killed mid-storm and its unanswered requests
go to the others. The storm's check of the store must hold: nothing answered is lost, nothing is
paid twice, no union id is on two accounts."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import PgCluster, game_binary, limit_run  # noqa: E402


def main():
    limit_run(280, "the storm across server processes")
    cluster = PgCluster()
    try:
        store = cluster.database("storm_%d" % os.getpid())
        storm = os.path.join(os.path.dirname(game_binary()), "eggidle-cash-storm")
        run = subprocess.run([storm, "--servers", "3", "--db", store, "--clients", "20",
                              "--rounds", "40", "--operators", "2", "--kill-after", "300"],
                             capture_output=True, text=True, timeout=270)
        out = run.stdout + run.stderr
        print(out)
        assert run.returncode == 0, out
        assert "(killed)" in out, out
        checks = [line for line in out.splitlines() if line.strip().startswith("check ")]
        assert len(checks) == 7 and all(line.endswith(" ok") for line in checks), out
    finally:
        cluster.close()
    print("ok")


if __name__ == "__main__":
    main()
