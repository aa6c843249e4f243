/*
 * Loads a script with its text, resource, IM and EXT data, keeps the stack of scripts that call
 * each other, and serves the running script with input polling, view scrolling and saved screen
 * rectangles. readTotFile brings in the raw bytes and loadTotTables builds tables that point into
 * them, so those bytes must outlive the tables. callTot and switchTot move this state in and out
 * of _savedTots by pointer around playTot. Offsets and counts found in the files are checked
 * against the sizes really loaded before data is handed out.
 */
#include "engines/gob/game.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/mult.h"
#include "engines/gob/music.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

// The language file of a TOT by Gob language code; every other code reads
// the British texts.
const char *const kLanguageExtensions[] = {
	".dat", ".all", ".ang", ".esp", ".ita", ".usa", ".ndl", ".kor", ".isr"
};

// Every extension has four characters including the dot, which openLanguageFile relies on when it
// overwrites the end of a name in place. Code 5 gives ".usa"; -1 or 9 gives ".ang".
const char *languageExtension(int16 language) {
	if (language < 0 || language >= (int16)ARRAYSIZE(kLanguageExtensions))
		return ".ang";
	return kLanguageExtensions[language];
}

// A header offset with this value means that the script has no such table. An offset of 0 is
// different: for texts it can send loadTotTables to a language file.
const uint32 kNoTable = 0xFFFFFFFF;

enum {
	kScreenWidth = 320,
	kScreenHeight = 200,
	kVideoModeWide = 0x14
};

// Reads two bytes, low byte first, as a signed number: FE FF is -2.
int16 readS16(const byte *p) {
	return (int16)(p[0] | (p[1] << 8));
}

int32 readS32(const byte *p) {
	// The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not
	// shift into the sign bit of an int.
	return (int32)(p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24));
}

} // End of anonymous namespace

// Scrolling starts switched off: with _scrollOff at 1, scrollToMouse returns at once until it is
// cleared.
Game::Game(GobEngine *vm)
	: _totData(0), _totSize(0), _resTable(0), _textTable(0), _imData(0), _imSize(0), _extItemTable(0),
	  _extFileHandle(0), _langFileFound(0), _buttonState(0), _startTime(0), _callDepth(0), _callPos(0), _scrollOff(1), _scrollActive(0), _functionDepth(0), _areas(0), _areaStackDepth(0), _pushFromHandler(0), _hoverKey(0), _hoverIndex(0), _hoverId(0),
	  _clickedId(0), _clickedIndex(0), _mouseMode(0), _mouseToggled(0), _captureDepth(0), _infogramesInstruments(0), _infogramesPlayer(0), _vm(vm) {
	memset(_areaStack, 0, sizeof(_areaStack));
	memset(_areaStackSizes, 0, sizeof(_areaStackSizes));
	_totName[0] = _extName[0] = _imaName[0] = _nextTot[0] = _imFileName[0] = 0;
	memset(_savedTots, 0, sizeof(_savedTots));
}

Game::~Game() {
	freeInfogrames();
	freeTotTables();
	for (int i = 0; i < kSoundSlots; i++)
		_sounds[i].free();
	delete[] _areas;
	for (int i = 0; i < kAreaStackDepth; i++)
		delete[] _areaStack[i];
}

// Reads past the end, or with no script loaded, give 0. The wider readers are built on this one,
// so a word starting at the last byte, say 0x12, reads as 0x0012.
byte Game::totByte(uint32 offset) const {
	return _totData && offset < _totSize ? _totData[offset] : 0;
}

uint16 Game::totUint16(uint32 offset) const {
	return totByte(offset) | (totByte(offset + 1) << 8);
}

uint32 Game::totUint32(uint32 offset) const {
	return totUint16(offset) | ((uint32)totUint16(offset + 2) << 16);
}

// Replaces the script's bytes and returns their size, or -1 with no data left if the file does not
// open. The old bytes are deleted first, so tables built on them are stale until loadTotTables
// runs again.
int32 Game::readTotFile(const char *path) {
	delete[] _totData;
	_totData = 0;
	_totSize = 0;
	const int16 handle = _vm->_dataIO->openData(path);
	if (handle < 0)
		return -1;
	// The file is opened just to learn whether it exists; size and contents are then fetched by
	// name.
	_vm->_dataIO->closeData(handle);
	const int32 size = _vm->_dataIO->getDataSize(path);
	_totData = _vm->_dataIO->getData(path);
	_totSize = size > 0 ? (uint32)size : 0;
	return size;
}

