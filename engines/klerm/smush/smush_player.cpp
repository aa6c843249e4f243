/*
 * Plays a movie file made of nested chunks: a header, then frames whose sub-chunks carry palettes,
 * pictures, sounds and texts. play() loops until the movie ends: when the next frame is due,
 * parseNextChunk() reads one chunk, and the handlers draw into _dst, change _palette and queue
 * sound. The loop then uploads the changed colours and copies the picture to the screen. Opening a
 * movie and jumping in it are both requests left in _seekPos, carried out before the next chunk is
 * read. release() frees what the movie held and gives the main virtual screen its pitch and strip
 * count back.
 */
#include "engines/klerm/smush/smush_player.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/file.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/insane/insane.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/chunk.h"
#include "engines/klerm/smush/codec1.h"
#include "engines/klerm/smush/codec37.h"
#include "engines/klerm/smush/codec47.h"
#include "engines/klerm/smush/channel.h"
#include "engines/klerm/smush/smush_font.h"
#include "engines/klerm/smush/smush_mixer.h"
#include "common/file.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/vorbis.h"
#include "engines/klerm/sound.h"
#include "graphics/cursorman.h"

#include <zlib.h>

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Three 16-bit fields and a palette of 256 colours with 3 bytes each: 6 + 768 = 774.
const uint32 kAnimHeaderSize = 774;
const uint32 kPaletteSize = 768;
// A 32-bit field, 768 signed 16-bit deltas and a palette: 4 + 1536 + 768 = 2308. The size alone
// tells this form of the chunk from the short fade step.
const uint32 kDeltaPaletteSize = 2308;
const uint32 kFadeStepSize = 6;
// Five 16-bit fields are read from it, which make 10 bytes; the last 4 are passed over.
const uint32 kFrameObjectHeaderSize = 14;
const uint32 kSoundFrameHeaderSize = 10;
const uint32 kTextHeaderSize = 16;
const int kDefaultTextColor = 15;
// The flags of a text.
const int kTextCentered = 1;
const int kTextSubtitle = 8;
// Seven 16-bit fields and a 32-bit size: 14 + 4 = 18. The first four fields are read before the
// chunk is known to be sound.
const uint32 kIactHeaderSize = 18;
// Frames parsed without a present before one is forced.
const int kDefaultForceRedraw = 30;
// Presents dropped in a row while late, at most.
const uint16 kMaxSkippedPresents = 10;

// The bytes of one frame object, exactly as many as it has (so that the
// sanitizers see a decoder reading past them), freed at the end of the
// scope, also when a fatal error that the engine outlives ends the drawing.
struct HeldBuffer {
	byte *data;
	explicit HeldBuffer(byte *bytes) : data(bytes) {}
	~HeldBuffer() { free(data); }
	// Copying is ruled out because two holders of the same pointer would free it twice.
	HeldBuffer(const HeldBuffer &) = delete;
	HeldBuffer &operator=(const HeldBuffer &) = delete;
};

// buf must hold at least 5 bytes: the four letters, written high byte first so that they read in
// file order, and the closing zero.
const char *tagString(uint32 tag, char *buf) {
	WRITE_BE_UINT32(buf, tag);
	buf[4] = 0;
	return buf;
}

} // End of anonymous namespace

SmushPlayer::SmushPlayer(KlermEngine_v7 *vm)
    : _vm(vm), _mixer(g_system->getMixer()), _frameCount(0), _smixer(vm->_smixer), _codec37(0), _codec47(0), _base(0), _storedFrame(0), _storedFrameSize(0), _bigFrameBuffer(0), _startFrame(0), _startTime(0),
      _seekPos(-1), _seekFrame(0), _skipNext(false), _frame(0), _iactStream(0), _compressedMode(false), _iactPos(0), _iactDrop(0),
      _storeFrame(false), _speed(-1), _endOfFile(false),
      _dst(0), _updateNeeded(false), _warpNeeded(false), _warpX(0), _warpY(0), _warpButtons(0), _palDirtyMin(256),
      _palDirtyMax(-1), _insanity(false), _middleAudio(false), _skipPalette(false), _parsedSincePresent(false),
      _unpresentedCount(0), _width(0), _height(0), _origPitch(0), _origNumStrips(0), _paused(false),
      _pauseStartTime(0), _pauseTime(0) {
	memset(_deltaPalette, 0, sizeof(_deltaPalette));
	memset(_sf, 0, sizeof(_sf));
	_strings = 0;
	memset(_palette, 0, sizeof(_palette));
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_forceRedrawCount = (int16)(conf.hasKey("Smush_force_redraw") ? conf.getInt("Smush_force_redraw")
	                                                               : kDefaultForceRedraw);
}

SmushPlayer::~SmushPlayer() {
	release();
}

// The empty range is 256 to -1, so the first mark replaces both ends. Separate marks grow into one
// span: after entries 3 and 200 are marked, everything from 3 to 200 is uploaded.
void SmushPlayer::markPaletteDirty(int first, int last) {
	_palDirtyMin = MIN(_palDirtyMin, first);
	_palDirtyMax = MAX(_palDirtyMax, last);
}

void SmushPlayer::setPalette(const byte *palette) {
	memcpy(_palette, palette, kPaletteSize);
	markPaletteDirty(0, 255);
}

void SmushPlayer::setPaletteEntry(int n, byte r, byte g, byte b) {
	if (n < 0 || n > 255)
		return;
	_palette[n * 3] = r;
	_palette[n * 3 + 1] = g;
	_palette[n * 3 + 2] = b;
	markPaletteDirty(n, n);
}

// Only notes the request; parseNextChunk() carries it out before its next chunk. An empty name
// means a jump within the movie that is open. Earlier pauses are forgotten because the start time
// is taken anew when the jump happens.
void SmushPlayer::seekMovie(const char *file, int32 pos, int32 frame) {
	_seekFile = file ? file : "";
	_seekPos = pos;
	_seekFrame = frame;
	_pauseTime = 0;
}

void SmushPlayer::requestMouseWarp(int32 x, int32 y, int32 buttons) {
	_warpNeeded = true;
	_warpX = x;
	_warpY = y;
	_warpButtons = buttons;
}

void SmushPlayer::pause() {
	if (_paused)
		return;
	_paused = true;
	_pauseStartTime = g_system->getMillis();
}

