// The music's own messages to the engine (manufacturer 0x7D): part set-up,
// AdLib instruments, hooked jumps and part changes, loops and markers; and
// the set-up messages a General MIDI, GS or MT-32 device gets.

#include "base/version.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/imuse/imuse_internal.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// The payload, copied where every read past its end finds zeros.
struct Payload {
	// The extra room past 256 lets decodeNibbles take its limit of 128 pairs from a start at
	// offset 4 and still find zeros.
	byte bytes[256 + 2 * 128 + 4];
	explicit Payload(const byte *p, uint16 n) {
		memset(bytes, 0, sizeof(bytes));
		// msg must hold n + 1 readable bytes (up to 256), because the length passed in is the
		// index of the last byte, not the count.
		memcpy(bytes, p, MIN<uint32>((uint32)n + 1, 256));
	}
	byte operator[](int i) const { return bytes[i]; }
	const byte *at(int i) const { return bytes + i; }
};

// Packs pairs of bytes, high nibble first, into dst, so 0x04 0x0A becomes 0x4A. The count is in
// nibbles and yields count / 2 + 1 bytes: 59 gives 30. The cap of 128 is the size of the callers'
// buffer.
int decodeNibbles(const byte *src, byte *dst, int count) {
	// A message too short for its fields makes the callers' len - 1 or len - 3 negative; without
	// this test, -1 would still write one byte.
	if (count < 0)
		return 0;
	const int n = MIN(count / 2 + 1, 128);
	for (int i = 0; i < n; i++, src += 2)
		dst[i] = (byte)((src[0] << 4) | (src[1] & 0x0F));
	return n;
}

// A hooked change applies when its hook is 0 or the armed one; an armed
// value below 128 fires once.
bool takeHook(byte &armed, byte hook) {
	if (hook && hook != armed)
		return false;
	// With 5 armed, the first hook 5 passes and disarms, and a second is refused; 0x85 stays
	// armed. Hook 0 passes without touching the armed value.
	if (hook && hook < 0x80)
		armed = 0;
	return true;
}

} // End of anonymous namespace

