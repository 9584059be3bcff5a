#!/usr/bin/env bash
# Writes the short clips the audio tests play (assets/Audio/test_*.wav): a beep of 0.3 s and a
# tone of 0.5 s, mono 8 kHz, small enough to keep in the repository. WAV so that the silent audio
# backend of headless runs still knows each clip's length.
set -euo pipefail
out="$(dirname "$0")/../assets/Audio"
mkdir -p "$out"
sox -n -r 8000 -c 1 -b 16 "$out/test_beep.wav" synth 0.3 sine 880 fade 0 0.3 0.05 vol 0.5
sox -n -r 8000 -c 1 -b 16 "$out/test_tone.wav" synth 0.5 sine 440 fade 0.02 0.5 0.1 vol 0.5
