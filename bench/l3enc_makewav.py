#!/usr/bin/env python3
"""Writes a music-like test WAV for the l3enc benchmark: 44.1 kHz 16-bit
stereo, a random melody of notes with harmonics and decay over a soft chord
and some noise, each note panned on its own. Deterministic (fixed seed).
Thirty seconds are made and repeated to the length asked, which keeps the
script quick; the encoder carries nothing over from one block to the next
that could profit from the repetition.

usage: l3enc_makewav.py out.wav [seconds]
"""
import array
import math
import random
import struct
import sys

RATE = 44100
PIECE_SECONDS = 30


def main():
    path = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 180.0
    total_frames = int(seconds * RATE)
    frames = min(total_frames, PIECE_SECONDS * RATE)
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
    with open(path, 'wb') as out:
        out.write(header)
        out.write(data)


if __name__ == '__main__':
    main()
