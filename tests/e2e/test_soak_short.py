"""A short run of the soak tool: the game is SIGKILLed at random moments a few times and every
save it leaves behind must be whole and no older than the last minute of play."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import ASSETS, SOURCE_DIR, game_binary  # noqa: E402


def main():
    run = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tools", "soak.py"), "--game",
                          game_binary(), "--assets", ASSETS, "--kills", "12", "--seed", "7"],
                         capture_output=True, text=True, timeout=240)
    print(run.stdout)
    assert run.returncode == 0, run.stdout + run.stderr
    assert '"progressed": 0' not in run.stdout, "no kill found progress to keep"


if __name__ == "__main__":
    main()
