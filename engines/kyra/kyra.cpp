#include "engines/kyra/kyra.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

struct DebugChannelEntry {
	uint32 mask;
	const char *name;
	const char *description;
};

const DebugChannelEntry kDebugChannels[] = {
	{ kDebugScriptFuncs, "ScriptFuncs", "Script function debug level" },
	{ kDebugScript, "Script", "Script interpreter debug level" },
	{ kDebugSprites, "Sprites", "Sprite debug level" },
	{ kDebugScreen, "Screen", "Screen debug level" },
	{ kDebugSound, "Sound", "Sound debug level" },
	{ kDebugAnimator, "Animator", "Animator debug level" },
	{ kDebugMain, "Main", "Generic debug level" },
	{ kDebugGUI, "GUI", "GUI debug level" },
	{ kDebugSequence, "Sequence", "Sequence debug level" },
	{ kDebugMovie, "Movie", "Movie debug level" }
};

} // End of anonymous namespace

KyraEngine::KyraEngine(OSystem *system, const GameVariantFlags &flags)
	: Engine(system), _rnd(), _flags(flags), _res(0), _staticres(0), _quitRequested(false) {
	memset(_gameFlagBits, 0, sizeof(_gameFlagBits));
	for (const DebugChannelEntry &channel : kDebugChannels)
		Common::addEngineDebugLevel(channel.mask, channel.name, channel.description);
}

KyraEngine::~KyraEngine() {
	Common::clearEngineDebugLevels();
	delete _staticres;
	delete _res;
}

int KyraEngine::init() {
	debugChannel(9, kDebugMain, "KyraEngine::init()");
	_res = new Resource(this);
	_staticres = new StaticResource(this);
	if (!_staticres->init())
		error("_staticres->init() failed");
	memset(_gameFlagBits, 0, sizeof(_gameFlagBits));
	return 0;
}

int KyraEngine::go() {
	// The first game's start-up (intro, scripts, rooms) is not part of the
	// engine yet; say so instead of returning as if the game had ended.
	error("The Legend of Kyrandia cannot be played yet");
}

int KyraEngine_v2::go() {
	error("The Legend of Kyrandia: The Hand of Fate is not supported yet");
}

int KyraEngine_v3::go() {
	error("The Legend of Kyrandia: Malcolm's Revenge is not supported yet");
}

int KyraEngine::queryGameFlag(int flag) const {
	if (flag < 0 || flag >= kGameFlagBytes * 8) {
		warning("game flag %d out of range", flag);
		return 0;
	}
	return (_gameFlagBits[flag >> 3] >> (flag & 7)) & 1;
}

int KyraEngine::setGameFlag(int flag) {
	if (flag < 0 || flag >= kGameFlagBytes * 8) {
		warning("game flag %d out of range", flag);
		return 1;
	}
	_gameFlagBits[flag >> 3] |= (byte)(1 << (flag & 7));
	return 1;
}

int KyraEngine::resetGameFlag(int flag) {
	if (flag < 0 || flag >= kGameFlagBytes * 8) {
		warning("game flag %d out of range", flag);
		return 0;
	}
	_gameFlagBits[flag >> 3] &= (byte)~(1 << (flag & 7));
	return 0;
}

void KyraEngine::fatalWithDialog(const char *message) {
	showErrorDialog(message);
	error("%s", message);
}

} // End of namespace Kyra
