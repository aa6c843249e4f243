#ifndef KYRA_KYRA_H
#define KYRA_KYRA_H

#include "common/random.h"
#include "common/types.h"
#include "engines/engine.h"

namespace Kyra {

class Resource;
class StaticResource;

// What the detection row tells the engine about the release it runs.
struct GameVariantFlags {
	int32 lang;
	int32 platform;
	bool demo;
	bool altShapeHeader;
	bool speech;
	bool doubleResolution;
	uint8 gameNumber;
};

enum GameNumber {
	kGameKyra1 = 0,
	kGameKyra2 = 1,
	kGameKyra3 = 2
};

enum DebugChannel {
	kDebugScriptFuncs = 1 << 0,
	kDebugScript = 1 << 1,
	kDebugSprites = 1 << 2,
	kDebugScreen = 1 << 3,
	kDebugSound = 1 << 4,
	kDebugAnimator = 1 << 5,
	kDebugMain = 1 << 6,
	kDebugGUI = 1 << 7,
	kDebugSequence = 1 << 8,
	kDebugMovie = 1 << 9
};

enum {
	kGameFlagBytes = 69
};

class KyraEngine : public Engine {
public:
	KyraEngine(OSystem *system, const GameVariantFlags &flags);
	~KyraEngine() override;

	int init() override;
	int go() override;

	const GameVariantFlags &gameFlags() const { return _flags; }
	Resource *resource() { return _res; }
	StaticResource *staticres() { return _staticres; }
	OSystem *system() { return _system; }

	// Flags outside the 552 the scripts own read as 0 and are not stored.
	int queryGameFlag(int flag) const;
	int setGameFlag(int flag);
	int resetGameFlag(int flag);

	void quitGame() { _quitRequested = true; }
	bool quitRequested() const { return _quitRequested; }

	// A modal message with an "OK" button, then the same text as a fatal
	// error; the resource manager's way out when the static data is bad.
	void fatalWithDialog(const char *message);

	Common::RandomSource _rnd;

protected:
	GameVariantFlags _flags;
	Resource *_res;
	StaticResource *_staticres;
	byte _gameFlagBits[kGameFlagBytes];
	bool _quitRequested;
};

class KyraEngine_v1 : public KyraEngine {
public:
	KyraEngine_v1(OSystem *system, const GameVariantFlags &flags) : KyraEngine(system, flags) {}
};

class KyraEngine_v2 : public KyraEngine {
public:
	KyraEngine_v2(OSystem *system, const GameVariantFlags &flags) : KyraEngine(system, flags) {}
	int go() override;
};

class KyraEngine_v3 : public KyraEngine {
public:
	KyraEngine_v3(OSystem *system, const GameVariantFlags &flags) : KyraEngine(system, flags) {}
	int go() override;
};

} // End of namespace Kyra

#endif
