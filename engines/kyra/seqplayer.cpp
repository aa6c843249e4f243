/*
 * Runs a sequence program one command at a time: an opcode byte picks a row of a command table,
 * and that row gives the command's length and the handler to call. seq_playSequence moves the read
 * position past the whole command before the handler runs, so handlers read operands through
 * _command and jump by changing _seqData. Movie slots, loop slots, caption state and the temporary
 * buffer are shared by the handlers and reset when a program starts. Hand shapes are separate:
 * they must be made before a program that draws them and they outlive it.
 */
#include "engines/kyra/seqplayer.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/text.h"
#include "engines/kyra/wsamovie.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	// Exactly 320 x 128 bytes, the area that s1_allocTempBuffer and s1_shuffleScreen copy into the
	// buffer.
	kSpecialBufferSize = 40960,
	kCaptionY = 180,
	// Marks a loop whose end has not been reached yet. The real counts are 16 bits wide too, so
	// this value cannot serve as a running count.
	kLoopNotStarted = 0xFFFF,
	kPageSize = SCREEN_W * SCREEN_H,
	// A program that runs this many commands without the game once looking
	// at its input can never be skipped or quit: it is cut there. Every
	// program that shows something waits long before.
	kMaxCommandsWithoutWait = 1000000
};

const uint8 kCaptionColours[12] = { 0, 0, 0, 0, 12, 12, 12, 0, 0, 0, 0, 0 };
const uint8 kCopyrightColours[12] = { 0, 0, 0, 0, 0, 12, 12, 0, 0, 0, 0, 0 };

// The Amiga palettes of s1_loadPalette: where their 32 colours lie in the
// current palette.
struct AmigaPalette {
	int number;
	int offset;
};

// The offsets are in bytes, three per colour: 576 / 3 is colour 192, 672 / 3 is colour 224 and 288
// / 3 is colour 96. The block at 672 ends at 768, the end of a 256-colour palette.
const AmigaPalette kAmigaPalettes[] = { { 0, 576 }, { 3, 672 }, { 4, 288 } };

// The areas of s1_copyRegionSpecial sub-commands 0 to 3: page 2 to page 0.
struct SpecialCopy {
	int sub;
	int x1, y1, x2, y2, w, h;
};

// Several rows may share one sub-command, and all of them are then copied; sub-command 2 has four
// areas. This table and the Amiga one must keep the same number of rows, because
// s1_copyRegionSpecial picks between them with a conditional expression and loops over the result,
// which compiles only for arrays of one type.
const SpecialCopy kSpecialCopiesPC[] = {
	{ 0, 0, 0, 0, 47, 320, 77 },
	{ 1, 0, 0, 0, 47, 320, 56 },
	{ 2, 107, 72, 107, 72, 43, 87 },
	{ 2, 130, 159, 130, 159, 35, 17 },
	{ 2, 165, 105, 165, 105, 32, 9 },
	{ 2, 206, 83, 206, 83, 94, 93 },
	{ 3, 152, 56, 152, 56, 48, 48 }
};

const SpecialCopy kSpecialCopiesAmiga[] = {
	{ 0, 0, 0, 0, 47, 312, 76 },
	{ 1, 0, 0, 8, 47, 312, 55 },
	{ 2, 104, 72, 104, 72, 40, 87 },
	{ 2, 128, 159, 128, 159, 32, 17 },
	{ 2, 160, 105, 160, 105, 32, 9 },
	{ 2, 200, 83, 200, 83, 88, 93 },
	{ 3, 152, 56, 152, 56, 48, 48 }
};

// The writing hand of the Amiga and Macintosh releases, cut from page 2.
const int kHandRects[kHandShapes][4] = { { 0, 0, 88, 122 }, { 88, 0, 80, 117 }, { 168, 0, 117, 124 } };

} // End of anonymous namespace

