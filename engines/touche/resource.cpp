#include "engines/touche/resource.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/touche/midi.h"
#include "engines/touche/touche.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/voc.h"
#include "sound/vorbis.h"

#include <new>
#include <stdio.h>
#include <string.h>

namespace Touche {

namespace {

struct ResourceTypeRow {
	int type;
	uint32 tableOffset;
	int count;
};

// Where each type's offset table lies in the data file, and its length.
constexpr ResourceTypeRow kResourceTypes[] = {
	{ kResBackdrop, 72, 100 },
	{ kResSequence, 552, 30 },
	{ kResSpriteImage, 672, 50 },
	{ kResIconImage, 912, 100 },
	{ kResRoom, 1712, 80 },
	{ kResProgram, 2312, 150 },
	{ kResMusic, 2912, 50 },
	{ kResSound, 3112, 120 }
};

typedef Audio::AudioStream *(*CompressedSpeechStreamMaker)(Common::SeekableReadStream *stream, uint32 size);

struct CompressedSpeechRow {
	const char *fileName;
	CompressedSpeechStreamMaker makeStream;
};

// Tried in this order.
const CompressedSpeechRow kCompressedSpeechFiles[] = {
	{ "TOUCHE.SOG", Audio::makeVorbisStream },
	{ "TOUCHE.SO3", Audio::makeMP3Stream }
};

// Rooms that change with their palette held black, in the game's own
// episodes: the next room fades in itself.
struct BlackRoomChange {
	int episode, fromRoom, toRoom;
};

const BlackRoomChange kBlackRoomChanges[] = {
	{ 27, 56, 34 },
	{ 100, 2, 1 }
};

enum {
	kMaxSpeechGroup = 139,
	kObjectSpeechBase = 750
};

// Every type's table, and the word after it, lies in the tables held.
constexpr bool tablesHeld() {
	for (const ResourceTypeRow &row : kResourceTypes)
		if (row.tableOffset < ToucheEngine::kResourceTablesStart ||
		    row.tableOffset + (row.count + 2) * 4 > ToucheEngine::kResourceTablesEnd)
			return false;
	return true;
}
static_assert(tablesHeld(), "a resource table lies outside the tables read");

// The buffers are sized in part by the data file's header: a size the
// machine cannot give ends the game with the buffer's own message.
byte *allocateBuffer(uint32 size, const char *failure, int index = 0) {
	byte *buffer = new (std::nothrow) byte[size]();
	if (!buffer)
		error(failure, index);
	return buffer;
}

// Image codes held in memory.
class MemoryCodes {
public:
	MemoryCodes(const byte *src, uint32 size) : _src(src), _size(size), _pos(0) {}
	uint32 size() const { return _size; }
	bool next(byte &b) {
		if (_pos >= _size)
			return false;
		b = _src[_pos++];
		return true;
	}

private:
	const byte *_src;
	uint32 _size, _pos;
};

// Image codes straight from the data file, from the resource's offset to
// the file's end: an image ends where its codes fill it, so nothing else in
// the file bounds it. The first read takes as much as the tables give the
// resource (the whole image, as a rule); the codes go on past it in blocks.
class FileCodes {
public:
	FileCodes(Common::File &file, uint32 offs, uint32 size, uint32 sizeHint)
	    : _file(file), _offs(offs), _size(size), _left(size), _pos(0), _len(0) {
		_first = MIN<uint32>(sizeHint ? sizeHint : (uint32)kBlockSize, size);
		_block.allocate(MAX<uint32>(_first, MIN<uint32>(size, kBlockSize)));
	}
	uint32 size() const { return _size; }
	bool next(byte &b) {
		if (_pos == _len) {
			if (!_left)
				return false;
			const uint32 want = _first ? _first : MIN<uint32>(_left, kBlockSize);
			_first = 0;
			_len = _file.readAt(_offs, _block.data(), want);
			// A failed read ends the codes as the file's end would.
			_left = _len == want ? _left - want : 0;
			_offs += _len;
			_pos = 0;
			if (!_len)
				return false;
		}
		b = _block.data()[_pos++];
		return true;
	}

private:
	enum { kBlockSize = 16384 };
	Common::File &_file;
	uint32 _offs, _size, _left, _pos, _len, _first;
	ByteBuffer _block;
};

// Reads an image's width and height; false, with a warning, when the codes
// end first.
template<class Codes>
bool readImageHeader(Codes &codes, int &width, int &height) {
	byte header[4];
	for (int i = 0; i < 4; ++i) {
		if (!codes.next(header[i])) {
			warning("Image resource of %u bytes has no header", codes.size());
			return false;
		}
	}
	width = READ_LE_UINT16(header);
	height = READ_LE_UINT16(header + 2);
	return true;
}

// Unpacks one line of width pixels into dst; false when the codes end
// first, done then telling how many pixels were made.
template<class Codes>
bool unpackLine(Codes &codes, byte *dst, int width, int &done) {
	int x = 0;
	while (x < width) {
		byte c;
		if (!codes.next(c)) {
			done = x;
			return false;
		}
		if (c >= 0xC0) {
			int count = c & 0x3F;
			byte value;
			if (!codes.next(value))
				value = 0;
			if (count > width - x)
				count = width - x;
			memset(dst + x, value, count);
			x += count;
		} else {
			dst[x++] = c;
		}
	}
	done = x;
	return true;
}

// Unpacks the lines of a width x height image into dst (stride = width),
// through the engine's traced line operation when there is an engine.
template<class Codes>
void unpackImageLines(ToucheEngine *vm, Codes &codes, byte *dst, int w, int h) {
	for (int y = 0; y < h; ++y) {
		byte *line = dst + y * w;
		int x = 0;
		if (!(vm ? vm->res_unpackImageLine(codes, line, w, x) : unpackLine(codes, line, w, x))) {
			// A cut resource: the rest stays transparent.
			memset(line + x, 0, w - x);
			memset(dst + (y + 1) * w, 0, (h - y - 1) * w);
			return;
		}
	}
}

template<class Codes>
bool decodeImageCodes(ToucheEngine *vm, Codes &codes, byte *dst, uint32 capacity, int &width, int &height) {
	width = height = 0;
	int w, h;
	if (!readImageHeader(codes, w, h))
		return false;
	if ((uint32)w * (uint32)h > capacity) {
		warning("Image of %dx%d does not fit its %u-byte buffer", w, h, capacity);
		return false;
	}
	width = w;
	height = h;
	unpackImageLines(vm, codes, dst, w, h);
	return true;
}

} // End of anonymous namespace

template<class Codes>
bool ToucheEngine::res_unpackImageLine(Codes &codes, byte *dst, int width, int &done) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_unpackImageLine() w=%d", width);
	return unpackLine(codes, dst, width, done);
}

