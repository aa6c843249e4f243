// Sound resources as the room files hold them: the one version of a sound
// that suits the music device is stored, and the AdLib data of the
// small-header games and one Macintosh game's Mac0 music become MIDI
// resources for the music engine.

#include "engines/klerm/sound_resource.h"

#include "common/array.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"
#include "sound/mididrv.h"

#include <string.h>

namespace Klerm {

namespace {

// Written to a sound's roomOffset entry wherever one of the two readers finds nothing it can
// store; those readers then return 0.
const uint32 kNoRoomOffset = 0xFFFFFFFF;

// The iMUSE set-up block a conversion gives each channel: a part set-up
// message, an AdLib instrument message whose 60 nibbles are filled in, and
// the channel volume. The channel goes into bytes 5, 28 and 92.
const byte kAdlibInstrumentTemplate[95] = {
	0x00, 0xF0, 0x14, 0x7D, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x07, 0x0F, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
	0x02, 0x00, 0x00, 0xF7, 0x00, 0xF0, 0x41, 0x7D, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7, 0x00, 0xB0, 0x07, 0x64};

// The jump back to beat 1, tick 160 that makes a converted song loop.
const byte kAdLoopJump[21] = {0xF0, 0x13, 0x7D, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x00, 0x0A, 0x00, 0x00, 0xF7};
// Unlike kAdLoopJump this one starts with a delta time of 0, because it is added behind complete
// events. kAdLoopJump takes the place of an end event whose own delta time stays in the track. The
// target here is beat 1, tick 1, the tick at which the converted notes start.
const byte kMac0LoopJump[22] = {0x00, 0xF0, 0x13, 0x7D, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0xF7};
const byte kEndOfTrack[5] = {0x00, 0xFF, 0x2F, 0x00, 0x00};

// The envelope's step durations; only even indices occur.
const uint16 kEnvelopeSteps[32] = {1,   2,   4,   5,   6,   7,   8,   9,   10,  12,  14,   16,   18,   21,   24,   30,
                                   36,  50,  64,  82,  100, 136, 160, 192, 240, 276, 340, 460, 600, 860, 1200, 1600};
// Indexed by the low three bits of an envelope's first byte. Value 6 has a branch of its own and 7
// is turned into 0 before the lookup.
const byte kEnvelopeMap[7] = {0, 2, 3, 4, 8, 9, 0};

// The note added for a frequency number of 128 to 255.
byte noteOffset(int f) {
	// Pairs of run length and note offset. The lengths add up to 128, so f from 128 to 255 always
	// ends inside a run. For f = 162, i goes 34, 30, 23, 14, 5, and 5 lies in the run of 9 that
	// gives 10.
	static const byte kRuns[13][2] = {{4, 6},   {7, 7},   {9, 8},   {9, 9},   {9, 10},  {10, 11}, {10, 12},
	                                  {11, 13}, {12, 14}, {13, 15}, {13, 16}, {14, 17}, {7, 18}};
	int i = f - 128;
	for (const auto &run : kRuns) {
		if (i < run[0])
			return run[1];
		i -= run[0];
	}
	return 18;
}

// The instrument bytes that fill the nibbles of the AdLib instrument
// message, in order; negative ones go in inverted.
const int kInstrumentNibbleSources[11] = {3, 4, ~5, ~6, 7, 8, 9, ~10, ~11, 12, 2};

// Adds the bytes [from, to) at the end of out.
void appendBytes(Common::Array<byte> &out, const byte *from, const byte *to) {
	// The old size is taken first and the address worked out after the resize, which may move the
	// buffer. For the same reason the source must not lie inside out.
	const uint at = out.size();
	out.resize(at + (uint)(to - from));
	if (to != from)
		memcpy(out.begin() + at, from, to - from);
}

// Adds one 95-byte set-up block for channel ch, counted from 0. Only instrument bytes 2 to 12 are
// read. They fill nibbles 30 to 51; an effect writes its two envelopes over 52 to 87 afterwards,
// while a song leaves the zeros there.
void appendTemplate(Common::Array<byte> &out, int ch, const byte *instrument) {
	const size_t at = out.size();
	appendBytes(out, kAdlibInstrumentTemplate, kAdlibInstrumentTemplate + sizeof(kAdlibInstrumentTemplate));
	out[at + 5] = (byte)ch;
	out[at + 28] = (byte)ch;
	out[at + 92] = (byte)(0xB0 + ch);
	for (int i = 0; i < 11; i++) {
		const int src = kInstrumentNibbleSources[i];
		// The inverted sources are stored as ~5 and the like, which are negative, so ~src gives
		// back the index 5. A resulting byte of 0x3C becomes the two nibbles 0x03 and 0x0C.
		const byte v = src < 0 ? (byte)~instrument[~src] : instrument[src];
		out[at + 30 + 2 * i] = v >> 4;
		out[at + 31 + 2 * i] = v & 0x0F;
	}
}

void appendVarLength(Common::Array<byte> &out, uint32 value) {
	byte buf[4];
	const int n = writeVarLength(buf, value) - buf;
	appendBytes(out, buf, buf + n);
}

// The resource of the converted bytes: at least its planned size, zero
// beyond what was written; the header's two sizes say how large it is.
void storeConverted(KlermEngine *vm, int index, Common::Array<byte> &out, uint32 planned) {
	// The plan is not a limit: an effect with many notes can outgrow it, as each note brings a
	// whole 95-byte block, so the larger of the two sizes counts. The header must already be in
	// out, since both of its size fields are overwritten here.
	const uint32 size = MAX<uint32>(planned, (uint32)out.size());
	WRITE_BE_UINT32(&out[4], size);
	WRITE_BE_UINT32(&out[42], size);
	byte *ptr = vm->_res->createResource(rtSound, index, size);
	memcpy(ptr, &out[0], out.size());
}

} // End of anonymous namespace

// Writes a MIDI variable length of one to three bytes, high group first, and returns the position
// behind it. It holds 21 bits, so value must stay below 0x200000. 480 becomes 0x83 0x60: 480 >> 7
// is 3, plus the continue bit, and the low seven bits are 0x60.
byte *writeVarLength(byte *out, uint32 value) {
	if (value >= 0x4000)
		*out++ = (byte)(((value >> 14) & 0x7F) | 0x80);
	if (value >= 0x80)
		*out++ = (byte)(((value >> 7) & 0x7F) | 0x80);
	*out++ = (byte)(value & 0x7F);
	return out;
}

// Lays out an eight-byte MDhd block of zeros, an MThd for format 0 with one track, and the MTrk
// head, all big-endian. The same size goes to offsets 4 and 42; the converters write both again
// once the real length is known.
byte *writeMidiResourceHeader(byte *out, uint32 tag, int ppqn, uint32 size) {
	WRITE_BE_UINT32(out, tag);
	WRITE_BE_UINT32(out + 4, size);
	WRITE_BE_UINT32(out + 8, MKTAG('M', 'D', 'h', 'd'));
	WRITE_BE_UINT32(out + 12, 8);
	memset(out + 16, 0, 8);
	WRITE_BE_UINT32(out + 24, MKTAG('M', 'T', 'h', 'd'));
	WRITE_BE_UINT32(out + 28, 6);
	WRITE_BE_UINT16(out + 32, 0);
	WRITE_BE_UINT16(out + 34, 1);
	WRITE_BE_UINT16(out + 36, ppqn);
	WRITE_BE_UINT32(out + 38, MKTAG('M', 'T', 'r', 'k'));
	WRITE_BE_UINT32(out + 42, size);
	return out + kMidiResourceHeaderSize;
}

// Turns five bytes of an effect's envelope into 18 nibbles at out and returns how long it lasts in
// ticks. Without the top bit of in[0] it returns -1 and leaves out untouched, so the zeros of the
// template stay.
int convertAdEnvelope(byte *out, const byte *in) {
	if (!(in[0] & 0x80))
		return -1;
	const int t1 = 2 * (in[1] >> 4);
	const int t2 = 2 * (in[2] >> 4);
	// The 0x80 is a flag carried in the high nibble of the output, not part of the step. It has to
	// be masked off again before t3 indexes kEnvelopeSteps, which has only 32 entries.
	const int t3 = 2 * (in[3] >> 4) + ((in[0] & 0x40) ? 0x80 : 0);
	const int t4 = 2 * (in[3] & 0x0F);
	int l1, l2;
	if ((in[0] & 7) == 0) {
		l1 = (in[1] & 0x0F) + 39;
		l2 = (in[2] & 0x0F) + 39;
	} else {
		l1 = 2 * (in[1] & 0x0F) + 31;
		l2 = 2 * (in[2] & 0x0F) + 31;
	}
	if ((in[0] & 7) == 6) {
		out[0] = 0;
	} else {
		out[0] = (in[0] >> 4) & 0x0B;
		int map = in[0] & 7;
		if (map == 7) {
			warning("convertAdEnvelope: envelope map index 7 taken as 0");
			map = 0;
		}
		out[1] = kEnvelopeMap[map];
	}
	out[2] = out[3] = 0;
	const int pairs[7] = {t1, l1, t2, l2, t3, t4, 31};
	// Every value goes out as high nibble, then low nibble, because data bytes inside a MIDI
	// system message must stay below 0x80. A t3 of 0x8E is written as 8 and 14.
	for (int i = 0; i < 7; i++) {
		out[4 + 2 * i] = (byte)((pairs[i] >> 4) & 0x0F);
		out[5 + 2 * i] = (byte)(pairs[i] & 0x0F);
	}
	int duration = kEnvelopeSteps[t1] + kEnvelopeSteps[t2] + kEnvelopeSteps[t3 & 0x7F] + kEnvelopeSteps[t4];
	if (in[0] & 0x20) {
		// A lower limit for the duration, used when bit 0x20 is set. At the tempo of an effect 118
		// ticks are about one second, so the high nibble counts seconds: 0x12 gives 118 + 16 = 134
		// ticks.
		const int least = (in[4] >> 4) * 118 + (in[4] & 0x0F) * 8;
		if (duration < least)
			duration = least;
	}
	return duration;
}

// --- Readers ---

namespace {

// A sound block's priority for the chosen music device; -1: unusable.
int soundBlockPriority(uint32 tag, int musicType, bool nativeMT32) {
	// The PC speaker takes none of these blocks, so every one is refused and the sound ends up
	// absent. For other devices only the order of the numbers matters: ROL beats GMD on a native
	// MT-32 (5 to 4) and loses to it elsewhere (3 to 4).
	if (musicType == MDT_PCSPK)
		return -1;
	switch (tag) {
	case MKTAG('T', 'O', 'W', 'S'):
		return 16;
	case MKTAG('S', 'B', 'L', ' '):
		return 15;
	case MKTAG('A', 'D', 'L', ' '):
		return musicType == MDT_ADLIB ? 10 : 1;
	case MKTAG('R', 'O', 'L', ' '):
		return nativeMT32 ? 5 : 3;
	case MKTAG('A', 'M', 'I', ' '):
		return 3;
	case MKTAG('G', 'M', 'D', ' '):
		return 4;
	case MKTAG('M', 'A', 'C', ' '):
		return 2;
	default:
		return -1;
	}
}

} // End of anonymous namespace

// Reads the resource at the file's current position and returns 1 once it is stored, or 0 after
// marking it absent. The outer head takes eight bytes, and the tag behind it, at offset 8, decides
// what is kept.
int KlermEngine::readSoundResource(int index) {
	debugChannelMessage(kDebugResource, "readSoundResource(%d)", index);
	BaseKlermFile &f = *_fileHandle;
	const uint32 start = f.pos();
	const uint32 fileSize = f.size();
	// The first test must come first: the sizes are unsigned, and fileSize - start would wrap for
	// a start behind the end. The 16 bytes are the four words read next.
	if (fileSize < start || fileSize - start < 16) {
		warning("Sound %d lies past the end of its file", index);
		_res->roomOffset[rtSound][index] = kNoRoomOffset;
		return 0;
	}
	f.readUint32BE();
	const uint32 outerSize = f.readUint32BE();
	const uint32 baseTag = f.readUint32BE();
	const uint32 baseSize = f.readUint32BE();
	debugChannelMessage(kDebugResource, "  basetag: %s, total_size=%d", tagToString(baseTag), baseSize);
	// Everything stored lies inside the file from the resource on.
	const uint32 room = fileSize - start;
	// Takes from relative to the start of the resource. Testing from against room before
	// subtracting keeps room - from from wrapping, and no resource is created until the range is
	// known to fit.
	auto store = [&](uint32 from, uint32 size) -> int {
		if (from > room || size > room - from) {
			warning("Sound %d runs past the end of its file", index);
			_res->roomOffset[rtSound][index] = kNoRoomOffset;
			return 0;
		}
		f.seek(start + from, SEEK_SET);
		byte *ptr = _res->createResource(rtSound, index, size);
		// A short read must not leave a half-filled resource behind, so the new one is removed
		// again before the sound is marked absent.
		if (f.read(ptr, size) != size) {
			_res->nukeResource(rtSound, index);
			_res->roomOffset[rtSound][index] = kNoRoomOffset;
			warning("Sound %d could not be read", index);
			return 0;
		}
		return 1;
	};
	auto absent = [&]() {
		_res->roomOffset[rtSound][index] = kNoRoomOffset;
		return 0;
	};

	switch (baseTag) {
	case MKTAG('M', 'I', 'D', 'I'):
	case MKTAG('i', 'M', 'U', 'S'):
		if (_musicType == MDT_PCSPK)
			return absent();
		// Adding the block's eight-byte head to a larger size would wrap to a small number and
		// pass the range check in store.
		if (baseSize > 0xFFFFFFF7u)
			return absent();
		return store(8, baseSize + 8);
	case MKTAG('S', 'O', 'U', ' '): {
		int best = -1;
		uint32 bestPos = 0, bestSize = 0;
		uint32 walked = 0;
		uint32 pos = 16;
		// Picks the child block with the highest priority. walked counts against the container's
		// own size while pos is held inside the file, so a container cut short still offers the
		// blocks read before the break.
		while (walked < baseSize) {
			if (pos > room || room - pos < 8)
				break;
			f.seek(start + pos, SEEK_SET);
			const uint32 tag = f.readUint32BE();
			const uint32 size = f.readUint32BE();
			const uint32 step = size + 8;
			// A block that does not move the walk on ends it.
			if (step < 8 || step > room - pos)
				break;
			const int pri = soundBlockPriority(tag, _musicType, _nativeMT32 != 0);
			debugChannelMessage(kDebugResource, "    tag: %s, total_size=%d, pri=%d", tagToString(tag), step, pri);
			// On equal priority the earlier block stays. With blocks ROL, ADL and GMD, an AdLib
			// device scores 3, 10 and 4 and takes ADL; a General MIDI device scores 3, 1 and 4 and
			// takes GMD.
			if (pri > best) {
				best = pri;
				bestPos = pos;
				bestSize = step;
			}
			walked += step;
			pos += step;
		}
		if (best == -1)
			return absent();
		return store(bestPos, bestSize);
	}
	case MKTAG('M', 'a', 'c', '0'): {
		// outerSize counts the outer eight-byte head. The lower bound keeps the subtraction from
		// wrapping.
		if (outerSize < 8 || outerSize - 8 > room - 8)
			return absent();
		Common::Array<byte> data;
		// The extra byte gives data[0] something to refer to even when the payload is empty.
		data.resize(outerSize - 8 + 1);
		f.seek(start + 8, SEEK_SET);
		f.read(&data[0], outerSize - 8);
		return convertMac0ToMidi(index, &data[0], outerSize - 8) ? 1 : absent();
	}
	case MKTAG('M', 'a', 'c', '1'):
	case MKTAG('R', 'I', 'F', 'F'):
	case MKTAG('T', 'A', 'L', 'K'):
	case MKTAG('D', 'I', 'G', 'I'):
	case MKTAG('C', 'r', 'e', 'a'):
	case 0x460E200D:
		if (outerSize < 8)
			return absent();
		return store(8, outerSize - 8);
	case MKTAG('H', 'S', 'H', 'D'):
		return store(0, outerSize);
	case MKTAG('F', 'M', 'U', 'S'): {
		debugChannelMessage(kDebugSound, "Found base tag FMUS in sound %d, size %d", index, outerSize);
		debugChannelMessage(kDebugSound, "It was at position %d", start);
		f.seek(start + 16 + 4, SEEK_SET);
		const uint32 hshdSize = f.readUint32BE();
		// The size counts the block's own eight-byte head, of which tag and size are already read.
		// Skipping hshdSize - 4 passes the remaining data and the next block's four-byte tag, and
		// a size below 4 would wrap here.
		if (hshdSize < 4 || hshdSize > room)
			return absent();
		// Past the header's data and the name block's tag.
		f.seek(hshdSize - 4, SEEK_CUR);
		const uint32 sdatSize = f.readUint32BE();
		char name[128];
		// At most 127 characters are taken, so the zeroed buffer keeps a terminator for the string
		// calls below. The name block's size also counts its own eight-byte head, and a smaller
		// size gives an empty name.
		const uint32 nameLen = sdatSize >= 8 ? MIN<uint32>(sdatSize - 8, sizeof(name) - 1) : 0;
		memset(name, 0, sizeof(name));
		f.read(name, nameLen);
		char *blank = strchr(name, ' ');
		if (blank)
			*blank = 0;
		debugChannelMessage(kDebugSound, "FMUS file %s", name);
		// The name is the game's, but it only ever names a file beside it.
		if (strchr(name, '/') || strchr(name, '\\') || strstr(name, "..")) {
			warning("Sound %d names the music file '%s' outside the game", index, name);
			return absent();
		}
		Common::File music;
		if (!music.open(name))
			error("Can't open music file %s*", name);
		// The music file carries its own length, big-endian, at offset 4. That length counts from
		// the start of the file, so it is read from 0 again and stored with its head.
		music.seek(4, SEEK_SET);
		const uint32 size = music.readUint32BE();
		debugChannelMessage(kDebugSound, "dmu file size %d", size);
		if (size < 8 || size > music.size()) {
			warning("Music file %s is shorter than it says", name);
			return absent();
		}
		music.seek(0, SEEK_SET);
		byte *ptr = _res->createResource(rtSound, index, size);
		music.read(ptr, size);
		return 1;
	}
	default:
		break;
	}
	// A CD-track description: its first word, little-endian, is its own size.
	if (outerSize >= 8 && SWAP_BYTES_32(baseTag) == outerSize - 8)
		return store(0, outerSize);
	// A sound the reader does not know is no sound: the game goes on
	// without it.
	warning("Unrecognized base tag 0x%08x in sound %d", baseTag, index);
	// Besides marking the sound, absent returns 0, so a caller sees the same result as for a sound
	// that did not fit.
	return absent();
}

// Reads the older layout, with little-endian sizes and two-letter tags. It first notes where the
// AdLib (AD) and speaker (WA) data lie and then keeps the one that fits _musicType; any other
// device gets nothing unless an RO resource was stored earlier.
int KlermEngine::readSoundResourceSmallHeader(int index) {
	debug(4, "readSoundResourceSmallHeader(%d)", index);
	BaseKlermFile &f = *_fileHandle;
	const uint32 fileSize = f.size();
	const uint32 start = f.pos();
	auto absent = [&]() {
		_res->roomOffset[rtSound][index] = kNoRoomOffset;
		return 0;
	};
	if (start > fileSize || fileSize - start < 6)
		return absent();

	uint32 adPos = 0, adSize = 0, waPos = 0, waSize = 0;
	const bool oldBundle = (_game.features & GF_OLD_BUNDLE) != 0;
	// This data has no tag of its own, so RO is put in front of it. The resource then begins like
	// the RO sounds stored further down, which keep the tag from the file.
	if (_game.id == GID_LOOM && _game.version == 3 && _game.platform == Common::kPlatformPC &&
	    VAR(VAR_SOUNDCARD) == 4) {
		const uint32 size = f.readUint16LE();
		if (size < 4 || size - 4 > fileSize - start - 4)
			return absent();
		f.seek(start + 4, SEEK_SET);
		byte *ptr = _res->createResource(rtSound, index, size + 2);
		ptr[0] = 'R';
		ptr[1] = 'O';
		f.read(ptr + 2, size - 4);
		return 1;
	}
	// An old bundle has no tags: the speaker record comes first and the AdLib record directly
	// behind it. Each starts with a 16-bit size, and the speaker record's size counts those two
	// bytes, hence the seek by waSize - 2.
	if (oldBundle) {
		waPos = f.pos();
		waSize = f.readUint16LE();
		if (waSize < 2 || waSize > fileSize - start)
			return absent();
		f.seek(waSize - 2, SEEK_CUR);
		if (_game.platform != Common::kPlatformAtariST && _game.platform != Common::kPlatformMacintosh &&
		    f.pos() + 2 <= fileSize) {
			adPos = f.pos();
			adSize = f.readUint16LE();
		}
	} else {
		const uint32 total = f.readUint32LE();
		const uint16 tag = f.readUint16LE();
		debug(4, "  tag='%c%c', size=%d", tag & 0xFF, tag >> 8, total);
		if (total > fileSize - start)
			return absent();
		// The 16-bit tag is read little-endian, so its first letter is in the low byte. Storing
		// from start + 4 drops the size and leaves the tag at the front of the resource.
		if (tag == ('R' | ('O' << 8))) {
			if (total < 4)
				return absent();
			f.seek(start + 4, SEEK_SET);
			byte *ptr = _res->createResource(rtSound, index, total - 4);
			f.read(ptr, total - 4);
			return 1;
		}
		if (total >= 7) {
			uint32 pos = start + 6;
			const uint32 end = start + total;
			// One flat walk covers nested containers too. For an SO block only the six-byte head
			// is skipped, so the next turn reads its first child, while other blocks are passed
			// whole.
			while (pos + 6 <= end) {
				f.seek(pos, SEEK_SET);
				const uint32 size = f.readUint32LE();
				const uint16 childTag = f.readUint16LE();
				debug(4, "  tag='%c%c', size=%d", childTag & 0xFF, childTag >> 8, size);
				if (childTag == ('S' | ('O' << 8))) {
					// A nested container: its children are read in place.
					pos += 6;
					continue;
				}
				// A child that does not move the walk on ends it.
				if (size < 6 || size > end - pos)
					break;
				// The first AD and the first WA block win. Position 0 can mean "not found" because
				// a child lies at least six bytes into the file; adSize still counts the block's
				// head.
				if (childTag == ('A' | ('D' << 8)) && !adPos) {
					adPos = pos + 6;
					adSize = size;
				} else if (childTag == ('W' | ('A' << 8)) && !waPos) {
					waPos = pos + 6;
					waSize = size;
				}
				pos += size;
			}
		}
	}

	if (_musicType == MDT_ADLIB && adPos) {
		// In an old bundle adPos points at the record's size field and four bytes are dropped.
		// Otherwise it already points behind the six-byte head, so only the length needs
		// correcting.
		const uint32 from = oldBundle ? adPos + 4 : adPos;
		const uint32 n = oldBundle ? (adSize >= 4 ? adSize - 4 : 0) : (adSize >= 6 ? adSize - 6 : 0);
		if (from > fileSize || n > fileSize - from)
			return absent();
		Common::Array<byte> data;
		data.resize(n + 1);
		f.seek(from, SEEK_SET);
		f.read(&data[0], n);
		return convertAdToMidi(index, &data[0], n) ? 1 : absent();
	}
	if (_musicType == MDT_PCSPK && waPos) {
		// Outside the old bundles waPos lies behind the six-byte head, so it steps back to keep
		// that head in the stored resource.
		const uint32 from = oldBundle ? waPos : waPos - 6;
		const uint32 n = oldBundle ? waSize : waSize + 6;
		if (n > fileSize - from)
			return absent();
		f.seek(from, SEEK_SET);
		byte *ptr = _res->createResource(rtSound, index, n);
		f.read(ptr, n);
		return 1;
	}
	return absent();
}

// --- Conversions ---

bool KlermEngine::convertAdToMidi(int index, const byte *data, uint32 n) {
	// Taken from n before the two skipped bytes are subtracted. A song fits in it even with eight
	// instruments: 46 header bytes, 7 of tempo, 8 * 95 of set-up, 2 of delay, n - 147 of track, 21
	// of jump and 5 of end make n + 694.
	const uint32 planned = n + 837;
	// Nothing behind the two skipped bytes is an effect of no track.
	if (n < 2) {
		warning("Sound %d: AdLib data of %u bytes", index, n);
		return false;
	}
	const byte *src = data + 2;
	n -= 2;
	// Room for the planned size at once; the header is all there is yet.
	Common::Array<byte> out;
	out.resize(planned);
	out.resize(kMidiResourceHeaderSize);

	// A first byte of 0x80 marks a song, which is already a MIDI track and only needs set-up
	// around it. Anything else is converted as an effect, record by record.
	if (n > 0 && src[0] == 0x80) {
		// 0x91 is the fixed head: 0x11 bytes, then eight instrument records of 16 bytes each. The
		// track data starts right behind it.
		if (n < 0x91) {
			warning("Sound %d: AdLib song of %u bytes", index, n);
			return false;
		}
		writeMidiResourceHeader(&out[0], MKTAG('A', 'D', 'L', ' '), 480, planned);
		int ticks = src[1];
		if (ticks == 0) {
			warning("Sound %d: AdLib song of speed 0 taken as 1", index);
			ticks = 1;
		}
		uint32 tempo;
		// MIDI tempo is in microseconds per quarter note, so a larger speed byte gives a faster
		// song. In the version 3 Loom, 120 gives 60000000 / 120 = 500000, written as 07 A1 20.
		if (_game.id == GID_INDY3)
			tempo = 129894240 / ticks;
		else if (_game.id == GID_LOOM && _game.version == 3)
			tempo = 60000000 / ticks;
		else
			tempo = 128000000 / ticks;
		debugChannelMessage(kDebugSound, "  ticks = %d, speed = %ld", ticks, (long)tempo);
		const byte tempoEvent[7] = {0x00, 0xFF, 0x51, 0x03, (byte)(tempo >> 16), (byte)(tempo >> 8), (byte)tempo};
		appendBytes(out, tempoEvent, tempoEvent + 7);
		const int count = MIN<int>(src[8], 8);
		for (int i = 0; i < count; i++) {
			// The file counts channels from 1, and 0 leaves the instrument unused. A skipped entry
			// still owns its record, so the record is found by i and not by the number of blocks
			// written.
			const int c = src[9 + i];
			if (c < 1 || c > 16)
				continue;
			const byte *record = src + 0x11 + 16 * i;
			if (record[13])
				debugChannelMessage(kDebugSound, "Sound %d instrument %d uses percussion", index, i);
			debugChannelMessage(kDebugSound, "Sound %d: instrument %d on channel %d.", index, i, c - 1);
			appendTemplate(out, c - 1, record);
		}
		// 0x81 0x20 is the variable length 160 (1 * 128 + 32), the delta time of the song's first
		// event. kAdLoopJump lands on that same tick, so a repeat does not run the instrument
		// set-up again.
		out.push_back(0x81);
		out.push_back(0x20);
		const size_t trackStart = out.size();
		appendBytes(out, src + 0x91, src + n);
		// A zero in src[2] means the song loops. The search begins at trackStart so that set-up
		// bytes cannot match, and cutting at the 0xFF leaves the end event's delta time in place
		// for the jump.
		if (src[2] == 0) {
			size_t ff = out.size();
			for (size_t i = trackStart; i + 1 < out.size(); i++) {
				if (out[i] == 0xFF && out[i + 1] == 0x2F) {
					ff = i;
					break;
				}
			}
			if (ff == out.size())
				warning("Sound %d: looping AdLib song without an end; the jump goes behind it", index);
			out.resize(ff);
			appendBytes(out, kAdLoopJump, kAdLoopJump + sizeof(kAdLoopJump));
		}
		appendBytes(out, kEndOfTrack, kEndOfTrack + 5);
		storeConverted(this, index, out, planned);
		return true;
	}

	// A sound effect: up to three tracks of chunks played side by side.
	writeMidiResourceHeader(&out[0], MKTAG('A', 'S', 'F', 'X'), 480, planned);
	// 0x3DF03C is 4059196 microseconds for 480 ticks, or about 118 ticks a second. The durations
	// from convertAdEnvelope are counted in these ticks.
	const byte tempoEvent[7] = {0x00, 0xFF, 0x51, 0x03, 0x3D, 0xF0, 0x3C};
	appendBytes(out, tempoEvent, tempoEvent + 7);

	struct Track {
		uint32 pos;
		int32 time;
		int note;
		byte instrument[14];
	};
	Track tracks[3];
	int numTracks = 0;
	uint32 pos = 0;
	bool startTrack = true;
	// Finds where each track begins. A record of type 1 has 15 bytes and one of type 2 has 11; any
	// other byte ends the track, and the byte behind it starts the next. 0xFF in place of a type
	// ends the whole effect.
	while (pos < n && src[pos] != 0xFF) {
		if (startTrack) {
			if (numTracks == 3) {
				warning("Sound %d: a fourth effect track is ignored", index);
				break;
			}
			Track &t = tracks[numTracks++];
			t.pos = pos;
			t.time = 0;
			t.note = -1;
			memset(t.instrument, 0, sizeof(t.instrument));
			startTrack = false;
		}
		const byte type = src[pos];
		if (type == 1) {
			pos += 15;
		} else if (type == 2) {
			pos += 11;
		} else {
			pos += 1;
			startTrack = true;
		}
	}

	int32 t = 0;
	// Merges the tracks into one stream by taking the track with the earliest time on each turn,
	// the lower index on a tie. A track's time never goes back, so the delta times written from it
	// cannot be negative. A time of -1 marks a finished track.
	for (;;) {
		int ch = -1;
		for (int i = 0; i < numTracks; i++) {
			if (tracks[i].time != -1 && (ch == -1 || tracks[i].time < tracks[ch].time))
				ch = i;
		}
		if (ch == -1)
			break;
		Track &tr = tracks[ch];
		// A note is ended on its track's next turn, when tr.time has reached its end. This is the
		// only place where t moves on; the set-up and note-on events that follow all have a delta
		// time of 0.
		if (tr.note != -1) {
			appendVarLength(out, (uint32)(tr.time - t));
			t = tr.time;
			out.push_back((byte)(0x80 + ch));
			out.push_back((byte)tr.note);
			out.push_back(0);
			tr.note = -1;
		}
		// A record cut off by the end of the data fails both length tests and ends its track, so
		// the sounding note, already switched off above, is not left hanging.
		const byte type = tr.pos < n ? src[tr.pos] : 0x80;
		if (type == 1 && tr.pos + 15 <= n) {
			// The instrument stays with the track for all its later notes until another type 1
			// record replaces it.
			memcpy(tr.instrument, src + tr.pos + 1, 14);
			tr.pos += 15;
		} else if (type == 2 && tr.pos + 11 <= n) {
			appendTemplate(out, ch, tr.instrument);
			const size_t at = out.size() - sizeof(kAdlibInstrumentTemplate);
			// The two envelopes sit in bytes 1 to 5 and 6 to 10 of the record, and each fills 18
			// nibbles of the block just added. The references into out hold only because nothing
			// is appended between here and the last write.
			const int dA = convertAdEnvelope(&out[at + 52], src + tr.pos + 1);
			const int dB = convertAdEnvelope(&out[at + 70], src + tr.pos + 6);
			out[at + 88] = 0;
			out[at + 89] = 0;
			debugChannelMessage(kDebugSound, "delays: %d / %d", dA, dB);
			// The shorter envelope sets the length, and a missing second one is ignored: 200 and
			// 134 give 134, 200 and -1 give 200. Without the first envelope the result is 0,
			// whatever the second says.
			int d = (dB >= 0 && dB < dA) ? dB : dA;
			if (d == -1)
				d = 0;

			// Ten bits of frequency number, shifted up by the octave bits, are then halved into
			// 128 to 255 at 12 semitones a step. Bytes 0x44 and 0x0D give 324 << 4 = 5184; five
			// halvings leave 162 and note -11 + 60, and noteOffset adds 10, so the note is 59.
			int f = ((tr.instrument[1] & 3) << 8) | tr.instrument[0];
			if (f == 0)
				f = 0x80;
			f <<= ((tr.instrument[1] >> 2) + 1) & 7;
			int note = -11;
			while (f >= 256) {
				note += 12;
				f >>= 1;
			}
			debugChannelMessage(kDebugSound, "Freq: %d (%x) Note: %d", f, f, note);
			// Only a small frequency number that was not shifted up gets here. It lies below the
			// range noteOffset covers, so it gets the lowest note used.
			if (f < 128) {
				note = 1;
				debugChannelMessage(kDebugSound, "Note: %d", 0);
			} else {
				note += noteOffset(f);
				debugChannelMessage(kDebugSound, "Note: %d", note);
				// A low frequency can give a negative note, such as -11 + 6, which is no MIDI data
				// byte.
				note = CLIP(note, 1, 127);
			}
			out.push_back(0);
			out.push_back((byte)(0x90 + ch));
			out.push_back((byte)note);
			out.push_back(63);
			tr.note = note;
			tr.time += d;
			tr.pos += 11;
		} else {
			if (type == 0x80)
				tr.pos += 1;
			tr.time = -1;
		}
	}
	appendBytes(out, kEndOfTrack, kEndOfTrack + 5);
	storeConverted(this, index, out, planned);
	return true;
}

// Checks all three channels before it writes anything, then merges their notes into a format 0
// track on MIDI channels 0 to 2. On false no resource has been created; an instrument name outside
// the table goes to error instead.
bool KlermEngine::convertMac0ToMidi(int index, const byte *data, uint32 n) {
	struct Instrument {
		uint32 name;
		byte program;
		int transpose;
	};
	static const Instrument kInstruments[] = {
		{MKTAG('M', 'A', 'R', 'I'), 12, 0},   {MKTAG('P', 'L', 'U', 'C'), 45, 0},
		{MKTAG('H', 'A', 'R', 'M'), 22, 0},   {MKTAG('P', 'I', 'P', 'E'), 19, 0},
		{MKTAG('T', 'R', 'O', 'M'), 57, -12}, {MKTAG('S', 'T', 'R', 'I'), 48, 0},
		{MKTAG('H', 'O', 'R', 'N'), 60, 0},   {MKTAG('V', 'I', 'B', 'E'), 11, 0},
		{MKTAG('S', 'H', 'A', 'K'), 77, 0},   {MKTAG('P', 'A', 'N', 'P'), 75, 0},
		{MKTAG('W', 'H', 'I', 'S'), 76, 0},   {MKTAG('O', 'R', 'G', 'A'), 17, 0},
		{MKTAG('B', 'O', 'N', 'G'), 115, 0},  {MKTAG('B', 'A', 'S', 'S'), 35, -24}};

	const byte *notes[3];
	uint32 lengths[3];
	byte programs[3];
	int transposes[3];
	bool loop = false;
	uint32 pos = 36;
	for (int ch = 0; ch < 3; ch++) {
		if (pos + 24 > n || READ_BE_UINT32(data + pos) != MKTAG('C', 'h', 'a', 'n')) {
			warning("Sound %d: Mac0 channel %d is missing", index, ch);
			return false;
		}
		const uint32 len = READ_BE_UINT32(data + pos + 4);
		if (len < 24 || len > n - pos) {
			warning("Sound %d: Mac0 channel %d runs past the resource", index, ch);
			return false;
		}
		const uint32 name = READ_BE_UINT32(data + pos + 8);
		const Instrument *instr = 0;
		for (const Instrument &i : kInstruments) {
			if (i.name == name)
				instr = &i;
		}
		if (!instr)
			error("Unknown Mac0 instrument %s found", tagToString(name));
		programs[ch] = instr->program;
		transposes[ch] = instr->transpose;
		notes[ch] = data + pos + 12;
		// A channel block has 12 bytes before its notes and 12 behind them. Rounding down to a
		// multiple of four keeps the merge from reading part of a note.
		lengths[ch] = (len - 24) & ~3u;
		// Only the third channel decides whether the song loops, by the tag eight bytes before its
		// end.
		if (ch == 2)
			loop = READ_BE_UINT32(data + pos + len - 8) == MKTAG('L', 'o', 'o', 'p');
		pos += len;
	}
	if (pos >= n || data[pos] != 0x09) {
		warning("Sound %d: Mac0 data does not end with 0x09", index);
		return false;
	}

	// 89 is 46 bytes of header, 16 of tempo and programs, 22 of loop jump and 5 of end. A
	// four-byte note yields at most two events of six bytes each, so the note part leaves ample
	// room.
	const uint32 planned = 89 + 12 * (lengths[0] + lengths[1] + lengths[2]);
	Common::Array<byte> out;
	out.resize(planned);
	out.resize(kMidiResourceHeaderSize);
	writeMidiResourceHeader(&out[0], MKTAG('G', 'M', 'D', ' '), 480, planned);
	const byte head[16] = {0x00, 0xFF, 0x51, 0x03, 0x03, 0x79, 0x14, 0x00, 0xC0, programs[0],
	                       0x00, 0xC1, programs[1], 0x00, 0xC2, programs[2]};
	appendBytes(out, head, head + sizeof(head));

	// Ticks left for each channel, counted from the last event written. The 1 puts the first note
	// at tick 1, where kMac0LoopJump returns to.
	uint16 times[3] = {1, 1, 1};
	bool on[3] = {false, false, false};
	uint32 at[3] = {0, 0, 0};
	for (;;) {
		int ch = -1;
		for (int i = 0; i < 3; i++) {
			if (at[i] < lengths[i] && times[i] != 0xFFFF && (ch == -1 || times[i] < times[ch]))
				ch = i;
		}
		if (ch == -1)
			break;
		const byte *note = notes[ch] + at[ch];
		const uint16 duration = READ_BE_UINT16(note);
		// A number of 0 or 1 is a rest: it uses up time but writes no event. Nothing is subtracted
		// from times then, so the rest ends up in the delta time of the next event.
		const int number = note[2];
		const int velocity = MIN(note[3] * 127 / 100, 127);
		if (number > 1) {
			const uint16 chosen = times[ch];
			appendVarLength(out, chosen);
			out.push_back((byte)((on[ch] ? 0x80 : 0x90) + ch));
			out.push_back((byte)CLIP(number + transposes[ch], 0, 127));
			out.push_back((byte)velocity);
			// The event just written becomes the new zero point for all channels. From 1, 1, 1
			// channel 0 starts with delta 1 and leaves 0, 0, 0; it then waits for its duration
			// while channel 1 starts with delta 0.
			for (int i = 0; i < 3; i++)
				times[i] -= chosen;
		}
		// Each note gets two turns: the first starts it and adds its duration, the second ends it
		// and moves to the next four bytes. Rests go through the same two turns.
		if (!on[ch]) {
			times[ch] += duration;
			on[ch] = true;
		} else {
			at[ch] += 4;
			on[ch] = false;
		}
	}
	if (loop)
		appendBytes(out, kMac0LoopJump, kMac0LoopJump + sizeof(kMac0LoopJump));
	appendBytes(out, kEndOfTrack, kEndOfTrack + 5);
	// The header says how much was written.
	WRITE_BE_UINT32(&out[4], (uint32)out.size());
	WRITE_BE_UINT32(&out[42], (uint32)out.size());
	// Unlike in storeConverted, the header gives only the bytes written, so the resource can be
	// larger than the size it states.
	byte *ptr = _res->createResource(rtSound, index, MAX<uint32>(planned, (uint32)out.size()));
	memcpy(ptr, &out[0], out.size());
	return true;
}

// The number depends on the chosen music device. 4 is the value that readSoundResourceSmallHeader
// looks for in VAR_SOUNDCARD before it takes its Loom branch; other games get 3 here for AdLib and
// the remaining devices alike.
int KlermEngine::soundCardValue() const {
	switch (_musicType) {
	case MDT_NONE:
		return 0;
	case MDT_PCSPK:
		return 1;
	case MDT_ADLIB:
		return 3;
	default:
		if (_game.id == GID_MONKEY_EGA || _game.id == GID_MONKEY_VGA ||
		    (_game.id == GID_LOOM && _game.version == 3 && _game.platform == Common::kPlatformPC))
			return 4;
		return 3;
	}
}

} // End of namespace Klerm
