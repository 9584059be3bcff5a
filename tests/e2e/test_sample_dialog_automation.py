"""The sample dialog through --automation stdio: opened by its button, closed with Escape (the
back key), opened again; the widget gallery still starts headless."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game  # noqa: E402


def is_shown(game, path):
    """Whether the object at `path` is active: the automation finds active objects only."""
    answer = game.ask(cmd="find", target={"path": path})
    return bool(answer.get("ok"))


def dialog_session():
    game = Game(["--headless", "--scene", "DialogSample"])
    try:
        game.ok(cmd="frames", count=2)
        assert not is_shown(game, "SampleDialog"), "no dialog before the tap"

        tap = game.ok(cmd="tap", target={"path": "DialogSample/OpenSampleDialog"})
        assert tap["hit"] == "DialogSample/OpenSampleDialog", tap
        game.ok(cmd="frames", count=1)
        assert is_shown(game, "SampleDialog/Content/Title")
        # The close button holds back for its count-down, showing it.
        assert game.obj("SampleDialog/Content/CloseButton/TimeDownImg/TimeDownText")["text"] == "3"

        game.ok(cmd="key", key="escape")
        game.ok(cmd="frames", count=1)
        assert not is_shown(game, "SampleDialog"), "Escape closes the dialog"

        game.ok(cmd="tap", target={"path": "DialogSample/OpenSampleDialog"})
        game.ok(cmd="frames", count=1)
        assert is_shown(game, "SampleDialog/Content/Title"), "the dialog opens again"
        # Escape again closes it again: the reopened dialog handles the back key too.
        game.ok(cmd="key", key="escape")
        game.ok(cmd="frames", count=1)
        assert not is_shown(game, "SampleDialog")
        code, err = game.quit()
        assert code == 0, err
    finally:
        game.kill()


def gallery_starts():
    game = Game(["--headless", "--scene", "Gallery"])
    try:
        game.ok(cmd="frames", count=2)
        assert is_shown(game, "Canvas/Button")
        code, err = game.quit()
        assert code == 0, err
    finally:
        game.kill()


def main():
    dialog_session()
    gallery_starts()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