bool decodeImage(const byte *src, uint32 srcSize, byte *dst, uint32 capacity, int &width, int &height) {
	MemoryCodes codes(src, srcSize);
	return decodeImageCodes(0, codes, dst, capacity, width, height);
}

uint32 ToucheEngine::res_getDataOffset(int type, int num, uint32 *size) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_getDataOffset() type=%d num=%d", type, num);
	if (size)
		*size = 0;
	if (type < 0 || type >= kResourceTypeCount) {
		warning("Invalid resource type %d", type);
		return 0;
	}
	const ResourceTypeRow &row = kResourceTypes[type];
	// The number equal to the count reads the next table's first word,
	// which the game relies on for the last resource of a type.
	if (num < 0 || num > row.count) {
		warning("Invalid resource number %d (type %d)", num, type);
		return 0;
	}
	if (!_dataFile.isOpen())
		return 0;
	// The tables are read once, so that loading a resource costs the
	// system no more than the read of the resource itself.
	if (!_resourceTablesRead) {
		_resourceTablesHeld = _dataFile.readAt(kResourceTablesStart, _resourceTables, sizeof(_resourceTables));
		_resourceTablesRead = true;
	}
	_dataFile.clearIOFailed();
	const uint32 entry = row.tableOffset + num * 4 - kResourceTablesStart;
	const bool held = entry + 8 <= _resourceTablesHeld;
	const uint32 offs = held ? READ_LE_UINT32(_resourceTables + entry) : 0;
	const uint32 next = held ? READ_LE_UINT32(_resourceTables + entry + 4) : 0;
	if (offs == 0) {
		TOUCHE_ASSERTION_WARNING("offs != 0");
		return 0;
	}
	if (offs >= _dataFileSize) {
		warning("Resource %d of type %d is missing", num, type);
		return 0;
	}
	if (size) {
		const uint32 end = MIN<uint32>(next, _dataFileSize);
		*size = end > offs ? end - offs : 0;
	}
	return offs;
}

