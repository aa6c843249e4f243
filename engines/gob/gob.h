#ifndef GOB_GOB_H
#define GOB_GOB_H

#include "common/str.h"
#include "common/random.h"
#include "common/types.h"
#include "common/util.h"
#include "engines/engine.h"

namespace Gob {

class Global;
class DataIO;
class Video;
class Util;
class Game;
class Parse;
class Inter;
class Draw;
class Scenery;
class Map;
class Goblin;
class Mult;
class PalAnim;
class Init;
class Snd;
class Adlib;
class CDROM;
class ImdPlayer;
class SaveLoad;

enum DebugChannels {
	kDebugFuncOp = 1 << 0,
	kDebugDrawOp = 1 << 1,
	kDebugGobOp = 1 << 2,
	kDebugMusic = 1 << 3,
	kDebugParser = 1 << 4,
	kDebugGameFlow = 1 << 5,
	kDebugFileIO = 1 << 6,
	kDebugGraphics = 1 << 7,
	kDebugCollisions = 1 << 8
};

// The engine of the Gob games: owns every component and picks their
// classes by the detected release's version.
class GobEngine : public Engine {
public:
	explicit GobEngine(OSystem *syst);
	~GobEngine() override;

	int init() override;
	int go() override;

	bool detectGame();
	// What init makes once detectGame has found the release: the
	// components of its version, the screen and the settings.
	int initDetected();
	void validateLanguage();
	void validateVideoMode(int16 videoMode);

	// The Gob language code of a platform language.
	static int16 gobLanguageCode(int32 language);
	// Whether a game of these features on this platform plays AdLib music:
	// not with the null music driver, not on the Amiga or the Atari ST,
	// not Bargon Attack, and of the first version only the Macintosh
	// release.
	static bool playsAdlib(uint32 features, int32 platform, bool noMusic);

	Audio::Mixer *mixer() const { return _mixer; }

	GobEngine *_vm;
	Common::RandomSource _rnd;
	uint32 _features;
	int32 _language;
	int32 _platform;
	Common::String _startTot;
	bool _noMusic;
	bool _quitRequested;

	Global *_global;
	DataIO *_dataIO;
	Video *_video;
	Util *_util;
	Game *_game;
	Parse *_parse;
	Inter *_inter;
	Draw *_draw;
	Scenery *_scenery;
	Map *_map;
	Goblin *_goblin;
	Mult *_mult;
	PalAnim *_palAnim;
	Init *_init;
	Snd *_snd;
	Adlib *_adlib;
	CDROM *_cdrom;
	ImdPlayer *_imdPlayer;
	// The saved games of the later versions; null in version 1.
	SaveLoad *_saveLoad;
};

} // End of namespace Gob

#endif