void Game::freeTextAndResourceTables() {
	if (_textTable) {
		delete[] _textTable->items;
		// Set only when the texts came from a language file. Texts inside the script belong to
		// _totData, so data itself must not be deleted here.
		delete[] _textTable->ownedData;
		delete _textTable;
		_textTable = 0;
	}
	if (_resTable) {
		delete[] _resTable->items;
		delete _resTable;
		_resTable = 0;
	}
}

// Rebuilds the text and resource tables from the loaded script. Either may be absent afterwards: a
// null _textTable or one without data makes textData return null, and a null _resTable makes
// loadTotResource fail with a warning.
void Game::loadTotTables() {
	freeTextAndResourceTables();
	const uint32 textsOffset = totUint32(kTotTextsOffset);
	if (textsOffset != kNoTable) {
		_textTable = new TotTexts();
		_textTable->count = 0;
		_textTable->items = 0;
		_textTable->data = 0;
		// readLanguageTexts does not touch the size when it finds no file, so it has to start at
		// 0.
		_textTable->dataSize = 0;
		_textTable->ownedData = 0;
		if (textsOffset == 0 && textsFromLanguageFile()) {
			_textTable->ownedData = readLanguageTexts(&_textTable->dataSize);
			_textTable->data = _textTable->ownedData;
		} else if (textsOffset < _totSize) {
			_textTable->data = _totData + textsOffset;
			_textTable->dataSize = _totSize - textsOffset;
			if (textsFromLanguageFile())
				_vm->_global->_language = _vm->_global->_requestedLanguage;
		} else {
			warning("Game: the text table lies beyond the end of \"%s\"", _totName);
			// A script with texts of its own still takes the language asked
			// for; only its table is missing.
			if (textsFromLanguageFile())
				_vm->_global->_language = _vm->_global->_requestedLanguage;
		}
		if (_textTable->data && _textTable->dataSize >= 2) {
			const int16 count = readS16(_textTable->data);
			// The table is a 2-byte count and then 4 bytes for each entry, so 50 bytes of data
			// have room for 12. A larger count is cut to that and a negative one becomes 0.
			const uint32 fits = (_textTable->dataSize - 2) / 4;
			_textTable->count = (int16)MIN<int32>(MAX<int16>(count, 0), (int32)fits);
			if (_textTable->count != count)
				warning("Game: \"%s\" lists %d texts, %d fit", _totName, count, _textTable->count);
			_textTable->items = new TotTextEntry[_textTable->count > 0 ? _textTable->count : 1];
			for (int i = 0; i < _textTable->count; i++) {
				_textTable->items[i].offset = readS16(_textTable->data + 2 + i * 4);
				_textTable->items[i].size = readS16(_textTable->data + 4 + i * 4);
			}
		}
	}

	const uint32 resOffset = totUint32(kTotResourcesOffset);
	if (resOffset != kNoTable) {
		// The table needs at least its 3-byte head. Testing the offset first keeps the subtraction
		// from wrapping below zero.
		if (resOffset > _totSize || _totSize - resOffset < 3) {
			warning("Game: the resource table lies beyond the end of \"%s\"", _totName);
		} else {
			const byte *table = _totData + resOffset;
			const int16 count = readS16(table);
			// Leaves _resTable null when the script is too small for the number of items it lists;
			// the texts loaded above stay usable.
			if (checksResourceTableSize() && (int32)_totSize <= kResourceItemSize * count + 55) {
				debugChannel(1, kDebugFileIO, "Attempted to load invalid resource table (size = %d, totSize = %d)",
				             kResourceItemSize * count + 3, (int)_totSize);
				return;
			}
			const uint32 fits = (_totSize - resOffset - 3) / kResourceItemSize;
			_resTable = new TotResourceTable();
			_resTable->count = (int16)MIN<int32>(MAX<int16>(count, 0), (int32)fits);
			if (_resTable->count != count)
				warning("Game: \"%s\" lists %d resources, %d fit", _totName, count, _resTable->count);
			_resTable->data = table;
			_resTable->items = new TotResourceItem[_resTable->count > 0 ? _resTable->count : 1];
			for (int i = 0; i < _resTable->count; i++) {
				// Items begin after the 2-byte count and one further byte. Each holds a 4-byte
				// offset, then size, width and height of 2 bytes each.
				const byte *item = table + 3 + i * kResourceItemSize;
				_resTable->items[i].offset = readS32(item);
				_resTable->items[i].size = (uint16)readS16(item + 4);
				_resTable->items[i].width = readS16(item + 6);
				_resTable->items[i].height = readS16(item + 8);
			}
		}
	}
}