#define SEQ(len, x) { len, &SeqPlayer::x, #x }
// The row index is the opcode, so rows can't be reordered or removed. The length counts the opcode
// byte itself: s1_fillRect takes eight operand bytes and so has 9. The row with a null handler
// ends the table.
const SeqPlayer::SeqEntry SeqPlayer::kSeqProcsV1[] = {
	SEQ(3, s1_wsaOpen),           // 0
	SEQ(2, s1_wsaClose),
	SEQ(6, s1_wsaPlayFrame),
	SEQ(2, s1_wsaPlayNextFrame),
	SEQ(2, s1_wsaPlayPrevFrame),
	SEQ(5, s1_drawShape),         // 5
	SEQ(3, s1_waitTicks),
	SEQ(3, s1_copyWaitTicks),
	SEQ(1, s1_shuffleScreen),
	SEQ(1, s1_copyView),
	SEQ(2, s1_loopInit),          // 10
	SEQ(4, s1_loopInc),
	SEQ(2, s1_loadPalette),
	SEQ(2, s1_loadBitmap),
	SEQ(1, s1_fadeToBlack),
	SEQ(2, s1_printText),         // 15
	SEQ(6, s1_printTalkText),
	SEQ(1, s1_restoreTalkText),
	SEQ(1, s1_clearCurrentScreen),
	SEQ(1, s1_break),
	SEQ(1, s1_fadeFromBlack),     // 20
	SEQ(3, s1_copyRegion),
	SEQ(2, s1_copyRegionSpecial),
	SEQ(9, s1_fillRect),
	SEQ(2, s1_playEffect),
	SEQ(2, s1_playTrack),         // 25
	SEQ(1, s1_allocTempBuffer),
	SEQ(1, s1_textDisplayEnable),
	SEQ(1, s1_textDisplayDisable),
	SEQ(1, s1_endOfScript),
	{ 0, 0, 0 }
};

// Speech releases number their commands differently: opcode 8 is s1_shuffleScreen in the table
// above but s1_copyWaitTicks here. Handlers that do nothing still need their rows, since the
// length is what carries the program past their operands.
const SeqPlayer::SeqEntry SeqPlayer::kSeqProcsCD[] = {
	SEQ(3, s1_wsaOpen),           // 0
	SEQ(2, s1_wsaClose),
	SEQ(6, s1_wsaPlayFrame),
	SEQ(2, s1_wsaPlayNextFrame),
	SEQ(2, s1_wsaPlayPrevFrame),
	SEQ(5, s1_drawShape),         // 5
	SEQ(3, s1_waitTicks),
	SEQ(3, s1_waitTicks),
	SEQ(3, s1_copyWaitTicks),
	SEQ(1, s1_shuffleScreen),
	SEQ(1, s1_copyView),          // 10
	SEQ(2, s1_loopInit),
	SEQ(4, s1_loopInc),
	SEQ(4, s1_loopInc),
	SEQ(2, s1_skip),
	SEQ(2, s1_loadPalette),       // 15
	SEQ(2, s1_loadBitmap),
	SEQ(1, s1_fadeToBlack),
	SEQ(2, s1_printText),
	SEQ(6, s1_printTalkText),
	SEQ(1, s1_restoreTalkText),   // 20
	SEQ(1, s1_clearCurrentScreen),
	SEQ(1, s1_break),
	SEQ(1, s1_fadeFromBlack),
	SEQ(3, s1_copyRegion),
	SEQ(2, s1_copyRegionSpecial), // 25
	SEQ(9, s1_fillRect),
	SEQ(2, s1_playEffect),
	SEQ(2, s1_playTrack),
	SEQ(1, s1_allocTempBuffer),
	SEQ(1, s1_textDisplayEnable), // 30
	SEQ(1, s1_textDisplayDisable),
	SEQ(1, s1_endOfScript),
	SEQ(1, s1_loadIntroVRM),
	SEQ(2, s1_playVocFile),
	SEQ(1, s1_miscUnk3),          // 35
	SEQ(2, s1_prefetchVocFile),
	{ 0, 0, 0 }
};
#undef SEQ

