// The first game's intro and demo: pictures arranged on the pages and the
// sequence programs of the static-resource file.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/seqplayer.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/text.h"

#include <stdio.h>
#include <string.h>

namespace Kyra {

namespace {

enum {
	kFadeDelay = 84,
	// Rows 64 to 175 of the picture, 176 - 64, come into view during the scroll.
	kScrollLines = 112,
	kStoryTicks = 360,
	// The view copied by s1_copyView ends just above these lines: 16 + 128 = 144 in the intro and
	// 16 + 120 = 136 in the game.
	kIntroTalkLine = 144,
	kGameTalkLine = 136,
	kIntroKallakAnimBlock = 5060,
	kJapaneseCaptionFirst = 18
};

// The story picture by language; the English floppy release on PC and
// Amiga has its own.
struct StoryPicture {
	int32 language;
	const char *name;
};

// Each language appears once, since the search in seq_introStory does not stop at a match and a
// later entry would win. Japanese uses the English picture and gets its own captions drawn on it.
const StoryPicture kStoryPictures[] = {
	{ Common::EN_ANY, "TEXT_ENG.CPS" },
	{ Common::EN_GRB, "TEXT_ENG.CPS" },
	{ Common::EN_USA, "TEXT_ENG.CPS" },
	{ Common::JA_JPN, "TEXT_ENG.CPS" },
	{ Common::FR_FRA, "TEXT_FRE.CPS" },
	{ Common::DE_DEU, "TEXT_GER.CPS" },
	{ Common::IT_ITA, "TEXT_ITA.CPS" },
	{ Common::ES_ESP, "TEXT_SPA.CPS" }
};

const uint8 kJapaneseCaptionColours[4] = { 0, 15, 12, 12 };
const uint8 kCreditsColours[12] = { 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

// The line end, alignment and font values are bytes found in the credits text. The two font bytes
// are not the numbers given to setFont; seq_playCredits translates them.
enum {
	kMaxCreditsLines = 250,
	kCreditsLineEnd = 13,
	kCreditsSameRow = 5,
	kAlignRight = 3,
	kAlignLeft = 4,
	kFontSmall = 1,
	kFontLarge = 2,
	kCreditsStartY = 200,
	kCreditsRowStep = 10,
	kCreditsStopY = 175
};

// One piece of text on a credits row. The text points into the credits buffer and is not owned, so
// the buffer has to live as long as the lines are drawn.
struct CreditsLine {
	int16 x, y;
	uint8 delimiter;
	uint8 alignment;
	int font;
	const char *text;
};

} // End of anonymous namespace

// Returns true only when the program was skipped. Missing data gives a warning and false, the same
// result as a program that was played normally.
bool KyraEngine::playSequenceTable(int id, bool skip) {
	debugChannel(9, kDebugMain, "KyraEngine::playSequenceTable(%d, %d)", id, skip);
	int size = 0;
	const uint8 *data = _staticres->loadRawData(id, size);
	if (!data || size <= 0) {
		warning("sequence %d is missing from the static data", id);
		return false;
	}
	return _seq->seq_playSequence(data, (uint32)size, skip);
}

// Tests for a save by opening it: with a target named "kyra" and slot 0 the name is "kyra.000".
// Without a save file manager no slot exists.
bool KyraEngine::saveSlotExists(int slot) {
	debugChannel(9, kDebugMain, "KyraEngine::saveSlotExists(%d)", slot);
	char name[64];
	snprintf(name, sizeof(name), "%s.%.3d", _target.c_str(), slot);
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(name) : 0;
	const bool exists = in != 0;
	delete in;
	return exists;
}

// Sets up the screen, talk line and view copying for the intro, runs its parts in order and then
// puts the game's settings back. A skip or an abort inside the parts still reaches that last
// section.
void KyraEngine::seq_intro() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_intro()");
	if (_flags.speech)
		_res->loadPakFile("INTRO.VRM");
	_slotZeroSaved = saveSlotExists(0);

