// The third game as far as its title: the animated logo with the menu
// music, the intro movie, and the preparations of a new game.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound_digital.h"
#include "engines/kyra/vqa.h"
#include "engines/kyra/wsamovie.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

namespace Kyra {

namespace {

// A track number is an index into this list, from 0 for ARREST1.AUD to 41 for SQUIRL1.AUD, so
// moving an entry changes what playMusicTrack() plays for that number.
const char *const kMusicTracks[] = {
	"ARREST1.AUD", "BATH1.AUD",    "OCEAN1.AUD",   "CLOWN1.AUD",  "DARM2.AUD",    "FALL1M.AUD",   "FALL2.AUD",
	"FISH1.AUD",   "FISHWNDR.AUD", "HERMAN1.AUD",  "JAIL1.AUD",   "JUNGLE1.AUD",  "KATHY1.AUD",   "NICESINE.AUD",
	"PEGASUS1.AUD", "PIRATE1.AUD", "PIRATE2.AUD",  "PIRATE3.AUD", "POP3.AUD",     "PORT1.AUD",    "QUEEN1.AUD",
	"RUINS1.AUD",  "SNAKES1.AUD",  "SPRING1.AUD",  "STATUE1.AUD", "STATUE2.AUD",  "TITLE1.AUD",   "UNDER1.AUD",
	"WALKCHP1.AUD", "YANK1.AUD",   "ZAN2.AUD",     "GROOVE2.AUD", "GROOVE3.AUD",  "KING1.AUD",    "KING2.AUD",
	"GROOVE1.AUD", "JAIL2.AUD",    "SPIRIT1.AUD",  "SPRING1A.AUD", "POP1.AUD",    "POP2.AUD",     "SQUIRL1.AUD"
};

// Indexed by the text language number; appendLanguage() checks the index against the length of
// this list.
const char *const kLanguageExtensions[] = { "TRE", "TRF", "TRG" };

// The pool starts with a table of 6320 bytes: a 12-byte header and 14-byte entries. With 450
// entries it takes 12 + 450 * 14 = 6312 bytes, so the data area behind it is never reached by the
// table.
enum {
	kShapePoolSize = 300000,
	kTableHeader = 12,
	kTableEntrySize = 14,
	kMaxTableEntries = 449,
	kTableSize = 6320,
	kBlockSize = 16,
	kMenuFrameTicks = 3
};

// The pool's header fields and entries.
uint16 usedEntries(const uint8 *b) { return READ_LE_UINT16(b); }
// Free ranges follow the used entries directly in the same table, so the first free one has the
// index usedEntries().
uint16 freeEntries(const uint8 *b) { return READ_LE_UINT16(b + 2); }
uint16 allEntries(const uint8 *b) { return READ_LE_UINT16(b + 4); }
// Counted in blocks of 16 bytes over the whole pool, not for the largest range.
uint32 freeBlocks(const uint8 *b) { return READ_LE_UINT32(b + 6); }
uint8 *entry(uint8 *b, int i) { return b + kTableHeader + i * kTableEntrySize; }

// For bsearch(), which passes the key first: the key is a native uint32, the element a table entry
// whose first four bytes are its id in little endian. The two arguments can't be swapped. Ids
// compare unsigned, so a negative one sorts behind the positive ones.
int compareIds(const void *key, const void *element) {
	const uint32 a = *(const uint32 *)key, b = READ_LE_UINT32((const uint8 *)element);
	return a < b ? -1 : a > b ? 1 : 0;
}

} // End of anonymous namespace

// Owned pointers start as null so that the destructor can run even when init() or go() never
// allocated them. A channel or track of -1 means none.
KyraEngine_v3::KyraEngine_v3(OSystem *system, const GameVariantFlags &flags)
	: KyraEngine(system, flags), _soundDigital(0), _musicSoundChannel(-1), _menuAudioFile("TITLE1.AUD"), _curMusicTrack(-1),
	  _mainMenuLogo(0), _menuDirectionFrame(29), _menuDirectionDir(1), _unkPage1(0), _interfaceCPS1(0), _interfaceCPS2(0),
	  _unkPage2(0), _unkBuffer5(0), _unkBuffer6(0), _unkBuffer7(0), _unkBuffer9(0), _costpalData(0), _unkWSAPtr(0),
	  _itemList(0), _cCodeFile(0), _scenesList(0), _shapePoolBuffer(0), _tableBuffer(0), _itemBuffer1(0), _itemBuffer2(0),
	  _mouseSHPBuf(0), _mouseSHPSize(0), _unkUpdateNext(0), _unkUpdateRunning(false) {
	memset(_gameShapes, 0, sizeof(_gameShapes));
}

// _tableBuffer is left out on purpose: it only points at a pool owned elsewhere, here
// _shapePoolBuffer, and deleting it too would free the same memory twice.
KyraEngine_v3::~KyraEngine_v3() {
	delete _soundDigital;
	delete _mainMenuLogo;
	for (uint8 *buffer : { _unkPage1, _interfaceCPS1, _interfaceCPS2, _unkPage2, _unkBuffer5, _unkBuffer6, _unkBuffer7,
	                       _unkBuffer9, _costpalData, _unkWSAPtr, _itemList, _cCodeFile, _scenesList, _shapePoolBuffer,
	                       _itemBuffer1, _itemBuffer2, _mouseSHPBuf })
		delete[] buffer;
}

// The caller owns the new movie; go() deletes the one it keeps as the logo.
Movie *KyraEngine_v3::createWSAMovie() {
	return new WSAMovieV2(this);
}

// The order matters: the shape pool and both item buffers must exist before initItems(), which
// copies shapes into the one and item data into the others.
int KyraEngine_v3::init() {
	KyraEngine::init();
	gui_resetMainMenuAnimation();
	_soundDigital = new SoundDigital(this, _mixer);
	KYRA_ASSERT(_soundDigital);
	if (!_soundDigital->init())
		error("_soundDigital->init() failed");
	_screen->loadFont(0, "6.FNT");
	_screen->loadFont(1, "8FAT.FNT");
	_screen->loadFont(4, "BOOKFONT.FNT");
	_screen->setAnimBlockPtr(3500);
	_screen->setScreenDim(0);

	_shapePoolBuffer = new uint8[kShapePoolSize];
	memset(_shapePoolBuffer, 0, kShapePoolSize);
	initTableBuffer(_shapePoolBuffer, kShapePoolSize);
	_itemBuffer1 = new uint8[72];
	_itemBuffer2 = new uint8[144];
	KYRA_ASSERT(_itemBuffer1 && _itemBuffer2);
	memset(_itemBuffer1, 0, 72);
	memset(_itemBuffer2, 0, 144);

	// The buffer is kept as a member for as long as the engine lives, because the mouse shapes are
	// looked up in it and not copied here.
	_mouseSHPBuf = _res->fileData("MOUSE.SHP", &_mouseSHPSize);
	KYRA_ASSERT(_mouseSHPBuf);
	for (int i = 0; i <= 6; ++i)
		_gameShapes[i] = const_cast<uint8 *>(getPtrToShape(_mouseSHPBuf, _mouseSHPSize, i));
	initItems();
	_screen->setMouseCursor(0, 0, _gameShapes[0]);
	return 0;
}

// Shows the logo animation and then the menu, again and again, until a new game has been prepared
// or the player quits. Choices without a case of their own, and the intro, lead back to the start
// of the animation.
int KyraEngine_v3::go() {
	uint8 *pal = _screen->getPalette(1);
	KYRA_ASSERT(pal);
	_mainMenuLogo = createWSAMovie();
	KYRA_ASSERT(_mainMenuLogo);
	_mainMenuLogo->open("REVENGE.WSA", 1, pal);
	KYRA_ASSERT(_mainMenuLogo->opened());

	bool running = true;
	while (running && !_quitRequested) {
		_screen->_curPage = 0;
		_screen->clearPage(0);
		// Colour 0 is made black before the palette is set, so the page just cleared to 0 shows
		// black.
		pal[0] = pal[1] = pal[2] = 0;
		_screen->setScreenPalette(pal);
		// Starts the title music only when it isn't running, so a plain return to the menu doesn't
		// restart it. After the intro it starts anew, as playVQA() gave up the channel.
		playMenuAudioFile();
		_mainMenuLogo->setX(0);
		_mainMenuLogo->setY(0);
		_mainMenuLogo->setTargetPage(0);

		// Deadlines are counted on from one start time and not from the end of the last frame, so
		// time spent drawing doesn't add up over the animation.
		uint32 next = _system->getMillis();
		for (int frame = 0; frame <= 63 && !_quitRequested; ++frame) {
			_mainMenuLogo->displayFrame(frame);
			_screen->updateScreen();
			next += kMenuFrameTicks * _tickMillis;
			delayUntil(next);
		}
		// Runs back from 64 to 30; a freshly reset menu animation goes on with frame 29, so the
		// logo doesn't jump when the menu takes over.
		for (int frame = 64; frame >= 30 && !_quitRequested; --frame) {
			_mainMenuLogo->displayFrame(frame);
			_screen->updateScreen();
			next += kMenuFrameTicks * _tickMillis;
			delayUntil(next);
		}

		switch (gui_handleMainMenu()) {
		case 0:
			// The logo is freed before the large buffers of a new game are allocated. The pointer
			// must become null, since the delete behind the loop runs on this path as well.
			delete _mainMenuLogo;
			_mainMenuLogo = 0;
			preinit();
			realInit();
			running = false;
			break;
		case 1:
			playVQA("K3INTRO");
			break;
		case 3:
			// The sound fade is started first so that it runs while the screen fades; the channel
			// is stopped only afterwards.
			_soundDigital->beginFadeOut(_musicSoundChannel);
			_screen->fadeToBlack(84);
			if (_musicSoundChannel != -1)
				_soundDigital->stopSound(_musicSoundChannel);
			_musicSoundChannel = -1;
			running = false;
			break;
		default:
			break;
		}
	}
	delete _mainMenuLogo;
	_mainMenuLogo = 0;
	return 0;
}

void KyraEngine_v3::gui_resetMainMenuAnimation() {
	_menuDirectionFrame = 29;
	_menuDirectionDir = 1;
}

// Shows one frame and picks the next, swinging between 29 and 64. Going up, 63 is followed by 64
// and the direction turns; going down, 29 would give 28, which is put back to 29, so frame 29 is
// shown twice before 30 follows.
void KyraEngine_v3::gui_updateMainMenuAnimation() {
	if (_mainMenuLogo)
		_mainMenuLogo->displayFrame(_menuDirectionFrame);
	_screen->updateScreen();
	_menuDirectionFrame += _menuDirectionDir;
	if (_menuDirectionFrame <= 28) {
		_menuDirectionFrame = 29;
		_menuDirectionDir = 1;
	} else if (_menuDirectionFrame > 63) {
		_menuDirectionFrame = 64;
		_menuDirectionDir = -1;
	}
}

// Plays part 0 of a movie: "K3INTRO" opens K3INTRO0.VQA. When it can't be opened, screen, palette
// and music stay untouched.
void KyraEngine_v3::playVQA(const char *name) {
	char fileName[32];
	snprintf(fileName, sizeof(fileName), "%s%d.VQA", name, 0);
	VQAMovie vqa(this, _system);
	if (!vqa.open(fileName))
		return;
	// Copied before the fade, because the fade and the movie change the colours on screen and the
	// old ones are set again at the end.
	uint8 palette[768];
	memcpy(palette, _screen->getPalette(0), sizeof(palette));
	// The movie draws on page 0, so its picture is parked in page 3 and brought back afterwards;
	// whatever page 3 held is lost.
	if (_screen->_curPage == 0)
		_screen->copyPage(0, 3);
	_screen->hideMouse();
	_soundDigital->beginFadeOut(_musicSoundChannel);
	// The channel is given up while it fades, so that later music calls don't take it for running
	// music.
	_musicSoundChannel = -1;
	_screen->fadeToBlack(84);
	vqa.setDrawPage(0);
	vqa.play();
	vqa.close();
	_screen->showMouse();
	if (_screen->_curPage == 0)
		_screen->copyPage(3, 0);
	_screen->setScreenPalette(palette);
}

namespace {

// A file of the game, bounded to its own bytes, for the digital channels.
Common::SeekableReadStream *openSound(Resource &res, const char *name) {
	Common::File *file = new Common::File();
	uint32 size = 0;
	if (!res.getFileHandle(name, &size, *file)) {
		delete file;
		return 0;
	}
	// For an archive entry the handle stands at the entry's first byte inside the archive. An
	// entry at 5000 with 2000 bytes gives the range 5000 to 7000; without the bound, reading would
	// run on into the next entry.
	const uint32 start = file->pos();
	// The last argument hands the file to the stream, which deletes it together with itself.
	return new Common::SeekableSubReadStream(file, start, start + size, true);
}

} // End of anonymous namespace

// Leaves _curMusicTrack alone: it is a file name and not a track number that is played here, and
// unkUpdate() only restarts numbered tracks.
void KyraEngine_v3::playMenuAudioFile() {
	if (_soundDigital->isPlaying(_musicSoundChannel))
		return;
	Common::SeekableReadStream *stream = openSound(*_res, _menuAudioFile);
	if (stream)
		_musicSoundChannel = _soundDigital->playSound(stream, true);
}

// Resetting the track as well as the channel keeps unkUpdate() from starting the music again.
void KyraEngine_v3::stopMusicTrack() {
	if (_musicSoundChannel != -1 && _soundDigital->isPlaying(_musicSoundChannel))
		_soundDigital->stopSound(_musicSoundChannel);
	_musicSoundChannel = -1;
	_curMusicTrack = -1;
}

// A track already playing goes on undisturbed unless force is set. The number must be within
// kMusicTracks. It is passed by value, which unkUpdate() relies on: it hands in _curMusicTrack,
// and stopMusicTrack() sets that to -1 before the number is used.
void KyraEngine_v3::playMusicTrack(int track, bool force) {
	if (_musicSoundChannel != -1 && _soundDigital->isPlaying(_musicSoundChannel) && track == _curMusicTrack && !force)
		return;
	stopMusicTrack();
	KYRA_ASSERT_NAMED(track < (int)ARRAYSIZE(kMusicTracks) && track >= 0, "track < _soundListSize && track >= 0");
	Common::SeekableReadStream *stream = openSound(*_res, kMusicTracks[track]);
	if (stream)
		_musicSoundChannel = _soundDigital->playSound(stream);
	// Noted even when the file wasn't found, so unkUpdate() will ask for the track again.
	_curMusicTrack = track;
}

// Restarts a numbered track that has ended, at most once in 15 ticks unless forced. Long loading
// steps call it in between so that the music goes on. The result is true on every path.
bool KyraEngine_v3::unkUpdate(bool force) {
	const uint32 now = _system->getMillis();
	const uint32 period = 15 * _tickMillis;
	// The second test covers the wrap of the millisecond counter: now is then small while the
	// deadline is still near the top, the distance exceeds one period, and the update runs instead
	// of waiting for weeks.
	if (!force && now < _unkUpdateNext && _unkUpdateNext - now <= period)
		return true;
	// Guards against being entered again from within playMusicTrack().
	if (_unkUpdateRunning)
		return true;
	_unkUpdateRunning = true;
	_unkUpdateNext = now + period;
	if (!_soundDigital->isPlaying(_musicSoundChannel) && _curMusicTrack != -1)
		playMusicTrack(_curMusicTrack, true);
	_unkUpdateRunning = false;
	return true;
}

// Meant to run once, from go(): the buffers are allocated without freeing earlier ones.
void KyraEngine_v3::preinit() {
	unkUpdate(false);
	// Flags are cleared first; flag 534 is set afterwards, or it would be lost.
	memset(_gameFlagBits, 0, sizeof(_gameFlagBits));
	setGameFlag(534);
	_unkPage1 = new uint8[64000];
	unkUpdate(false);
	unkUpdate(false);
	_interfaceCPS1 = new uint8[17920];
	_interfaceCPS2 = new uint8[3840];
	_screen->setFont(0);
}

void KyraEngine_v3::realInit() {
	_unkBuffer5 = new uint8[500];
	_unkBuffer6 = new uint8[200];
	_unkBuffer7 = new uint8[600];
	_costpalData = new uint8[864];
	_unkBuffer9 = new uint8[3618];
	_unkWSAPtr = new uint8[624];
	unkUpdate(false);
	_unkPage2 = new uint8[64000];
	unkUpdate(false);
	unkUpdate(false);
	// The three language files are required, and an empty one counts as missing. Each buffer
	// belongs to its member and is freed by the destructor.
	if (!loadLanguageFile("ITEMS.", _itemList))
		error("couldn't load ITEMS");
	if (!loadLanguageFile("C_CODE.", _cCodeFile))
		error("couldn't load C_CODE");
	if (!loadLanguageFile("SCENES.", _scenesList))
		error("couldn't load SCENES");
	unkUpdate(false);
}

// Lays out an empty pool: no used entry and one free range that covers the data area. For 300000
// bytes that is (300000 - 6320) / 16 = 18355 blocks, starting at offset 6320. A buffer too small
// for the table is refused.
bool KyraEngine_v3::initTableBuffer(uint8 *buf, int size) {
	if (!buf || size < kTableSize)
		return false;
	updateTableBuffer(buf);
	WRITE_LE_UINT16(buf, 0);
	WRITE_LE_UINT16(buf + 2, 1);
	WRITE_LE_UINT16(buf + 4, 1);
	const uint32 blocks = (uint32)(size - kTableSize) / kBlockSize;
	WRITE_LE_UINT32(buf + 6, blocks);
	// The highest number of entries reached so far; allocTableSpace() raises it and nothing lowers
	// it.
	WRITE_LE_UINT16(buf + 10, 1);
	uint8 *e = entry(buf, 0);
	WRITE_LE_UINT32(e, 0);
	// An entry holds its id at 0, the byte offset from the pool's start at 4, a word set to 0 at 8
	// and its length in blocks at 10.
	WRITE_LE_UINT32(e + 4, kTableSize);
	WRITE_LE_UINT16(e + 8, 0);
	WRITE_LE_UINT32(e + 10, blocks);
	return true;
}

void KyraEngine_v3::updateTableBuffer(uint8 *buf) {
	_tableBuffer = buf;
}

// The free bytes of the whole pool, 293680 when it is new, or 0 once the table has no room for
// another entry. A single free range may be smaller than this.
int KyraEngine_v3::getTableSize(uint8 *buf) {
	updateTableBuffer(buf);
	if (allEntries(buf) > kMaxTableEntries)
		return 0;
	return (int)(freeBlocks(buf) * kBlockSize);
}

// Reserves room for size bytes under an id and returns its address in the pool, or null when the
// table is full, no free range is long enough or the id is already in use. All checks come before
// the first write, so a refused request leaves the table as it was.
uint8 *KyraEngine_v3::allocTableSpace(uint8 *buf, int size, int id) {
	if (!buf || size <= 0)
		return 0;
	updateTableBuffer(buf);
	// Full only past 449 entries, as the size query says: the one entry an
	// allocation adds still fits the table.
	if (allEntries(buf) > kMaxTableEntries)
		return 0;
	// Rounded up to whole blocks: 100 bytes need 115 / 16 = 7 blocks, which are 112 bytes. In a
	// new pool they lie at 6320, and the free range then starts at 6432 with 18348 blocks.
	const uint32 needed = (uint32)(size + kBlockSize - 1) / kBlockSize;
	if (freeBlocks(buf) < needed)
		return 0;
	const int used = usedEntries(buf), frees = freeEntries(buf);
	int found = -1;
	for (int i = used; i < used + frees; ++i)
		if (READ_LE_UINT32(entry(buf, i) + 10) >= needed) {
			found = i;
			break;
		}
	if (found == -1)
		return 0;
	const uint32 key = (uint32)id;
	if (used && bsearch(&key, entry(buf, 0), used, kTableEntrySize, compareIds))
		return 0;

	// The used entries grow by one into the slot of the first free entry:
	// a range used up takes that entry into its own place, a range that
	// shrinks stays where it is among the free ranges, which all move up
	// one slot, so first fit keeps choosing in the same order.
	uint8 *range = entry(buf, found);
	// Read out now, because the moves below overwrite or shift this entry.
	const uint32 offset = READ_LE_UINT32(range + 4), blocks = READ_LE_UINT32(range + 10);
	int newFrees = frees;
	if (blocks > needed) {
		WRITE_LE_UINT32(range + 4, offset + needed * kBlockSize);
		WRITE_LE_UINT32(range + 10, blocks - needed);
		memmove(entry(buf, used + 1), entry(buf, used), frees * kTableEntrySize);
	} else {
		memcpy(range, entry(buf, used), kTableEntrySize);
		--newFrees;
	}
	// The new entry goes in front of the first larger id. The used entries must stay sorted, or
	// bsearch() would miss ids here and in findIdInTable().
	int at = 0;
	while (at < used && READ_LE_UINT32(entry(buf, at)) < key)
		++at;
	memmove(entry(buf, at + 1), entry(buf, at), (used - at) * kTableEntrySize);
	uint8 *e = entry(buf, at);
	WRITE_LE_UINT32(e, key);
	WRITE_LE_UINT32(e + 4, offset);
	WRITE_LE_UINT16(e + 8, 0);
	WRITE_LE_UINT32(e + 10, needed);
	WRITE_LE_UINT16(buf, (uint16)(used + 1));
	WRITE_LE_UINT16(buf + 2, (uint16)newFrees);
	const uint16 all = (uint16)(used + 1 + newFrees);
	WRITE_LE_UINT16(buf + 4, all);
	if (all > READ_LE_UINT16(buf + 10))
		WRITE_LE_UINT16(buf + 10, all);
	WRITE_LE_UINT32(buf + 6, freeBlocks(buf) - needed);
	return buf + offset;
}

// Copies one shape out of a shape file into the pool, so the source buffer can be reused at once.
// Returns the shape's size, or 0 when the file has no such shape. An id already in the table ends
// in the second error, as does a pool without a long enough range.
int KyraEngine_v3::addShapeToTable(const uint8 *shapes, uint32 shapesSize, int id, int shapeNum) {
	if (!shapes)
		return 0;
	const uint8 *shape = getPtrToShape(shapes, shapesSize, shapeNum);
	if (!shape)
		return 0;
	const int size = getShapeSize(shape);
	if (getTableSize(_shapePoolBuffer) < size)
		error("[1] unimplemented table handling");
	uint8 *dst = allocTableSpace(_shapePoolBuffer, size, id);
	if (!dst)
		error("[2] unimplemented table handling");
	memcpy(dst, shape, size);
	return size;
}

// Returns the address of the data stored under an id, or null. New allocations move table entries
// but never the data, so an address handed out before still holds.
uint8 *KyraEngine_v3::findIdInTable(uint8 *buf, int id) {
	updateTableBuffer(buf);
	const uint32 key = (uint32)id;
	const uint8 *found = (const uint8 *)bsearch(&key, entry(buf, 0), usedEntries(buf), kTableEntrySize, compareIds);
	return found ? buf + READ_LE_UINT32(found + 4) : 0;
}

uint8 *KyraEngine_v3::findShapeInTable(int id) {
	return findIdInTable(_shapePoolBuffer, id);
}

// Loads the item shapes under consecutive ids: 72 shapes from 248 to 319, then 78 from 320 to 397.
// The ranges must not overlap, since the pool refuses a second use of an id.
void KyraEngine_v3::initItems() {
	// Page 3 serves as load buffer; its former picture is overwritten.
	uint8 *page = _screen->getPagePtr(3);
	struct ItemFile {
		const char *name;
		int count, firstId;
	};
	const ItemFile files[] = { { "ITEMS.CSH", 72, 248 }, { "ITEMS2.CSH", 78, 320 } };
	for (const ItemFile &f : files) {
		// The limit is the size of the page. A larger file isn't cut: loadFileToBuf() refuses it
		// because it exceeds the 64000 bytes passed on, and its shapes are skipped.
		const uint32 size = MIN<uint32>(_res->getFileSize(f.name), 64000);
		if (!size || !_res->loadFileToBuf(f.name, page, size))
			continue;
		for (int i = 0; i < f.count; ++i)
			addShapeToTable(page, size, f.firstId + i, i);
	}
	uint32 size = 0;
	uint8 *items = _res->fileData("_ITEMS.DAT", &size);
	KYRA_ASSERT_NAMED(items && size >= 72 + 144, "size >= 72+144");
	memcpy(_itemBuffer1, items, 72);
	memcpy(_itemBuffer2, items + 72, 144);
	delete[] items;
	_screen->_curPage = 0;
}

// Turns "ITEMS." into "ITEMS.TRE" for language 0. The name, three letters and the end mark must
// fit: a buffer of 32 takes names of up to 28 characters. Otherwise buf is left unchanged and null
// is returned.
char *KyraEngine_v3::appendLanguage(char *buf, int lang, int bufSize) {
	KYRA_ASSERT_NAMED(lang >= 0 && lang < (int)ARRAYSIZE(kLanguageExtensions), "lang < _languageExtensionSize");
	const int len = (int)strlen(buf);
	if (len + (int)strlen(kLanguageExtensions[lang]) + 1 > bufSize) {
		warning("buffer too small to append language extension");
		return 0;
	}
	strcat(buf, kLanguageExtensions[lang]);
	return buf;
}

// Replaces what buffer held. If the name can't be built the old data stays; if the file can't be
// read, buffer is null. An empty file yields a buffer but still returns false, and the buffer
// remains the owner's to free.
bool KyraEngine_v3::loadLanguageFile(const char *file, uint8 *&buffer) {
	char name[32];
	snprintf(name, sizeof(name), "%s", file);
	if (!appendLanguage(name, _textLanguage, sizeof(name)))
		return false;
	delete[] buffer;
	uint32 size = 0;
	buffer = _res->fileData(name, &size);
	return buffer && size;
}

// The largest size among the language versions, plus 20. Versions not found count as 0, so the
// result is at least 20.
int KyraEngine_v3::getMaxFileSize(const char *file) {
	uint32 best = 0;
	for (int lang = 0; lang < (int)ARRAYSIZE(kLanguageExtensions); ++lang) {
		char name[32];
		snprintf(name, sizeof(name), "%s", file);
		if (appendLanguage(name, lang, sizeof(name)))
			best = MAX(best, _res->getFileSize(name));
	}
	return (int)best + 20;
}

} // End of namespace Kyra
