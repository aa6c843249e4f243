/*
 * Runs the steps of an introduction as goblin opcodes on top of the version-2 script interpreter.
 * At construction, setupOpcodes patches a private copy of the inherited number table so that its
 * first rows lead to these handlers, and executeGoblinOpcode dispatches through that copy. Most
 * handlers just play one row of a video table. Two are hand-made scenes, a scrolling picture and a
 * flickering palette, which poll the keys themselves. Escape or a quit request ends either scene
 * through escapeIntro, which blanks the display and reports the outcome in script variables.
 */
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/imd.h"
#include "engines/gob/inter.h"
#include "engines/gob/palanim.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

typedef Inter_Bargon IB;

// The introduction's pieces: goblin numbers 1 to 11 reach entries 0 to 10,
// the rest of the later versions' numbers stay where they were.
#define BARGON_GOB(f) { static_cast<Inter_v1::OpcodeGoblinProc>(&IB::f), #f }

// The order is the numbering: setupOpcodes copies these to the front of the goblin table, so
// inserting an entry moves the later handlers to other opcode numbers.
const Inter_v1::OpcodeGoblinEntryV1 kIntroEntries[] = {
	BARGON_GOB(oBargon_intro0), BARGON_GOB(oBargon_intro1), BARGON_GOB(oBargon_intro2),
	BARGON_GOB(oBargon_intro3), BARGON_GOB(oBargon_intro4), BARGON_GOB(oBargon_intro5),
	BARGON_GOB(oBargon_intro6), BARGON_GOB(oBargon_intro7), BARGON_GOB(oBargon_intro8),
	BARGON_GOB(oBargon_intro9), BARGON_GOB(o_gobNOP),
};

#undef BARGON_GOB

enum {
	kEscapeKey = 0x11B,
	kVarKey = 0,
	kVarButtons = 4,
	// escapeIntro stores -1 here, and oBargon_intro2 reads it back to decide whether its sound
	// part still runs.
	kVarSkipped = 57,
	kScreenWidth = 320,
	kScreenHeight = 200,
	kFadeStep = -2,
	kShowMillis = 1000,
	kFlickerPasses = 20,
	kFlickerMaxMillis = 200,
	kStopFade = 10,
	// 256 colours of three bytes each, the least a palette file must hold to be used.
	kPaletteBytes = 768
};

// A video of the introduction: where it plays, its frames and fade.
struct IntroVideo {
	// Null in rows 2 and 3, whose scenes are coded by hand; playIntroVideo must not be called for
	// those.
	const char *name;
	int16 x, y, frames;
	bool fade;
};

// The row is the handler's number, so the two rows without a video keep the later ones in place.
const IntroVideo kIntroVideos[] = {
	{ "scaa", 0, 160, 92, false },  // 0
	{ "scaa", 0, 160, -23, true },  // 1
	{ 0, 0, 0, 0, false },          // 2: the scrolling picture
	{ 0, 0, 0, 0, false },          // 3: the flickering palette
	{ "scba", 191, 54, 0, true },   // 4
	{ "scbb", 191, 54, 0, false },  // 5
	{ "scbc", 191, 54, 0, false },  // 6
	{ "scbf", 191, 54, 0, false },  // 7
	{ "scbc", 191, 54, 0, false },  // 8
	{ "scbd", 191, 54, 0, false },  // 9
};

// The introduction goes on without a missing file: a blank picture, a
// silent sample, a palette left out.
bool introFileExists(GobEngine *vm, const char *name) {
	const int16 handle = vm->_dataIO->openData(name);
	if (handle < 0) {
		warning("Inter_Bargon: the introduction's \"%s\" is missing", name);
		return false;
	}
	vm->_dataIO->closeData(handle);
	return true;
}

// A missing file leaves the sample as it was constructed, so the other samples keep the positions
// that the composition lists refer to.
void loadIntroSample(GobEngine *vm, SoundSample &sample, const char *name) {
	if (introFileExists(vm, name))
		vm->_snd->loadSample(sample, name);
}

void playIntroVideo(GobEngine *vm, int n) {
	const IntroVideo &v = kIntroVideos[n];
	vm->_imdPlayer->playRange(v.name, v.x, v.y, 0, v.frames, v.fade, true);
}

} // End of anonymous namespace

// While the base constructors run, the object is not yet an Inter_Bargon, so a setupOpcodes call
// made there cannot reach this class's version; it has to be called again here.
Inter_Bargon::Inter_Bargon(GobEngine *vm) : Inter_v2(vm) {
	setupOpcodes();
}