// Runs one message: p[0] selects the command and the other bytes are its arguments, often split
// into nibbles. Payload and buf both start zeroed, so fields missing from a short message read as
// 0.
void sysexHandler(Player *player, const byte *msg, uint16 len) {
	IMuseInternal *se = player->getEngine();
	const Payload p(msg, len);
	byte buf[128];
	memset(buf, 0, sizeof(buf));
	Part *part;

	switch (p[0]) {
	case 0x00:
		part = player->getPart(p[1] & 0x0F);
		if (!part)
			return;
		part->setOnOff(p[3] & 1);
		part->setEffectLevel((p[3] & 2) ? 127 : 0);
		part->setPriority((int8)p[5]);
		part->setVolume((byte)((p[6] << 4) | (p[7] & 0x0F)));
		part->setPan((int8)((p[8] << 4) | (p[9] & 0x0F)));
		part->_percussion = player->isMIDI() && (p[10] & 0x08);
		part->setPitchBendRange((byte)((p[14] << 4) | (p[15] & 0x0F)));
		// A percussion part gives up its channel and takes no program from bytes 16 and 17.
		if (part->_percussion) {
			if (part->_mc) {
				part->off();
				se->reassignChannels(player->getMidiDriver());
			}
		} else if (player->isMIDI()) {
			// This sets only the stored instrument; the loop below then calls sendAll on the
			// player's non-percussion parts.
			part->_instrument.setProgram((byte)(((p[16] & 0x0F) << 4) | (p[17] & 0x0F)), player->isMT32());
		}
		for (Part *each = player->getPartList(); each; each = each->_next) {
			if (!each->_percussion)
				each->sendAll();
		}
		return;
	case 0x01:
		part = player->getPart(p[1]);
		if (part)
			part->uninit();
		return;
	case 0x02:
		return;
	case 0x10:
		part = player->getPart(p[1] & 0x0F);
		if (!part)
			return;
		// An instrument is 3 leading bytes and 60 nibbles, 63 in all, which makes len 62.
		if (len == 62) {
			decodeNibbles(p.at(3), buf, 59);
			part->setAdlibInstrument(buf);
		} else {
			part->programChange(254);
		}
		return;
	case 0x11:
		decodeNibbles(p.at(4), buf, len - 3);
		se->setGlobalAdlibInstrument(p[3], buf);
		return;
	case 0x21:
		player->getPart(p[1] & 0x0F);
		return;
	case 0x30:
		if (player->isScanning())
			return;
		decodeNibbles(p.at(2), buf, len - 1);
		// The hook goes to maybeJump undecided, unlike the commands below, which test theirs with
		// takeHook. The three words start at odd offsets, hence the bytewise reads.
		player->maybeJump(buf[0], READ_BE_UINT16(buf + 1), READ_BE_UINT16(buf + 3), READ_BE_UINT16(buf + 5));
		return;
	case 0x31:
		decodeNibbles(p.at(2), buf, len - 1);
		if (!takeHook(player->_hook.transpose, buf[0]))
			return;
		player->setTranspose(buf[1], (int8)buf[2]);
		return;
	case 0x32:
	case 0x33:
	case 0x34:
	case 0x35: {
		const byte chan = p[1] & 0x0F;
		decodeNibbles(p.at(2), buf, len - 1);
		byte *hooks = p[0] == 0x32 ? player->_hook.partOnOff : p[0] == 0x33 ? player->_hook.partVolume
		                                                    : p[0] == 0x34 ? player->_hook.partProgram
		                                                                   : player->_hook.partTranspose;
		// The range is tested before takeHook, so a refused transposition, such as 0xE7 (-25),
		// does not use up a hook that fires once.
		if (p[0] == 0x35 && ((int8)buf[2] < -24 || (int8)buf[2] > 24))
			return;
		// From here the hook is spent, even if no part is found.
		if (!takeHook(hooks[chan], buf[0]))
			return;
		part = player->getPart(chan);
		if (!part)
			return;
		switch (p[0]) {
		case 0x32:
			part->setOnOff(buf[1] != 0);
			break;
		case 0x33:
			part->setVolume(buf[1]);
			break;
		case 0x34:
			part->programChange(buf[1]);
			break;
		default: {
			// A nonzero buf[1] makes the value relative to the part's present transposition,
			// folded by foldTranspose; otherwise it replaces it.
			int transpose = (int8)buf[2];
			if (buf[1])
				transpose = foldTranspose(part->_transpose + transpose, 7);
			part->setTranspose((int8)transpose);
			break;
		}
		}
		return;
	}
	case 0x40:
		for (int i = 2; i <= len; i++)
			se->reachMarker(player->getID(), p[i]);
		return;
	case 0x50:
		decodeNibbles(p.at(2), buf, len - 1);
		player->setLoop(READ_BE_UINT16(buf), READ_BE_UINT16(buf + 2), READ_BE_UINT16(buf + 4), READ_BE_UINT16(buf + 6),
		                READ_BE_UINT16(buf + 8));
		return;
	case 0x51:
		player->clearLoop();
		return;
	case 0x60:
		part = player->getPart(p[1] & 0x0F);
		if (part)
			part->setInstrumentBank((uint16)(((p[4] & 0x0F) << 4) | (p[5] & 0x0F)));
		return;
	default:
		error("Unknown SysEx command %d", (int)p[0]);
	}
}