	typedef void (KyraEngine::*IntroPart)();
	static const IntroPart kIntroParts[] = {
		&KyraEngine::seq_introLogos,
		&KyraEngine::seq_introStory,
		&KyraEngine::seq_introMalcolmTree,
		&KyraEngine::seq_introKallakWriting,
		&KyraEngine::seq_introKallakMalcolm
	};
	// Must be on before the first program runs: it makes s1_copyView copy 128 rows and stops
	// s1_allocTempBuffer from making its buffer.
	_seq->setFullViewCopy(true);
	_screen->setFont(1);
	// FM-Towns starts its music later, in seq_introLogos, after the additional logo has faded out.
	if (_flags.platform != Common::kPlatformFMTowns)
		snd_playTheme(0, 2);
	_text->setTalkCoords(kIntroTalkLine);
	for (IntroPart part : kIntroParts) {
		// Checked before each part, so once a skip is reported none of the remaining parts starts.
		if (seq_skipSequence())
			break;
		(this->*part)();
	}
	_text->setTalkCoords(kGameTalkLine);
	waitTicks(30);
	_seq->setFullViewCopy(false);
	_sound->haltTrack();
	snd_stopVoice();
	if (_flags.speech)
		_res->unloadPakFile("INTRO.VRM");
}

void KyraEngine::seq_introLogos() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_introLogos()");
	if (_flags.platform == Common::kPlatformFMTowns) {
		_screen->loadBitmap("LOGO.CPS", 3, 3, _screen->getPalette(0));
		_screen->copyPage(2, 0);
		_screen->updateScreen();
		_screen->fadeFromBlack(kFadeDelay);
		waitTicks(90);
		_screen->fadeToBlack(kFadeDelay);
		if (!_introAborted)
			snd_playWanderScoreViaMap(57, 0);
	}

	_screen->clearPage(0);
	const bool amiga = _flags.platform == Common::kPlatformAmiga;
	if (amiga) {
		_screen->loadPalette("INTRO.PAL", _screen->getPalette(0));
		_screen->loadBitmap("BOTTOM.CPS", 3, 5, 0);
		_screen->loadBitmap("TOP.CPS", 3, 3, 0);
		// The order matters: this fills rows 111 to 174, and the next copy fills rows 8 to 116, so
		// rows 111 to 116 come from the second one.
		_screen->copyRegion(0, 0, 0, 111, 320, 64, 2, 0);
		_screen->copyRegion(0, 91, 0, 8, 320, 109, 2, 0);
		_screen->copyRegion(0, 0, 0, 0, 320, 190, 0, 2);
	} else {
		_screen->loadBitmap("TOP.CPS", 7, 7, 0);
		_screen->loadBitmap("BOTTOM.CPS", 5, 5, _screen->getPalette(0));
		// These two areas meet without overlapping: 8 + 103 = 111, where the second one begins.
		_screen->copyRegion(0, 91, 0, 8, 320, 103, 6, 0);
		_screen->copyRegion(0, 0, 0, 111, 320, 64, 6, 0);
	}
	_screen->_curPage = 0;
	_screen->updateScreen();
	_screen->fadeFromBlack(kFadeDelay);

	// A skip of the first logo leaves the whole part, with the screen faded out and cleared for
	// the next one.
	if (playSequenceTable(kWestwoodLogoSeq, _skipRequested) || _quitRequested) {
		_screen->fadeToBlack(kFadeDelay);
		_screen->clearPage(0);
		return;
	}
	waitTicks(60);
	if (amiga) {
		uint8 *palette = _screen->getPalette(0);
		// Colours 32 to 63 become the first 32 for the second logo; colours 64 to 95 follow in the
		// same way for the forest.
		memmove(palette, palette + 32 * 3, 32 * 3);
		_screen->setScreenPalette(palette);
	}
	const bool skipped = playSequenceTable(kKyrandiaLogoSeq, _skipRequested);
	if (_quitRequested || (skipped && !seq_skipSequence())) {
		_screen->fadeToBlack(kFadeDelay);
		_screen->clearPage(0);
		return;
	}
	_screen->fillRect(0, 179, 319, 199, 0);
	if (_quitRequested)
		return;