bool ToucheEngine::res_loadImageAt(int type, int num, byte *dst, uint32 capacity, int &width, int &height) {
	width = height = 0;
	uint32 sizeHint;
	const uint32 offs = res_getDataOffset(type, num, &sizeHint);
	if (!offs)
		return false;
	FileCodes codes(_dataFile, offs, _dataFileSize - offs, sizeHint);
	return decodeImageCodes(this, codes, dst, capacity, width, height);
}

void ToucheEngine::res_openArchive() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_openArchive()");
	if (!_dataFile.open("TOUCHE.DAT"))
		error("Unable to open 'TOUCHE.DAT' for reading");
	// Asking the file for its size moves its position twice and costs reads;
	// every resource lookup needs it.
	_dataFileSize = _dataFile.size();
	_compressedSpeechIndex = -1;
	for (uint i = 0; i < ARRAYSIZE(kCompressedSpeechFiles); ++i) {
		if (_speechFiles[0].open(kCompressedSpeechFiles[i].fileName)) {
			_compressedSpeechIndex = i;
			break;
		}
	}
	if (_compressedSpeechIndex < 0)
		_speechFiles[1].open("OBJ");
}

void ToucheEngine::res_checkArchive() {
	const ResourceTypeRow &last = kResourceTypes[ARRAYSIZE(kResourceTypes) - 1];
	const uint32 tablesEnd = last.tableOffset + (last.count + 1) * 4;
	if (_dataFileSize < tablesEnd)
		error("'TOUCHE.DAT' is damaged: its %u bytes cannot hold its resource tables (%u bytes)", _dataFileSize, tablesEnd);
	for (uint t = 0; t < ARRAYSIZE(kResourceTypes); ++t) {
		const ResourceTypeRow &row = kResourceTypes[t];
		_dataFile.seek(row.tableOffset);
		for (int num = 0; num < row.count; ++num) {
			// An offset at the very end marks where the resource before it ends.
			const uint32 offs = _dataFile.readUint32LE();
			if (offs > _dataFileSize)
				error("'TOUCHE.DAT' is damaged: resource %d of type %d lies at %u, beyond the file's end (%u bytes)", num,
				      row.type, offs, _dataFileSize);
		}
	}
}

void ToucheEngine::res_checkEpisode(int num) {
	const ResourceTypeRow &programs = kResourceTypes[kResProgram];
	uint32 offs = 0, next = 0;
	if (num >= 0 && num < programs.count) {
		_dataFile.seek(programs.tableOffset + num * 4);
		offs = _dataFile.readUint32LE();
		next = _dataFile.readUint32LE();
	}
	// An entry that ends where it starts holds no program either.
	if (offs == 0 || next <= offs)
		error("Episode %d has no program in 'TOUCHE.DAT'", num);
}

void ToucheEngine::res_closeArchive() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_closeArchive()");
	_resourceTablesRead = false;
	_dataFile.close();
	_dataFileSize = 0;
	_speechFiles[0].close();
	_speechFiles[1].close();
}

