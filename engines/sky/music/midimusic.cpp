/*
 * Plays a section's music through a MIDI driver that the player owns, in a General MIDI and an
 * MT-32 variant. The driver's timer leads through timerCall and onTimer to pollChannels of the
 * base class, so pieces start and advance on the timer's side. For a new section the base class
 * asks the variant for its table positions and then for the device setup; the channels are built
 * when a piece begins. On destruction the timer stops first, then the channels go, then the driver
 * is closed and deleted.
 */
#include "engines/sky/music/midimusic.h"

#include "common/debug.h"
#include "common/system.h"
#include "engines/sky/music/gmchannel.h"
#include "engines/sky/sky.h"
#include "sound/mididrv.h"

#include <string.h>

namespace Sky {

namespace {

const uint16 kGmDirectoryWord109 = 0x79B;
const uint16 kDirectoryWord = 0x7DC;
const uint16 kUploadWord = 0x7E0;
const byte kGmSystemOn[] = { 0x7E, 0x7F, 0x09, 0x01 };
const byte kRolandHeader[] = { 0x41, 0x10, 0x16, 0x12 };
const uint8 kMaxMasterVolume = 100;

} // End of anonymous namespace

// Entry 0 is 0; entry v is 64 + v / 2.
const byte GmMusic::velocityTable[128] = {
	0, 64, 65, 65, 66, 66, 67, 67, 68, 68, 69, 69, 70, 70, 71, 71, 72, 72, 73, 73, 74, 74, 75, 75, 76, 76, 77, 77,
	78, 78, 79, 79, 80, 80, 81, 81, 82, 82, 83, 83, 84, 84, 85, 85, 86, 86, 87, 87, 88, 88, 89, 89, 90, 90, 91, 91,
	92, 92, 93, 93, 94, 94, 95, 95, 96, 96, 97, 97, 98, 98, 99, 99, 100, 100, 101, 101, 102, 102, 103, 103, 104, 104,
	105, 105, 106, 106, 107, 107, 108, 108, 109, 109, 110, 110, 111, 111, 112, 112, 113, 113, 114, 114, 115, 115,
	116, 116, 117, 117, 118, 118, 119, 119, 120, 120, 121, 121, 122, 122, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127
};

MidiMusic::MidiMusic(MidiDriver *midiDrv, Disk *disk)
	: MusicBase(disk), _elapsedMicros(0), _uploadData(0), _midiDrv(midiDrv) {
	_firstMusicFile = kFirstMusicFile;
	const int result = _midiDrv->open();
	if (result)
		error("Can't open midi device. Errorcode: %d", result);
	// Ticks may arrive from here on, while the derived player is still under construction. Until
	// switchSection has loaded a file, onTimer only counts time, so no virtual method is reached
	// too early.
	_midiDrv->setTimerCallback(this, &MidiMusic::timerCall);
}

MidiMusic::~MidiMusic() {
	delete _midiDrv;
}

void MidiMusic::stopTimer() {
	_midiDrv->setTimerCallback(0, 0);
}

void MidiMusic::timerCall(void *music) {
	((MidiMusic *)music)->onTimer();
}

void MidiMusic::onTimer() {
	// Adds the microseconds between two callbacks. The remainder stays in the counter, so the rate
	// is right on average: at 8000 per call the third call reaches 24000, polls and keeps 4000.
	_elapsedMicros += _midiDrv->getBaseTempo();
	if (_elapsedMicros > kPollMicros) {
		_elapsedMicros -= kPollMicros;
		if (_sectionMusic)
			pollChannels();
	}
}

void MidiMusic::createChannelsWith(uint32 channelData, const byte *programMap, const byte *velocityTable) {
	const MusicData music = sectionData();
	uint8 count = music.byteAt(channelData);
	if (count > kMaxChannels) {
		warning("Music piece with %d channels: only %d play", count, kMaxChannels);
		count = kMaxChannels;
	}
	_channelCount = count;
	for (uint16 i = 0; i < count; i++) {
		// The words after the count byte are offsets from the piece directory, not from
		// channelData.
		const uint16 start = (uint16)(_pieceDirectoryPos + music.wordAt(channelData + 1 + 2 * i));
		_channels[i] = new GmChannel(_sectionMusic, _sectionMusicSize, start, _midiDrv, programMap, velocityTable);
		_channels[i]->applyVolume(_musicVolume);
	}
}

GmMusic::GmMusic(MidiDriver *midiDrv, Disk *disk) : MidiMusic(midiDrv, disk) {
}

GmMusic::~GmMusic() {
	// With the timer stopped, no poll can use a channel during the teardown. The channels hold the
	// driver pointer, so they must go here and not in ~MusicBase, which runs after ~MidiMusic has
	// deleted the driver.
	stopTimer();
	if (_currentMusic)
		stopMusic();
	for (uint32 channel = 0; channel < 16; channel++) {
		_midiDrv->send(0xB0 | channel | 120 << 8);
		_midiDrv->send(0xB0 | channel | 123 << 8);
	}
	_midiDrv->close();
}

void GmMusic::setVolume(uint16 volume) {
	_musicVolume = volume;
	for (uint16 i = 0; i < _channelCount && i < kMaxChannels; i++)
		_channels[i]->applyVolume(volume);
}

void GmMusic::locateTables() {
	const MusicData music = sectionData();
	_pieceDirectoryPos = music.wordAt(SkyEngine::_state.dataVersion == 109 ? kGmDirectoryWord109 : kDirectoryWord);
}

void GmMusic::createChannels(uint32 channelData) {
	createChannelsWith(channelData, MidiDriver::mt32ToGm, velocityTable);
}

void GmMusic::initDriver() {
	_midiDrv->sysEx(kGmSystemOn, sizeof(kGmSystemOn));
}

MT32Music::MT32Music(MidiDriver *midiDrv, Disk *disk) : MidiMusic(midiDrv, disk) {
}

MT32Music::~MT32Music() {
	stopTimer();
	stopMusic();
	_midiDrv->close();
}

// Roland's checksum: the address and data bytes sum to 0 modulo 128.
void MT32Music::sendRoland(const byte *addressAndData, uint32 length) {
	// Header and checksum take 5 of the 256 bytes, so callers must keep length to 251 at most.
	byte message[kMaxSysExSize];
	memcpy(message, kRolandHeader, sizeof(kRolandHeader));
	memcpy(message + sizeof(kRolandHeader), addressAndData, length);
	uint8 sum = 0;
	for (uint32 i = 0; i < length; i++)
		sum = (uint8)(sum + addressAndData[i]);
	// For volume 100 the body sums to 0x10 + 0x00 + 0x16 + 0x64 = 138 and the checksum is 118, as
	// 138 + 118 = 256. The header is not summed.
	message[sizeof(kRolandHeader) + length] = (uint8)((0 - sum) & 0x7F);
	_midiDrv->sysEx(message, (uint16)(sizeof(kRolandHeader) + length + 1));
}

void MT32Music::setVolume(uint16 volume) {
	_musicVolume = volume;
	const byte body[] = { 0x10, 0x00, 0x16, (byte)(volume < kMaxMasterVolume ? volume : kMaxMasterVolume) };
	sendRoland(body, sizeof(body));
}

void MT32Music::locateTables() {
	const MusicData music = sectionData();
	_pieceDirectoryPos = music.wordAt(kDirectoryWord);
	_uploadData = music.wordAt(kUploadWord);
}

void MT32Music::createChannels(uint32 channelData) {
	createChannelsWith(channelData, 0, 0);
}

void MT32Music::initDriver() {
	const MusicData music = sectionData();
	uint32 pos = _uploadData;
	const uint8 timbres = music.byteAt(pos++);
	// A message holds the header, three address bytes, the data and the
	// checksum: a timbre that expands beyond that is not sent.
	const uint32 maxData = kMaxSysExSize - sizeof(kRolandHeader) - 3 - 1;
	for (uint8 t = 0; t < timbres && music.holds(pos, 2); t++) {
		const uint8 address = music.byteAt(pos), inputBytes = music.byteAt(pos + 1);
		pos += 2;
		byte body[kMaxSysExSize];
		body[0] = (byte)(0x08 | (address >> 6));
		body[1] = (byte)((address & 0x3F) * 2);
		body[2] = 0x0A;
		uint32 length = 3;
		bool fits = true;
		const uint32 end = pos + inputBytes;
		while (pos < end) {
			const uint8 b = music.byteAt(pos++);
			uint32 count = 1;
			// A byte with its high bit set is a run: its low seven bits are the value and the next
			// byte is the count, so 0x85 0x03 becomes 5, 5, 5.
			if (b & 0x80) {
				count = pos < end ? music.byteAt(pos++) : 0;
			}
			for (uint32 i = 0; i < count; i++) {
				if (length - 3 >= maxData) {
					// Leaves only the copying loop. The outer loop still reads up to end, so pos
					// stands at the next timbre when this one is dropped.
					fits = false;
					break;
				}
				body[length++] = b & 0x7F;
			}
		}
		if (!fits) {
			warning("MT-32 timbre %d holds more than %u bytes: not sent", t, maxData);
			continue;
		}
		sendRoland(body, length);
		g_system->delayMillis(5);
	}
	// Patches follow the timbres, five bytes each, up to a first byte with its high bit set or the
	// end of the file. That first byte times 8 is sent as 7-bit address parts: 0x12 gives 0x01
	// 0x10, which is 144.
	while (music.holds(pos, 5) && !(music.byteAt(pos) & 0x80)) {
		const uint8 p = music.byteAt(pos), b1 = music.byteAt(pos + 1), b2 = music.byteAt(pos + 2), b3 = music.byteAt(pos + 3),
		            b4 = music.byteAt(pos + 4);
		pos += 5;
		const byte body[] = { 0x05, (byte)(p >> 4), (byte)((p & 0x0F) * 8), (byte)(b1 >> 6), (byte)(b1 & 0x3F),
		                      (byte)(b2 & 0x3F), (byte)(b3 & 0x7F), (byte)(b4 & 0x7F), (byte)(b2 >> 6), (byte)(b3 >> 7) };
		sendRoland(body, sizeof(body));
		g_system->delayMillis(5);
	}
}

} // End of namespace Sky
