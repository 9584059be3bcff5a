"""The installed game: `cmake --install` into a temporary DESTDIR, then the installed programs,
started from elsewhere, find their assets beside themselves (../share/eggidle), play to the main
scene, answer `tables` and `records`, read the player's settings override, and leave the
installation exactly as it was. The desktop entry and the AppStream metainfo pass their
validators."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game, game_binary, wait_for  # noqa: E402


def text_of(game, ref):
    answer = game.ask(cmd="find", target={"ref": ref})
    return answer["object"].get("text") if answer.get("ok") else None


def snapshot(root):
    """Every file under root with its size and modification time."""
    out = {}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(top, name)
            st = os.lstat(path)
            out[os.path.relpath(path, root)] = (st.st_size, st.st_mtime_ns)
    return out


def main():
    build_dir = os.path.dirname(os.path.dirname(os.path.abspath(game_binary())))
    tmp = tempfile.mkdtemp(prefix="eggidle-install-")
    try:
        dest = os.path.join(tmp, "dest")
        env = dict(os.environ, DESTDIR=dest)
        subprocess.run(["cmake", "--install", build_dir, "--prefix", "/usr"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        usr = os.path.join(dest, "usr")
        for rel in ("bin/eggidle", "bin/eggidle-server", "share/eggidle/settings.json",
                    "share/eggidle/scenes/Main.json", "share/applications/eggidle.desktop",
                    "share/icons/hicolor/48x48/apps/eggidle.png",
                    "share/icons/hicolor/256x256/apps/eggidle.png",
                    "share/metainfo/io.github.eggidle.eggidle.metainfo.xml",
                    "share/man/man6/eggidle.6.gz", "share/man/man6/eggidle-server.6.gz",
                    "share/doc/eggidle/copyright"):
            assert os.path.exists(os.path.join(usr, rel)), "not installed: " + rel

        subprocess.run(["desktop-file-validate",
                        os.path.join(usr, "share/applications/eggidle.desktop")], check=True)
        subprocess.run(["appstreamcli", "validate", "--no-net", os.path.join(
            usr, "share/metainfo/io.github.eggidle.eggidle.metainfo.xml")], check=True,
            stdout=subprocess.DEVNULL)

        # A player's machine: nothing of the checkout in reach, a home of its own with a
        # settings override.
        elsewhere = os.path.join(tmp, "elsewhere")
        home = os.path.join(tmp, "home")
        os.makedirs(elsewhere)
        os.makedirs(os.path.join(home, ".config", "eggidle"))
        with open(os.path.join(home, ".config", "eggidle", "settings.json"), "w") as f:
            json.dump({"localServer": {"startDiamonds": 4321}}, f)
        player = {k: v for k, v in os.environ.items()
                  if k not in ("EGGIDLE_ASSETS", "EGGIDLE_SOURCE_DIR", "XDG_DATA_HOME",
                               "XDG_CONFIG_HOME")}
        player["HOME"] = home
        before = snapshot(usr)

        game = os.path.join(usr, "bin", "eggidle")
        play = Game(["--headless"], env=player, binary=game, cwd=elsewhere)
        try:
            # The boot: splash, loading (tables, login to the embedded server), the main scene
            # with the server's diamonds, which took the player's override.
            wait_for(play, "the main scene", lambda: text_of(play, "DiamondPanel.diamondText"))
            wait_for(play, "the server's diamonds",
                     lambda: text_of(play, "DiamondPanel.diamondText") == "4321")
            code, err = play.quit()
            assert code == 0, "installed game failed: %d\n%s" % (code, err)
        finally:
            play.kill()

        data = os.path.join(home, ".local", "share", "eggidle")
        assert os.path.exists(os.path.join(data, "prefs.db")), "the save is not in the XDG dir"
        records = subprocess.run([game, "records"], cwd=elsewhere, env=player,
                                 capture_output=True, text=True, timeout=60)
        assert records.returncode == 0, records.stderr
        assert json.loads(records.stdout)["UserInfo"]["diamond"] == 4321, records.stdout

        tables = subprocess.run([game, "tables"], cwd=elsewhere, env=player,
                                capture_output=True, text=True, timeout=60)
        assert tables.returncode == 0, tables.stderr
        assert json.loads(tables.stdout), "no tables"

        # The installed server finds the installed settings too.
        server = subprocess.Popen([os.path.join(usr, "bin", "eggidle-server"), "--port", "0",
                                   "--db", os.path.join(tmp, "server.db")], cwd=elsewhere,
                                  env=player, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True)
        try:
            line = server.stdout.readline()
            assert "listening on http://127.0.0.1:" in line, line + server.stderr.read()
        finally:
            server.send_signal(signal.SIGTERM)
            server.communicate(timeout=60)
        assert server.returncode == 0, server.returncode

        assert snapshot(usr) == before, "the game wrote into its installation"
        assert not os.listdir(elsewhere), "the game wrote into its working directory"
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