// The screen and resource pointers are fetched from the engine here and kept, so the engine must
// have created both before it makes the player.
SeqPlayer::SeqPlayer(KyraEngine *vm, OSystem *system)
	: _vm(vm), _system(system), _screen(vm->screen()), _res(vm->resource()), _copyViewOffs(false), _seqData(0), _seqEnd(0),
	  _command(0), _specialBuffer(0), _seqWsaCurDecodePage(0), _seqDisplayedTextTimer(0xFFFFFFFF), _seqDisplayTextFlag(false),
	  _seqDisplayedText(0), _seqDisplayedChar(0), _seqDisplayedTextX(0), _seqTalkTextPrinted(false), _seqTalkTextRestored(false),
	  _seqQuitFlag(false), _commandsRun(0), _commandLimit(kMaxCommandsWithoutWait) {
	memset(_handShapes, 0, sizeof(_handShapes));
	memset(_seqMovies, 0, sizeof(_seqMovies));
	memset(_seqLoopTable, 0, sizeof(_seqLoopTable));
}

// Movies of the last program are still held at this point, because seq_playSequence deletes them
// only when the next program starts.
SeqPlayer::~SeqPlayer() {
	freeHandShapes();
	for (SeqMovie &m : _seqMovies) {
		if (m.movie)
			m.movie->close();
		delete m.movie;
		m.movie = 0;
	}
	delete[] _specialBuffer;
}

uint8 SeqPlayer::byteAt(int offset) const {
	return _command[offset];
}

// Operands are little-endian and may lie at odd addresses, so they are read through the macro and
// not through a uint16 pointer.
uint16 SeqPlayer::wordAt(int offset) const {
	return READ_LE_UINT16(_command + offset);
}

// Checks the slot number before it is used as an index; slots 0 to 11 exist, and a larger one
// stops with an error.
int SeqPlayer::movieSlot(int offset) const {
	const int slot = byteAt(offset);
	if (slot >= kSeqMovieSlots)
		error("Assertion failed wsaObj < ARRAYSIZE(_seqMovies) (%s, %d)", __FILE__, __LINE__);
	return slot;
}

// Playing a frame needs an earlier s1_wsaOpen on the same slot in the same program, since starting
// a program empties all slots.
Movie *SeqPlayer::slotMovie(int slot) {
	if (!_seqMovies[slot].movie)
		error("Assertion failed _seqMovies[wsaObj].movie (%s, %d)", __FILE__, __LINE__);
	return _seqMovies[slot].movie;
}

// Gives null with a warning when the list or the entry is missing, so a caller has to test the
// result before using it. The string belongs to the static resources and must not be freed.
const char *SeqPlayer::listEntry(int id, int index) {
	int count = 0;
	const char *const *list = _vm->staticres()->loadStrings(id, count);
	if (!list || index < 0 || index >= count) {
		warning("sequence file list %d has no entry %d", id, index);
		return 0;
	}
	return list[index];
}

// Loads the picture with the hands and gets three shapes from it. On Amiga and Macintosh they are
// cut out as rectangles; elsewhere the picture data is a shape table and setPanPages copies the
// entries. Either way the shapes have their own memory, so the pages may be reused afterwards.
// Existing shapes are freed first, which makes a second call possible.
void SeqPlayer::makeHandShapes() {
	_screen->loadBitmap("WRITING.CPS", 3, 3, _screen->getPalette(0));
	const Common::Platform platform = (Common::Platform)_vm->gameFlags().platform;
	if (platform == Common::kPlatformAmiga || platform == Common::kPlatformMacintosh) {
		freeHandShapes();
		// The current page is switched for the cutting and put back afterwards, so the caller's
		// drawing page is unchanged.
		const int previousPage = _screen->setCurPage(2);
		for (int i = 0; i < kHandShapes; ++i) {
			_handShapes[i] = _screen->encodeShape(kHandRects[i][0], kHandRects[i][1], kHandRects[i][2], kHandRects[i][3], 0);
			if (!_handShapes[i])
				error("Assertion failed _handShapes[%d] (%s, %d)", i, __FILE__, __LINE__);
		}
		_screen->setCurPage(previousPage);
		return;
	}
	for (int i = 0; i < kHandShapes; ++i) {
		delete[] _handShapes[i];
		_handShapes[i] = setPanPages(3, i);
		if (!_handShapes[i])
			error("Assertion failed _handShapes[i] (%s, %d)", __FILE__, __LINE__);
	}
}

