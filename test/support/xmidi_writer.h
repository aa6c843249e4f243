#ifndef TEST_SUPPORT_XMIDI_WRITER_H
#define TEST_SUPPORT_XMIDI_WRITER_H

// XMIDI files from their tracks' event bytes:
//
//   std::vector<byte> file = xmidi({ withEnd({ 0xC0, 0x05, 0x90, 0x3C, 0x64, 0x10 }), withEnd({}) });
//
// FORM XDIR with an INFO chunk (the track count unless info is given, or
// a JUNK chunk in its place without withInfo), then CAT XMID with one
// FORM XMID (TIMB and EVNT) per track.

#include "test/support/recording_midi_driver.h"

#include <vector>

// A chunk with its body padded to an even length.
inline std::vector<byte> xmidiChunk(const char *name, const std::vector<byte> &body) {
	std::vector<byte> b(name, name + 4);
	appendBE32(b, (uint32)body.size());
	appendBytes(b, body);
	if (body.size() & 1)
		b.push_back(0);
	return b;
}

inline std::vector<byte> xmidiTrackForm(const std::vector<byte> &events) {
	std::vector<byte> inner = { 'X', 'M', 'I', 'D' };
	appendBytes(inner, xmidiChunk("TIMB", { 0x01, 0x00, 0x00, 0x00 }));
	appendBytes(inner, xmidiChunk("EVNT", events));
	return xmidiChunk("FORM", inner);
}

inline std::vector<byte> xmidi(const std::vector<std::vector<byte> > &tracks, std::vector<byte> info = {},
                               bool withInfo = true) {
	if (withInfo && info.empty())
		info = { (byte)tracks.size(), 0 };
	std::vector<byte> dir = { 'X', 'D', 'I', 'R' };
	if (withInfo)
		appendBytes(dir, xmidiChunk("INFO", info));
	else
		appendBytes(dir, xmidiChunk("JUNK", { 1, 2 }));
	std::vector<byte> b = xmidiChunk("FORM", dir);
	std::vector<byte> cat = { 'X', 'M', 'I', 'D' };
	for (const std::vector<byte> &t : tracks)
		appendBytes(cat, xmidiTrackForm(t));
	appendBytes(b, xmidiChunk("CAT ", cat));
	return b;
}

// The events followed by the end-of-track meta event.
inline std::vector<byte> withEnd(std::vector<byte> events) {
	appendBytes(events, { 0xFF, 0x2F, 0x00 });
	return events;
}

#endif