// Adds the length of the pause to what play() takes off its clock. With a start at 1000 and a
// pause from 2000 to 5000, the elapsed time at 6000 is 6000 - 3000 - 1000 = 2000 ms.
void SmushPlayer::unpause() {
	if (!_paused)
		return;
	_paused = false;
	_pauseTime += g_system->getMillis() - _pauseStartTime;
	_pauseStartTime = 0;
}

// May run twice in a row, as after a movie and again in the destructor: freed pointers are
// cleared, and the screen values go back only while _moviePlaying is set. Without that condition a
// second call could write stale values over a pitch changed since.
void SmushPlayer::release() {
	_vm->_movieShouldFinish = 1;
	for (SmushFont *&f : _sf) {
		delete f;
		f = 0;
	}
	delete _strings;
	_strings = 0;
	delete _base;
	_base = 0;
	free(_bigFrameBuffer);
	_bigFrameBuffer = 0;
	free(_storedFrame);
	_storedFrame = 0;
	_storedFrameSize = 0;
	delete _codec37;
	_codec37 = 0;
	delete _codec47;
	_codec47 = 0;
	// The mixer owns the packed stereo stream and frees it once played out.
	_iactStream = 0;
	if (_vm->_moviePlaying) {
		_vm->_moviePlaying = 0;
		_vm->_fullRedraw = 1;
		VirtScreen &vs = _vm->_virtScreens[kMainVirtScreen];
		vs.pitch = (uint16)_origPitch;
		_vm->_gdi->_numStrips = _origNumStrips;
	}
	// _dst may have pointed to the big buffer freed above.
	_dst = 0;
}

// The movie fonts by game: file names, whether the glyphs keep their own
// colours (per font) and whether the newer colour rule applies.
struct MovieFonts {
	int gameId;
	int count;
	int demoCount;  // -1: the demos have none
	const char *names[5];
	bool fontColors[5];
	bool newColors;
};

const MovieFonts kMovieFonts[] = {
	{GID_FT, 4, -1, {"klermfnt.nut", "techfnt.nut", "titlfnt.nut", "specfnt.nut", 0}, {true, true, true, true, true}, false},
	{GID_DIG, 4, -1, {"font0.nut", "font1.nut", "font2.nut", "font3.nut", 0}, {false, true, true, true, true}, false},
	{GID_CMI, 5, 4, {"font0.nut", "font1.nut", "font2.nut", "font3.nut", "font4.nut"}, {false, false, false, false, false}, true},
};

int SmushPlayer::movieFontCount() const {
	for (const MovieFonts &r : kMovieFonts)
		if (r.gameId == _vm->_game.id)
			return ((_vm->_game.features & GF_DEMO) && r.demoCount >= 0) ? r.demoCount : r.count;
	return 0;
}

// A font is loaded at its first use and kept in _sf until release(). A number out of range is
// fatal here, so a number that comes from a text is checked against movieFontCount() first.
SmushFont *SmushPlayer::getFont(int font) {
	if (font >= 0 && font < kFonts && _sf[font])
		return _sf[font];
	const MovieFonts *row = 0;
	for (const MovieFonts &r : kMovieFonts)
		if (r.gameId == _vm->_game.id)
			row = &r;
	if (!row)
		error("SmushPlayer::getFont() Unknown font setup for game");
	const bool demo = (_vm->_game.features & GF_DEMO) != 0;
	// The demos of two games have no movie fonts (the one of "ft" only on
	// the PC): their fonts are looked for nowhere.
	const bool noFonts = demo && row->demoCount < 0 && (row->gameId != GID_FT || _vm->_game.platform == Common::kPlatformPC);
	if (!noFonts) {
		const int count = demo && row->demoCount >= 0 ? row->demoCount : row->count;
		if (!(font >= 0 && font < count)) {
			if (row->gameId == GID_FT)
				error("Assertion failed font >= 0 && font < ARRAYSIZE(ft_fonts) (%s, %d)",
				      "../../../engines/klerm/smush/smush_player", 978);
			if (row->gameId == GID_DIG)
				error("Assertion failed font >= 0 && font < 4 (%s, %d)", "../../../engines/klerm/smush/smush_player",
				      984);
			error("Assertion failed font >= 0 && font < numFonts (%s, %d)", "../../../engines/klerm/smush/smush_player",
			      991);
		}
		_sf[font] = new SmushFont(_vm, row->names[font], row->fontColors[font], row->newColors);
	}
	if (font < 0 || font >= kFonts || !_sf[font])
		error("Assertion failed _sf[font] (%s, %d)", "../../../engines/klerm/smush/smush_player", 999);
	return _sf[font];
}

const char *SmushPlayer::lookupString(int id) {
	return _strings ? _strings->get(id) : 0;
}

// Swaps the extension after the last dot: "intro.san" looks for "intro.trs". The old texts go
// first, so a failed load leaves none rather than those of the movie before. For GID_DIG one
// shared, encoded file stands in when the movie has no texts of its own.
bool SmushPlayer::loadTextResourceFor(const char *filename) {
	const char *dot = strrchr(filename, '.');
	if (!dot)
		error("invalid filename : %s", filename);
	const Common::String name = Common::String(filename, dot - filename) + ".trs";
	delete _strings;
	_strings = loadTextResource(_vm, name.c_str(), false);
	if (!_strings && _vm->_game.id == GID_DIG)
		_strings = loadTextResource(_vm, "digtxt.trs", true);
	return _strings != 0;
}

void SmushPlayer::loadMovieTexts(const char *filename) {
	if (_insanity) {
		if (!((_vm->_game.features & GF_DEMO) && _vm->_game.platform == Common::kPlatformPC))
			loadTextResourceFor("mineroad.trs");
		return;
	}
	loadTextResourceFor(filename);
}

