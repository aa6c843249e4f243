#ifndef TEST_ENGINES_KYRA_EUPHONY_WRITER_H
#define TEST_ENGINES_KYRA_EUPHONY_WRITER_H

// The FM-Towns release's sound files, hand-assembled:
//
//   EuphonyTrack t;                          // event track 0 on MIDI channel 0
//   t.program(0, 0, 0).note(0, 0, 60, 100, 240).bar(0x33).end();
//   TownsMusicWriter pak;                    // "twmusic.pak": instruments, tracks
//   pak.track(0x4000, t.bytes());
//   game.writeFile("twmusic.pak", pak.bytes());
//
//   TownsSfxWriter sfx;                      // "TW_INTRO.SFX" and the others
//   sfx.raw(15, samples, 1102, 60);          // effect 15: raw, 1102 tens of Hz, root 60
//
// The events are the track's own (6 bytes, a note 12), the tables those
// the parser reads; every table starts with event track 0 enabled on MIDI
// channel 0, which is marked used. Parts of the music file are packed in
// Format 80 by the kit's encoder.

#include "common/types.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <vector>

class EuphonyTrack {
public:
	EuphonyTrack() : _data(0x806, 0) {
		enable(0, 0);
		_data[0x804] = 0x33;
		_data[0x805] = 90;
	}
	// Event track t enabled, playing on MIDI channel c (marked used).
	EuphonyTrack &enable(int t, int c, int velocityAdjust = 0, int noteMask = 0) {
		_data[0x354 + t] = 1;
		_data[0x374 + c] = 1;
		_data[0x394 + t] = (byte)c;
		_data[0x3B4 + t] = (byte)velocityAdjust;
		_data[0x3D4 + t] = (byte)noteMask;
		return *this;
	}
	EuphonyTrack &disable(int t) {
		_data[0x354 + t] = 0;
		return *this;
	}
	EuphonyTrack &voices(const std::vector<int> &fm, const std::vector<int> &wave) {
		for (size_t i = 0; i < fm.size(); ++i)
			_data[0x6D4 + i] = (byte)fm[i];
		for (size_t i = 0; i < wave.size(); ++i)
			_data[0x6DA + i] = (byte)wave[i];
		return *this;
	}
	EuphonyTrack &tempoValue(int v) {
		_data[0x805] = (byte)v;
		return *this;
	}
	EuphonyTrack &firstStep(int s) {
		_data[0x804] = (byte)s;
		return *this;
	}
	EuphonyTrack &note(int t, int time, int note, int velocity, int duration) {
		event({ 0x90, (byte)t, (byte)(time & 0x7F), (byte)(time >> 7), (byte)note, (byte)velocity, 0, (byte)(duration & 15),
		        (byte)((duration >> 4) & 15), (byte)((duration >> 8) & 15), (byte)((duration >> 12) & 15), 0 });
		return *this;
	}
	EuphonyTrack &program(int t, int time, int program) { return channelEvent(0xC0, t, time, program, 0); }
	EuphonyTrack &controller(int t, int time, int c, int v) { return channelEvent(0xB0, t, time, c, v); }
	EuphonyTrack &channelEvent(byte cmd, int t, int time, int p1, int p2) {
		return event({ cmd, (byte)t, (byte)(time & 0x7F), (byte)(time >> 7), (byte)p1, (byte)p2 });
	}
	EuphonyTrack &bar(int nextStep) { return event({ 0xF2, (byte)nextStep, 0, 0, 0, 0 }); }
	EuphonyTrack &tempo(int value) { return event({ 0xF8, 0, 0, 0, (byte)(value & 0x7F), (byte)(value >> 7) }); }
	// The end of the track, time ticks into the bar.
	EuphonyTrack &end(int time = 0) { return event({ 0xFE, 0, (byte)(time & 0x7F), (byte)(time >> 7), 0, 0 }); }
	EuphonyTrack &event(const std::vector<byte> &bytes) {
		_data.insert(_data.end(), bytes.begin(), bytes.end());
		return *this;
	}
	const std::vector<byte> &bytes() const { return _data; }

private:
	std::vector<byte> _data;
};

// An FM instrument of 48 bytes: only operator 0 sounds, a sine at the
// note's pitch.
inline std::vector<byte> townsSineInstrument() {
	std::vector<byte> r(48, 0);
	for (int slot = 0; slot < 4; ++slot) {
		r[8 + slot] = 1;
		r[12 + slot] = slot == 0 ? 0 : 127;
		r[16 + slot] = 31;
		r[28 + slot] = 15;
	}
	r[32] = 7;
	return r;
}

// A wave instrument record of 128 bytes: its eight splits' top notes, wave
// ids and one envelope for all {total, attack, decay, sustain level,
// sustain rate, release, key offset}.
inline std::vector<byte> townsWaveInstrument(const std::vector<uint16> &topNotes, const std::vector<uint32> &waveIds,
                                             const std::vector<byte> &envelope) {
	std::vector<byte> r(128, 0);
	memcpy(r.data(), "WAVEINST", 8);
	for (int i = 0; i < 8; ++i) {
		r[16 + 2 * i] = (byte)topNotes[i];
		r[17 + 2 * i] = (byte)(topNotes[i] >> 8);
		for (int b = 0; b < 4; ++b)
			r[32 + 4 * i + b] = (byte)(waveIds[i] >> (8 * b));
		for (size_t e = 0; e < envelope.size() && e < 8; ++e)
			r[64 + 8 * i + e] = envelope[e];
	}
	return r;
}