void ToucheEngine::res_allocateBuffers() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_allocateBuffers()");
	_dataFile.seek(2);
	_headerBackdropWidth = _dataFile.readUint16LE();
	_headerBackdropHeight = _dataFile.readUint16LE();
	_dataFile.seek(64);
	const uint32 textOffset = _dataFile.readUint32LE();
	uint32 textSize = _dataFile.readUint32LE();
	if (textOffset > _dataFileSize || textSize > _dataFileSize - textOffset) {
		warning("Text block (%u bytes at %u) lies outside the data file", textSize, textOffset);
		textSize = 0;
	}
	if (!_globalTexts.tryAllocate(textSize))
		error("Unable to allocate memory for text data");
	if (textSize) {
		_dataFile.seek(textOffset);
		_dataFile.read(_globalTexts.data(), textSize);
	}
	// The backdrop buffer holds the header's size; a larger backdrop is
	// refused by the image loader. Every copy out of the backdrop is bounded
	// by the loaded backdrop's own size, never by the screen's.
	_backdropBufferSize = (uint32)_headerBackdropWidth * _headerBackdropHeight;
	_backdropPixels = allocateBuffer(_backdropBufferSize, "Unable to allocate memory for backdrop buffer");
	_menuKitImage = allocateBuffer(kMenuKitSize, "Unable to allocate memory for menu kit data");
	_convKitImage = allocateBuffer(kConvKitSize, "Unable to allocate memory for conv kit data");
	for (int i = 0; i < NUM_SEQUENCES; ++i)
		_sequenceData[i] = allocateBuffer(kSequenceDataSize, "Unable to allocate memory for sequence data %d", i);
	_programData = allocateBuffer(kMaxProgramDataSize, "Unable to allocate memory for program data");
	_programDataSize = 0;
	_cursorImage = allocateBuffer(kIconBufferSize, "Unable to allocate memory for mouse data");
	_objectData = allocateBuffer(kIconBufferSize, "Unable to allocate memory for object data");
	memset(_spriteSlots, 0, sizeof(_spriteSlots));
	_composeBuffer = allocateBuffer(kScreenWidth * kScreenHeight, "Unable to allocate memory for offscreen buffer");
}

void ToucheEngine::res_freeBuffers() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_freeBuffers()");
	_globalTexts.clear();
	delete[] _backdropPixels;
	_backdropPixels = 0;
	delete[] _menuKitImage;
	_menuKitImage = 0;
	delete[] _convKitImage;
	_convKitImage = 0;
	for (int i = 0; i < NUM_SEQUENCES; ++i) {
		delete[] _sequenceData[i];
		_sequenceData[i] = 0;
	}
	delete[] _programData;
	_programData = 0;
	delete[] _cursorImage;
	_cursorImage = 0;
	delete[] _objectData;
	_objectData = 0;
	for (int i = 0; i < NUM_SPRITES; ++i) {
		delete[] _spriteSlots[i].ptr;
		_spriteSlots[i].ptr = 0;
		_spriteSlots[i].size = 0;
	}
	delete[] _composeBuffer;
	_composeBuffer = 0;
}

void ToucheEngine::res_loadMusic(int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadMusic() num=%d", num);
	uint32 size;
	const uint32 offs = res_getDataOffset(kResMusic, num, &size);
	if (!offs || !_musicPlayer)
		return;
	_dataFile.seek(offs);
	_musicPlayer->startSong(&_dataFile, size, true);
}

void ToucheEngine::res_loadSound(int priority, int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadSound() num=%d", num);
	if (priority < 0 || !_mixer)
		return;
	const uint32 offs = res_getDataOffset(kResSound, num);
	if (!offs)
		return;
	// The sound's blocks end it; the samples grow with what the file holds.
	_dataFile.seek(offs);
	Audio::AudioStream *sound = Audio::makeVOCStream(_dataFile);
	if (sound)
		_mixer->playInputStream(Audio::SFX, &_soundHandle, sound, -1, 255, 0, true);
}

void ToucheEngine::res_stopSoundEffect() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_stopSoundEffect()");
	if (_mixer)
		_mixer->stopHandle(_soundHandle);
}

void ToucheEngine::res_loadSequence(int num, int index) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadSequence() num=%d index=%d", num, index);
	if (index < 0 || index >= NUM_SEQUENCES) {
		TOUCHE_ASSERTION_WARNING("index < NUM_SEQUENCES");
		return;
	}
	_sequenceSlots[index].seq = num;
	const uint32 offs = res_getDataOffset(kResSequence, num);
	if (!offs)
		return;
	_dataFile.seek(offs);
	// Sequences are read whole, whatever lies behind them in the file; the
	// file's end stops the read. The slot's bytes past what was read keep
	// their contents.
	_dataFile.read(_sequenceData[index], kSequenceReadSize);
}

