/*
 * Turns one channel's byte code into MIDI messages. process counts ticks down, carries out the
 * events that are due and reads the delta to the next. The volume sent is the product of the music
 * volume from applyVolume and the channel volume from the stream, so a change to either sends it
 * again. The destructor still sends messages, so the driver must outlive the channel.
 */
#include "engines/sky/music/gmchannel.h"

#include "common/debug.h"
#include "sound/mididrv.h"

namespace Sky {

namespace {

enum {
	kNoteOn = 0x90,
	kController = 0xB0,
	kProgramChange = 0xC0,
	kPitchBend = 0xE0,
	kVolumeController = 7,
	kPanController = 10,
	kAllNotesOff = 123
};

} // End of anonymous namespace

GmChannel::GmChannel(const byte *musicData, uint32 musicSize, uint16 startOfData, MidiDriver *midiDrv,
                     const byte *programMap, const byte *velocityTable)
	: _programMap(programMap), _velocityTable(velocityTable), _midiDrv(midiDrv), _musicVolume(0x7F),
	  _readPos(startOfData), _ticksToNext(0), _loopStart(startOfData), _midiChannelNumber(0), _note(0), _isActive(1),
	  _chanVolume(0x7F) {
	_music.data = musicData;
	_music.size = musicSize;
	_ticksToNext = readDelta();
}

GmChannel::~GmChannel() {
	noteOff();
}

uint8 GmChannel::readByte() {
	return _music.readStreamByte(_readPos, _isActive, "MIDI");
}

int32 GmChannel::readDelta() {
	return _music.readStreamDelta(_readPos, _isActive, "MIDI");
}

void GmChannel::send(uint8 status, uint8 data1, uint8 data2) {
	// The channel is merged into the low nibble, so the status passed in must have that nibble
	// clear.
	_midiDrv->send((uint32)(status | _midiChannelNumber) | (uint32)data1 << 8 | (uint32)data2 << 16);
}

void GmChannel::sendVolume() {
	// Two full volumes of 127 give 16129 >> 7, which is 126.
	send(kController, kVolumeController, (uint8)(((_musicVolume * _chanVolume) >> 7) & 0xFF));
}

void GmChannel::applyVolume(uint16 volume) {
	// Zero stays silent, while 1 to 127 map to 43 to 127.
	_musicVolume = volume ? (uint16)((2 * volume) / 3 + 43) : 0;
	sendVolume();
}

void GmChannel::noteOff() {
	// Silences every note on the MIDI channel, not only _note; the next message centres the pitch
	// bend.
	send(kController, kAllNotesOff, 0);
	send(kPitchBend, 0x00, 0x40);
}

uint8 GmChannel::process(uint16 ticks) {
	if (!_isActive)
		return 0;
	_ticksToNext -= ticks;
	uint8 result = 0;
	for (uint32 events = 0; _ticksToNext < 0 && _isActive; events++) {
		if (events >= kEventsPerProcess) {
			// A loop whose deltas never advance would never let time pass.
			warning("MIDI channel plays %d events without time passing; it stops", kEventsPerProcess);
			noteOff();
			_isActive = 0;
			break;
		}
		const uint8 b = readByte();
		if (!_isActive)
			break;
		if (b < 0x80) {
			_note = b;
			uint8 velocity = readByte() & 0x7F;
			if (_velocityTable)
				velocity = _velocityTable[velocity];
			send(kNoteOn, b, velocity);
		} else if (b == 0xFF) {
		} else if (b < 0x90) {
			_midiChannelNumber = b & 0x0F;
		} else {
			switch (b & 0x0F) {
			case 0:
				// In MIDI a note-on with velocity 0 releases the note.
				send(kNoteOn, readByte() & 0x7F, 0);
				break;
			case 1:
				noteOff();
				_isActive = 0;
				break;
			case 2: {
				uint8 program = readByte() & 0x7F;
				if (_programMap)
					program = _programMap[program];
				// A program change has one data byte, so it is packed here without the second one
				// that send adds.
				_midiDrv->send((uint32)(kProgramChange | _midiChannelNumber) | (uint32)program << 8);
				break;
			}
			case 3:
				result = readByte();
				break;
			case 5:
				send(kPitchBend, 0x00, readByte() & 0x7F);
				break;
			case 6:
				_chanVolume = readByte();
				sendVolume();
				break;
			case 8:
				_readPos = _loopStart;
				break;
			case 9:
				send(kNoteOn, _note, 0);
				break;
			case 11:
				send(kController, kPanController, readByte() & 0x7F);
				break;
			case 12:
				_loopStart = _readPos;
				break;
			case 13: {
				// Read in a statement of its own, because C++ does not fix the order in which a
				// call's arguments are evaluated.
				const uint8 controller = readByte() & 0x7F;
				send(kController, controller, readByte() & 0x7F);
				break;
			}
			default:
				// The operand length of an unknown opcode is not known either, so the stream could
				// not be followed further.
				error("GmChannel: Unknown music opcode 0x%02X", b);
			}
		}
		if (_isActive)
			_ticksToNext += readDelta();
	}
	return result;
}

} // End of namespace Sky