	if (amiga) {
		uint8 *palette = _screen->getPalette(0);
		memmove(palette, palette + 64 * 3, 32 * 3);
		_screen->fadeToBlack(kFadeDelay);
		_screen->copyPage(4, 0);
		_screen->fadeFromBlack(kFadeDelay);
	} else {
		// Page 2 gets the logo picture with one more row than was shown, 104, so the lower piece
		// starts at 112 and the picture ends at row 175.
		_screen->copyRegion(0, 91, 0, 8, 320, 104, 6, 2);
		_screen->copyRegion(0, 0, 0, 112, 320, 64, 6, 2);
		// The logo scrolls up and the forest comes in from below, one line
		// per tick.
		const uint32 start = _system->getMillis();
		// Starting at -1 makes the first turn draw the picture at offset 0.
		int shown = -1;
		while (shown < kScrollLines) {
			// The offset comes from the clock and not from counting turns, so a slow machine
			// leaves out lines but finishes on time.
			const int n = MIN<int>((_system->getMillis() - start) / _tickMillis, kScrollLines);
			if (n > shown) {
				// At n = 40 the logo fills rows 8 to 135 with 128 lines, and 40 forest lines, read
				// from row 64 on, fill rows 136 to 175. The two heights always add up to 168.
				_screen->copyRegion(0, n + 8, 0, 8, 320, 168 - n, 2, 0);
				if (n > 0)
					_screen->copyRegion(0, 64, 0, 176 - n, 320, n, 4, 0);
				_screen->updateScreen();
				shown = n;
			}
			if (_quitRequested)
				return;
			// An abort ends only the scroll. The forest program is still started, and it can be
			// skipped itself.
			if (_introAborted)
				break;
			delay(10);
		}
	}
	if (!_quitRequested)
		playSequenceTable(kForestSeq, true);
}

// The pages are cleared even when speech makes the story picture unnecessary, so the next part
// starts from empty ones.
void KyraEngine::seq_introStory() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_introStory()");
	_screen->clearPage(3);
	_screen->clearPage(0);
	if (_flags.speech)
		return;
	const char *name = 0;
	if ((_flags.lang == Common::EN_ANY || _flags.lang == Common::EN_GRB || _flags.lang == Common::EN_USA) &&
	    (_flags.platform == Common::kPlatformPC || _flags.platform == Common::kPlatformAmiga)) {
		name = "TEXT.CPS";
	} else {
		for (const StoryPicture &p : kStoryPictures)
			if (p.language == _flags.lang)
				name = p.name;
	}
	if (!name) {
		// Not fatal: the cleared page is shown for the usual time instead.
		warning("no story graphics file found");
	} else {
		_screen->loadBitmap(name, 3, 3, _screen->getPalette(0));
	}
	_screen->setScreenPalette(_screen->getPalette(0));
	_screen->copyPage(3, 0);
	if (_flags.lang == Common::JA_JPN) {
		int count = 0;
		const char *const *strings = _staticres->loadStrings(kIntroStrings, count);
		// The caption's map has four entries: only those are set.
		_screen->setTextColor(kJapaneseCaptionColours, 0, ARRAYSIZE(kJapaneseCaptionColours) - 1);
		// Draws up to two caption lines, at rows 175 and 184, and stops early if the string list
		// is too short.
		for (int line = 0; line < 2 && strings && kJapaneseCaptionFirst + line < count; ++line) {
			const char *text = strings[kJapaneseCaptionFirst + line];
			const int x = (SCREEN_W - _screen->getTextWidth(text)) / 2;
			_screen->printText(text, x, 175 + 9 * line, 5, 8);
		}
	}
	_screen->updateScreen();
	waitTicks(kStoryTicks);
}

void KyraEngine::seq_introMalcolmTree() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_introMalcolmTree()");
	// The forest program may have left another page current, and drawing has to start on the
	// visible one.
	_screen->_curPage = 0;
	_screen->clearPage(3);
	playSequenceTable(kMalcolmTreeSeq, true);
}

void KyraEngine::seq_introKallakWriting() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_introKallakWriting()");
	// The shapes must be made before page 3 is cleared below, because the picture they are taken
	// from is loaded there. They are separate copies and survive the clearing.
	_seq->makeHandShapes();
	_screen->setAnimBlockPtr(kIntroKallakAnimBlock);
	_screen->_charWidth = -2;
	_screen->clearPage(3);
	playSequenceTable(kKallakWritingSeq, true);
}