void ToucheEngine::res_loadProgram(int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadProgram() num=%d", num);
	uint32 size;
	const uint32 offs = res_getDataOffset(kResProgram, num, &size);
	_programDataSize = 0;
	if (!offs)
		return;
	if (size > kMaxProgramDataSize) {
		TOUCHE_ASSERTION_WARNING("_programDataSize <= kMaxProgramDataSize");
		return;
	}
	_dataFile.seek(offs);
	_programDataSize = _dataFile.read(_programData, size);
}

bool ToucheEngine::res_loadImageData(int type, int num, byte *dst, uint32 capacity) {
	return res_loadImageAt(type, num, dst, capacity, _imageWidth, _imageHeight);
}

void ToucheEngine::res_loadSpriteImage(int num, byte *dst, uint32 capacity) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadSpriteImage() num=%d", num);
	res_loadImageData(kResSpriteImage, num, dst, capacity);
}

void ToucheEngine::res_loadSprite(int num, int index) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadSprite() num=%d index=%d", num, index);
	if (index < 0 || index >= NUM_SPRITES) {
		TOUCHE_ASSERTION_WARNING("index >= 0 && index < NUM_SEQUENCES");
		return;
	}
	_sequenceSlots[index].sprite = num;
	uint32 sizeHint;
	const uint32 offs = res_getDataOffset(kResSpriteImage, num, &sizeHint);
	if (!offs)
		return;
	FileCodes codes(_dataFile, offs, _dataFileSize - offs, sizeHint);
	int width, height;
	if (!readImageHeader(codes, width, height))
		return;
	const uint32 w = width, h = height;
	SpriteSlot &slot = _spriteSlots[index];
	const uint32 needed = w * h;
	// The slot grows to the sheet's size, but not past what the rest of the
	// file's codes can fill (a run of at most 63 pixels from every two
	// bytes): a bad header cannot make a small file take gigabytes.
	const uint32 codeBytes = codes.size() - 4;
	if (needed > ((uint64)codeBytes + 1) / 2 * 63) {
		warning("Sprite %d of %ux%u holds more pixels than its %u bytes can code; not loaded", num, w, h, codeBytes);
		return;
	}
	if (needed > slot.size) {
		debug(8, "Reallocating memory for sprite %d (index %d), %d bytes needed", num, index, needed - slot.size);
		delete[] slot.ptr;
		slot.ptr = new (std::nothrow) byte[needed];
		if (!slot.ptr)
			error("Unable to reallocate memory for sprite %d (%d bytes)", num, needed);
		slot.size = needed;
	}
	unpackImageLines(this, codes, slot.ptr, width, height);
	slot.bitmapWidth = width;
	slot.bitmapHeight = height;
	_imageWidth = width;
	_imageHeight = height;
	if (getFlag(kFlagNoTrim) == 0)
		res_trimImage(slot.ptr, width, height);
	slot.width = _imageWidth;
	slot.height = _imageHeight;
}

void ToucheEngine::res_loadBackdrop(int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadBackdrop()");
	int width, height;
	_backdropWidth = _backdropHeight = 0;
	if (!res_loadImageAt(kResBackdrop, num, _backdropPixels, _backdropBufferSize, width, height))
		return;
	_backdropWidth = width;
	_backdropHeight = height;
	_scrollableWidth = width;
	for (int i = 0; i < width; ++i) {
		if (_backdropPixels[i] == 255) {
			_scrollableWidth = i;
			_backdropPixels[i] = 0;
			break;
		}
	}
}

