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
	setDelayHook([this](uint msecs) { afterWait(msecs); });
}

void AgiSystem::script(std::vector<Step> steps) {
	_steps = std::move(steps);
	_next = 0;
	hitLimit = false;
	startMillis = getMillis();
}

void AgiSystem::afterWait(uint msecs) {
	if (Audio::Mixer *mixer = getMixer()) {
		const uint frames = (uint)getOutputSampleRate() * msecs / 1000;
		_mixBuffer.assign(frames * 2, 0);
		Audio::Mixer::mixCallback(mixer, (byte *)_mixBuffer.data(), (int)(frames * 4));
		for (int16 v : _mixBuffer)
			peak = std::max(peak, std::abs((int)v));
	}
	const uint32 now = getMillis() - startMillis;
	while (_next < _steps.size() && now >= _steps[_next].at)
		_steps[_next++].act();
	if (limitMillis && now >= limitMillis && !hitLimit) {
		hitLimit = true;
		pushEvent(simpleEvent(Common::kEventQuit));
	}
}

AgiSystem &agiSystem() {
	static AgiSystem *system = new AgiSystem();
	return *system;
}

GameRig::GameRig(const char *target) : _system(agiSystem()), _dir("agi"), _saves("agi-saves"), _target(target) {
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

GameRig::~GameRig() {
	_engine.reset();
	_system.script({});
	_system.limitMillis = 0;
	_system.setSavefileManager(nullptr);
	Agi::useDetectionTable(nullptr);
}

void GameRig::write(const GameSpec &game, uint16 version, uint32 features) {
	writeGame(_dir.path(), game);
	_file = characteristicFile(game);
	char md5[33];
	Common::md5_file_string((_dir.path() + "/" + _file).c_str(), md5, 5000);
	_md5 = md5;

	Agi::AgiGameDescription row;
	memset(&row, 0, sizeof(row));
	row.desc.gameid = "kq1";
	row.desc.extra = "fixture";
	row.desc.files[0].fileName = _file.c_str();
	row.desc.files[0].md5 = _md5.c_str();
	row.desc.files[0].fileSize = -1;
	row.desc.language = Common::EN_ANY;
	row.desc.platform = Common::kPlatformPC;
	row.gameID = Agi::kGameKq1;
	row.gameType = version > 0x2999 ? Agi::kGameTypeV3 : Agi::kGameTypeV2;
	row.features = features;
	row.version = version;
	Agi::AgiGameDescription end;
	memset(&end, 0, sizeof(end));
	end.desc.language = Common::UNK_LANG;
	end.desc.platform = Common::kPlatformUnknown;
	_table = { row, end };
	Agi::useDetectionTable(_table.data());
}

Agi::AgiEngine *GameRig::create() {
	std::unique_ptr<EnginePluginRecord> record(Agi::registerPlugin());
	Engine *engine = nullptr;
	if (record->_ef(&_system, &engine) != kPluginNoError || !engine)
		return nullptr;
	_engine.reset(static_cast<Agi::AgiEngine *>(engine));
	if (_engine->init() != 0) {
		_engine.reset();
		return nullptr;
	}
	return _engine.get();
}

void GameRig::key(int keycode, uint16 ascii, byte flags) {
	_system.pushEvent(TestSystem::keyDown(keycode, ascii ? ascii : (uint16)keycode, flags));
	_system.pushEvent(TestSystem::keyUp(keycode, ascii ? ascii : (uint16)keycode, flags));
}

void GameRig::tap(int x, int y) {
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)x, (int16)y));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)x, (int16)y));
}

void GameRig::startScript(uint32 limitMillis) {
	_system.script(_steps);
	_system.limitMillis = limitMillis;
}

void GameRig::quit() {
	_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
}

int GameRig::play(uint32 limitMillis) {
	_system.script(_steps);
	_system.limitMillis = limitMillis;
	int result = _engine ? _engine->go() : -1;
	_system.limitMillis = 0;
	return result;
}

std::string readTextRow(const TestSystem &sys, int row, const Agi::GraphicsManager *gfx, int ink) {
	std::string s;
	for (int col = 0; col < 40; col++) {
		char best = '?';
		for (int ch = 0x20; ch < 0x7F; ch++) {
			const uint8 *g = gfx->glyph((uint8)ch);
			bool same = true;
			for (int y = 0; y < 8 && same; y++)
				for (int x = 0; x < 8 && same; x++) {
					bool on = (g[y] & (0x80 >> x)) != 0;
					bool inked = sys.screenPixel(col * 8 + x, row * 8 + y) == ink;
					same = on == inked;
				}
			if (same) {
				best = (char)ch;
				break;
			}
		}
		s += best;
	}
	return s;
}

} // namespace AgiFixture