void Inter_Bargon::setupOpcodes() {
	Inter_v2::setupOpcodes();
	struct Tables {
		OpcodeGoblinEntryV1 goblin[kGoblinOpcodes];
		int16 lookUp[kGoblinOpcodes][2];
		int count;
		Tables(const int16 (*v2)[2], int v2Count) : count(v2Count) {
			// Entries behind the introduction's stay null. runGoblinOpcode then returns false for
			// their numbers, and executeGoblinOpcode steps over the parameters.
			memset(goblin, 0, sizeof(goblin));
			memcpy(goblin, kIntroEntries, sizeof(kIntroEntries));
			memcpy(lookUp, v2, sizeof(lookUp[0]) * v2Count);
			// Only the number column is rewritten. The entry column is inherited, so rows 0 to 10
			// must already point at entries 0 to 10: a row { 12, 10 } becomes { 11, 10 }.
			for (int row = 0; row < (int)ARRAYSIZE(kIntroEntries) && row < v2Count; row++)
				lookUp[row][0] = (int16)(row + 1);
		}
	};
	// Built once, from the table that Inter_v2::setupOpcodes has just installed. Working on a copy
	// leaves the version-2 table unchanged for its other users.
	static const Tables tables(_goblinFuncLookUp, _goblinFuncLookUpCount);
	_opcodesGoblinV1 = tables.goblin;
	_goblinFuncLookUp = tables.lookUp;
	_goblinFuncLookUpCount = tables.count;
}

void Inter_Bargon::executeGoblinOpcode(int i, GoblinOpParams &params) {
	debugChannel(1, kDebugGobOp, "opcodeGoblin %d [0x%X] (%s)", i, i, getGoblinOpcodeName(i));
	if (runGoblinOpcode(i, params))
		return;
	skipGoblinParameters();
	warning("unimplemented opcodeGob: %d", i);
}

void Inter_Bargon::oBargon_intro0(GoblinOpParams &) {
	playIntroVideo(_vm, 0);
}

void Inter_Bargon::oBargon_intro1(GoblinOpParams &) {
	playIntroVideo(_vm, 1);
}

// Common way out of both hand-made scenes. A quit request comes through here as well, so the
// scripts find the escape key and the -1 mark even if the key was not pressed.
void Inter_Bargon::escapeIntro(int16 buttons) {
	Draw &draw = *_vm->_draw;
	_vm->_palAnim->fade(0, kFadeStep, 0);
	if (draw._frontSurface)
		_vm->_video->clearSurface(draw._frontSurface);
	memset(draw._palette256, 0, sizeof(draw._palette256));
	writeVariable(kVarButtons, (uint32)(int32)buttons);
	writeVariable(kVarKey, kEscapeKey);
	writeVariable(kVarSkipped, (uint32)-1);
}

void Inter_Bargon::oBargon_intro2(GoblinOpParams &) {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	Video &video = *_vm->_video;
	Util &util = *_vm->_util;
	Snd &snd = *_vm->_snd;
	static const char *const kSamples[] = { "1INTROII.snd", "2INTROII.snd", "1INTRO3.snd", "2INTRO3.snd" };
	SoundSample samples[ARRAYSIZE(kSamples)];

	// The two halves of the picture side by side on the front surface,
	// which the scripts made twice the screen's width.
	SurfaceDesc *picture = video.createSurface(global._videoMode, kScreenWidth, kScreenHeight, 0);
	picture->incRef();
	if (draw._frontSurface) {
		video.drawPackedSpriteFile("2ille.ims", picture, kScreenWidth);
		video.drawSprite(picture, draw._frontSurface, 0, 0, kScreenWidth - 1, kScreenHeight - 1, 0, 0, 0);
		video.drawPackedSpriteFile("2ille4.ims", picture, kScreenWidth);
		video.drawSprite(picture, draw._frontSurface, 0, 0, kScreenWidth - 1, kScreenHeight - 1, kScreenWidth, 0,
		                 0);
	}
	SurfaceDesc::decRef(picture);

	// Set before the fade, so that the half at x 320 to 639 is the one that appears; the loop
	// below then scrolls back to the first half one pixel at a time.
	util.setScrollOffset(kScreenWidth, 0);
	_vm->_palAnim->fade(global._pPaletteDesc, kFadeStep, 0);
	util.longDelay(kShowMillis);
	for (int16 x = kScreenWidth; x >= 0; x--) {
		util.setScrollOffset(x, 0);
		int16 mouseX, mouseY, buttons;
		const int16 key = _vm->_game->checkKeys(&mouseX, &mouseY, &buttons, 0);
		if (key == kEscapeKey || _vm->_quitRequested) {
			escapeIntro(buttons);
			break;
		}
	}
	// An escape can stop the scroll midway, so the offset is still brought back to 0 unless the
	// engine is quitting.
	if (!_vm->_quitRequested)
		util.setScrollOffset(0, 0);

	// Covers both an escape and a quit, since escapeIntro sets the mark for either. The mark is
	// not reset here, so a -1 left by an earlier scene also leaves out the sound.
	if (variable(kVarSkipped) != (uint32)-1) {
		for (size_t i = 0; i < ARRAYSIZE(kSamples); i++)
			loadIntroSample(_vm, samples[i], kSamples[i]);
		// Indexes into samples, ended by -1.
		static const int16 kComposition[] = { 0, 1, 2, 3, -1 };
		snd.startComposition(kComposition, 0, samples, ARRAYSIZE(kSamples));
		snd.waitForSound(true, false);
		_vm->_palAnim->fade(0, 0, 0);
		if (draw._frontSurface)
			video.clearSurface(draw._frontSurface);
	}
	// The samples go only once the player no longer reads them.
	snd.stopSound(0);
	snd.endComposition();
	for (SoundSample &sample : samples)
		snd.freeSample(sample);
}