void ToucheEngine::res_loadRoom(int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadRoom() num=%d flag115=%d", num, getFlag(kFlagHeldRoomPalette));
	debug(0, "Setting up room %d", num);
	const uint32 offs = res_getDataOffset(kResRoom, num);
	if (!offs)
		return;
	_dataFile.seek(offs + 2);
	const int backdropNum = _dataFile.readUint16LE();
	_dataFile.seek(2, SEEK_CUR);
	for (int i = 0; i < 256; ++i) {
		_roomPalette[i * 4 + 0] = _dataFile.readByte();
		_roomPalette[i * 4 + 1] = _dataFile.readByte();
		_roomPalette[i * 4 + 2] = _dataFile.readByte();
		_roomPalette[i * 4 + 3] = 0;
	}
	res_loadBackdrop(backdropNum);
	bool black = getFlag(kFlagHeldRoomPalette) != 0;
	for (uint i = 0; i < ARRAYSIZE(kBlackRoomChanges); ++i) {
		const BlackRoomChange &c = kBlackRoomChanges[i];
		if (_episodeNum == c.episode && _roomNum == c.fromRoom && num == c.toRoom)
			black = true;
	}
	if (black)
		setPaletteRange(0, 255, 0, 0, 0);
	else
		applyRoomPalette();
	_roomNum = num;
	clearRoomAreaUpdateLog();
	_roomRedrawPending = true;
	_fullScreenRedraw = 1;
	for (int i = 5; i < NUM_SEQUENCES; ++i) {
		_sequenceSlots[i].sprite = -1;
		_sequenceSlots[i].seq = -1;
	}
}

void ToucheEngine::res_loadImage(int num, byte *dst) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadImage() num=%d", num);
	memset(dst, 0, kIconBufferSize);
	if (res_loadImageData(kResIconImage, num, dst, kIconBufferSize))
		res_trimImage(dst, _imageWidth, _imageHeight);
}

void ToucheEngine::res_trimImage(byte *image, int width, int height) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_trimImage() w=%d h=%d", width, height);
	int h = 0;
	while (h < height && image[h * width] != 64 && image[h * width] != 255)
		++h;
	int w = 0;
	while (height > 0 && w < width && image[w] != 64 && image[w] != 255)
		++w;
	_imageWidth = w;
	_imageHeight = h;
	if (getFlag(kFlagNoRemap) == 0) {
		for (int i = 0; i < width * height; ++i) {
			const byte c = image[i];
			if (c >= 64)
				image[i] = 0;
			else if (c > 0)
				image[i] = c + 192;
		}
	}
}

void ToucheEngine::res_loadSpeech(int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadSpeech() num=%d", num);
	if (num == -1) {
		res_stopSpeech();
		return;
	}
	if (_compressedSpeechIndex < 0) {
		_speechFiles[0].close();
		char name[16];
		snprintf(name, sizeof(name), "V%d", num);
		_speechFiles[0].open(name);
	}
	if (_speechFiles[0].isOpen())
		setFlagValue(kFlagSpeechGroup, num);
}

void ToucheEngine::res_stopSpeech() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_stopSpeech()");
	if (_mixer)
		_mixer->stopHandle(_voiceHandle);
	_speechActive = false;
}

void ToucheEngine::res_loadSpeechSegment(int num) {
	debugChannel(9, kDebugResource, "ToucheEngine::res_loadSpeechSegment() num=%d", num);
	if (_speechTextMode == 0 || getFlag(kFlagSpeechGroup) == 0 || !_mixer)
		return;
	Audio::AudioStream *stream = 0;
	if (_compressedSpeechIndex >= 0) {
		Common::File &f = _speechFiles[0];
		int group;
		if (num >= kObjectSpeechBase) {
			group = 0;
			num -= kObjectSpeechBase;
		} else {
			group = getFlag(kFlagSpeechGroup);
			if (group <= 0 || group > kMaxSpeechGroup) {
				TOUCHE_ASSERTION_WARNING("_flagsTable[617] > 0 && _flagsTable[617] < 140");
				return;
			}
		}
		if (num < 0)
			return;
		f.clearIOFailed();
		f.seek(4 + 4 * group);
		const uint32 groupOffset = f.readUint32LE();
		if (groupOffset == 0 || f.ioFailed())
			return;
		f.seek(groupOffset + 8 * num);
		const uint32 dataOffset = f.readUint32LE();
		const uint32 dataSize = f.readUint32LE();
		if (dataSize == 0 || f.ioFailed() || dataOffset > f.size() || dataSize > f.size() - dataOffset)
			return;
		f.seek(dataOffset);
		stream = kCompressedSpeechFiles[_compressedSpeechIndex].makeStream(&f, dataSize);
	} else {
		int fileIndex = 0;
		if (num >= kObjectSpeechBase) {
			fileIndex = 1;
			num -= kObjectSpeechBase;
		}
		Common::File &f = _speechFiles[fileIndex];
		if (!f.isOpen() || num < 0)
			return;
		f.clearIOFailed();
		f.seek(8 * num);
		const uint32 dataOffset = f.readUint32LE();
		const uint32 dataSize = f.readUint32LE();
		if (dataSize == 0 || f.ioFailed() || dataOffset > f.size() || dataSize > f.size() - dataOffset)
			return;
		ByteBuffer data;
		data.allocate(dataSize);
		f.seek(dataOffset);
		if (f.read(data.data(), dataSize) != dataSize)
			return;
		Common::MemoryReadStream voc(data.data(), dataSize);
		stream = Audio::makeVOCStream(voc);
	}
	if (stream) {
		_speechActive = true;
		_mixer->playInputStream(Audio::Speech, &_voiceHandle, stream, -1, 255, 0, true);
	}
}

