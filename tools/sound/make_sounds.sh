#!/usr/bin/env bash
# Generates the game's sound clips and its music loop into assets/Audio/ with sox.
#
#   tools/sound/make_sounds.sh            # every clip
#   tools/sound/make_sounds.sh music_bg   # only the named ones
#   OUT=DIR tools/sound/make_sounds.sh    # somewhere else than assets/Audio
#
# File names are the sound names the game plays ("Audio/" + name). Everything
# runs sox in repeatable mode (-R: fixed seeds for noise, plucks and dither), so
# the output is byte-identical from run to run.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="${OUT:-$(cd "$HERE/../.." && pwd)/assets/Audio}"
RATE=44100
QUALITY=4 # Vorbis quality: small files, still clean for soft tones

command -v sox >/dev/null || { echo "make_sounds: sox is missing (Debian packages sox, libsox-fmt-all)" >&2; exit 1; }

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

SOX=(sox -R -V2)
# scratch files are 32-bit float so that mixing never clips before the final level
RAW=(-r "$RATE" -c 1 -e floating-point -b 32)

# Semitones from A4 for a note name such as C4, F#5 or Bb3, in sox's "%n" form.
note() {
    local name="$1" letter acc oct idx
    letter="${name:0:1}"
    acc=""
    if [[ "${name:1:1}" == "#" || "${name:1:1}" == "b" ]]; then
        acc="${name:1:1}"
        oct="${name:2}"
    else
        oct="${name:1}"
    fi
    case "$letter" in
        C) idx=0 ;; D) idx=2 ;; E) idx=4 ;; F) idx=5 ;; G) idx=7 ;; A) idx=9 ;; B) idx=11 ;;
        *) echo "make_sounds: bad note $name" >&2; exit 1 ;;
    esac
    [[ "$acc" == "#" ]] && idx=$((idx + 1))
    [[ "$acc" == "b" ]] && idx=$((idx - 1))
    echo "%$(((oct - 4) * 12 + idx - 9))"
}

# Frequency in Hz of a note name (for partials that sox cannot name).
freq() {
    local semis="${1#%}"
    awk -v s="$semis" 'BEGIN { printf "%.3f", 440 * exp(log(2) * s / 12) }'
}

# A soft bell: fundamental plus two inharmonic partials, each dying away.
bell() { # out note length gain
    local out="$1" n="$2" len="$3" gain="$4" f
    f="$(freq "$(note "$n")")"
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/b1.wav" synth "$len" sine "$f" fade l 0.004 "$len" "$len" gain -4
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/b2.wav" synth "$len" sine "$(awk -v f="$f" 'BEGIN{printf "%.3f", f*2.0}')" fade l 0.003 "$(awk -v l="$len" 'BEGIN{print l*0.6}')" "$(awk -v l="$len" 'BEGIN{print l*0.6}')" gain -14
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/b3.wav" synth "$len" sine "$(awk -v f="$f" 'BEGIN{printf "%.3f", f*3.01}')" fade l 0.002 "$(awk -v l="$len" 'BEGIN{print l*0.3}')" "$(awk -v l="$len" 'BEGIN{print l*0.3}')" gain -20
    "${SOX[@]}" -m -v 1 "$TMP/b1.wav" -v 1 "$TMP/b2.wav" -v 1 "$TMP/b3.wav" "${RAW[@]}" "$out" gain "$gain"
}

# Glitter: a few tiny high pings spread over a short time (fixed pattern).
glitter() { # out count span gain
    local out="$1" count="$2" span="$3" gain="$4" i notes=(C8 G7 E8 A7 D8 B7 F8 C8)
    local gargs=()
    for ((i = 0; i < count; i++)); do
        bell "$TMP/g$i.wav" "${notes[$((i % 8))]}" 0.25 -6
        gargs+=("$(awk -v i="$i" -v n="$count" -v s="$span" 'BEGIN{printf "%.3f", s*i/n + 0.013*((i*7)%5)}')" "$TMP/g$i.wav")
    done
    mixat "$TMP/glitter_mix.wav" "${gargs[@]}"
    "${SOX[@]}" "$TMP/glitter_mix.wav" "${RAW[@]}" "$out" gain "$gain"
}

