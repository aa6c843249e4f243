/*
 * Puts a written game behind a detection row, starts the AGI engine through its plugin and drives
 * it with timed steps, then reads text back from the screen. write() comes before create(), which
 * needs the files and the row. Steps run from the driver's wait hook, so they act while the engine
 * waits, whether play() or a test drives it.
 */
#include "test/engines/agi/agi_rig.h"

#include "backends/saves/default/default-saves.h"
#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/md5.h"
#include "sound/mixer.h"
#include "engines/agi/agi.h"
#include "engines/agi/detection.h"
#include "engines/agi/graphics.h"
#include "test/support/engine_env.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {
EnginePluginRecord *registerPlugin();
}

namespace AgiFixture {

AgiSystem::AgiSystem() {
	Audio::Mixer *mixer = new Audio::Mixer();
	mixer->setReady(true);
	setMixer(mixer);
	setOutputSampleRate(22050);
}

// Created on first use and never deleted, so it outlives each rig and is not torn down at exit.
AgiSystem &agiSystem() {
	static AgiSystem *system = new AgiSystem();
	return *system;
}

GameRig::GameRig(const char *target)
    : _system(agiSystem()), _dir("agi"), _saves("agi-saves"), _target(target), _driver(_system) {
	resetEngineEnvironment(_dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String domain(_target.c_str());
	conf.addGameDomain(domain);
	conf.setActiveDomain(domain);
	conf.set("gameid", "agi", domain);
	conf.set("path", _dir.path().c_str(), domain);
	conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	_saveManager.reset(new DefaultSaveFileManager());
	_system.setSavefileManager(_saveManager.get());
	_system.setEventManager(nullptr);
}

// The engine ends first, while the save manager, table and directories still exist; members die
// after this body. The system and the detection code outlive the rig, so their pointers into it
// are withdrawn.
GameRig::~GameRig() {
	_driver.endEngine();
	_system.setSavefileManager(nullptr);
	Agi::useDetectionTable(nullptr);
}

void GameRig::write(const GameSpec &game, uint16 version, uint32 features, int gameId) {
	writeGame(_dir.path(), game);
	// The row stores bare pointers to the name and checksum, so both strings are members that live
	// as long as the table.
	_file = characteristicFile(game);
	char md5[33];
	Common::md5_file_string((_dir.path() + "/" + _file).c_str(), md5, 5000);
	_md5 = md5;

	Agi::GameDescription row;
	memset(&row, 0, sizeof(row));
	row.desc.gameid = "kq1";
	row.desc.extra = "fixture";
	row.desc.files[0].fileName = _file.c_str();
	row.desc.files[0].md5 = _md5.c_str();
	row.desc.files[0].fileSize = -1;
	row.desc.language = Common::EN_ANY;
	row.desc.platform = Common::kPlatformPC;
	row.gameID = gameId < 0 ? Agi::kGameKq1 : gameId;
	// 0x2917 gives a V2 game, 0x3149 a V3 one.
	row.gameType = version > 0x2999 ? Agi::kGameTypeV3 : Agi::kGameTypeV2;
	row.features = features;
	row.version = version;
	// The table is handed over without a length; this zeroed row closes it.
	Agi::GameDescription end;
	memset(&end, 0, sizeof(end));
	end.desc.language = Common::UNK_LANG;
	end.desc.platform = Common::kPlatformUnknown;
	_table = { row, end };
	Agi::useDetectionTable(_table.data());
}

// Edits the row in place, so it has no effect before write() and must come before create() to
// count in detection.
void GameRig::setPlatform(int32 platform) {
	if (!_table.empty())
		_table[0].desc.platform = platform;
}

Agi::AgiEngine *GameRig::create() {
	Agi::AgiEngine *vm = static_cast<Agi::AgiEngine *>(_driver.start(Agi::registerPlugin, _dir.path()));
	if (!vm)
		return nullptr;
	_driver.setEveryWait([this] { runSteps(); });
	// The system's quit ends the process on a real backend; here it ends
	// the game's run.
	_driver.setQuitAction([this] {
		// Looks the engine up again, since it may be gone by the time of the quit.
		if (Agi::AgiEngine *e = engine())
			e->_game.quitProgNow = 1;
	});
	return vm;
}

Agi::AgiEngine *GameRig::engine() const {
	return static_cast<Agi::AgiEngine *>(_driver.engine());
}

// Steps run in the order they were added: one for 300 ms added after one for 500 ms waits for it.
// _next moves on before the step is called, so a step that itself waits is not started twice.
void GameRig::runSteps() {
	const uint32 now = _system.getMillis() - _start;
	while (_next < _steps.size() && now >= _steps[_next].at)
		_steps[_next++].act();
	// Applies to startScript() runs; in play() the driver keeps the limit. A limit of 0 means
	// none, and _hitLimit keeps the quit from being sent twice.
	if (!_playing && _limit && now >= _limit && !_hitLimit) {
		_hitLimit = true;
		_driver.quit();
	}
}

// Steps stay in the list, so a second start replays them from the first.
void GameRig::startScript(uint32 limitMillis) {
	_next = 0;
	_start = _system.getMillis();
	_limit = limitMillis;
	_hitLimit = false;
}

int GameRig::play(uint32 limitMillis) {
	if (!engine())
		return -1;
	startScript(0);
	_playing = true;
	GameDriver::Result r = _driver.play({}, limitMillis);
	_playing = false;
	_hitLimit = r.hitLimit;
	return r.goResult;
}

namespace {

// Bit 7 is the leftmost pixel. A pixel in ink where the glyph has none fails the match too.
bool cellShows(const TestSystem &sys, int x, int y, const uint8 *glyph, int ink) {
	for (int row = 0; row < 8; row++)
		for (int col = 0; col < 8; col++) {
			const bool on = (glyph[row] & (0x80 >> col)) != 0;
			if (on != (sys.screenPixel(x + col, y + row) == ink))
				return false;
		}
	return true;
}

} // namespace

// The uint8 cast keeps bytes from 0x80 up from becoming negative glyph numbers.
bool showsGlyphs(const TestSystem &sys, int x, int y, const std::string &text, const Agi::GraphicsManager *gfx, int ink) {
	for (size_t i = 0; i < text.size(); i++)
		if (!cellShows(sys, x + 8 * (int)i, y, gfx->glyph((uint8)text[i]), ink))
			return false;
	return true;
}

void dumpScreenIfAsked(const TestSystem &sys) {
	const char *dump = getenv("ZZ_AGI_SCREEN");
	if (!dump)
		return;
	if (FILE *f = fopen(dump, "wb")) {
		fwrite(sys.palette(), 1, 256 * 4, f);
		fwrite(sys.screen(), 1, 320 * 200, f);
		fclose(f);
	}
}

// The lowest matching code wins where glyphs look alike, so a blank cell reads as a space. The
// result has 40 characters.
std::string readTextRow(const TestSystem &sys, int row, const Agi::GraphicsManager *gfx, int ink) {
	std::string s;
	for (int col = 0; col < 40; col++) {
		char best = '?';
		for (int ch = 0x20; ch < 0x7F; ch++) {
			if (cellShows(sys, col * 8, row * 8, gfx->glyph((uint8)ch), ink)) {
				best = (char)ch;
				break;
			}
		}
		s += best;
	}
	return s;
}

Agi::AgiEngine *createAtFirstLogic(GameRig &rig) {
	Agi::AgiEngine *vm = rig.create();
	if (vm) {
		vm->initGameState();
		vm->_game.lognum = 0;
		vm->_curLogic = &vm->_game.logics[0];
	}
	return vm;
}

// Takes up to 12 arguments, each cut to a byte: -1 arrives as 255.
void runCommand(Agi::AgiEngine *vm, int code, std::initializer_list<int> args) {
	uint8 p[12] = { 0 };
	int i = 0;
	for (int a : args)
		p[i++] = (uint8)a;
	vm->runCommand(code, p);
}

} // namespace AgiFixture