// Clears each pointer after freeing it, so it can be called repeatedly and before any shapes were
// made.
void SeqPlayer::freeHandShapes() {
	for (int i = 0; i < kHandShapes; ++i) {
		delete[] _handShapes[i];
		_handShapes[i] = 0;
	}
}

// Reads a shape table held in a page: a 16-bit count, then one offset per shape, two or four bytes
// wide depending on altShapeHeader. For shape 2 the entry is at 2 + 2 * 2 = 6 with short offsets
// and at 2 + 2 * 4 = 10 with long ones. The shape's own size is the 16-bit value 6 bytes into it.
// The result is a new array that the caller must delete[]; null means there is no such shape.
uint8 *SeqPlayer::setPanPages(int pageNum, int shape) {
	const uint8 *page = _screen->getCPagePtr(pageNum);
	const uint16 count = READ_LE_UINT16(page);
	if (shape < 0 || shape >= count)
		return 0;
	const bool longOffsets = _vm->gameFlags().altShapeHeader;
	const uint32 entryAt = 2 + shape * (longOffsets ? 4 : 2);
	if (entryAt + 4 > kPageSize)
		return 0;
	const uint32 offset = longOffsets ? READ_LE_UINT32(page + entryAt) : READ_LE_UINT16(page + entryAt);
	if (!offset || offset + 8 > kPageSize)
		return 0;
	const uint16 size = READ_LE_UINT16(page + offset + 6);
	if (!size || offset + size > kPageSize)
		return 0;
	uint8 *copy = new uint8[size];
	memcpy(copy, page + offset, size);
	return copy;
}