// --- program tables

namespace {

// Reads the program's 16-bit fields with bounds: a read past the end gives
// 0 and marks the reader as ended.
class ProgramReader {
public:
	ProgramReader(const byte *data, uint32 size, uint32 pos) : _data(data), _size(size), _pos(pos) {}
	bool atEnd() const { return _pos + 2 > _size; }
	bool fits(uint32 bytes) const { return _pos <= _size && bytes <= _size - _pos; }
	int16 s16() {
		if (atEnd()) {
			_pos = _size;
			return 0;
		}
		const int16 v = (int16)READ_LE_UINT16(_data + _pos);
		_pos += 2;
		return v;
	}
	uint16 u16() { return (uint16)s16(); }
	void skip(uint32 n) { _pos = MIN<uint32>(_pos + n, _size); }
	uint32 pos() const { return _pos; }

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos;
};

// A rectangle stored as x, y, w, h. Turned round ones are kept as empty
// rectangles at their corner, with the rectangle's assertion as a warning.
Common::Rect readRect(ProgramReader &r) {
	Common::Rect rect;
	const int16 x = r.s16(), y = r.s16(), w = r.s16(), h = r.s16();
	rect.left = x;
	rect.top = y;
	rect.right = x + w;
	rect.bottom = y + h;
	if (!rect.isValidRect()) {
		TOUCHE_ASSERTION_WARNING("isValidRect()");
		rect.right = rect.left;
		rect.bottom = rect.top;
	}
	return rect;
}

Area readArea(ProgramReader &r) {
	Area a;
	a.r = readRect(r);
	a.sourceX = r.s16();
	a.sourceY = r.s16();
	return a;
}

} // End of anonymous namespace

uint32 ToucheEngine::programHeaderOffset(int index) const {
	if (_programDataSize < 48)
		return _programDataSize;
	return READ_LE_UINT32(_programData + index * 4);
}