// Loads the IM file the script selects. Number 3 means commun.im3, and 0 means commun.im1 unless
// the switch byte is set, in which case no file is loaded at all.
void Game::readImFile() {
	delete[] _imData;
	_imData = 0;
	_imSize = 0;
	const byte imNumber = totByte(kTotImNumber);
	if (totByte(kTotImSwitch) != 0 && imNumber == 0)
		return;
	char path[] = "commun.im1";
	// The last character is replaced by the number's final digit, so 12 selects the file ending in
	// 2.
	if (imNumber != 0)
		path[sizeof(path) - 2] = (char)('0' + imNumber % 10);
	const int16 handle = _vm->_dataIO->openData(path);
	if (handle < 0)
		return;
	_vm->_dataIO->closeData(handle);
	const int32 size = _vm->_dataIO->getDataSize(path);
	_imData = _vm->_dataIO->getData(path);
	_imSize = size > 0 ? (uint32)size : 0;
	strcpy(_imFileName, path);
}

// Reads the table at the head of the script's EXT file and leaves the file open, because
// loadExtData reads the items through the same handle. If the file does not open, there is no
// table and the handle stays negative.
void Game::openExtTable() {
	closeExtTable();
	_extFileHandle = _vm->_dataIO->openData(_extName);
	if (_extFileHandle < 0)
		return;
	DataIO &io = *_vm->_dataIO;
	int16 count = (int16)io.readDataUint16(_extFileHandle);
	// Items past the file's end would all read as empty ones.
	const int32 fileSize = io.getDataSize(_extName);
	// The same 3-byte head as in a resource table comes off before the items are counted.
	const int32 fits = fileSize > 3 ? (fileSize - 3) / kResourceItemSize : 0;
	if (count > fits) {
		warning("Game: \"%s\" lists %d EXT items, %d fit", _extName, count, fits);
		count = (int16)fits;
	}
	_extItemTable = new ExtResourceTable();
	_extItemTable->count = count > 0 ? count : 0;
	_extItemTable->items = 0;
	if (_extItemTable->count)
		_extItemTable->items = new ExtResourceItem[_extItemTable->count];
	// Steps over the third byte of the head; the items are read in sequence, so without this each
	// field would be off by one byte.
	io.readDataByte(_extFileHandle);
	for (int i = 0; i < _extItemTable->count; i++) {
		ExtResourceItem &item = _extItemTable->items[i];
		item.offset = (int32)io.readDataUint32(_extFileHandle);
		item.size = io.readDataUint16(_extFileHandle);
		item.width = io.readDataUint16(_extFileHandle);
		item.height = (int16)io.readDataUint16(_extFileHandle);
	}
}

void Game::closeExtTable() {
	// The handle is the table's: without a table (a game that has not
	// played yet starts with handle 0) there is no file of ours to close.
	const bool ours = _extItemTable != 0;
	if (_extItemTable) {
		delete[] _extItemTable->items;
		delete _extItemTable;
		_extItemTable = 0;
	}
	if (ours && _extFileHandle >= 0)
		_vm->_dataIO->closeData(_extFileHandle);
	_extFileHandle = -1;
}

// Returns a pointer into the script's or the IM file's bytes, which the caller must not delete and
// which lasts as long as those bytes do. On failure it returns null and leaves dataSize alone.
const byte *Game::loadTotResource(int16 id, int16 *dataSize) {
	if (!_resTable || id < 0 || id >= _resTable->count) {
		warning("Game::loadTotResource(): no resource %d in \"%s\"", id, _totName);
		return 0;
	}
	const TotResourceItem &item = _resTable->items[id];
	if (item.offset >= 0) {
		const uint32 start = (uint32)(_resTable->data - _totData) + 3 + kResourceItemSize * _resTable->count;
		// Offsets count from the end of the item list. The sum is made in 64 bits so that a huge
		// offset cannot wrap round and pass the test below.
		const uint64 at = (uint64)start + (uint32)item.offset;
		if (at + item.size > _totSize) {
			warning("Game::loadTotResource(): resource %d lies beyond the end of \"%s\"", id, _totName);
			return 0;
		}
		if (dataSize)
			*dataSize = (int16)item.size;
		return _totData + at;
	}
	// A negative offset names an entry of the shared IM file.
	const uint32 entry = (uint32)(-(item.offset + 1));
	if (!_imData || entry >= _imSize / 4) {
		warning("Game::loadTotResource(): resource %d needs IM entry %u, which is missing", id, entry);
		return 0;
	}
	const uint32 at = (uint32)readS32(_imData + entry * 4);
	// Comparing the size with what is left after the position avoids a sum that could overflow.
	if (at > _imSize || _imSize - at < item.size) {
		warning("Game::loadTotResource(): resource %d of \"%s\" is IM entry %u, which lies beyond the end of \"%s\"", id,
		        _totName, entry, _imFileName);
		return 0;
	}
	if (dataSize)
		*dataSize = (int16)item.size;
	return _imData + at;
}