bool SeqPlayer::seq_playSequence(const uint8 *seqData, uint32 size, bool skipSeq) {
	debugChannel(9, kDebugSequence, "SeqPlayer::seq_playSequence(%p, %d)", (const void *)seqData, skipSeq);
	if (!seqData)
		error("Assertion failed seqData (%s, %d)", __FILE__, __LINE__);
	// The tables have different lengths, so the rows are counted up to the terminator and the
	// count then bounds each opcode. Opcode 30 is an error without speech but s1_textDisplayEnable
	// with it.
	const SeqEntry *table = _vm->gameFlags().speech ? kSeqProcsCD : kSeqProcsV1;
	int rows = 0;
	while (table[rows].proc)
		++rows;

	_seqData = seqData;
	_seqEnd = seqData + size;
	_seqDisplayedTextTimer = 0xFFFFFFFF;
	_seqDisplayTextFlag = false;
	_seqDisplayedTextX = 0;
	_seqDisplayedText = 0;
	_seqDisplayedChar = 0;
	_seqTalkTextRestored = false;
	_seqTalkTextPrinted = false;
	_seqQuitFlag = false;
	_seqWsaCurDecodePage = 0;
	_commandsRun = 0;
	for (SeqLoop &loop : _seqLoopTable) {
		loop.ptr = 0;
		loop.count = kLoopNotStarted;
	}
	// Movies are dropped here and not at the end of a program, so those of the previous program
	// stay allocated until now.
	for (SeqMovie &m : _seqMovies) {
		if (m.movie)
			m.movie->close();
		delete m.movie;
		memset(&m, 0, sizeof(m));
	}
	// An earlier program may have left page 2 current through s1_copyRegionSpecial, so each one
	// starts on page 0.
	_screen->_curPage = 0;

	bool seqSkippedFlag = false;
	uint32 eventPasses = _vm->eventPasses();
	int commandsWithoutWait = 0;
	while (!_seqQuitFlag && !_vm->quitRequested()) {
		// A skip moves on command by command to the next s1_break or s1_endOfScript. It steps by
		// table length because an operand byte could have the same value as one of those opcodes.
		// The program then carries on normally, so commands after a break still run. Clearing
		// skipSeq allows one skip per program.
		if (skipSeq && _vm->seq_skipSequence()) {
			while (_seqData < _seqEnd) {
				const uint8 code = *_seqData;
				if (code >= rows)
					error("Invalid sequence opcode %d", code);
				if (table[code].proc == &SeqPlayer::s1_endOfScript || table[code].proc == &SeqPlayer::s1_break)
					break;
				_seqData += table[code].len;
			}
			skipSeq = false;
			seqSkippedFlag = true;
		}

		// A timed caption gains at most one character per turn of this loop, so a command that
		// waits long also holds up the caption. A timer of 0xFFFFFFFF means that nothing is left
		// to print.
		if (_seqDisplayTextFlag && _seqDisplayedTextTimer != 0xFFFFFFFF && _system->getMillis() > _seqDisplayedTextTimer) {
			const char *text = listEntry(kIntroStrings, _seqDisplayedText);
			char charStr[3] = { 0, 0, 0 };
			if (text && text[_seqDisplayedChar]) {
				charStr[0] = text[_seqDisplayedChar];
				// A Japanese character takes two bytes, which have to reach printText together;
				// the index moves over both.
				if (_vm->gameFlags().lang == Common::JA_JPN && text[_seqDisplayedChar + 1])
					charStr[1] = text[++_seqDisplayedChar];
				_screen->printText(charStr, _seqDisplayedTextX, kCaptionY, 15, 12);
				// A two-byte character is measured as one, by its whole code.
				_seqDisplayedTextX += _screen->getCharWidth((uint8)charStr[0] | ((uint8)charStr[1] << 8));
				++_seqDisplayedChar;
			}
			if (!text || !text[_seqDisplayedChar])
				_seqDisplayedTextTimer = 0xFFFFFFFF;
			else
				_seqDisplayedTextTimer = _system->getMillis() + (_vm->gameFlags().lang == Common::FR_FRA ? 8 : 16);
		}

		if (_seqData >= _seqEnd) {
			warning("sequence program ran past its end");
			break;
		}
		const uint8 code = *_seqData;
		if (code >= rows)
			error("Invalid sequence opcode %d", code);
		if (_seqData + table[code].len > _seqEnd) {
			warning("sequence program ends inside a command");
			break;
		}
		debugChannel(5, kDebugSequence, "seqCode = %d (%s)", code, table[code].desc);
		// _command must be set before _seqData advances. s1_loopInit relies on this order: it
		// stores the advanced position, which is the first command of the loop body.
		_command = _seqData;
		_seqData += table[code].len;
		(this->*table[code].proc)();
		_screen->updateScreen();
		++_commandsRun;
		// A changed pass count shows that the engine has looked at its input since the last
		// command, so the count towards the limit starts again.
		if (_vm->eventPasses() != eventPasses) {
			eventPasses = _vm->eventPasses();
			commandsWithoutWait = 0;
		} else if (++commandsWithoutWait >= _commandLimit) {
			warning("sequence program ran %d commands without waiting", _commandLimit);
			break;
		}
	}

	// Freed however the loop ended. The handlers also test this pointer to choose the talk text
	// page, so it has to be null when the next program starts.
	delete[] _specialBuffer;
	_specialBuffer = 0;
	return seqSkippedFlag;
}

// A slot keeps its Movie object when it is opened again. The decode page is stored for the slot
// and also as the page of the latest open, which the talk text commands use.
void SeqPlayer::s1_wsaOpen() {
	const int slot = movieSlot(1);
	const uint8 offscreen = byteAt(2);
	_seqWsaCurDecodePage = _seqMovies[slot].page = offscreen ? 3 : 0;
	if (!_seqMovies[slot].movie)
		_seqMovies[slot].movie = _vm->createWSAMovie();
	Movie *movie = _seqMovies[slot].movie;
	movie->setTargetPage(_seqWsaCurDecodePage);
	const char *name = listEntry(kIntroWSAStrings, slot);
	if (name)
		movie->open(name, offscreen, 0);
	_seqMovies[slot].frame = 0;
	// Holds the index of the last frame, not the number of frames: a movie of 20 frames gives 19.
	_seqMovies[slot].numFrames = (int16)(movie->frameCount() - 1);
}