// Gives codes 0x00 and 0x01 meanings of their own; other codes go to sysexHandler with the
// untouched message.
void sysexHandlerTriggers(Player *player, const byte *msg, uint16 len) {
	IMuseInternal *se = player->getEngine();
	const Payload p(msg, len);
	switch (p[0]) {
	case 0x00:
		for (int i = 0; i < kNumTriggers; i++) {
			IMuseTrigger &t = se->trigger(i);
			if (t.sound == player->getID() && t.id == p[1]) {
				// The slot is freed and its command copied out before the command runs, since
				// doCommand may itself change the triggers. Only the first match fires.
				t.sound = t.id = 0;
				int command[8];
				memcpy(command, t.command, sizeof(command));
				se->doCommand(8, command);
				return;
			}
		}
		return;
	case 0x01:
		if (player->isScanning())
			return;
		// The target is counted from one in the message and from zero in the player. Bytes 3 to 5
		// of 0, 3, 2 give (3 - 1) * 4 + 2 = 10.
		player->maybeJump(p[1], p[2] - 1, (((p[3] << 8) | p[4]) - 1) * 4 + p[5], p[6] * 120 + p[7]);
		return;
	default:
		sysexHandler(player, msg, len);
		return;
	}
}

// --- Device set-up ---

namespace {

// A GS data set: Roland header, address, one data byte, checksum.
void sendGs(MidiDriver *midi, byte a0, byte a1, byte a2, byte data, byte checksum, const char *what) {
	// The checksum is not computed here: address, data and checksum must add up to a multiple of
	// 128, so a caller changing the data must change it too. For GS Reset, 0x40 + 0x7F + 0x41 =
	// 0x100.
	const byte msg[9] = {0x41, 0x10, 0x42, 0x12, a0, a1, a2, data, checksum};
	midi->sysEx(msg, sizeof(msg));
	debug(2, "%s", what);
}

} // End of anonymous namespace

void IMuseInternal::sendGmGsSetup(MidiDriver *midi) {
	static const byte kGmOn[] = {0x7E, 0x7F, 0x09, 0x01};
	midi->sysEx(kGmOn, sizeof(kGmOn));
	debug(2, "GM SysEx: GM System On");
	if (_system)
		_system->delayMillis(200);
	if (!_enable_gs)
		return;
	sendGs(midi, 0x40, 0x00, 0x7F, 0x00, 0x41, "GS SysEx: GS Reset");
	if (_system)
		_system->delayMillis(200);
	if (_sc55) {
		// Controllers 0 and 32 only choose a bank; the program change after them makes it take
		// effect, so it must come last.
		for (int i = 0; i < 16; i++) {
			midi->send((127 << 16) | (0 << 8) | 0xB0 | i);
			midi->send((1 << 16) | (32 << 8) | 0xB0 | i);
			midi->send(0xC0 | i);
		}
		debug(2, "GS Program Change: CM-64/32L Map Selected");
		// The loop also gave the percussion channel bank 127; this sets it back to 0 before the
		// drum program is chosen.
		MidiChannel *percussion = midi->getPercussionChannel();
		if (percussion) {
			percussion->controlChange(0, 0);
			percussion->controlChange(32, 1);
		}
		midi->send((127 << 8) | 0xC9);
		debug(2, "GS Program Change: Drum Map is CM-64/32L");
	}
	sendGs(midi, 0x40, 0x01, 0x3A, 0x00, 0x05, "GS SysEx: Master Chorus Level is 0");
	for (int i = 0; i < 16; i++)
		midi->send((64 << 16) | (91 << 8) | 0xB0 | i);
	debug(2, "GM Controller 91 Change: Channels 1-16 Reverb Level is 64");
	for (int i = 0; i < 16; i++)
		midi->setPitchBendRange(i, 12);
	debug(2, "GM Controller 6 Change: Channels 1-16 Pitch Bend Sensitivity is 12 semitones");
	for (int i = 0; i < 16; i++) {
		// The checksum falls as the address rises, keeping the sum at 0x80 for each i.
		const byte msg[9] = {0x41, 0x10, 0x42, 0x12, 0x40, (byte)(0x20 + i), 0x04, 0x04, (byte)(0x18 - i)};
		midi->sysEx(msg, sizeof(msg));
	}
	debug(2, "GS SysEx: Channels 1-16 Mod. LFO1 Pitch Depth Level is 4");
	// The level must be set before the next message turns off reception of expression; in the
	// other order the 80 would be ignored.
	MidiChannel *percussion = midi->getPercussionChannel();
	if (percussion)
		percussion->controlChange(11, 80);
	debug(2, "GM Controller 11 Change: Percussion Channel Expression Level is 80");
	sendGs(midi, 0x40, 0x10, 0x0E, 0x00, 0x22, "GS SysEx: Percussion Channel Rx. Expression is OFF");
	sendGs(midi, 0x40, 0x01, 0x31, 0x00, 0x0E, "GS SysEx: Reverb Character is 0");
	sendGs(midi, 0x40, 0x01, 0x32, 0x04, 0x09, "GS SysEx: Reverb Pre-LF is 4");
	sendGs(midi, 0x40, 0x01, 0x34, 0x6A, 0x21, "GS SysEx: Reverb Time is 106");
}