void SmushPlayer::handleTextResource(Chunk &b) {
	const uint32 type = b.getType();
	// Both kinds of text share the 16-byte header. TEXT has its string right behind it, while TRES
	// has a 16-bit number to look up in the loaded texts, hence the 2 bytes more.
	if (b.size() < kTextHeaderSize + (type == MKTAG('T', 'R', 'E', 'S') ? 2 : 0)) {
		warning("SmushPlayer: a text of %u bytes is shorter than its header", b.size());
		return;
	}
	// Positions are signed: 0xFFF6 is -10, a text that starts left of the picture.
	const int x = (int16)b.readUint16LE();
	int y = (int16)b.readUint16LE();
	const int flags = (int16)b.readUint16LE();
	const int left = (int16)b.readUint16LE();
	const int top = (int16)b.readUint16LE();
	const int right = (int16)b.readUint16LE();
	b.readUint16LE();
	b.readUint16LE();

	Common::String text;
	if (type == MKTAG('T', 'E', 'X', 'T')) {
		const uint32 size = b.size() - kTextHeaderSize;
		// One byte more than the chunk holds, because its string need not end with a zero. A zero
		// inside the data ends the text early.
		char *buffer = new char[size + 1];
		if (size)
			b.read(buffer, size);
		buffer[size] = 0;
		text = buffer;
		delete[] buffer;
	} else {
		const int id = b.readUint16LE();
		if (!_strings)
			return;
		text = lookupString(id);
	}
	if (!Common::ConfigManager::instance().getBool("subtitles") && (flags & kTextSubtitle))
		return;

	SmushFont *sf = getFont(0);
	int color = kDefaultTextColor;
	// For GID_CMI a text such as "/A1/Hi" is split here. The first loop moves str to "A1/Hi", tag
	// goes one back to "/A1/Hi" for the lookup, and the later loop moves str past the second slash
	// to "Hi", which is drawn if trans ends up empty. With no second slash, str ends up empty.
	const char *str = text.c_str();
	while (*str == '/')
		str++;
	char trans[512];
	trans[0] = 0;
	if (_vm->_game.id == GID_CMI) {
		// The translation is looked up from the text's tag on.
		const char *tag = str > text.c_str() ? str - 1 : str;
		_vm->translateText((const byte *)tag, (uint32)strlen(tag) + 1, (byte *)trans, sizeof(trans));
		while (*str && *str++ != '/') {
		}
		// trans does not go through the escape handling below, so one that starts with an escape
		// is discarded in favour of the movie's own text.
		if (trans[0] == '^')
			trans[0] = 0;
	}
	// The escape at the text's start: "^fNN" a font, "^cNNN" a colour; any
	// further escape is only left out.
	if (str[0] == '^') {
		// The length is tested before the digits are read, so a text cut off after "^f" cannot be
		// read past its end. The last digit chooses: "^f01" is font 1.
		if (str[1] == 'f' && strlen(str) >= 4) {
			// A font the game has not keeps the one chosen.
			const int font = str[3] - '0';
			if (font >= 0 && font < movieFontCount())
				sf = getFont(font);
			else
				warning("SmushPlayer: text font %d does not exist", font);
			str += 4;
		} else if (str[1] == 'c' && strlen(str) >= 5) {
			// In "^c015" the digits used are str[3] and str[4]: 1 * 10 + 5 = colour 15.
			color = (str[3] - '0') * 10 + (str[4] - '0');
			str += 5;
		} else {
			error("invalid escape code in text string");
		}
	}
	// Escapes further in are left out.
	Common::String plain;
	for (const char *p = str; *p;) {
		if (*p != '^') {
			plain += *p++;
			continue;
		}
		if (p[1] == 'f' && strlen(p) >= 4)
			p += 4;
		else if (p[1] == 'c' && strlen(p) >= 5)
			p += 5;
		else
			error("invalid escape code in text string");
	}
	if (!sf)
		error("Assertion failed sf != NULL (%s, %d)", "../../../engines/klerm/smush/smush_player", 632);
	sf->setColor((byte)color);
	// The translation wins when there is one; the font and colour still come from the escape in
	// the movie's own text.
	const char *shown = (_vm->_game.id == GID_CMI && trans[0]) ? trans : plain.c_str();
	// _width and _height stay 0 until drawFrameObject() has accepted a first picture, so a text
	// before it has nothing to be drawn on.
	if (!_dst || !_width || !_height)
		return;
	// The two flags give four cases, with 9 a centred subtitle with word wrap. In that last case
	// right is a width counted from left: 40 and 300 give 340, cut to 320 in a picture 320 wide.
	// Except in the plain case, top is the highest row a text may start on.
	switch (flags & (kTextCentered | kTextSubtitle)) {
	case 0:
		sf->drawString(shown, _dst, _width, _height, x, y, false);
		break;
	case kTextCentered:
		sf->drawString(shown, _dst, _width, _height, x, MAX(y, top), true);
		break;
	case kTextSubtitle:
		sf->drawStringWrap(shown, _dst, _width, _height, x, MAX(y, top), left, right, false);
		break;
	default:
		sf->drawStringWrap(shown, _dst, _width, _height, x, MAX(y, top), left, MIN(left + right, _width), true);
		break;
	}
}

// Handlers call this before they read. Either mismatch is fatal, so after it a handler can
// subtract its header size from b.size() without going below zero, provided it passed that size as
// minSize.
void SmushPlayer::checkChunk(Chunk &b, uint32 type, uint32 minSize) {
	if (b.getType() != type)
		error("Chunk type is different from expected : %x != %x", b.getType(), type);
	if (b.size() < minSize)
		error("Chunk size is inferior than minimum required size : %d < %d", b.size(), minSize);
}

// The bytes that may be written at _dst, at one byte a pixel. It follows the buffer _dst points
// to, not the size of the current picture.
uint32 SmushPlayer::targetSize() const {
	if (_dst && _dst == _bigFrameBuffer)
		return kBigFrameWidth * kBigFrameHeight;
	return (uint32)_vm->_screenWidth * _vm->_screenHeight;
}

// Does not touch the dirty range; the callers mark all 256 entries themselves.
void SmushPlayer::readPalette(Chunk &b) {
	b.read(_palette, kPaletteSize);
}

void SmushPlayer::handleAnimHeader(Chunk &b) {
	checkChunk(b, MKTAG('A', 'H', 'D', 'R'), kAnimHeaderSize);
	b.readUint16LE();
	_frameCount = b.readUint16LE();
	b.readUint16LE();
	// _skipPalette is set by a jump within the open movie. From then on this header and the NPAL
	// chunks leave the present colours alone, while XPAL chunks still change them.
	if (!_skipPalette) {
		readPalette(b);
		markPaletteDirty(0, 255);
	}
}

void SmushPlayer::handleNewPalette(Chunk &b) {
	checkChunk(b, MKTAG('N', 'P', 'A', 'L'), kPaletteSize);
	debugChannelMessage(kDebugSmush, "SmushPlayer::handleNewPalette()");
	if (_skipPalette)
		return;
	readPalette(b);
	markPaletteDirty(0, 255);
}