// A wave sound: its 32-byte header and samples in sign and magnitude.
inline std::vector<byte> townsWaveSound(byte id, const std::vector<int8> &samples, uint32 loopStart, uint32 loopLength,
                                        uint16 rate, byte baseNote) {
	std::vector<byte> r(32, 0);
	memcpy(r.data(), "WAVESND ", 8);
	r[8] = id;
	auto le32 = [&](size_t at, uint32 v) {
		for (int b = 0; b < 4; ++b)
			r[at + b] = (byte)(v >> (8 * b));
	};
	le32(12, (uint32)samples.size());
	le32(16, loopStart);
	le32(20, loopLength);
	r[24] = (byte)rate;
	r[25] = (byte)(rate >> 8);
	r[28] = baseNote;
	for (int8 s : samples)
		r.push_back(s >= 0 ? (byte)(0x80 | s) : (byte)(-s));
	return r;
}

class TownsMusicWriter {
public:
	TownsMusicWriter() : _fm(6144, 0), _wave(4096, 0) {
		const std::vector<byte> sine = townsSineInstrument();
		std::copy(sine.begin(), sine.end(), _fm.begin());
	}
	TownsMusicWriter &fmInstrument(int i, const std::vector<byte> &record) {
		std::copy(record.begin(), record.end(), _fm.begin() + i * 48);
		return *this;
	}
	TownsMusicWriter &waveInstrument(int i, const std::vector<byte> &record) {
		std::copy(record.begin(), record.end(), _wave.begin() + i * 128);
		return *this;
	}
	TownsMusicWriter &waveSound(const std::vector<byte> &sound) {
		_sounds.insert(_sounds.end(), sound.begin(), sound.end());
		return *this;
	}
	// A track at its offset within the track area.
	TownsMusicWriter &track(uint32 offset, const std::vector<byte> &data) {
		_tracks[offset] = data;
		return *this;
	}
	std::vector<byte> bytes() const {
		std::vector<byte> out;
		std::vector<byte> fm(8, 0);
		fm.insert(fm.end(), _fm.begin(), _fm.end());
		place(out, 0, format80(fm));
		std::vector<byte> wave(8, 0);
		wave.insert(wave.end(), _wave.begin(), _wave.end());
		wave.insert(wave.end(), _sounds.begin(), _sounds.end());
		place(out, 0xCA0, format80(wave));
		for (const auto &t : _tracks)
			place(out, 0x4B70 + t.first, format80(t.second));
		return out;
	}

private:
	static void place(std::vector<byte> &out, size_t at, const std::vector<byte> &part) {
		if (out.size() < at + part.size())
			out.resize(at + part.size(), 0);
		std::copy(part.begin(), part.end(), out.begin() + at);
	}

	std::vector<byte> _fm, _wave, _sounds;
	std::map<uint32, std::vector<byte>> _tracks;
};

// An effect file: 110 offsets (effect e at entry e - 11), then each effect
// as its 32-byte header and data from 0x1B8.
class TownsSfxWriter {
public:
	TownsSfxWriter() : _table(110, 0xFFFFFFFF) {}
	// Samples are as the file keeps them (sign and magnitude).
	TownsSfxWriter &raw(int effect, const std::vector<byte> &samples, uint32 rateTens, int8 root) {
		return add(effect, 0, 0, (uint32)samples.size(), rateTens, root, samples);
	}
	TownsSfxWriter &packed(int effect, const std::vector<byte> &samples, uint32 rateTens, int8 root) {
		return add(effect, 1, (uint32)samples.size(), 0, rateTens, root, format80(samples));
	}
	// Table-coded: each coded byte gives two samples through the decoding
	// table; decodedSize bytes in all.
	TownsSfxWriter &tableCoded(int effect, const std::vector<byte> &coded, uint32 decodedSize, uint32 rateTens, int8 root) {
		return add(effect, 2, (uint32)coded.size(), decodedSize, rateTens, root, coded);
	}
	TownsSfxWriter &add(int effect, uint32 encoding, uint32 size4, uint32 size12, uint32 rateTens, int8 root,
	                    const std::vector<byte> &data) {
		_table[effect - 11] = (uint32)_data.size();
		std::vector<byte> h(32, 0);
		auto le32 = [&](size_t at, uint32 v) {
			for (int b = 0; b < 4; ++b)
				h[at + b] = (byte)(v >> (8 * b));
		};
		le32(0, encoding);
		le32(4, size4);
		le32(12, size12);
		le32(24, rateTens);
		h[28] = (byte)root;
		_data.insert(_data.end(), h.begin(), h.end());
		_data.insert(_data.end(), data.begin(), data.end());
		return *this;
	}
	std::vector<byte> bytes() const {
		std::vector<byte> out;
		for (uint32 v : _table)
			for (int b = 0; b < 4; ++b)
				out.push_back((byte)(v >> (8 * b)));
		out.resize(0x1B8, 0);
		out.insert(out.end(), _data.begin(), _data.end());
		return out;
	}

private:
	std::vector<uint32> _table;
	std::vector<byte> _data;
};

#endif
