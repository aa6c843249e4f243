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
	kScrollLines = 112,
	kStoryTicks = 360,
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

} // End of anonymous namespace

bool KyraEngine::playSequenceTable(int id, bool skip) {
	int size = 0;
	const uint8 *data = _staticres->loadRawData(id, size);
	if (!data || size <= 0) {
		warning("sequence %d is missing from the static data", id);
		return false;
	}
	return _seq->playSequence(data, (uint32)size, skip);
}

bool KyraEngine::saveSlotExists(int slot) {
	char name[64];
	snprintf(name, sizeof(name), "%s.%.3d", _target.c_str(), slot);
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(name) : 0;
	const bool exists = in != 0;
	delete in;
	return exists;
}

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
	_seq->setFullViewCopy(true);
	_screen->setFont(1);
	if (_flags.platform != Common::kPlatformFMTowns)
		snd_playTheme(0, 2);
	_text->setTalkCoords(kIntroTalkLine);
	for (IntroPart part : kIntroParts) {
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
		_screen->copyRegion(0, 0, 0, 111, 320, 64, 2, 0);
		_screen->copyRegion(0, 91, 0, 8, 320, 109, 2, 0);
		_screen->copyRegion(0, 0, 0, 0, 320, 190, 0, 2);
	} else {
		_screen->loadBitmap("TOP.CPS", 7, 7, 0);
		_screen->loadBitmap("BOTTOM.CPS", 5, 5, _screen->getPalette(0));
		_screen->copyRegion(0, 91, 0, 8, 320, 103, 6, 0);
		_screen->copyRegion(0, 0, 0, 111, 320, 64, 6, 0);
	}
	_screen->_curPage = 0;
	_screen->updateScreen();
	_screen->fadeFromBlack(kFadeDelay);

	if (playSequenceTable(kWestwoodLogoSeq, _skipRequested) || _quitRequested) {
		_screen->fadeToBlack(kFadeDelay);
		_screen->clearPage(0);
		return;
	}
	waitTicks(60);
	if (amiga) {
		uint8 *palette = _screen->getPalette(0);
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
		_screen->copyRegion(0, 91, 0, 8, 320, 104, 6, 2);
		_screen->copyRegion(0, 0, 0, 112, 320, 64, 6, 2);
		// The logo scrolls up and the forest comes in from below, one line
		// per tick.
		const uint32 start = _system->getMillis();
		int shown = -1;
		while (shown < kScrollLines) {
			const int n = MIN<int>((_system->getMillis() - start) / _tickMillis, kScrollLines);
			if (n > shown) {
				_screen->copyRegion(0, n + 8, 0, 8, 320, 168 - n, 2, 0);
				if (n > 0)
					_screen->copyRegion(0, 64, 0, 176 - n, 320, n, 4, 0);
				_screen->updateScreen();
				shown = n;
			}
			if (_quitRequested)
				return;
			if (_introAborted)
				break;
			delay(10);
		}
	}
	if (!_quitRequested)
		playSequenceTable(kForestSeq, true);
}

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
		warning("no story graphics file found");
	} else {
		_screen->loadBitmap(name, 3, 3, _screen->getPalette(0));
	}
	_screen->setScreenPalette(_screen->getPalette(0));
	_screen->copyPage(3, 0);
	if (_flags.lang == Common::JA_JPN) {
		int count = 0;
		const char *const *strings = _staticres->loadStrings(kIntroStrings, count);
		_screen->setTextColorMap(kJapaneseCaptionColours);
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
	_screen->_curPage = 0;
	_screen->clearPage(3);
	playSequenceTable(kMalcolmTreeSeq, true);
}

void KyraEngine::seq_introKallakWriting() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_introKallakWriting()");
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
		_screen->clearPage(0);
		playSequenceTable(id, true);
	}

	_screen->loadBitmap("FINAL.CPS", 7, 7, _screen->getPalette(0));
	_screen->_curPage = 0;
	_screen->copyRegion(0, 0, 0, 0, 320, 200, 6, 0);
	_screen->updateScreen();
	_screen->fadeFromBlack(kFadeDelay);
	waitTicks(60);
	_screen->fadeToBlack(kFadeDelay);
	_sound->haltTrack();
}

} // End of namespace Kyra