// Only closes the movie; the object stays in its slot for a later s1_wsaOpen to reuse.
void SeqPlayer::s1_wsaClose() {
	const int slot = movieSlot(1);
	if (_seqMovies[slot].movie)
		_seqMovies[slot].movie->close();
}

void SeqPlayer::s1_wsaPlayFrame() {
	const int slot = movieSlot(1);
	// The frame operand is a signed byte, so 0xFF arrives as -1.
	const int16 frame = (int8)byteAt(2);
	_seqMovies[slot].posX = (int16)wordAt(3);
	_seqMovies[slot].posY = byteAt(5);
	Movie *movie = slotMovie(slot);
	movie->setX(_seqMovies[slot].posX);
	movie->setY(_seqMovies[slot].posY);
	movie->displayFrame(frame);
	_seqMovies[slot].frame = frame;
}

// Wraps to the first frame after the last: with numFrames 19, frame 19 is followed by 0.
void SeqPlayer::s1_wsaPlayNextFrame() {
	const int slot = movieSlot(1);
	int16 frame = (int16)(_seqMovies[slot].frame + 1);
	if (frame > _seqMovies[slot].numFrames)
		frame = 0;
	_seqMovies[slot].frame = frame;
	slotMovie(slot)->displayFrame(frame);
}

void SeqPlayer::s1_wsaPlayPrevFrame() {
	const int slot = movieSlot(1);
	int16 frame = (int16)(_seqMovies[slot].frame - 1);
	// Stepping back from frame 0 moves the counter to the last frame without drawing. The next
	// step back then shows the frame before the last.
	if (frame < 0) {
		_seqMovies[slot].frame = _seqMovies[slot].numFrames;
		return;
	}
	_seqMovies[slot].frame = frame;
	slotMovie(slot)->displayFrame(frame);
}

// The shapes come from makeHandShapes, which seq_introKallakWriting calls before it starts its
// program.
void SeqPlayer::s1_drawShape() {
	const uint8 shape = byteAt(1);
	if (shape >= kHandShapes) {
		warning("sequence hand shape %d does not exist", shape);
		return;
	}
	_screen->drawShape(2, _handShapes[shape], wordAt(2), byteAt(4), 0, 0);
}

void SeqPlayer::s1_waitTicks() {
	_vm->delay(wordAt(1) * _vm->tickMillis());
}

// Both calls see the same command; s1_waitTicks reads its tick count from the same operand
// position as in its own command.
void SeqPlayer::s1_copyWaitTicks() {
	s1_copyView();
	s1_waitTicks();
}

void SeqPlayer::s1_shuffleScreen() {
	_screen->shuffleScreen(0, 16, 320, 128, 2, 0, 0, false);
	if (_specialBuffer)
		_screen->copyRegionToBuffer(2, 0, 16, 320, 128, _specialBuffer);
}

void SeqPlayer::s1_copyView() {
	// The copy starts at row 16, so it ends above row 144 during the intro and above row 136
	// otherwise. These are the talk lines that seq_intro sets along with this flag.
	const int h = _copyViewOffs ? 128 : 120;
	_screen->copyRegion(0, 16, 0, 16, 320, h, 2, 0, 0);
}

// A slot number out of range ends the whole program, while s1_loopInc only warns about one.
void SeqPlayer::s1_loopInit() {
	const uint8 loop = byteAt(1);
	if (loop >= kSeqLoops) {
		_seqQuitFlag = true;
		return;
	}
	_seqLoopTable[loop].ptr = _seqData;
	_seqLoopTable[loop].count = kLoopNotStarted;
}