# Mixes files at start offsets (seconds): mixat out start1 file1 start2 file2 ...
mixat() {
    local out="$1" i=0 args=()
    shift
    while (($#)); do
        "${SOX[@]}" "$2" "$TMP/at$i.wav" pad "$1"
        args+=(-v 1 "$TMP/at$i.wav")
        i=$((i + 1))
        shift 2
    done
    if ((i == 1)); then
        cp "$TMP/at0.wav" "$out"
    else
        "${SOX[@]}" -m "${args[@]}" "${RAW[@]}" "$out"
    fi
}

encode() { # wav name
    "${SOX[@]}" "$1" -C "$QUALITY" "$OUT/$2.ogg"
    echo "$2: $(soxi -D "$OUT/$2.ogg")s, $(stat -c %s "$OUT/$2.ogg") bytes"
}

# ----------------------------------------------------------------- effects

sound_button_click() {
    # a short, soft wooden tick: a falling blip over a breath of filtered noise
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/c1.wav" synth 0.07 sine 1500-650 fade q 0.002 0.07 0.06 gain -5
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/c2.wav" synth 0.03 pinknoise fade q 0.001 0.03 0.028 highpass 1800 gain -16
    "${SOX[@]}" -m -v 1 "$TMP/c1.wav" -v 1 "$TMP/c2.wav" "${RAW[@]}" "$TMP/click.wav" gain -n -4
    encode "$TMP/click.wav" sound_button_click
}

sound_egg_buy() {
    # a round, bubbly pop that rises in pitch
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/p1.wav" synth 0.12 sine 260-880 fade q 0.003 0.12 0.08 gain -3
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/p2.wav" synth 0.1 sine 520-1760 fade q 0.002 0.1 0.08 gain -15
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/p3.wav" synth 0.02 pinknoise fade q 0.001 0.02 0.018 lowpass 3000 gain -18
    "${SOX[@]}" -m -v 1 "$TMP/p1.wav" -v 1 "$TMP/p2.wav" -v 1 "$TMP/p3.wav" "${RAW[@]}" "$TMP/pop.wav" pad 0 0.15 reverb 20 50 30 gain -n -3 fade 0 0.27 0.08
    encode "$TMP/pop.wav" sound_egg_buy
}

sound_egg_merge() {
    # two bright bell notes a fifth apart, the second right after the first
    bell "$TMP/m1.wav" E6 0.5 -2
    bell "$TMP/m2.wav" B6 0.6 -3
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/m3.wav" synth 0.09 sine 400-1200 fade q 0.003 0.09 0.06 gain -12
    mixat "$TMP/merge_dry.wav" 0 "$TMP/m3.wav" 0.02 "$TMP/m1.wav" 0.11 "$TMP/m2.wav"
    "${SOX[@]}" "$TMP/merge_dry.wav" "$TMP/merge.wav" pad 0 0.4 reverb 35 50 60 gain -n -3 fade 0 1.0 0.3
    encode "$TMP/merge.wav" sound_egg_merge
}

sound_egg_newlevel() {
    # a rising major arpeggio with a sparkling tail
    local i=0 args=() t
    for n in C5 E5 G5 C6 E6 G6; do
        bell "$TMP/nl$i.wav" "$n" 0.9 -4
        t="$(awk -v i="$i" 'BEGIN{printf "%.3f", i*0.085}')"
        args+=("$t" "$TMP/nl$i.wav")
        i=$((i + 1))
    done
    bell "$TMP/nlc.wav" C7 1.2 -8
    args+=(0.55 "$TMP/nlc.wav")
    glitter "$TMP/nls.wav" 7 0.8 -14
    args+=(0.5 "$TMP/nls.wav")
    mixat "$TMP/nl_dry.wav" "${args[@]}"
    "${SOX[@]}" "$TMP/nl_dry.wav" "$TMP/newlevel.wav" pad 0 0.5 reverb 45 50 70 gain -n -3 fade 0 2.0 0.5
    encode "$TMP/newlevel.wav" sound_egg_newlevel
}

sound_claim_reward() {
    # a coin jingle: two quick metallic notes and a glittering shimmer
    bell "$TMP/r1.wav" B5 0.35 -3
    bell "$TMP/r2.wav" E6 0.7 -2
    bell "$TMP/r3.wav" B6 0.6 -9
    glitter "$TMP/r4.wav" 5 0.45 -15
    mixat "$TMP/claim_dry.wav" 0 "$TMP/r1.wav" 0.08 "$TMP/r2.wav" 0.1 "$TMP/r3.wav" 0.12 "$TMP/r4.wav"
    "${SOX[@]}" "$TMP/claim_dry.wav" "$TMP/claim.wav" pad 0 0.3 reverb 30 50 50 gain -n -3 fade 0 1.0 0.3
    encode "$TMP/claim.wav" sound_claim_reward
}

sound_egg_break() {
    # a shell cracking: a dull knock, then a few dry crackles
    "${SOX[@]}" -n "${RAW[@]}" "$TMP/k0.wav" synth 0.09 sine 180-70 fade q 0.002 0.09 0.07 gain -4
    local args=(0 "$TMP/k0.wav") i t
    for i in 1 2 3 4 5; do
        t="$(awk -v i="$i" 'BEGIN{printf "%.3f", 0.015 + i*i*0.011}')"
        "${SOX[@]}" -n "${RAW[@]}" "$TMP/k$i.wav" synth 0.035 whitenoise fade q 0.001 0.035 0.03 \
            bandpass "$((1400 + i * 450))" 900 gain "$((-6 - i * 2))"
        args+=("$t" "$TMP/k$i.wav")
    done
    mixat "$TMP/break_dry.wav" "${args[@]}"
    "${SOX[@]}" "$TMP/break_dry.wav" "$TMP/break.wav" lowpass 6500 pad 0 0.2 reverb 15 50 30 gain -n -3 fade 0 0.5 0.15
    encode "$TMP/break.wav" sound_egg_break
}

# ----------------------------------------------------------------- music

# A calm loop in F major, 90 beats per minute, 12 bars of 4/4 = 32 s: a soft
# pad, a plucked bass, a quiet plucked arpeggio and a bell melody. Each bar is
# rendered with everything that starts in it; the bars are mixed at their
# offsets, reverb is added, and the tail that rings past the end is folded back
# onto the start, so the loop joins without a gap or a click.
BEAT=0.6666667
EIGHTH=0.3333333
BAR=2.6666667
BARS=12
LOOP=32

CHORDS=(F Am Bb C F Am Bb C Dm Am Bb C)
declare -A PAD=([F]="F3 A3 C4" [Am]="E3 A3 C4" [Bb]="F3 Bb3 D4" [C]="E3 G3 C4" [Dm]="F3 A3 D4")
declare -A BASS=([F]="F2 C3" [Am]="A2 E3" [Bb]="Bb2 F3" [C]="C3 G2" [Dm]="D3 A2")
declare -A ARP=([F]="F4 C5 A4 C5" [Am]="A4 E5 C5 E5" [Bb]="Bb4 F5 D5 F5" [C]="C5 G5 E5 G5" [Dm]="D5 A5 F5 A5")
# melody per bar: eighth:length:note, ...
MELODY=(
    "0:2:A5 2:2:C6 4:1:A5 5:1:G5 6:2:F5"
    "0:3:E5 3:1:G5 4:4:A5"
    "0:2:D6 2:2:C6 4:2:A5 6:2:F5"
    "0:3:G5 3:1:A5 4:4:G5"
    "0:2:A5 2:2:C6 4:1:D6 5:1:C6 6:2:A5"
    "0:2:C6 2:2:E6 4:4:C6"
    "0:2:D6 2:1:C6 3:1:A5 4:2:F5 6:2:G5"
    "0:4:E5 4:2:G5 6:2:C6"
    "0:3:F5 3:1:E5 4:4:D5"
    "0:3:E5 3:1:G5 4:4:A5"
    "0:2:Bb5 2:2:A5 4:2:F5 6:2:D5"
    "0:4:E5 4:4:G5"
)

at() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.4f", a*b}'; }

music_bg() {
    local b chord k n args i=0 parts=() start len t spec
    for ((b = 0; b < BARS; b++)); do
        chord="${CHORDS[$b]}"
        args=()
        # pad: the chord swells in and fades out past the bar line
        k=0
        for n in ${PAD[$chord]}; do
            "${SOX[@]}" -n "${RAW[@]}" "$TMP/pad$k.wav" synth 3.6 triangle "$(note "$n")" \
                lowpass 900 fade q 0.7 3.6 1.4 gain -21
            args+=(0 "$TMP/pad$k.wav")
            k=$((k + 1))
        done
        # bass on beats one and three
        k=0
        for n in ${BASS[$chord]}; do
            "${SOX[@]}" -n "${RAW[@]}" "$TMP/bass$k.wav" synth 1.6 pluck "$(note "$n")" \
                lowpass 700 fade q 0.005 1.6 0.6 gain -7
            args+=("$(at $((k * 2)) $BEAT)" "$TMP/bass$k.wav")
            k=$((k + 1))
        done
        # a quiet arpeggio on every beat
        k=0
        for n in ${ARP[$chord]}; do
            "${SOX[@]}" -n "${RAW[@]}" "$TMP/arp$k.wav" synth 1.2 pluck "$(note "$n")" \
                lowpass 2500 fade q 0.003 1.2 0.7 gain -19
            args+=("$(at $k $BEAT)" "$TMP/arp$k.wav")
            k=$((k + 1))
        done
        # the melody
        k=0
        for spec in ${MELODY[$b]}; do
            IFS=: read -r start len n <<<"$spec"
            t="$(awk -v l="$len" -v e="$EIGHTH" 'BEGIN{printf "%.3f", l*e + 0.9}')"
            bell "$TMP/mel$k.wav" "$n" "$t" -9
            args+=("$(at "$start" $EIGHTH)" "$TMP/mel$k.wav")
            k=$((k + 1))
        done
        mixat "$TMP/bar$b.wav" "${args[@]}"
        parts+=("$(at $b $BAR)" "$TMP/bar$b.wav")
    done
    # mixat reuses its scratch names, so mix the bars in a second pass
    local margs=()
    for ((i = 0; i < ${#parts[@]}; i += 2)); do
        "${SOX[@]}" "${parts[$((i + 1))]}" "$TMP/placed$i.wav" pad "${parts[$i]}"
        margs+=(-v 1 "$TMP/placed$i.wav")
    done
    "${SOX[@]}" -m "${margs[@]}" "${RAW[@]}" "$TMP/song_dry.wav"
    "${SOX[@]}" "$TMP/song_dry.wav" "$TMP/song_wet.wav" pad 0 4 reverb 50 50 80
    # fold the ringing tail back onto the start
    "${SOX[@]}" "$TMP/song_wet.wav" "$TMP/head.wav" trim 0 "$LOOP"
    "${SOX[@]}" "$TMP/song_wet.wav" "$TMP/tail.wav" trim "$LOOP"
    "${SOX[@]}" -m -v 1 "$TMP/head.wav" -v 1 "$TMP/tail.wav" "${RAW[@]}" "$TMP/loop.wav" gain -n -4
    "${SOX[@]}" "$TMP/loop.wav" "$TMP/loop_exact.wav" trim 0 "$LOOP"
    encode "$TMP/loop_exact.wav" music_bg
}

ALL=(sound_button_click sound_egg_buy sound_egg_merge sound_egg_newlevel sound_claim_reward sound_egg_break music_bg)
WANT=("$@")
((${#WANT[@]})) || WANT=("${ALL[@]}")
for w in "${WANT[@]}"; do
    if [[ " ${ALL[*]} " != *" $w "* ]]; then
        echo "make_sounds: unknown sound $w (known: ${ALL[*]})" >&2
        exit 1
    fi
    "$w"
done
