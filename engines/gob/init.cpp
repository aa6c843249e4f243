#include "engines/gob/init.h"

#include "common/codes.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/imd.h"
#include "engines/gob/gob.h"
#include "engines/gob/palanim.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

// The fonts of a game without "intro.inf", for font slots 0 to 3.
const char *const kDefaultFonts[Init::kFontSlots] = { "jeulet1.let", "jeulet2.let", "jeucar1.let", "jeumath.let" };

enum {
	kVideoModeText = -1,
	kVariableCountOffset = 44,
	kFirstScriptMinimum = Game::kTotEntryPoint + 4,
	kLogoPaletteSize = 768,
	kLogoWidth = 320,
	kLogoHeight = 200,
	kLogoVideoDelay = 200,
	kLogoHoldMillis = 500,
	kInfLineEnd = 2
};

} // End of anonymous namespace

bool Init::exists(const char *name) {
	const int16 handle = _vm->_dataIO->openData(name);
	if (handle < 0)
		return false;
	_vm->_dataIO->closeData(handle);
	return true;
}

uint16 Init::checkFirstScript(const char *name) {
	DataIO &io = *_vm->_dataIO;
	const char *const where = exists("intro.stk") ? " (looked for in \"intro.stk\" and beside it)" : "";
	if (!exists(name))
		error("Init: the first script \"%s\" is missing%s", name, where);
	const int32 size = io.getDataSize(name);
	byte *tot = io.getData(name);
	// The start reads nothing past the entry point; the play loop takes the
	// header's later fields of a shorter script as 0.
	const bool header = size >= kFirstScriptMinimum;
	const uint32 entry = !header ? 0
	                     : _vm->_game->shortEntryPoint() ? READ_LE_UINT16(tot + Game::kTotEntryPoint)
	                                                     : READ_LE_UINT32(tot + Game::kTotEntryPoint);
	// The count of the script as it runs: a packed entry's own bytes are
	// no script.
	const uint16 variables = header ? READ_LE_UINT16(tot + kVariableCountOffset) : 0;
	delete[] tot;
	// An archive cut short keeps its entries, shortened to what is left: a
	// script whose entry point lies beyond its end cannot run. A resource
	// table past the end is only warned about when the script loads, as for
	// any other script: the game runs without resources.
	const bool damaged = !header || entry >= (uint32)size;
	if (damaged)
		error("Init: the first script \"%s\" is damaged (%d bytes)%s", name, (int)size, where);
	return variables;
}

void Init::loadFonts() {
	Draw &draw = *_vm->_draw;
	Util &util = *_vm->_util;
	if (!exists("intro.inf")) {
		for (int i = 0; i < kFontSlots; i++)
			if (exists(kDefaultFonts[i]))
				draw._fonts[i] = util.loadFont(kDefaultFonts[i]);
		return;
	}

	const int32 size = MAX<int32>(_vm->_dataIO->getDataSize("intro.inf"), 0);
	byte *inf = _vm->_dataIO->getData("intro.inf");
	if (!inf)
		return;
	// Lines of font base names, each ended by a byte below 32; the line
	// end is taken as two bytes.
	int32 pos = 0;
	for (int slot = 0; slot < kFontSlots && pos < size; slot++) {
		int32 end = pos;
		while (end < size && inf[end] >= 32)
			end++;
		// A name of any length, as the line gives it.
		Common::String name;
		if (end > pos)
			name = Common::String((const char *)inf + pos, end - pos);
		name += ".let";
		if (exists(name.c_str()))
			draw._fonts[slot] = util.loadFont(name.c_str());
		if (size - end < kInfLineEnd)
			break;
		pos = end + kInfLineEnd;
	}
	delete[] inf;
}

void Init::showLogo() {
	Draw &draw = *_vm->_draw;
	DataIO &io = *_vm->_dataIO;
	if (exists("coktel.imd")) {
		draw.initScreen();
		// The video draws into the back surface's slot and shows it
		// through the front one's, which a version-1 game fills only when
		// its first script starts.
		draw.setSprite(Draw::kFrontSurface, draw._frontSurface);
		draw.setSprite(Draw::kBackSurface, draw._backSurface);
		draw._cursorIndex = -1;
		_vm->_util->longDelay(kLogoVideoDelay);
		_vm->_imdPlayer->playFile("coktel", -1, -1, true);
		draw.closeScreen();
		return;
	}
	if (!exists("coktel.clt"))
		return;

	draw.initScreen();
	_vm->_util->clearPalette();
	const int16 handle = io.openData("coktel.clt");
	if (handle >= 0) {
		const int32 got = MAX<int32>(io.readData(handle, draw._palette256, kLogoPaletteSize), 0);
		io.closeData(handle);
		// A palette cut short leaves the colours it lacks black for the
		// logo; the game sets its own palettes after it.
		if (got < kLogoPaletteSize) {
			warning("Init: \"coktel.clt\" holds %d of its %d palette bytes; the other colours are black", (int)got, (int)kLogoPaletteSize);
			memset(draw._palette256 + got, 0, kLogoPaletteSize - got);
		}
	}
	if (exists("coktel.ims")) {
		const int32 size = MAX<int32>(io.getDataSize("coktel.ims"), 0);
		byte *logo = io.getData("coktel.ims");
		if (logo && draw._frontSurface)
			_vm->_video->drawPackedSprite(logo, (uint32)size, kLogoWidth, kLogoHeight, 0, 0, 0, draw._frontSurface);
		_vm->_palAnim->fade(_palDesc, 0, 0);
		_vm->_util->delay(kLogoHoldMillis);
		delete[] logo;
	}
	draw.closeScreen();
}