// The long form sets a palette together with a delta for each of its 768 components; the short
// form carries no colours and moves the palette one step by the deltas kept from before. The
// deltas therefore have to outlive the frame that brought them.
void SmushPlayer::handleDeltaPalette(Chunk &b) {
	checkChunk(b, MKTAG('X', 'P', 'A', 'L'), 0);
	debugChannelMessage(kDebugSmush, "SmushPlayer::handleDeltaPalette()");
	if (b.size() == kDeltaPaletteSize) {
		b.readUint32LE();
		// The deltas in one read; what the chunk lacks reads as 0.
		byte deltas[kPaletteSize * 2] = {};
		b.read(deltas, sizeof(deltas));
		for (uint32 i = 0; i < kPaletteSize; i++)
			_deltaPalette[i] = (int16)READ_LE_UINT16(deltas + 2 * i);
		readPalette(b);
		markPaletteDirty(0, 255);
	} else if (b.size() == kFadeStepSize) {
		b.seek(kFadeStepSize, SEEK_CUR);
		for (uint32 i = 0; i < kPaletteSize; i++) {
			// A component stays put when its delta is its negative: (100 * 129 - 100) / 128 = 100.
			// A delta of 1180 moves it up: (12900 + 1180) / 128 = 110. The clip keeps a long fade
			// from wrapping round at 0 or 255.
			const int t = (_palette[i] * 129 + _deltaPalette[i]) / 128;
			_palette[i] = (byte)CLIP(t, 0, 255);
		}
		markPaletteDirty(0, 255);
	} else {
		error("SmushPlayer::handleDeltaPalette() Wrong size for DeltaPalette");
	}
}

void SmushPlayer::drawFrameObject(int codec, const byte *data, uint32 dataSize, int left, int top, int width,
                                  int height) {
	// A picture of exactly this size moves _dst to a buffer of its own, because the virtual screen
	// has no room for it. _dst stays there for the pictures that follow, until release() or the
	// next startPlayback().
	if (width == kBigFrameWidth && height == kBigFrameHeight) {
		if (!_bigFrameBuffer)
			_bigFrameBuffer = (byte *)calloc(kBigFrameWidth * kBigFrameHeight, 1);
		_dst = _bigFrameBuffer;
		_width = kBigFrameWidth;
		_height = kBigFrameHeight;
	} else {
		if (height > _vm->_screenHeight || width > _vm->_screenWidth)
			return;
		// Outside insanity mode a picture that does not fill the screen is dropped. The return
		// comes before _storeFrame is looked at, so a pending store waits for the next picture
		// that is drawn.
		if (!_insanity && (height != _vm->_screenHeight || width != _vm->_screenWidth))
			return;
		_width = _vm->_screenWidth;
		_height = _vm->_screenHeight;
	}

	// The decoders for 37 and 47 are made by their first picture and kept until release(), so
	// width and height count for them only then. left and top matter to codecs 1 and 3 alone.
	switch (codec) {
	case 1:
	case 3:
		// Rows are the screen's width apart, also in the bigger buffer;
		// writes outside it are dropped.
		smushDecodeRLE(_dst, data, left, top, width, height, _vm->_screenWidth, targetSize(), dataSize);
		break;
	case 37:
		if (!_codec37) {
			_codec37 = new Codec37Decoder();
			_codec37->init(width, height);
		}
		// The decoder keeps the size of its first frame: a bigger one
		// would write past a smaller buffer.
		if ((uint32)_codec37->frameSize() <= targetSize())
			_codec37->decode(_dst, data, dataSize);
		break;
	case 47:
		if (!_codec47)
			_codec47 = new Codec47Decoder(width, height);
		if ((uint32)_codec47->frameSize() <= targetSize())
			_codec47->decode(_dst, data, dataSize);
		break;
	default:
		error("Invalid codec for frame object : %d", codec);
	}

	// A STOR chunk stands before the picture it means: handleStore() only sets the flag, and the
	// picture decoded next is copied here. The copy has to come after the decoding, or it would
	// hold the picture before.
	if (_storeFrame) {
		// A frame bigger than the one stored before needs a bigger copy.
		const uint32 size = (uint32)(_width * _height);
		if (_storedFrame && size > _storedFrameSize) {
			free(_storedFrame);
			_storedFrame = 0;
		}
		if (!_storedFrame)
			_storedFrame = (byte *)malloc(size);
		memcpy(_storedFrame, _dst, size);
		_storedFrameSize = size;
		_storeFrame = false;
	}
}

void SmushPlayer::handleFrameObject(Chunk &b) {
	checkChunk(b, MKTAG('F', 'O', 'B', 'J'), kFrameObjectHeaderSize);
	// One mark drops one picture, packed or not. A mark that no picture used ends with its frame,
	// since handleFrame() clears it at the start of the next.
	if (_skipNext) {
		_skipNext = false;
		return;
	}
	// The header in one read; what a file cut short lacks reads as zeros.
	byte header[kFrameObjectHeaderSize] = {};
	b.read(header, kFrameObjectHeaderSize);
	const int codec = READ_LE_UINT16(header);
	const int left = READ_LE_UINT16(header + 2);
	const int top = READ_LE_UINT16(header + 4);
	const int width = READ_LE_UINT16(header + 6);
	const int height = READ_LE_UINT16(header + 8);
	const uint32 size = b.size() - kFrameObjectHeaderSize;
	// At least 1 byte is asked for, because malloc(0) may return null and an empty picture would
	// then pass for a failed allocation.
	HeldBuffer buffer((byte *)malloc(MAX<uint32>(size, 1)));
	if (!buffer.data)
		error("Assertion failed chunk_buffer (%s, %d)", "../../../engines/klerm/smush/smush_player", 854);
	// What a file cut short lacks reads as zeros; the rest is read over
	// at once rather than cleared first.
	const uint32 got = size ? b.read(buffer.data, size) : 0;
	memset(buffer.data + got, 0, MAX<uint32>(size, 1) - got);
	drawFrameObject(codec, buffer.data, size, left, top, width, height);
}