// Reads one EXT item into a new buffer that the caller must delete[], unpacking it if needed. It
// returns null, with dataSize untouched, when there is no table, no such item or no file to read.
byte *Game::loadExtData(int16 id, int16 *pResWidth, int16 *pResHeight, int32 *dataSize) {
	if (!_extItemTable)
		return 0;
	const int index = id - kExtIdBase;
	if (index < 0 || index >= _extItemTable->count) {
		warning("Game::loadExtData(): no EXT item %d", id);
		return 0;
	}
	const ExtResourceItem &item = _extItemTable->items[index];
	if (pResWidth && pResHeight) {
		*pResWidth = item.width & 0x7FFF;
		*pResHeight = item.height;
		debugChannel(7, kDebugFileIO, "loadExtData(%d, %d, %d)", index, *pResWidth, *pResHeight);
	}
	debugChannel(7, kDebugFileIO, "loadExtData(%d, 0, 0)", index);

	// The width's top bit marks packed data, and a height of 0 turns its other bits into the upper
	// part of the size. Width 0x8002, height 0 and size 0x1000 therefore mean a packed item of
	// 0x21000 bytes.
	const bool packed = (item.width & 0x8000) != 0;
	uint32 size = item.size;
	if (item.height == 0)
		size += (uint32)(item.width & 0x7FFF) << 16;
	debugChannel(7, kDebugFileIO, "size: %d off: %d", size, item.offset);

	DataIO &io = *_vm->_dataIO;
	int16 handle = _extFileHandle;
	uint32 offset;
	uint32 tableSize;
	const bool common = item.offset < 0;
	char commonPath[] = "commun.ex1";
	const char *fileName = common ? commonPath : _extName;
	if (common) {
		// An item with a negative offset lies in the shared commun.ex file whose digit the script
		// gives. The script's own EXT file is closed meanwhile and opened again below, so
		// _extFileHandle may differ after the call.
		if (_extFileHandle >= 0)
			io.closeData(_extFileHandle);
		commonPath[sizeof(commonPath) - 2] = (char)('0' + totByte(kTotExtNumber) % 10);
		handle = io.openData(commonPath);
		offset = (uint32)(-(item.offset + 1));
		tableSize = 0;
	} else {
		offset = (uint32)item.offset;
		// Offsets in the script's own file count from behind its table; those in the shared file
		// count from its start, hence the 0 above.
		tableSize = 3 + kResourceItemSize * _extItemTable->count;
	}
	debugChannel(7, kDebugFileIO, "off: %d size: %d", offset, tableSize);

	// What the file holds bounds the buffer, whatever the item claims: it
	// grows by the pieces actually read, a piece at a time (byte by byte,
	// an item of 64 KB took seconds of copying).
	Common::Array<byte> read;
	bool opened = handle >= 0;
	if (opened) {
		io.seekData(handle, offset + tableSize, 0);
		byte piece[kExtReadPiece];
		while (read.size() < size) {
			const uint16 want = (uint16)MIN<uint32>(kExtReadPiece, size - read.size());
			const int32 got = io.readData(handle, piece, want);
			if (got <= 0)
				break;
			read.appendGrowing(piece, (uint32)got);
		}
		if (read.size() < size)
			warning("Game::loadExtData(): EXT item %d of \"%s\" runs past the end of the file: %u of its %u bytes are there", id,
			        fileName, read.size(), size);
	}
	const uint32 have = read.size();
	byte *data = 0;
	if (opened) {
		// Takes the smaller of the claimed and the read size, with two zero bytes behind it: an
		// item of 100 bytes of which 60 are there gets 62, and its size becomes 60.
		data = new byte[size + 2 <= have + 2 ? size + 2 : have + 2]();
		if (have)
			memcpy(data, read.begin(), have);
		size = MIN(size, have);
	}
	if (common) {
		if (handle >= 0)
			io.closeData(handle);
		// Done before the test for missing data, so the script's file is reopened even when the
		// shared one could not be read.
		_extFileHandle = io.openData(_extName);
	}
	if (!data)
		return 0;

	if (packed) {
		// The unpacked size comes from the packed data itself, and it replaces the item's size in
		// what the caller gets.
		const uint32 unpackedSize = DataIO::unpackedSize(data, have);
		byte *unpacked = new byte[unpackedSize > 0 ? unpackedSize : 1];
		DataIO::unpackData(data, have, unpacked, unpackedSize);
		delete[] data;
		data = unpacked;
		size = unpackedSize;
	}
	if (dataSize)
		*dataSize = (int32)size;
	return data;
}