void Init::initGame() {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	DataIO &io = *_vm->_dataIO;
	Game &game = *_vm->_game;

	initVideo();
	if (exists("intro.stk"))
		io.openDataFile("intro.stk");
	_vm->_util->initInput();
	_vm->_video->setVideoMode(global._videoMode);

	game._totData = 0;
	game._totSize = 0;
	game._resTable = 0;
	game._textTable = 0;
	global._variables = global._variableSizes = 0;
	global._variablesSize = 0;

	_palDesc = new PaletteDesc();
	_vm->validateVideoMode(global._videoMode);
	global._setAllPalette = true;
	_palDesc->colors = draw._palette256;
	_vm->_video->setFullPalette(_palDesc);

	for (int i = 0; i < Draw::kFontCount; i++)
		draw._fonts[i] = 0;
	loadFonts();

	char totName[kStartTotLength + 1];
	snprintf(totName, sizeof(totName), "%s", _vm->_startTot.c_str());
	// Without its first script the game would end at once without a word.
	const uint16 variables = checkFirstScript(totName);
	{
		game.allocateVariables(variables);

		if (strlen(totName) >= sizeof(game._totName))
			warning("Init: the first script \"%s\" has a name too long for a TOT", totName);
		snprintf(game._totName, sizeof(game._totName), "%.*s", (int)sizeof(game._totName) - 1, totName);

		_vm->_cdrom->resetDisc(true, "GOB");
		_vm->_cdrom->readLIC("gob.lic");

		showLogo();
		game.start();

		_vm->_cdrom->stopPlaying();
		_vm->_cdrom->freeTrackList();
		game.freeVariables();
		game.freeTotTables();
	}

	for (int i = 0; i < kFontSlots; i++) {
		_vm->_util->freeFont(draw._fonts[i]);
		draw._fonts[i] = 0;
	}
	delete _palDesc;
	_palDesc = 0;
	io.closeDataFile();
	_vm->_video->setVideoMode(kVideoModeText);
	cleanup();
}

void Init::cleanup() {
	_vm->_video->freeDriver();
	SurfaceDesc::decRef(_vm->_global->_primarySurface);
	_vm->_global->_primarySurface = 0;
	_vm->_snd->speakerOff();
	_vm->_snd->stopSound(0);
	_vm->_dataIO->closeDataFile();
}

void Init_v1::initVideo() {
	Global &global = *_vm->_global;
	if (global._videoMode)
		_vm->validateVideoMode(global._videoMode);
	if (global._videoMode == 0x13)
		global._colorCount = 256;
	global._pPaletteDesc = &global._paletteStruct;
	global._pPaletteDesc->colors = _vm->_draw->_palette256;
	if (global._videoMode)
		_vm->_video->createSurface(global._videoMode, 320, 200, Video::SCREEN_SURFACE);
	// The logo is drawn onto the front surface before the first script
	// makes it the primary surface.
	Draw::setSurface(_vm->_draw->_frontSurface, global._primarySurface);
}

void Init_v2::initVideo() {
	Global &global = *_vm->_global;
	Video &video = *_vm->_video;
	if (global._videoMode)
		_vm->validateVideoMode(global._videoMode);
	Draw::setSurface(_vm->_draw->_frontSurface, global._primarySurface);
	video.createSurface(global._videoMode, video._surfWidth, video._surfHeight, Video::SCREEN_SURFACE);
	global._colorCount = 16;
	const bool pcOrMac = _vm->_platform == Common::kPlatformPC || _vm->_platform == Common::kPlatformMacintosh;
	if (pcOrMac && (global._videoMode == 0x13 || global._videoMode == 0x14))
		global._colorCount = 256;
	global._pPaletteDesc = &global._paletteStruct;
	global._pPaletteDesc->colors = _vm->_draw->_palette256;
	if (global._videoMode)
		video.createSurface(global._videoMode, video._surfWidth, video._surfHeight, Video::SCREEN_SURFACE);
}

void Init_v3::initVideo() {
	Init_v2::initVideo();
	_vm->_game->_scrollOff = 0;
}

} // End of namespace Gob