// The chunk is a 32-bit size, high byte first, and a zlib stream. Inflated, it has the layout of a
// FOBJ chunk: the same 14-byte header, then the picture for the codec.
void SmushPlayer::handleZlibFrameObject(Chunk &b) {
	if (_skipNext) {
		_skipNext = false;
		return;
	}
	const uint32 chunkSize = b.size();
	if (chunkSize < 4)
		error("SmushPlayer::handleZlibFrameObject() Zlib uncompress error");
	HeldBuffer packed((byte *)malloc(chunkSize));
	const byte *chunkBuffer = packed.data;
	if (!chunkBuffer)
		error("Assertion failed chunkBuffer (%s, %d)", "../../../engines/klerm/smush/smush_player", 813);
	b.read(packed.data, chunkSize);
	// The size the data claims is the buffer it inflates into: a claim far
	// beyond any picture is refused before it is allocated.
	const uint32 claimed = READ_BE_UINT32(chunkBuffer);
	const uint32 limit = 16 << 20;
	if (claimed < kFrameObjectHeaderSize || claimed > limit) {
		warning("SmushPlayer::handleZlibFrameObject() A frame object of %u bytes is refused", claimed);
		return;
	}
	HeldBuffer inflated((byte *)malloc(claimed));
	byte *unpacked = inflated.data;
	if (!unpacked)
		error("SmushPlayer::handleZlibFrameObject() Zlib uncompress error");
	// uncompress() takes the room as input and leaves the true length in the same variable. That
	// length, not the claim, gives the decoder its data size: with 64014 claimed and 50014
	// inflated, it gets 50000 bytes.
	uLongf unpackedSize = claimed;
	const int result = uncompress(unpacked, &unpackedSize, chunkBuffer + 4, chunkSize - 4);
	if (result != Z_OK || unpackedSize < kFrameObjectHeaderSize)
		error("SmushPlayer::handleZlibFrameObject() Zlib uncompress error");
	const int codec = READ_LE_UINT16(unpacked);
	const int left = READ_LE_UINT16(unpacked + 2);
	const int top = READ_LE_UINT16(unpacked + 4);
	const int width = READ_LE_UINT16(unpacked + 6);
	const int height = READ_LE_UINT16(unpacked + 8);
	drawFrameObject(codec, unpacked + kFrameObjectHeaderSize, (uint32)unpackedSize - kFrameObjectHeaderSize, left,
	                top, width, height);
}

void SmushPlayer::handleStore(Chunk &b) {
	checkChunk(b, MKTAG('S', 'T', 'O', 'R'), 4);
	_storeFrame = true;
}

// Sub-chunks are handled in file order, so whatever follows a fetch in its frame, such as a text,
// is drawn over the picture brought back. The copy is limited to the bytes stored, which may be
// fewer than the present picture has.
void SmushPlayer::handleFetch(Chunk &b) {
	checkChunk(b, MKTAG('F', 'T', 'C', 'H'), 6);
	// What was stored is brought back only onto a buffer of its own size.
	if (_storedFrame && _dst && (uint32)(_width * _height) <= targetSize())
		memcpy(_dst, _storedFrame, MIN<uint32>(_width * _height, _storedFrameSize));
}

void SmushPlayer::stopSound() {
	if (_smixer)
		_smixer->stop();
	if (!_mixer)
		return;
	// The mixer owns the stream behind _iactHandle, so the pointer is cleared along with the stop.
	// The packet state goes too: half a packet, or a count of bytes still to drop, would make the
	// next sound start at the wrong byte.
	_mixer->stopHandle(_compressedHandle);
	_mixer->stopHandle(_iactHandle);
	_iactStream = 0;
	_iactPos = 0;
	_iactDrop = 0;
}

void SmushPlayer::handleSoundBuffer(int32 track, int32 index, int32 maxFrames, int32 flags, int32 vol, int32 pan,
                                    Chunk &b, int32 size) {
	debugChannelMessage(kDebugSmush, "SmushPlayer::handleSoundBuffer(%d, %d)", track, index);
	if (!_smixer)
		return;
	SmushChannel *c = _smixer->findChannel(track);
	if (!c) {
		c = new SaudChannel(track);
		_smixer->addChannel(c);
	}
	// A track normally sets its parameters with piece 0, and later pieces are checked against
	// them. After a jump into the middle of a movie the first piece to arrive has another index,
	// so _middleAudio lets that one set them as well.
	if (_middleAudio || index == 0)
		c->setParameters(maxFrames, flags, vol, pan, index);
	else
		c->checkParameters(index, maxFrames, flags, vol, pan);
	_middleAudio = false;
	c->appendData(b, size);
}

void SmushPlayer::handleSoundFrame(Chunk &b) {
	checkChunk(b, MKTAG('P', 'S', 'A', 'D'), 0);
	debugChannelMessage(kDebugSmush, "SmushPlayer::handleSoundFrame()");
	if (b.size() < kSoundFrameHeaderSize) {
		warning("SmushPlayer: a sound piece of %u bytes is shorter than its header", b.size());
		return;
	}
	const int32 track = b.readUint16LE();
	const int32 index = b.readUint16LE();
	const int32 maxFrames = b.readUint16LE();
	const int32 flags = b.readUint16LE();
	const int32 vol = b.readByte();
	// The volume is an unsigned byte, the balance a signed one: 0xC0 is -64.
	const int32 pan = (int8)b.readByte();
	if (index == 0)
		debugChannelMessage(kDebugSmush, "track_id:%d, max_frames:%d, flags:%d, vol:%d, pan:%d", track, maxFrames,
		                    flags, vol, pan);
	handleSoundBuffer(track, index, maxFrames, flags, vol, pan, b, (int32)(b.size() - kSoundFrameHeaderSize));
}

// out must hold kIactBufferSize bytes. The length does not count its own two bytes, and packet
// data that ends early is filled up with zero samples, so out is written in full.
void SmushPlayer::decodePackedStereo(const byte *packet, byte *out) {
	// A length, the two channels' shifts, then 1024 sample pairs.
	const int32 length = READ_BE_UINT16(packet);
	const byte *src = packet + 2, *end = packet + 2 + length;
	const int shifts = src < end ? *src++ : 0;
	const int leftShift = shifts >> 4, rightShift = shifts & 0x0F;
	for (int i = 0; i < kIactBufferSize / 2; i++) {
		const byte c = src < end ? *src++ : 0;
		int16 v;
		// The byte 0x80 announces a full 16-bit sample, high byte first. Other bytes are signed
		// and scaled by their channel's shift: with shifts 0x42, a left 0xF0 is -16 * 16 = -256
		// and a right 0x10 is 16 * 4 = 64.
		if (c == 0x80) {
			const byte hi = src < end ? *src++ : 0;
			const byte lo = src < end ? *src++ : 0;
			v = (int16)(hi << 8 | lo);
		} else {
			// Scaled by a product: negative samples are shifted as well.
			v = (int16)((int8)c * (1 << ((i & 1) ? rightShift : leftShift)));
		}
		WRITE_BE_UINT16(out + i * 2, (uint16)v);
	}
}

