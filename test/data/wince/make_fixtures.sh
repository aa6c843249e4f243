#!/bin/sh
# Makes the tiny Ogg Vorbis tracks of the handheld audio-rate test: a tenth
# of a second of a 440 Hz tone at 22050 Hz and at 44100 Hz.
set -e
cd "$(dirname "$0")"
for rate in 22050 44100; do
	python3 - "$rate" > tone.raw <<'PY'
import math, struct, sys
rate = int(sys.argv[1])
n = rate // 10
sys.stdout.buffer.write(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(n)))
PY
	oggenc -Q -r -B 16 -C 1 -R "$rate" -q 0 -o "track_$rate.ogg" tone.raw
done
rm -f tone.raw