void SeqPlayer::s1_loopInc() {
	const uint8 loop = byteAt(1);
	const uint16 count = wordAt(2);
	if (loop >= kSeqLoops || !_seqLoopTable[loop].ptr) {
		warning("sequence loop %d was not started", loop);
		return;
	}
	// The body has run once when the loop is first reached; it runs count
	// times in all. A count of 0 never ends: the command limit ends it.
	SeqLoop &l = _seqLoopTable[loop];
	// With a count of 3 the slot holds 2, then 1, both jumping back, then 0, which falls through
	// after the third run. A count of 1 reaches 0 at once.
	if (l.count == kLoopNotStarted)
		l.count = (uint16)(count - 1);
	else
		--l.count;
	if (l.count == 0) {
		// Clearing the slot means that another s1_loopInc on it warns and falls through until
		// s1_loopInit sets it again.
		l.count = kLoopNotStarted;
		l.ptr = 0;
	} else {
		_seqData = l.ptr;
	}
}

void SeqPlayer::s1_skip() {
	warning("STUB: s1_skip(%d)", byteAt(1));
}

// On Amiga the numbered palettes already lie further up in the current palette and are copied down
// over its first colours. An unlisted number copies nothing, and the palette is set as it is.
void SeqPlayer::s1_loadPalette() {
	const uint8 number = byteAt(1);
	if (_vm->gameFlags().platform == Common::kPlatformAmiga) {
		uint8 *palette = _screen->getPalette(0);
		for (const AmigaPalette &p : kAmigaPalettes)
			if (p.number == number)
				memmove(palette, palette + p.offset, kAmigaPaletteSize);
		_screen->setScreenPalette(palette);
		return;
	}
	const char *name = listEntry(kIntroCOLStrings, number);
	if (name)
		_screen->loadPalette(name, _screen->getPalette(0));
}

void SeqPlayer::s1_loadBitmap() {
	const char *name = listEntry(kIntroCPSStrings, byteAt(1));
	if (name)
		_screen->loadBitmap(name, 3, 3, _screen->getPalette(0));
}

void SeqPlayer::s1_fadeToBlack() {
	_screen->fadeToBlack(84);
}

void SeqPlayer::s1_printText() {
	const uint8 number = byteAt(1);
	const bool amiga = _vm->gameFlags().platform == Common::kPlatformAmiga;
	// The caption bar is cleared before the text is looked up, so a missing string still removes
	// the previous caption.
	_screen->fillRect(0, 180, 319, 195, amiga ? 0 : 12);
	_screen->setTextColorMap(kCaptionColours);
	const char *text = listEntry(kIntroStrings, number);
	if (!text)
		return;
	const int x = (SCREEN_W - _screen->getTextWidth(text)) / 2;
	// With timed display on, nothing is printed here. The start position is stored, and the main
	// loop prints the characters one by one, 8 ms apart in French and 16 ms in other languages.
	if (!_seqDisplayTextFlag) {
		_screen->printText(text, x, kCaptionY, 15, 12);
		return;
	}
	_seqDisplayedTextTimer = _system->getMillis() + (_vm->gameFlags().lang == Common::FR_FRA ? 8 : 16);
	_seqDisplayedText = number;
	_seqDisplayedChar = 0;
	_seqDisplayedTextX = (uint16)x;
}

void SeqPlayer::s1_printTalkText() {
	const char *text = listEntry(kIntroStrings, byteAt(1));
	const int x = wordAt(2);
	const int y = byteAt(4);
	const uint8 colour = byteAt(5);
	const int page = (_seqWsaCurDecodePage != 0 && !_specialBuffer) ? 2 : 0;
	// The background under an earlier message has to be put back before the new message is
	// printed, or the old text would remain.
	if (_seqTalkTextPrinted && !_seqTalkTextRestored)
		_vm->text()->restoreTalkTextMessageBkgd(2, page);
	if (!text)
		return;
	_vm->text()->printTalkTextMessage(text, x, y, colour, page, 2);
	_seqTalkTextPrinted = true;
	_seqTalkTextRestored = false;
}

// The two flags make this a no-op when no message is showing, so repeated commands restore the
// background once.
void SeqPlayer::s1_restoreTalkText() {
	if (_seqTalkTextPrinted && !_seqTalkTextRestored) {
		const int page = (_seqWsaCurDecodePage != 0 && !_specialBuffer) ? 2 : 0;
		_vm->text()->restoreTalkTextMessageBkgd(2, page);
		_seqTalkTextRestored = true;
	}
}