// Needs a whole packet in _iactBuffer. The stream takes over out, so it is not freed here. A
// packet decodes to 1024 pairs, about 46 ms at 22050 Hz, and the first one after _iactStream was
// cleared opens a new stream.
void SmushPlayer::queuePackedStereo() {
	byte *out = new byte[kIactBufferSize];
	decodePackedStereo(_iactBuffer, out);
	if (!_iactStream) {
		_iactStream = Audio::makeAppendableAudioStream(22050, Audio::Stereo | Audio::Bits16);
		_mixer->playInputStream(Audio::SFX, &_iactHandle, _iactStream, -1, 255, 0, true);
	}
	_iactStream->queueBuffer(out, kIactBufferSize);
}

// Packets run on across chunks, so the state outlives the call: _iactPos counts the bytes gathered
// in _iactBuffer, and _iactDrop those of an oversized packet still to be passed over.
void SmushPlayer::handlePackedStereo(Chunk &b, int32 size) {
	byte *data = new byte[MAX<int32>(size, 1)];
	if (size)
		b.read(data, size);
	const byte *p = data;
	int32 left = size;
	while (left > 0) {
		if (_iactDrop) {
			const int32 n = MIN(_iactDrop, left);
			_iactDrop -= n;
			p += n;
			left -= n;
			continue;
		}
		// With the two length bytes gathered, need is what the packet still lacks. For a length of
		// 1000 and 600 bytes left in the chunk, those are stored and _iactPos becomes 602; the
		// next chunk then gives the missing 1002 - 602 = 400.
		if (_iactPos >= 2) {
			const int32 length = READ_BE_UINT16(_iactBuffer);
			const int32 need = length + 2 - _iactPos;
			if (length > kIactBufferSize - 2) {
				// A packet longer than any the games hold: passed over.
				warning("SmushPlayer: a sound packet of %d bytes is dropped", length);
				// The two length bytes are already used up, so exactly length bytes lie before the
				// next packet.
				_iactDrop = length;
				_iactPos = 0;
				continue;
			}
			if (left < need) {
				memcpy(_iactBuffer + _iactPos, p, left);
				_iactPos += left;
				break;
			}
			memcpy(_iactBuffer + _iactPos, p, need);
			p += need;
			left -= need;
			queuePackedStereo();
			_iactPos = 0;
		} else {
			// The length itself may be split between two chunks. With one byte left, or one
			// already gathered, a single byte is taken.
			const int32 n = (_iactPos == 0 && left >= 2) ? 2 : 1;
			memcpy(_iactBuffer + _iactPos, p, n);
			_iactPos += n;
			p += n;
			left -= n;
		}
	}
	delete[] data;
}

void SmushPlayer::handleIACT(Chunk &b) {
	checkChunk(b, MKTAG('I', 'A', 'C', 'T'), 8);
	debugChannelMessage(kDebugSmush, "SmushPlayer::IACT()");
	const int code = b.readUint16LE();
	const int flags = b.readUint16LE();
	const int unknown = (int16)b.readUint16LE();
	const int trackFlags = b.readUint16LE();
	// A chunk is action data when neither value marks it as sound. One match is enough to send it
	// on to the sound part, where flags 46 and a zero in unknown are then required.
	if (code != 8 && flags != 46) {
		// The action data goes to the action-sequence host wherever the
		// game has one, in its cut-scenes too.
		if (_vm->_insane)
			_vm->_insane->handleActionData(_dst, 0, 0, 0, b, 0, 0, code, flags, unknown, trackFlags);
		return;
	}
	// The companion sound file replaces the sound inside the movie, so its pieces are passed over
	// here as PSAD chunks are in handleFrame().
	if (_compressedMode)
		return;
	if (!(flags == 46 && unknown == 0))
		error("Assertion failed flags == 46 && unknown == 0 (%s, %d)", "../../../engines/klerm/smush/smush_player", 410);
	if (b.size() < kIactHeaderSize) {
		warning("SmushPlayer: a sound piece of %u bytes is shorter than its header", b.size());
		return;
	}
	int32 track = b.readUint16LE();
	const int32 index = b.readUint16LE();
	const int32 frames = b.readUint16LE();
	const int32 size = (int32)b.readUint32LE();
	const int32 bsize = (int32)(b.size() - kIactHeaderSize);
	if (_vm->_game.id == GID_CMI) {
		if (_mixer)
			handlePackedStereo(b, bsize);
		return;
	}
	// The flags move a track into a range of its own, so that equal numbers from different groups
	// do not share a mixer slot: track 5 becomes 205 with flag 2 and 405 with flag 110.
	if (trackFlags == 1 || trackFlags == 2 || trackFlags == 3)
		track += trackFlags * 100;
	else if (trackFlags >= 100 && trackFlags <= 163)
		track += 400;
	else if (trackFlags >= 200 && trackFlags <= 263)
		track += 500;
	else if (trackFlags >= 300 && trackFlags <= 363)
		track += 600;
	else
		error("SmushPlayer::handleIACT(): bad track_flags: %d", trackFlags);
	debugChannelMessage(kDebugSmush, "SmushPlayer::handleIACT(): %d, %d, %d", track, index, trackFlags);
	if (!_smixer)
		return;
	SmushChannel *c = _smixer->findChannel(track);
	if (!c) {
		c = new ImuseChannel(track);
		_smixer->addChannel(c);
	}
	if (index == 0)
		c->setParameters(frames, size, trackFlags, unknown, 0);
	else
		c->checkParameters(index, frames, size, trackFlags, unknown);
	c->appendData(b, bsize);
}

