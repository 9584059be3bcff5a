"""The game's sound, heard through SDL's file-writing audio driver: in a real window under Xvfb
with SDL_AUDIODRIVER=disk, everything the mixer plays lands in a raw file (16-bit stereo at
44.1 kHz). In that stream the music plays from the start, a quick-buy's effect sounds over it, and
the settings panel's music switch silences it."""

import array
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import (ASSETS, Game, have_xvfb, limit_run, seed_finished_guide,  # noqa: E402
                         start_xvfb)

RATE = 44100
FRAME = 4  # bytes of one stereo frame


def decode(clip):
    """A clip of assets/Audio decoded by sox to mono 16-bit samples at the mixer's rate."""
    raw = subprocess.run(["sox", os.path.join(ASSETS, "Audio", clip + ".ogg"), "-t", "raw", "-e",
                          "signed", "-b", "16", "-c", "1", "-r", str(RATE), "-"],
                         check=True, capture_output=True, timeout=60).stdout
    return array.array("h", raw)


def left(stream, start, end):
    """The left channel of stream frames [start, end)."""
    return stream[2 * max(start, 0):2 * max(end, 0):2]


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def correlation(a, b):
    n = min(len(a), len(b))
    ab = sum(a[i] * b[i] for i in range(n))
    aa = sum(a[i] * a[i] for i in range(n))
    bb = sum(b[i] * b[i] for i in range(n))
    return ab / math.sqrt(aa * bb) if aa and bb else 0.0


def frames_written(path):
    return os.path.getsize(path) // FRAME if os.path.exists(path) else 0


def first_audible(stream):
    """The first stream frame whose left sample is above the silence, or None."""
    return next((i for i in range(len(stream) // 2) if abs(stream[2 * i]) > 200), None)


def wait_for_music(path, seconds, limit=60):
    """Waits until the recording holds `seconds` of sound after its first audible frame. The
    stream runs from the moment the device opens, the music from the main scene's start: on a
    loaded machine the boot between them takes longer, so a fixed sleep may leave less music
    before the buy than the checks below look at."""
    deadline = time.time() + limit
    while True:
        with open(path, "rb") as f:
            data = f.read()
        stream = array.array("h", data[:len(data) // FRAME * FRAME])
        start = first_audible(stream)
        if start is not None and len(stream) // 2 - start >= seconds * RATE:
            return
        assert time.time() < deadline, "no %.1f s of music in the stream after %d s" % (
            seconds, limit)
        time.sleep(0.1)


def main():
    limit_run(240, "the sound test")
    if not have_xvfb():
        print("skipped: Xvfb or xdotool missing (scripts/setup.sh installs them)")
        return
    xvfb, env = start_xvfb()
    game = None
    try:
        with tempfile.TemporaryDirectory() as data:
            out = os.path.join(data, "mixer.raw")
            env = dict(env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
            player = os.path.join(data, "player")
            seed_finished_guide(player)  # the guide's overlay would cover the settings panel
            game = Game(["--data-dir", player], env=env)
            game.ok(cmd="frames", count=5)
            wait_for_music(out, 1.0)

            # A buy while the music plays.
            coins_before = game.ok(cmd="find", target={"ref": "MoneyPanel.moneyText"})
            tapped_at = frames_written(out)  # nothing but the music before this
            game.ok(cmd="tap", target={"ref": "QuickBuyButton"})
            bought_at = frames_written(out)
            time.sleep(1.0)
            assert game.ok(cmd="find", target={"ref": "MoneyPanel.moneyText"}) != coins_before, \
                "the quick-buy bought nothing"

            # The music switch of the settings panel.
            game.ok(cmd="tap", target={"ref": "SettingPanel.settingBtn"})
            game.ok(cmd="tap", target={"ref": "SettingPanel.musicBtn"})
            muted_at = frames_written(out)
            time.sleep(1.5)
            end = frames_written(out)
            code, err = game.quit()
            assert code == 0, err

            with open(out, "rb") as f:
                stream = array.array("h", f.read())
    finally:
        if game:
            game.kill()
        xvfb.terminate()
        xvfb.wait()

    assert sys.byteorder == "little", "the mixer writes the machine's byte order"
    # The music: the stream starts silent and then carries music_bg sample for sample, on
    # both channels, from its first audible sample on.
    music = decode("music_bg")
    first_loud = first_audible(stream)
    first_loud_music = next(i for i, s in enumerate(music) if abs(s) > 200)
    rough = first_loud - first_loud_music
    # The decoders may place the first audible sample a few samples apart: take the best fit.
    probe = left(stream, first_loud, first_loud + RATE // 5)
    offset = max(range(rough - 16, rough + 17), key=lambda o: correlation(
        probe, [music[(i - o) % len(music)] for i in range(first_loud, first_loud + RATE // 5)]))
    before_buy = (tapped_at - 2 * RATE // 3, tapped_at)
    assert before_buy[0] >= first_loud, "less than 2/3 s of music before the buy"
    heard = left(stream, *before_buy)
    assert rms(heard) > 300, "the music is silent (rms %.0f)" % rms(heard)
    played = [music[(i - offset) % len(music)] for i in range(*before_buy)]
    assert correlation(heard, played) > 0.98, \
        "what plays is not the music (correlation %.3f)" % correlation(heard, played)
    right = stream[2 * before_buy[0] + 1:2 * before_buy[1]:2]
    assert list(right) == list(heard), "the music differs between the channels"

    # The buy: what sounds besides the music around the tap is the buy's effect. The board plays
    # it twice, the second time a frame later (which cuts the first short), so of the places
    # where the effect's start appears the one that fits the whole effect is taken.
    buy = decode("sound_egg_buy")
    window = (tapped_at, bought_at + RATE)
    heard = left(stream, *window)
    residual = [s - music[(i - offset) % len(music)] for i, s in zip(range(*window), heard)]
    clipped = [abs(s) >= 32767 for s in heard]  # the mixer saturates: no residual there
    onset = next((i for i, s in enumerate(residual) if abs(s) > 1500), None)
    assert onset is not None, "no effect over the music after the buy"
    quiet = residual[:max(onset - 64, 0)]
    assert rms(quiet) < 100, "the music alone differs from music_bg (rms %.0f)" % rms(quiet)
    head = len(buy) // 20  # the first 13 ms of the effect
    starts = [lag for lag in range(max(onset - 64, 0), min(onset + RATE // 3, len(residual) - head))
              if correlation(residual[lag:lag + head], buy[:head]) > 0.95]
    assert starts, "the effect's start is not in the stream"

    def fit(lag):
        kept = [(r, b) for r, b, c in zip(residual[lag:], buy, clipped[lag:]) if not c]
        return correlation([r for r, _ in kept], [b for _, b in kept])

    best = max(fit(lag) for lag in starts)
    assert best > 0.95, "the sound over the music is not the buy's effect (%.3f)" % best

    # The switch: from half a second after the tap (its click has died away) the stream is
    # silence.
    after = left(stream, muted_at + RATE // 2, end)
    assert len(after) > RATE // 2, "too little sound after the switch"
    assert max(abs(s) for s in after) <= 1, "the music still plays after its switch is off"
    print("sound through the disk driver: ok")


if __name__ == "__main__":
    main()