// Finds a text and reports two limits: size is what its entry records, available is all that
// follows in the table. With 1000 bytes of data, offset 900 and a recorded size of 20 they are 20
// and 100. A null return leaves both untouched.
const byte *Game::textData(int16 id, uint32 *size, uint32 *available) const {
	if (!_textTable || !_textTable->data || id < 0 || id >= _textTable->count)
		return 0;
	const TotTextEntry &item = _textTable->items[id];
	if (item.offset < 0 || (uint32)item.offset >= _textTable->dataSize)
		return 0;
	if (size)
		*size = MIN<uint32>(item.size > 0 ? item.size : 0, _textTable->dataSize - item.offset);
	if (available)
		*available = _textTable->dataSize - item.offset;
	return _textTable->data + item.offset;
}

// Overwrites the last four characters of name, so intro.tot becomes intro.dat for language 0. The
// caller's buffer then holds the name that was tried, and a name shorter than four characters
// fails.
int16 Game::openLanguageFile(char *name, int16 language) {
	const size_t length = strlen(name);
	if (length < 4)
		return -1;
	strcpy(name + length - 4, languageExtension(language));
	return _vm->_dataIO->openData(name);
}

// Loads the texts in the requested language, or else in the first language that has a file, and
// sets _language to match. The caller owns the buffer returned.
byte *Game::readLanguageTexts(uint32 *size) {
	char path[kNameSize + 4];
	strncpy(path, _totName, kNameSize);
	path[kNameSize] = 0;
	Global &global = *_vm->_global;
	int16 handle = openLanguageFile(path, global._requestedLanguage);
	if (handle >= 0) {
		// Once a file in the requested language has turned up, later scripts no longer fall back
		// to another language; a missing file then means no texts.
		_langFileFound = 1;
		global._language = global._requestedLanguage;
	} else if (!_langFileFound) {
		// Stops at the first file that opens, leaving its name in path for the size and data calls
		// below. The name is copied afresh each round because openLanguageFile rewrites it.
		for (int16 language = 0; language < kLanguageCount && handle < 0; language++) {
			strncpy(path, _totName, kNameSize);
			path[kNameSize] = 0;
			handle = openLanguageFile(path, language);
			if (handle >= 0)
				global._language = language;
		}
	}
	debugChannel(1, kDebugFileIO, "Using language %d for %s", global._language, _totName);
	if (handle < 0)
		return 0;
	_vm->_dataIO->closeData(handle);
	const int32 fileSize = _vm->_dataIO->getDataSize(path);
	byte *data = _vm->_dataIO->getData(path);
	*size = fileSize > 0 ? (uint32)fileSize : 0;
	return data;
}

void Game::freeTotTables() {
	freeTextAndResourceTables();
	closeExtTable();
	delete[] _imData;
	_imData = 0;
	_imSize = 0;
	delete[] _totData;
	_totData = 0;
	_totSize = 0;
}

// Runs the whole game: playTot returns when play is over, and the areas and surfaces are released
// after that. _areas is set back to null so that methods testing it see that there are none.
void Game::start() {
	delete[] _areas;
	_areas = new Collision[kCollisionCount];
	memset(_areas, 0, sizeof(Collision) * kCollisionCount);
	prepareStart();
	playTot(-2);
	delete[] _areas;
	_areas = 0;
	Draw &draw = *_vm->_draw;
	draw.closeScreen();
	draw.freeAllSprites();
	Draw::setSurface(draw._backendCursor, 0);
}

// A left edge of -1 marks an entry as unused; its other fields keep their old values.
void Game::clearCollisions() {
	if (!_areas)
		return;
	for (int i = 0; i < kCollisionCount; i++)
		_areas[i].left = -1;
}

// Frees every entry with this id, duplicates included.
void Game::removeCollision(int16 id) {
	if (!_areas)
		return;
	for (int i = 0; i < kCollisionCount; i++)
		if (_areas[i].id == id)
			_areas[i].left = -1;
}