void Inter_Bargon::oBargon_intro3(GoblinOpParams &) {
	Global &global = *_vm->_global;
	Util &util = *_vm->_util;
	Snd &snd = *_vm->_snd;
	static const char *const kPalettes[] = { "2ou2.clt", "2ou3.clt", "2ou4.clt", "2ou5.clt" };
	SoundSample samples[2];
	loadIntroSample(_vm, samples[0], "1INTROIV.snd");
	loadIntroSample(_vm, samples[1], "2INTROIV.snd");
	byte *palettes[ARRAYSIZE(kPalettes)];
	for (size_t i = 0; i < ARRAYSIZE(kPalettes); i++) {
		// A palette file too short for its colours is left out.
		palettes[i] = 0;
		if (!introFileExists(_vm, kPalettes[i]))
			continue;
		if (_vm->_dataIO->getDataSize(kPalettes[i]) < kPaletteBytes) {
			warning("Inter_Bargon: the palette \"%s\" is too short", kPalettes[i]);
			continue;
		}
		palettes[i] = _vm->_dataIO->getData(kPalettes[i]);
	}

	PaletteDesc *desc = global._pPaletteDesc;
	// The description is shared, and the loop points it at buffers that are deleted below, so its
	// own colours must be back in place before that.
	byte *savedColors = desc ? desc->colors : 0;
	static const int16 kComposition[] = { 0, 1, -1 };
	snd.startComposition(kComposition, 0, samples, ARRAYSIZE(samples));
	// Keys are polled once per pass, so an escape can wait through the delays of all four
	// palettes. Without a palette description only the sound runs.
	for (int pass = 0; pass < kFlickerPasses && desc; pass++) {
		for (byte *palette : palettes) {
			if (!palette)
				continue;
			desc->colors = palette;
			_vm->_video->setFullPalette(desc);
			util.longDelay(util.getRandom(kFlickerMaxMillis));
		}
		int16 mouseX, mouseY, buttons;
		const int16 key = _vm->_game->checkKeys(&mouseX, &mouseY, &buttons, 0);
		if (key == kEscapeKey || _vm->_quitRequested) {
			snd.stopSound(kStopFade);
			desc->colors = savedColors;
			escapeIntro(buttons);
			break;
		}
	}
	snd.waitForSound(false, false);
	if (desc)
		desc->colors = savedColors;
	snd.stopSound(0);
	snd.endComposition();
	// Left-out palettes are null, which delete[] accepts.
	for (byte *palette : palettes)
		delete[] palette;
	for (SoundSample &sample : samples)
		snd.freeSample(sample);
}

void Inter_Bargon::oBargon_intro4(GoblinOpParams &) {
	playIntroVideo(_vm, 4);
}

void Inter_Bargon::oBargon_intro5(GoblinOpParams &) {
	playIntroVideo(_vm, 5);
}

void Inter_Bargon::oBargon_intro6(GoblinOpParams &) {
	playIntroVideo(_vm, 6);
}

void Inter_Bargon::oBargon_intro7(GoblinOpParams &) {
	playIntroVideo(_vm, 7);
}

void Inter_Bargon::oBargon_intro8(GoblinOpParams &) {
	playIntroVideo(_vm, 8);
}

void Inter_Bargon::oBargon_intro9(GoblinOpParams &) {
	playIntroVideo(_vm, 9);
}

// Having a handler at all counts as handled, so this number gives no warning.
void Inter_Bargon::o_gobNOP(GoblinOpParams &) {
}

} // End of namespace Gob
