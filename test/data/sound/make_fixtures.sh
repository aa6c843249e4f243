#!/bin/sh
# Makes the compressed sound fixtures from generated sines:
#   sine440_22050_mono.mp3   3.2 s, 440 Hz, mono, 22050 Hz, 16 kbit/s CBR
#   sine_11025_stereo.ogg    2.0 s, 440 Hz left and 880 Hz right, 11025 Hz
# Needs python3, lame and oggenc. Run from anywhere; writes beside itself.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" <<'PY'
import math, struct, sys, wave
out = sys.argv[1]

def write(name, rate, seconds, freqs):
    frames = int(rate * seconds)
    w = wave.open(out + "/" + name, "wb")
    w.setnchannels(len(freqs))
    w.setsampwidth(2)
    w.setframerate(rate)
    data = bytearray()
    for i in range(frames):
        for f in freqs:
            data += struct.pack("<h", int(16000 * math.sin(2 * math.pi * f * i / rate)))
    w.writeframes(bytes(data))
    w.close()

write("mono.wav", 22050, 3.2, [440])
write("stereo.wav", 11025, 2.0, [440, 880])
PY

# -t: no info tag frame, so that every frame holds sound.
lame --quiet -t -m m -b 16 --cbr --resample 22.05 --noreplaygain "$tmp/mono.wav" "$here/sine440_22050_mono.mp3"
oggenc --quiet -q 0 -o "$here/sine_11025_stereo.ogg" "$tmp/stereo.wav"