// Converts just the plain letters a to z, so 'q' (113) becomes 'Q' (81); other key codes come back
// unchanged.
int16 Game::toUpperKey(int16 key) {
	return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

void Game::nameCompanions() {
	const size_t length = strlen(_totName);
	// Drops a four-character extension: intro.tot gives the stem intro. A shorter name has an
	// empty stem, so just the new extension remains.
	const size_t stem = length >= 4 ? length - 4 : 0;
	snprintf(_imaName, sizeof(_imaName), "%.*s.ima", (int)stem, _totName);
	nameExtFile(".ext");
	debugChannel(4, kDebugFileIO, "IMA: %s", _imaName);
	debugChannel(4, kDebugFileIO, "EXT: %s", _extName);
}

void Game::nameExtFile(const char *extension) {
	const size_t length = strlen(_totName);
	const size_t stem = length >= 4 ? length - 4 : 0;
	snprintf(_extName, sizeof(_extName), "%.*s%s", (int)stem, _totName, extension);
}

// Makes count variables of 4 bytes each and a parallel array of size marks. For 3 variables both
// arrays have 12 bytes, with long marks at 0, 4 and 8 and zeros between. The previous arrays are
// not freed here, so they must already be freed or saved.
void Game::allocateVariables(uint32 count) {
	Global &global = *_vm->_global;
	const uint32 size = count * 4;
	global._variables = new byte[size > 0 ? size : 1]();
	global._variableSizes = new byte[size > 0 ? size : 1]();
	global._variablesSize = size;
	for (uint32 i = 0; i < size; i += 4)
		global._variableSizes[i] = Inter::kSizeLong;
}

void Game::freeVariables() {
	Global &global = *_vm->_global;
	delete[] global._variables;
	delete[] global._variableSizes;
	global._variables = global._variableSizes = 0;
	global._variablesSize = 0;
}

// Moves the running script's state to a level by pointer; no table is copied. Until
// restoreTotState brings it back, the saved level is what keeps the caller's data reachable, so
// the live pointers must be cleared before something frees them.
void Game::saveTotState(int level) {
	SavedTot &saved = _savedTots[level];
	Global &global = *_vm->_global;
	saved.hotspotXVar = _vm->_draw->_hotspotXVar;
	saved.hotspotYVar = _vm->_draw->_hotspotYVar;
	saved.textTable = _textTable;
	saved.totData = _totData;
	saved.totSize = _totSize;
	saved.resTable = _resTable;
	saved.extItemTable = _extItemTable;
	saved.extFileHandle = _extFileHandle;
	saved.imData = _imData;
	saved.imSize = _imSize;
	saved.variables = global._variables;
	saved.variablesSize = global._variablesSize;
	memcpy(saved.totName, _totName, sizeof(saved.totName));
	saved.variableSizes = global._variableSizes;
}

// Makes a saved level current again. It frees nothing it overwrites, so whatever the finished
// script owned must be released or saved beforehand.
void Game::restoreTotState(int level) {
	const SavedTot &saved = _savedTots[level];
	Global &global = *_vm->_global;
	_vm->_draw->_hotspotXVar = saved.hotspotXVar;
	_vm->_draw->_hotspotYVar = saved.hotspotYVar;
	_textTable = saved.textTable;
	_totData = saved.totData;
	_totSize = saved.totSize;
	_resTable = saved.resTable;
	_extItemTable = saved.extItemTable;
	_extFileHandle = saved.extFileHandle;
	_imData = saved.imData;
	_imSize = saved.imSize;
	global._variables = saved.variables;
	global._variablesSize = saved.variablesSize;
	memcpy(_totName, saved.totName, sizeof(_totName));
	global._variableSizes = saved.variableSizes;
	// A caller coming back names its EXT file in capitals; the archives
	// match names in any case.
	nameExtFile(".EXT");
}

// Plays another script and then returns to this one. Bit 0 of flags gives the called script
// variables of its own instead of the caller's, and bit 1 passes -1 to playTot instead of 0. At
// the deepest level the call is silently dropped.
void Game::callTot(int16 flags, const char *name) {
	if (_callDepth >= kMaxCallDepth)
		return;
	saveTotState(_callDepth);
	_callDepth++;
	_callPos = _callDepth;

	Global &global = *_vm->_global;
	if (flags & 1) {
		global._variables = global._variableSizes = 0;
		global._variablesSize = 0;
	}
	// The bytes and tables now belong to the saved level; readTotFile and loadTotTables free what
	// they replace, so without this they would destroy the caller's.
	_totData = 0;
	_totSize = 0;
	_textTable = 0;
	_resTable = 0;
	// The name is cut to nine characters: introduction becomes introduct.TOT.
	snprintf(_totName, sizeof(_totName), "%.9s.TOT", name);

	Inter &inter = *_vm->_inter;
	// A script that has ended calls nothing; its caller comes back whole
	// (leaving it saved would lose the caller's tables and call level).
	if (!inter._endOfScript) {
		pushCollisions(0);
		playTot((flags & 2) ? -1 : 0);
		// The called script's end must not end its caller, so the mark is cleared. The value 2
		// stays and ends the callers as well.
		if (inter._endOfScript != 2)
			inter._endOfScript = 0;
		popCollision();
	}
	// Only variables the called script had to itself are freed; shared ones still belong to the
	// caller.
	if ((flags & 1) && global._variables)
		freeVariables();

	_callDepth--;
	_callPos = _callDepth;
	restoreTotState(_callDepth);
}

// Plays a script on another level of the call stack with that level's tables and variables, then
// returns to the present one. From level 3, index 0 is the direct caller on level 2 and index 1 is
// level 1; a negative index goes the other way.
void Game::switchTot(int16 index, int16 skipPlay) {
	if (index >= _callDepth)
		return;
	const int8 entryPos = _callPos, entryDepth = _callDepth;
	// At the top the running state is not saved yet, so it goes into a level of its own for the
	// restore at the end. Lower down its level already holds it.
	if (_callPos == _callDepth) {
		if (_callDepth >= kMaxCallDepth)
			return;
		saveTotState(_callDepth);
		_callDepth++;
	}
	const int target = index >= 0 ? _callPos - index - 1 : _callPos - index;
	if (target < 0 || target >= _callDepth) {
		warning("Game::switchTot(): call level %d does not exist", target);
		// Nothing but the depth has changed for the running script so far, so putting it back
		// undoes the attempt.
		_callDepth = entryDepth;
		return;
	}
	_callPos = (int8)target;
	restoreTotState(_callPos);

	Inter &inter = *_vm->_inter;
	if (!inter._endOfScript) {
		pushCollisions(0);
		playTot(skipPlay);
		if (inter._endOfScript != 2)
			inter._endOfScript = 0;
		popCollision();
	}
	_callPos = entryPos;
	_callDepth = entryDepth;
	restoreTotState(_callPos);
}

void Game::freeSoundSlot(int16 slot) {
	// For -1 the slot number comes from the script. It is read before any test, so the script
	// pointer moves past the expression even if the slot is empty.
	if (slot == -1)
		slot = _vm->_parse->parseValExpr();
	if (slot < 0 || slot >= kSoundSlots || _sounds[slot].empty())
		return;
	Adlib *adlib = _vm->_adlib;
	// Music playing from this slot is stopped before its sample is freed.
	if (_sounds[slot].type == SoundSample::kTypeAdlib && adlib && adlib->slot() == slot && adlib->isPlaying())
		adlib->stopMusic();
	_vm->_snd->freeSample(_sounds[slot]);
}

// Polls once: takes input, advances a background mult, ends a timed sound, and returns the key
// along with the mouse state. The mouse pointers must not be null.
int16 Game::checkKeys(int16 *pMouseX, int16 *pMouseY, int16 *pButtons, char handleMouse) {
	Util &util = *_vm->_util;
	util.processInput(true);
	Inter &inter = *_vm->_inter;
	Mult &mult = *_vm->_mult;
	// A mult in background mode plays a frame at each poll, its frame base
	// going round the number of frames that variable 58 gives. The player
	// writes variable 57 back relative to that base, so the script's frame
	// stays put while the base goes round.
	if (mult._curData && _vm->_global->_variables) {
		const int32 frames = (int32)inter.variable(Mult::kVarBackgroundMode);
		if (frames != 0) {
			int16 &base = mult._curData->frameStart;
			base++;
			// With 10 frames the base goes 8, 9, 0. If the base is 3 and variable 57 holds 5,
			// frame 8 is played.
			if (base >= frames)
				base = 0;
			const int16 frame = (int16)(base + (int16)inter.variable(Mult::kVarMultFrame));
			mult.playMult(frame, frame, 1, handleMouse);
		}
	}
	if (inter._soundEndTime != 0 && util.getTime() >= inter._soundEndTime) {
		_vm->_snd->stopSound(inter._soundFadeLength);
		// Clearing the time makes the stop happen once instead of at each later poll.
		inter._soundEndTime = 0;
	}
	util.getMouseState(pMouseX, pMouseY, pButtons);
	// Both buttons together count as none.
	if (*pButtons == 3)
		*pButtons = 0;
	return util.checkKey();
}

// Scrolls a surface larger than the screen when the mouse reaches an edge. Left goes before top
// and right before bottom, so each pair moves the view along one axis in a call.
void Game::scrollToMouse(int16 x, int16 y) {
	if (!_scrollActive || _functionDepth != 0 || _scrollOff != 0 || _vm->_global->_videoMode != kVideoModeWide)
		return;
	Draw &draw = *_vm->_draw;
	Video &video = *_vm->_video;
	Util &util = *_vm->_util;
	const int16 fixed = video._bottomHeight;
	if (x == 0 && draw._viewScrollX > 0) {
		// Moves half the remaining way, at most half a cursor width and at least 1: from 10 with a
		// 16-pixel cursor the view goes to 5, 3, 2, 1, 0. The minimum lets it arrive, and it
		// cannot pass the edge.
		draw._viewScrollX -= MAX<int16>(MIN(draw._viewScrollX, draw._cursorWidth) / 2, 1);
	} else if (y == 0 && draw._viewScrollY > 0) {
		draw._viewScrollY -= MAX<int16>(MIN(draw._viewScrollY, draw._cursorHeight) / 2, 1);
	}
	if (x + draw._cursorWidth >= kScreenWidth && draw._viewScrollX + kScreenWidth < video._surfWidth) {
		const int16 room = video._surfWidth - draw._viewScrollX - kScreenWidth;
		draw._viewScrollX += MAX<int16>(MIN(room, draw._cursorWidth) / 2, 1);
		// The mouse is set back so that the cursor just touches the edge. That still meets the
		// test above, so the view keeps scrolling while the mouse rests there.
		util.setMousePos(kScreenWidth - draw._cursorWidth, y);
	} else if (y + draw._cursorHeight >= kScreenHeight - fixed && draw._viewScrollY + kScreenHeight < video._surfHeight) {
		const int16 room = video._surfHeight - draw._viewScrollY - kScreenHeight;
		draw._viewScrollY += MAX<int16>(MIN(room, draw._cursorHeight) / 2, 1);
		util.setMousePos(x, kScreenHeight - draw._cursorHeight - fixed);
	}
	util.setScrollOffset(-1, -1);
}

// Saves a rectangle of the back surface on a stack so that capturePop can put it back. Captures
// must be popped in reverse order, as the depth alone selects the slot and rectangle.
void Game::capturePush(int16 left, int16 top, int16 width, int16 height) {
	if (_captureDepth >= kMaxCaptures)
		error("Game::capturePush(): Capture stack overflow!");
	Common::Rect &rect = _capturedRects[_captureDepth];
	rect.left = left;
	rect.top = top;
	// Right and bottom lie one past the rectangle, so rect.width() gives the width back unchanged.
	rect.right = left + width;
	rect.bottom = top + height;

	// The saved area spans whole 16-pixel columns, as the screen copies do.
	Draw &draw = *_vm->_draw;
	const int16 slot = Draw::kCaptureSurface + _captureDepth;
	const int16 columnLeft = left & ~15;
	// A rectangle at left 20 with width 10 ends at 29, so columns 16 to 31 are saved.
	const int16 columnRight = (left + width - 1) | 15;
	draw.createSpriteSurface(slot, columnRight - columnLeft + 1, height, 0);
	SurfaceDesc *saved = draw.sprite(slot);
	SurfaceDesc *back = draw.sprite(Draw::kBackSurface);
	if (saved && back)
		_vm->_video->drawSprite(back, saved, columnLeft, top, columnRight, top + height - 1, 0, 0, 0);
	// Raised even if no surface could be made, so that pushes and pops stay paired.
	_captureDepth++;
}

// Drops the latest capture, drawing it back first if doDraw is set. An empty stack is left alone.
void Game::capturePop(char doDraw) {
	if (_captureDepth <= 0)
		return;
	_captureDepth--;
	Draw &draw = *_vm->_draw;
	const int16 slot = Draw::kCaptureSurface + _captureDepth;
	const Common::Rect &rect = _capturedRects[_captureDepth];
	SurfaceDesc *saved = draw.sprite(slot);
	SurfaceDesc *back = draw.sprite(Draw::kBackSurface);
	if (doDraw && saved && back) {
		// The saved surface starts at a 16-pixel column, so the rectangle begins inside it: a left
		// of 20 starts at 4. The extra pixels on either side are not drawn back.
		const int16 column = rect.left & 15;
		_vm->_video->drawSprite(saved, back, column, 0, column + rect.width() - 1, rect.height() - 1, rect.left,
		                        rect.top, 0);
		draw.invalidateRect(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
	}
	draw.freeSprite(slot);
}

} // End of namespace Gob