void KyraEngine::seq_introKallakMalcolm() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_introKallakMalcolm()");
	_screen->clearPage(3);
	playSequenceTable(kKallakMalcolmSeq, true);
}

// Splits the credits text into positioned lines, then scrolls them up over a picture until a key
// or quit event. Reaching the end of the text stops the scrolling but not the loop, so the last
// view stays until then.
void KyraEngine::seq_playCredits() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_playCredits()");
	_screen->hideMouse();
	if (!_flags.speech) {
		_screen->loadFont(2, "CREDIT6.FNT");
		_screen->loadFont(3, "CREDIT8.FNT");
	} else {
		_screen->setFont(1);
	}
	_screen->loadBitmap("CHALET.CPS", 4, 4, _screen->getPalette(0));
	_screen->setCurPage(0);
	_screen->clearCurPage();
	_screen->setTextColorMap(kCreditsColours);
	_screen->_charWidth = -1;

	uint32 size = 0;
	uint8 *buffer = 0;
	if (_flags.platform == Common::kPlatformFMTowns) {
		snd_playWanderScoreViaMap(53, 1);
		int length = 0;
		const uint8 *text = _staticres->loadRawData(kCreditsStrings, length);
		if (text && length > 0) {
			// The text is copied because the parser writes terminators into it and because the
			// static data is unloaded right after. The extra byte ends the text for the parser.
			buffer = new uint8[length + 1];
			memcpy(buffer, text, length);
			buffer[length] = 0;
			size = (uint32)length;
		}
		_staticres->unloadId(kCreditsStrings);
	} else {
		uint8 *file = _res->fileData("CREDITS.TXT", &size);
		if (file) {
			buffer = new uint8[size + 1];
			memcpy(buffer, file, size);
			buffer[size] = 0;
			delete[] file;
		}
	}
	KYRA_ASSERT(buffer);

	// Lines end with 13 (a new row) or 5 (the next line on the same row);
	// each may begin with an alignment byte and a font byte.
	CreditsLine lines[kMaxCreditsLines];
	int count = 0;
	int16 y = kCreditsStartY;
	// Parsing stops at the first zero byte or after 250 lines. The bytes 3, 1, "Director", 5, 4,
	// 2, "Name", 13 give a small line on the right at y 200 and a large one on the left at the
	// same y; the next line then gets y 210.
	for (uint8 *p = buffer; *p && count < kMaxCreditsLines;) {
		CreditsLine &line = lines[count];
		line.alignment = 0;
		if (*p == kAlignRight || *p == kAlignLeft)
			line.alignment = *p++;
		// Only a line marked small is small; the CD release has one font.
		const bool small = *p == kFontSmall;
		if (*p == kFontSmall || *p == kFontLarge)
			++p;
		line.font = _flags.speech ? 1 : (small ? 2 : 3);
		line.text = (const char *)p;
		while (*p && *p != kCreditsLineEnd && *p != kCreditsSameRow)
			++p;
		// The delimiter has to be kept before it is overwritten with the zero that ends this
		// line's text.
		line.delimiter = *p;
		if (*p)
			*p++ = 0;
		// The width depends on the current font, so the line's font is set before measuring.
		_screen->setFont(line.font);
		const int width = _screen->getTextWidth(line.text);
		if (line.alignment == kAlignRight)
			line.x = (int16)(157 - width);
		else if (line.alignment == kAlignLeft)
			line.x = 161;
		else
			line.x = (int16)((SCREEN_W - width) / 2 + 1);
		line.y = y;
		if (line.delimiter != kCreditsSameRow)
			y += kCreditsRowStep;
		++count;
	}

	_screen->setCurPage(2);
	// With an all-black palette set, the picture can be copied to the screen unseen and then faded
	// in.
	memset(_screen->getPalette(2), 0, kPaletteSize);
	_screen->setScreenPalette(_screen->getPalette(2));
	_screen->copyRegion(8, 32, 8, 32, 312, 128, 4, 0, 4);
	_screen->fadePalette(_screen->getPalette(0), 90);

	bool finished = false;
	// Any value above the stop line works here; it lets the first pass run, which then computes
	// the real one.
	int bottom = 201;
	while (!finished && !_quitRequested) {
		const uint32 start = _system->getMillis();
		if (bottom > kCreditsStopY) {
			// Restores the picture on page 2 to remove the text of the last pass. Text is drawn on
			// that page and only the finished area goes to page 0, so no half-drawn state is
			// shown.
			_screen->copyRegion(8, 32, 8, 32, 312, 128, 4, 2, 4);
			bottom = 0;
			int currentFont = -1;
			for (int i = 0; i < count; ++i) {
				CreditsLine &line = lines[i];
				if (line.y > 0 && line.y < 200) {
					if (line.font != currentFont) {
						_screen->setFont(line.font);
						currentFont = line.font;
					}
					_screen->printText(line.text, line.x, line.y, 15, 0);
				}
				--line.y;
				// The lowest line decides when to stop. A single line starting at y 200 moves one
				// row per pass and rests at 175 after 25 passes.
				bottom = MAX<int>(bottom, line.y);
			}
			_screen->copyRegion(8, 32, 8, 32, 312, 128, 2, 0);
			_screen->updateScreen();
		}
		Common::Event event;
		while (_eventManager->pollEvent(event)) {
			if (event.type == Common::kEventKeyDown)
				finished = true;
			else if (event.type == Common::kEventQuit) {
				quitGame();
				finished = true;
			}
		}
		// The credits read their own keys: the engine's wait would take them.
		const uint32 end = start + 5 * _tickMillis;
		while (!finished && _system->getMillis() < end)
			_system->delayMillis(MIN<uint32>(10, end - _system->getMillis()));
	}
	// The lines point into this buffer, so it can go only after the last one has been drawn.
	delete[] buffer;
	_screen->fadeToBlack();
	_screen->clearCurPage();
	_screen->showMouse();
}