void SeqPlayer::s1_clearCurrentScreen() {
	if (_vm->gameFlags().platform == Common::kPlatformAmiga)
		_screen->fillRect(10, 180, 319, 195, 0);
	else
		_screen->fillRect(10, 180, 319, 196, 12);
}

// Does nothing when run; it is a marker where a skip in seq_playSequence stops.
void SeqPlayer::s1_break() {
}

void SeqPlayer::s1_fadeFromBlack() {
	_screen->fadeFromBlack(84);
}

void SeqPlayer::s1_copyRegion() {
	_screen->copyRegion(0, 0, 0, 0, 320, 200, byteAt(1), byteAt(2));
}

void SeqPlayer::s1_copyRegionSpecial() {
	const uint8 sub = byteAt(1);
	if (sub == 4) {
		// The game maker's notice is not printed; its colours are set.
		_screen->_charWidth = -2;
		_screen->setTextColorMap(kCopyrightColours);
		return;
	}
	if (sub == 5) {
		_screen->_curPage = 2;
		return;
	}
	const bool amiga = _vm->gameFlags().platform == Common::kPlatformAmiga;
	bool known = false;
	// The loop does not stop at the first match, because one sub-command may own several rows.
	for (const SpecialCopy &c : amiga ? kSpecialCopiesAmiga : kSpecialCopiesPC) {
		if (c.sub != sub)
			continue;
		_screen->copyRegion(c.x1, c.y1, c.x2, c.y2, c.w, c.h, 2, 0);
		known = true;
	}
	if (!known)
		error("Invalid subopcode %d for s1_copyRegionSpecial", sub);
}

void SeqPlayer::s1_fillRect() {
	_screen->fillRect(wordAt(1), byteAt(3), wordAt(4), byteAt(6), byteAt(7), byteAt(8));
}

void SeqPlayer::s1_playEffect() {
	if (_vm->gameFlags().platform == Common::kPlatformAmiga)
		return;
	_vm->delay(3 * _vm->tickMillis());
	_vm->snd_playSoundEffect(byteAt(1));
}

void SeqPlayer::s1_playTrack() {
	if (_vm->gameFlags().platform == Common::kPlatformAmiga)
		return;
	const uint8 track = byteAt(1);
	if (track == 1) {
		_vm->sound()->beginFadeOut();
		return;
	}
	_vm->sound()->haltTrack();
	// FM-Towns tracks are numbered two higher, so track 2 in the program plays 4 there.
	_vm->sound()->playTrack(_vm->gameFlags().platform == Common::kPlatformFMTowns ? (uint8)(track + 2) : track);
}

// In a demo this command ends the program. No buffer is made while full view copy is on, so during
// the intro the pointer stays null and talk text follows the movie's decode page.
void SeqPlayer::s1_allocTempBuffer() {
	if (_vm->gameFlags().demo) {
		_seqQuitFlag = true;
		return;
	}
	if (!_specialBuffer && !_copyViewOffs) {
		_specialBuffer = new uint8[kSpecialBufferSize];
		_screen->copyRegionToBuffer(0, 0, 0, 320, 128, _specialBuffer);
	}
}

void SeqPlayer::s1_textDisplayEnable() {
	_seqDisplayTextFlag = true;
}

void SeqPlayer::s1_textDisplayDisable() {
	_seqDisplayTextFlag = false;
}

void SeqPlayer::s1_endOfScript() {
	_seqQuitFlag = true;
}

void SeqPlayer::s1_loadIntroVRM() {
	_res->loadPakFile("INTRO.VRM");
}

void SeqPlayer::s1_playVocFile() {
	_vm->snd_voiceWaitForFinish(false);
	_vm->snd_playVoiceFile(byteAt(1));
}

// Takes no operands; its table row lets a program that contains it run on after the warning.
void SeqPlayer::s1_miscUnk3() {
	warning("STUB: s1_miscUnk3");
}

// Nothing is fetched ahead; the operand is skipped through the table length, and s1_playVocFile
// plays the voice when it is reached.
void SeqPlayer::s1_prefetchVocFile() {
}

} // End of namespace Kyra
