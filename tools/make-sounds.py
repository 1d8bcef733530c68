#!/usr/bin/env python3
"""Writes the console's cue sounds (16-bit mono WAV) into resources/sounds/.

The files are committed; run this again only to change how the cues sound.
"""
import math
import struct
import wave
from pathlib import Path

RATE = 22050
OUT = Path(__file__).resolve().parent.parent / "resources" / "sounds"


def tone(freq, seconds, volume=0.45, shape="sine"):
    n = int(RATE * seconds)
    fade = int(RATE * 0.008)
    out = []
    for i in range(n):
        t = i / RATE
        if shape == "square":
            v = 1.0 if math.sin(2 * math.pi * freq * t) >= 0 else -1.0
            v *= 0.5
        else:
            v = math.sin(2 * math.pi * freq * t)
        env = min(1.0, i / fade, (n - 1 - i) / fade) if fade else 1.0
        out.append(v * volume * env)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    OUT.mkdir(parents=True, exist_ok=True)
    with wave.open(str(OUT / name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("success.wav", tone(880, 0.08) + silence(0.02) + tone(1320, 0.12))
write("noreply.wav", tone(330, 0.35, volume=0.4))
write("badreply.wav", tone(220, 0.09, 0.35, "square") + silence(0.05) + tone(220, 0.09, 0.35, "square"))
write("default.wav", tone(660, 0.15))