// Plays the logos and four demo programs in a fixed order between a start and a final picture.
// Each program can be skipped by itself; a skip moves on to the next step and does not end the
// demo.
void KyraEngine::seq_demo() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_demo()");
	snd_playTheme(0, 2);
	_screen->loadBitmap("START.CPS", 7, 7, _screen->getPalette(0));
	_screen->copyRegion(0, 0, 0, 0, 320, 200, 6, 0);
	_screen->updateScreen();
	_screen->fadeFromBlack(kFadeDelay);
	waitTicks(60);
	_screen->fadeToBlack(kFadeDelay);

	_screen->clearPage(0);
	_screen->loadBitmap("TOP.CPS", 7, 7, 0);
	_screen->loadBitmap("BOTTOM.CPS", 5, 5, _screen->getPalette(0));
	_screen->copyRegion(0, 91, 0, 8, 320, 103, 6, 0);
	_screen->copyRegion(0, 0, 0, 111, 320, 64, 6, 0);
	_screen->updateScreen();
	_screen->fadeFromBlack(kFadeDelay);

	playSequenceTable(kWestwoodLogoSeq, true);
	waitTicks(60);
	playSequenceTable(kKyrandiaLogoSeq, true);
	_screen->fadeToBlack(kFadeDelay);
	_screen->clearPage(2);
	_screen->clearPage(0);

	static const int kDemoSequences[] = { kDemo1Seq, kDemo2Seq, kDemo3Seq, kDemo4Seq };
	for (int id : kDemoSequences) {
		playSequenceTable(id, true);
		_screen->clearPage(0);
	}

	_screen->loadBitmap("FINAL.CPS", 7, 7, _screen->getPalette(0));
	// A program may leave page 2 current, so page 0 is selected again before the final picture is
	// shown.
	_screen->_curPage = 0;
	_screen->copyRegion(0, 0, 0, 0, 320, 200, 6, 0);
	_screen->updateScreen();
	_screen->fadeFromBlack(kFadeDelay);
	waitTicks(60);
	_screen->fadeToBlack(kFadeDelay);
	_sound->haltTrack();
}

} // End of namespace Kyra