void ToucheEngine::res_decodeProgramData() {
	debugChannel(9, kDebugResource, "ToucheEngine::res_decodeProgramData()");
	const byte *data = _programData;
	const uint32 size = _programDataSize;

	_programCodeOffset = programHeaderOffset(8);
	_scriptState.offset = 0;
	_scriptState.stack = _scriptState.sharedStack;
	_scriptState.stackSize = kScriptStackSize;
	_scriptState.stackTop = kScriptStackSize - 1;
	_scriptState.stopMode = kStopKeepRunning;
	_programTextOffset = programHeaderOffset(1);

	_programClipRectsTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(5)); r.fits(8);) {
		Common::Rect rect = readRect(r);
		_programClipRectsTable.push_back(rect);
		if (rect.left == -1)
			break;
	}

	_programPointsTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(6)); r.fits(8);) {
		ProgramPointRecord p;
		p.x = r.s16();
		p.y = r.s16();
		p.z = r.s16();
		p.pathRank = r.s16();
		_programPointsTable.push_back(p);
		if (p.x == -1)
			break;
	}

	_programWalksTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(7)); r.fits(2);) {
		ProgramWalkRecord w;
		w.point1 = r.u16();
		if (w.point1 == 0xFFFF)
			break;
		w.point2 = r.u16();
		w.clipRectNum = r.s16();
		w.maskArea1 = r.s16();
		w.maskArea2 = r.s16();
		w.working = 0;
		r.skip(12);
		// A walk that does not name two stored points (flag bits counted)
		// cannot be walked. It keeps its place, since the scripts compare
		// walk numbers, and is locked onto point 0; a table without points
		// is given its end record for that.
		const bool firstPast = w.point1 >= _programPointsTable.size();
		if (firstPast || w.point2 >= _programPointsTable.size()) {
			warning("Assertion failed %s (%s, %d)", firstPast ? "(uint16)pwd.point1 < _programPointsTable.size()" : "(uint16)pwd.point2 < _programPointsTable.size()", __FILE__, __LINE__);
			if (_programPointsTable.empty()) {
				const ProgramPointRecord end = { -1, 0, 0, 0 };
				_programPointsTable.push_back(end);
			}
			w.point1 = w.point2 = 0x4000;
		}
		_programWalksTable.push_back(w);
	}

	_programAreasTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(2)); r.fits(2);) {
		const uint32 start = r.pos();
		if (r.u16() == 0xFFFF)
			break;
		ProgramReader rr(data, size, start);
		ProgramAreaRecord a;
		a.area = readArea(rr);
		a.id = rr.s16();
		a.state = rr.s16();
		a.frameCount = rr.s16();
		a.frameIndex = rr.s16();
		_programAreasTable.push_back(a);
		r = rr;
	}

	_programBackgroundsTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(3)); r.fits(2);) {
		const uint32 start = r.pos();
		if (r.u16() == 0xFFFF)
			break;
		ProgramReader rr(data, size, start);
		ProgramBackgroundRecord b;
		b.area = readArea(rr);
		b.type = rr.s16();
		b.offset = rr.s16();
		b.parallaxMul = rr.s16();
		b.parallaxDiv = rr.s16();
		_programBackgroundsTable.push_back(b);
		r = rr;
	}

	_programHitBoxesTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(4)); r.fits(2);) {
		ProgramHitBoxRecord h;
		h.item = r.s16();
		if (h.item == 0)
			break;
		h.talkNum = r.s16();
		h.state = r.u16();
		h.labelNum = r.s16();
		h.defaultLabelNum = r.s16();
		for (int i = 0; i < 8; ++i)
			h.actions[i] = r.s16();
		for (int i = 0; i < 2; ++i) {
			const int16 x = r.s16(), y = r.s16(), w = r.s16(), hh = r.s16();
			h.rects[i].left = x;
			h.rects[i].top = y;
			h.rects[i].right = x + w;
			h.rects[i].bottom = y + hh;
		}
		r.skip(8);
		_programHitBoxesTable.push_back(h);
	}

	_programActionScriptsTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(9)); r.fits(2);) {
		ProgramActionScriptRecord a;
		a.objectNum = r.s16();
		if (a.objectNum == 0)
			break;
		a.action = r.s16();
		a.targetNum = r.s16();
		a.offset = r.u16();
		_programActionScriptsTable.push_back(a);
	}

	_programConversationsTable.clear();
	// Offsets are 32 bits read from the file: their difference needs 64.
	// The division truncates towards zero: less than a record before the
	// start is no conversation at all, not a fault.
	const int64 conversationCount = ((int64)programHeaderOffset(11) - (int64)programHeaderOffset(10)) / 6;
	if (conversationCount < 0) {
		TOUCHE_ASSERTION_WARNING("count >= 0");
	} else {
		ProgramReader r(data, size, programHeaderOffset(10));
		for (int64 i = 0; i < conversationCount && r.fits(6); ++i) {
			ProgramConversationRecord c;
			c.num = r.s16();
			c.offset = r.u16();
			c.msg = r.s16();
			_programConversationsTable.push_back(c);
		}
	}

	_programKeyCharScriptsTable.clear();
	for (ProgramReader r(data, size, programHeaderOffset(11)); r.fits(2);) {
		ProgramKeyCharScriptRecord k;
		k.keyCharNum = r.s16();
		if (k.keyCharNum == 0)
			break;
		k.offset = r.u16();
		_programKeyCharScriptsTable.push_back(k);
	}
}

} // End of namespace Touche
