#ifndef FUZZ_MIDI_PARSER_HARNESS_H
#define FUZZ_MIDI_PARSER_HARNESS_H

// Shared by the MIDI parser harnesses: load arbitrary bytes, play every
// track for a while with a jump and the properties on or off, unload. The
// first byte picks the properties and the timer rate; the rest is the file.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "sound/mididrv.h"
#include "sound/midiparser.h"

inline void fuzzMidiParser(MidiParser *created, const uint8_t *data, size_t size) {
	std::unique_ptr<MidiDriver> driver(createNullMidiDriver());
	std::unique_ptr<MidiParser> parser(created);
	if (size < 1)
		return;
	const uint8_t control = data[0];
	// The parser reads (and for XMIDI tempo events writes) the caller's
	// buffer in place; an exact-size copy lets the sanitizer see any access
	// past it.
	std::vector<byte> file(data + 1, data + size);

	parser->setMidiDriver(driver.get());
	parser->setTimerRate((control & 0x80) ? 4000 : 250000);
	parser->property(MidiParser::MP_MALFORMED_PITCH_BENDS, control & 1);
	parser->property(MidiParser::MP_AUTO_LOOP, control & 2);
	parser->property(MidiParser::MP_SMART_JUMP, control & 4);
	parser->property(MidiParser::MP_CENTER_PITCH_WHEEL_ON_UNLOAD, control & 8);

	if (!parser->loadMusic(file.empty() ? nullptr : file.data(), (uint32)file.size()))
		return;
	for (int track = 0; track < 4; ++track) {
		parser->setTrack(track);
		for (int tick = 0; tick < 300; ++tick) {
			parser->onTimer();
			if (tick == 100)
				parser->jumpToTick(parser->getTick() / 2, (control & 16) != 0);
		}
	}
	parser->unloadMusic();
}

#endif