// For "intro.san" this tries "intro.ogg", then "intro.mp3". _compressedMode is cleared first, so a
// movie without such a file plays its own sound chunks. The stream takes over the opened file,
// which is deleted here when neither name opens.
void SmushPlayer::openCompressedAudio(const char *filename) {
	_compressedMode = false;
	if (!_mixer)
		return;
	_mixer->stopHandle(_compressedHandle);
	const char *dot = strrchr(filename, '.');
	if (!dot)
		error("invalid filename : %s", filename);
	const Common::String base(filename, dot - filename);
	Audio::AudioStream *stream = 0;
	Common::File *file = new Common::File();
	if (file->open(base + ".ogg"))
		stream = Audio::makeVorbisStream(file, true, 0, 0, 1);
	else if (file->open(base + ".mp3"))
		stream = Audio::makeMP3Stream(file, true, 0, 0, 1);
	else
		delete file;
	if (!stream)
		return;
	_compressedMode = true;
	_mixer->playInputStream(Audio::SFX, &_compressedHandle, stream, -1, 255, 0, true);
}

// Nothing is copied here. The mark is picked up by the loop in play(), which may hold the picture
// back while it is late.
void SmushPlayer::updateScreen() {
	const uint32 start = g_system->getMillis();
	_updateNeeded = true;
	debugChannelMessage(kDebugSmush, "Smush stats: updateScreen( %03d )", g_system->getMillis() - start);
}

void SmushPlayer::handleFrame(Chunk &b) {
	checkChunk(b, MKTAG('F', 'R', 'M', 'E'), 0);
	_skipNext = false;
	if (_insanity && _vm->_insane)
		_vm->_insane->preFrame();
	while (!b.eos()) {
		HeldChunk sub(b.subBlock());
		const uint32 type = sub->getType();
		const uint32 size = sub->size();
		switch (type) {
		case MKTAG('N', 'P', 'A', 'L'):
			handleNewPalette(*sub);
			break;
		case MKTAG('X', 'P', 'A', 'L'):
			handleDeltaPalette(*sub);
			break;
		case MKTAG('F', 'O', 'B', 'J'):
			handleFrameObject(*sub);
			break;
		case MKTAG('Z', 'F', 'O', 'B'):
			handleZlibFrameObject(*sub);
			break;
		case MKTAG('S', 'T', 'O', 'R'):
			handleStore(*sub);
			break;
		case MKTAG('F', 'T', 'C', 'H'):
			handleFetch(*sub);
			break;
		case MKTAG('I', 'A', 'C', 'T'):
			handleIACT(*sub);
			break;
		case MKTAG('P', 'S', 'A', 'D'):
			if (!_compressedMode)
				handleSoundFrame(*sub);
			break;
		case MKTAG('T', 'E', 'X', 'T'):
		case MKTAG('T', 'R', 'E', 'S'):
			handleTextResource(*sub);
			break;
		case MKTAG('S', 'K', 'I', 'P'):
			if (_vm->_insane)
				_vm->_insane->handleSkipChunk(*sub);
			break;
		default: {
			char buf[5];
			error("Unknown frame subChunk found : %s, %d", tagString(type, buf), size);
		}
		}
		// A handler may return without reading its whole chunk; reseek() moves b behind it
		// regardless. Chunks are padded to even sizes, so after one of 7 bytes a further byte is
		// skipped, without which the next tag would be read one byte off.
		b.reseek();
		if (size & 1)
			b.seek(1, SEEK_CUR);
	}
	if (_insanity && _vm->_insane)
		_vm->_insane->postFrame(_dst, 0, 0, 0, _frame, _frameCount - 1);
	// After a first frame, a further update is asked for only once play() has dealt with the last
	// one. Frames parsed without that are counted, and when the count reaches _forceRedrawCount an
	// update is asked for anyway.
	if (_width != 0 && _height != 0 && (!_parsedSincePresent || _unpresentedCount == (uint16)_forceRedrawCount)) {
		updateScreen();
		_unpresentedCount = 0;
	}
	// Comes after the sub-chunks, so that the samples this frame brought are in their channels
	// when the mixer collects them.
	if (_smixer)
		_smixer->handleFrame();
	// Only frames count: the header parsed before the first one would
	// otherwise hold back every present that follows.
	_parsedSincePresent = true;
	_unpresentedCount++;
	_frame++;
}

void SmushPlayer::parseNextChunk() {
	if (_seekPos >= 0) {
		if (_smixer)
			_smixer->stop();
		if (!_seekFile.empty()) {
			// The movie and its companion sound are looked up in the
			// folders as they stand now, each folder looked at once.
			Common::FolderListingsHeld heldListings;
			// The old movie goes only once the new one is open, so that the
			// player never holds a movie already freed.
			FileChunk *next = new FileChunk(_vm, _seekFile);
			delete _base;
			_base = next;
			// A start in the middle passes over the movie header, so it is read first for its
			// frame count. The position counts from the start of the file, while _base counts from
			// behind the file's own 8-byte chunk head: 1008 becomes 1000.
			if (_seekPos > 0) {
				if (!(_seekPos > 8))
					error("Assertion failed _seekPos > 8 (%s, %d)", "../../../engines/klerm/smush/smush_player", 1015);
				{
					HeldChunk sub(_base->subBlock());
					checkChunk(*sub, MKTAG('A', 'H', 'D', 'R'), 0);
					handleAnimHeader(*sub);
				}
				_middleAudio = true;
				_seekPos -= 8;
			} else {
				// The companion sound is opened only for a start at position 0, as it plays from
				// its beginning.
				openCompressedAudio(_seekFile.c_str());
			}
			_skipPalette = false;
		} else {
			_skipPalette = true;
		}
		_base->seek(_seekPos, SEEK_SET);
		// Start frame and start time belong together: play() times each frame by its distance from
		// _startFrame. Set apart, the movie would race or stall after a jump.
		_frame = _startFrame = _seekFrame;
		_startTime = g_system->getMillis();
		_seekPos = -1;
	}
	if (!_base)
		error("Assertion failed _base (%s, %d)", "../../../engines/klerm/smush/smush_player", 1042);
	if (_base->eos()) {
		_vm->_movieShouldFinish = 1;
		_endOfFile = true;
		return;
	}
	{
		HeldChunk sub(_base->subBlock());
		switch (sub->getType()) {
		case MKTAG('A', 'H', 'D', 'R'):
			handleAnimHeader(*sub);
			break;
		case MKTAG('F', 'R', 'M', 'E'):
			handleFrame(*sub);
			break;
		default:
			error("Unknown Chunk found at %x: %x, %d", _base->pos(), sub->getType(), sub->size());
		}
	}
	_base->reseek();
	if (_insanity)
		_vm->_sound->processSound();
	if (_vm->_imuseDigital)
		_vm->_imuseDigital->flushTracks();
}

