#!/usr/bin/env python3
"""Writes a test WAV for the l3enc benchmarks: 44.1 kHz 16-bit stereo, of
one of three kinds:
  music   (the default) a random melody of notes with harmonics and decay
          over a soft chord and some noise, each note panned on its own;
  chords  sustained three-note chords with harmonics over pink noise;
  noise   pink noise alone.
Deterministic (fixed seeds). Thirty seconds are made and repeated to the
length asked, which keeps the script quick; the encoder carries nothing over
from one block to the next that could profit from the repetition.

usage: l3enc_makewav.py [--kind music|chords|noise] out.wav [seconds]
"""
import argparse
import array
import math
import random
import struct
import sys

RATE = 44100
PIECE_SECONDS = 30


def music(frames):
    """The melody over a chord and noise: the left and right channels."""
    rng = random.Random(1995)
    left = array.array('d', bytes(8 * frames))
    right = array.array('d', bytes(8 * frames))

    note_length = RATE // 4
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    for start in range(0, frames, note_length):
        length = min(note_length * rng.choice((1, 1, 2)), frames - start)
        freq = 220.0 * 2 ** ((rng.choice(scale) + 12 * rng.randint(0, 2)) / 12)
        pan = rng.random()
        step = 2 * math.pi * freq / RATE
        decay = math.exp(-4.0 / length)
        gain = 0.3
        for i in range(length):
            phase = step * i
            v = gain * (math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.25 * math.sin(3 * phase))
            gain *= decay
            left[start + i] += v * (1 - pan)
            right[start + i] += v * pan

    # A slow chord under the melody, and noise like a room's.
    chord = [110.0, 138.6, 164.8]
    for i in range(frames):
        t = i / RATE
        pad = 0.05 * sum(math.sin(2 * math.pi * f * t) for f in chord)
        left[i] += pad + rng.uniform(-0.01, 0.01)
        right[i] += pad * 0.8 + rng.uniform(-0.01, 0.01)
    return left, right


def pink_noise(frames, rng):
    """Pink noise (3 dB less each octave), about 0.05 RMS: white noise through
    Paul Kellet's three-pole filter."""
    out = array.array('d', bytes(8 * frames))
    b0 = b1 = b2 = 0.0
    for i in range(frames):
        white = rng.uniform(-1.0, 1.0)
        b0 = 0.99765 * b0 + white * 0.0990460
        b1 = 0.96300 * b1 + white * 0.2965164
        b2 = 0.57000 * b2 + white * 1.0526913
        out[i] = 0.03 * (b0 + b1 + b2 + white * 0.1848)
    return out


def noise(frames):
    """Pink noise alone, each channel its own."""
    rng = random.Random(1997)
    return pink_noise(frames, rng), pink_noise(frames, rng)


def chords(frames):
    """Three-note chords of two seconds each, major or minor, every note with
    five harmonics and panned on its own, a short fade in and out so that a
    change of chord does not click, over pink noise."""
    rng = random.Random(1996)
    left, right = noise(frames)
    chord_length = 2 * RATE
    fade = RATE // 20
    harmonics = [(h, 0.12 / h) for h in range(1, 6)]
    for start in range(0, frames, chord_length):
        length = min(chord_length, frames - start)
        root = rng.randint(-5, 6)
        third = rng.choice((3, 4))
        for semitones in (root, root + third, root + 7):
            step = 2 * math.pi * 220.0 * 2 ** (semitones / 12) / RATE
            pan = rng.random()
            for i in range(length):
                phase = step * i
                v = sum(gain * math.sin(h * phase) for h, gain in harmonics)
                v *= min(1.0, i / fade, (length - i) / fade)
                left[start + i] += v * (1 - pan)
                right[start + i] += v * pan
    return left, right


KINDS = {'music': music, 'chords': chords, 'noise': noise}


def main():
    parser = argparse.ArgumentParser(description='Writes a test WAV for the l3enc benchmarks.')
    parser.add_argument('--kind', choices=sorted(KINDS), default='music')
    parser.add_argument('path')
    parser.add_argument('seconds', type=float, nargs='?', default=180.0)
    args = parser.parse_args()
    total_frames = int(args.seconds * RATE)
    frames = min(total_frames, PIECE_SECONDS * RATE)
    left, right = KINDS[args.kind](frames)

    samples = array.array('h', bytes(4 * frames))
    for i in range(frames):
        samples[2 * i] = max(-32768, min(32767, int(left[i] * 20000)))
        samples[2 * i + 1] = max(-32768, min(32767, int(right[i] * 20000)))
    if sys.byteorder == 'big':
        samples.byteswap()
    piece = samples.tobytes()
    repeats, rest = divmod(total_frames, frames)
    data = piece * repeats + piece[:4 * rest]
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 2, RATE, RATE * 4, 4, 16)
    header += b'data' + struct.pack('<I', len(data))
    with open(args.path, 'wb') as out:
        out.write(header)
        out.write(data)


if __name__ == '__main__':
    main()
