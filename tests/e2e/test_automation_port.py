"""The automation's outside edges: an over-long stdio line gets its answer and the game goes on;
the TCP port takes commands only after the token the game printed and wrote to a private file,
and a client that never reads its answers cannot stall the game for the next one."""

import json
import os
import re
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import ASSETS, Game, game_binary  # noqa: E402


def long_stdio_line():
    with tempfile.TemporaryDirectory() as data:
        game = Game(["--headless", "--scene", "Gallery", "--data-dir", data])
        try:
            game.proc.stdin.write('{"cmd": "frames", "pad": "' + "x" * (3 << 20) + '"}\n')
            game.proc.stdin.flush()
            answer = json.loads(game.proc.stdout.readline())
            assert not answer["ok"] and "longer than" in answer["error"], answer
            assert game.ok(cmd="frames", count=1, id=7)["id"] == 7
            code, err = game.quit()
            assert code == 0, err
        finally:
            game.kill()


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.file = self.sock.makefile("r", encoding="utf-8")

    def send(self, **command):
        self.sock.sendall((json.dumps(command) + "\n").encode())

    def ask(self, **command):
        self.send(**command)
        line = self.file.readline()
        return json.loads(line) if line else None

    def close(self):
        self.file.close()
        self.sock.close()


def start_on_port(data):
    proc = subprocess.Popen([game_binary(), "--headless", "--scene", "Gallery", "--automation",
                             "0", "--assets", ASSETS, "--data-dir", data],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    port = token = None
    deadline = time.time() + 30
    while (port is None or token is None) and time.time() < deadline:
        line = proc.stderr.readline()
        if not line:
            break
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        port = int(m.group(1)) if m else port
        m = re.search(r"Automation token: (\w+)", line)
        token = m.group(1) if m else token
    assert port and token, "no port or token on stderr"
    # Keep reading, so the game never waits on a full pipe.
    threading.Thread(target=proc.stderr.read, daemon=True).start()
    return proc, port, token


def token_and_stalled_client():
    with tempfile.TemporaryDirectory() as data:
        proc, port, token = start_on_port(data)
        try:
            token_file = os.path.join(data, "automation.token")
            with open(token_file) as f:
                assert f.read().strip() == token
            assert stat.S_IMODE(os.stat(token_file).st_mode) == 0o600

            # No token, a wrong one, or a command first: one refusal, then the door closes.
            for first in ({"cmd": "screenshot", "file": os.path.join(data, "x.png")},
                          {"token": "0" * len(token)}, {"token": 12}):
                c = Client(port)
                c.send(**first)
                answer = json.loads(c.file.readline())
                assert not answer["ok"] and "token" in answer["error"], answer
                assert c.file.readline() == "", "the connection stays open"
                c.close()
            assert not os.path.exists(os.path.join(data, "x.png"))

            # A client that sends and never reads: its answers pile up until it is dropped.
            greedy = Client(port)
            assert greedy.ask(token=token)["ok"]
            for _ in range(300):
                greedy.send(cmd="dump")
            # The next client is served: the frame loop never waited on the first. (A blocked
            # loop would never answer; the bound only keeps a failure from hanging the run, and is
            # wide because the game may still be working through the first client's dumps.)
            c = Client(port)
            assert c.ask(token=token)["ok"]
            started = time.time()
            assert c.ask(cmd="frames", count=1)["ok"]
            assert time.time() - started < 60
            assert c.ask(cmd="quit")["ok"]
            greedy.close()
            c.close()
            proc.wait(timeout=30)
            assert proc.returncode == 0
            assert not os.path.exists(token_file), "the token outlives the game"
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def main():
    for case in (long_stdio_line, token_and_stalled_client):
        case()
        print("ok", case.__name__)


if __name__ == "__main__":
    main()