void SmushPlayer::stepFrame() {
	parseNextChunk();
}

// Expects the last movie to be released, since it notes the virtual screen's pitch and strip count
// for release() to restore. Until then rows lie exactly the screen's width apart, as the decoders
// write them, and strips are 8 pixels wide: a width of 320 gives 40.
void SmushPlayer::startPlayback(int32 speed) {
	_speed = speed;
	_endOfFile = false;
	_vm->_movieShouldFinish = 0;
	_vm->_moviePlaying = 1;
	_frame = 0;
	_vm->markPaletteRangeDirty(0, 255);
	VirtScreen &vs = _vm->_virtScreens[kMainVirtScreen];
	_dst = vs.getPixels(0, 0);
	_origPitch = vs.pitch;
	_origNumStrips = _vm->_gdi->_numStrips;
	vs.pitch = (uint16)vs.w;
	_vm->_gdi->_numStrips = vs.w / 8;
	stopSound();
}

void SmushPlayer::play(const char *filename, int32 speed, int32 offset, int32 startFrame) {
	// The scripts name the movie: only a file of the game's folders plays.
	if (!Common::isNameInsideFolder(filename)) {
		warning("SmushPlayer::play() Movie name %s refused: it names a file outside the game's folders", filename);
		return;
	}
	{
		// Opened merely to see that it exists, before any state changes, so a missing movie
		// returns with nothing to undo.
		KlermFile test;
		if (!_vm->openFile(test, filename)) {
			warning("SmushPlayer::play() File not found %s", filename);
			return;
		}
		test.close();
	}
	// A fatal error that the engine outlives (a restart after it) may have
	// cut the last movie short: its file, decoders and stored frame go
	// before this one starts, as its end would have let them go.
	if (_base || _vm->_moviePlaying)
		release();
	// A speed the scripts gave as 0 or less would never show a frame.
	if (speed <= 0)
		speed = 1;
	_updateNeeded = false;
	_warpNeeded = false;
	_palDirtyMin = 256;
	_palDirtyMax = -1;
	const bool oldMouseState = CursorMan.showMouse(false);
	// The movie is not opened here. The pending seek makes the first parseNextChunk() open it, so
	// a start and a later jump to another file take the same path.
	_seekFile = filename;
	_seekPos = offset;
	_seekFrame = startFrame;
	_base = 0;
	loadMovieTexts(filename);

	startPlayback(speed);
	_startTime = g_system->getMillis();
	_pauseTime = 0;
	_frame = _startFrame = startFrame;
	bool skipPresent = false;
	uint16 skippedPresents = 0;

	for (;;) {
		const uint32 now = g_system->getMillis();
		// Outside insanity mode a running companion or packed stereo stream is the clock, so the
		// pictures keep to what is heard. Otherwise it is the system time without the pauses.
		uint32 elapsed;
		if (!_insanity && _mixer && _mixer->isSoundHandleActive(_compressedHandle))
			elapsed = _mixer->getSoundElapsedTime(_compressedHandle);
		else if (!_insanity && _mixer && _mixer->isSoundHandleActive(_iactHandle))
			elapsed = _mixer->getSoundElapsedTime(_iactHandle);
		else
			elapsed = now - _pauseTime - _startTime;
		// Parses at most one chunk a pass. At speed 10 from frame 0, frame 5 is due at 500 ms. If
		// 600 ms have gone by, frame 6 is due as well, so frame 5 is decoded but its present may
		// be dropped.
		if (elapsed >= ((uint32)(_frame - _startFrame) * 1000) / (uint32)_speed) {
			skipPresent = elapsed >= ((uint32)_frame * 1000 + 1000) / (uint32)_speed;
			stepFrame();
		} else {
			skipPresent = false;
		}
		if (_warpNeeded) {
			g_system->warpMouse(_warpX, _warpY);
			_warpNeeded = false;
		}
		_vm->parseEvents();
		_vm->processInput();
		if (_palDirtyMax >= _palDirtyMin) {
			byte colors[256 * 4];
			for (int i = _palDirtyMin; i <= _palDirtyMax; i++) {
				colors[(i - _palDirtyMin) * 4] = _palette[i * 3];
				colors[(i - _palDirtyMin) * 4 + 1] = _palette[i * 3 + 1];
				colors[(i - _palDirtyMin) * 4 + 2] = _palette[i * 3 + 2];
				colors[(i - _palDirtyMin) * 4 + 3] = 0;
			}
			g_system->setPalette(colors, _palDirtyMin, _palDirtyMax - _palDirtyMin + 1);
			_palDirtyMin = 256;
			_palDirtyMax = -1;
			// New colours take effect at once, so the picture that goes with them is not held
			// back; the old one would otherwise stand there in the wrong colours.
			skipPresent = false;
			skippedPresents = 0;
		} else if (skipPresent) {
			// Ten presents in a row may be dropped; the eleventh goes through, so a slow machine
			// still shows some movement.
			if (++skippedPresents > kMaxSkippedPresents) {
				skipPresent = false;
				skippedPresents = 0;
			}
		} else {
			skippedPresents = 0;
		}
		if (_updateNeeded) {
			if (!skipPresent) {
				// Rows of _dst are _width bytes apart. Of a picture bigger than the screen, the
				// top left part is shown.
				g_system->copyRectToScreen(_dst, _width, 0, 0, MIN<int>(_width, _vm->_screenWidth),
				                           MIN<int>(_height, _vm->_screenHeight));
				g_system->updateScreen();
				_updateNeeded = false;
			}
			// Reset for a dropped present too, so that the next frame can ask again. _updateNeeded
			// stays set in that case, and a later pass shows what _dst holds by then.
			_parsedSincePresent = false;
			_unpresentedCount = 0;
		}
		// Tested before _movieShouldFinish, which the end of the file sets as well: a movie that
		// ran to its end leaves its queued sound playing, while one that is broken off has it
		// stopped.
		if (_endOfFile)
			break;
		if (_vm->_quitFlag || _vm->_saveLoadRequest || _vm->_movieShouldFinish) {
			stopSound();
			break;
		}
		g_system->delayMillis(10);
	}
	release();
	CursorMan.showMouse(oldMouseState);
}

} // End of namespace Klerm