void IMuseInternal::sendMt32Reset(MidiDriver *midi) {
	static const byte kReset[] = {0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x01, 0x00};
	midi->sysEx(kReset, sizeof(kReset));
	if (_system)
		_system->delayMillis(250);
}

void IMuseInternal::sendMt32Setup(MidiDriver *midi) {
	sendMt32Reset(midi);
	// The last byte is a checksum: from the fifth byte on, the sum is 384, a multiple of 128. Any
	// edit needs a new one; the same holds for kRhythm.
	static const byte kSystem[] = {0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x00, 0x40, 0x00, 0x04, 0x04,
	                               0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x01, 0x02,
	                               0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x64, 0x77};
	midi->sysEx(kSystem, sizeof(kSystem));
	if (_system)
		_system->delayMillis(250);
	static const byte kRhythm[] = {0x41, 0x10, 0x16, 0x12, 0x03, 0x01, 0x10, 0x40, 0x64, 0x07, 0x00, 0x4A, 0x64,
	                               0x06, 0x00, 0x41, 0x64, 0x07, 0x00, 0x4B, 0x64, 0x08, 0x00, 0x45, 0x64, 0x06,
	                               0x00, 0x44, 0x64, 0x0B, 0x00, 0x51, 0x64, 0x05, 0x00, 0x43, 0x64, 0x08, 0x00,
	                               0x50, 0x64, 0x07, 0x00, 0x42, 0x64, 0x03, 0x00, 0x4C, 0x64, 0x07, 0x00, 0x44};
	static_assert(sizeof(kSystem) == 31 && sizeof(kRhythm) == 52, "the MT-32 set-up messages");
	midi->sysEx(kRhythm, sizeof(kRhythm));
	if (_system)
		_system->delayMillis(250);

	// Four header bytes, three of address, 20 characters of display text and a checksum.
	byte text[28] = {0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
	memset(text + 7, ' ', 20);
	char info[64];
	snprintf(info, sizeof(info), "Zivezez %s", gVersion);
	// Longer text is cut to the 20 characters of the field; shorter text is centred, so 13
	// characters get 3 spaces before and 4 after.
	const int len = MIN<int>((int)strlen(info), 20);
	memcpy(text + 7 + (20 - len) / 2, info, len);
	byte sum = 0;
	// The header is left out of the sum. Wrapping at 256 does no harm, as only the low seven bits
	// count.
	for (int i = 4; i < 27; i++)
		sum += text[i];
	// For an all-blank text the sum is 672, which wraps to 0xA0 and gives 0x60; 672 + 96 = 768, a
	// multiple of 128.
	text[27] = (byte)(0 - sum) & 0x7F;
	midi->sysEx(text, sizeof(text));
	if (_system)
		_system->delayMillis(1000);
}

} // End of namespace Klerm
