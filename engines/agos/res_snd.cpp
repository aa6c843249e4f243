#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/agos/sound.h"

#include <stdio.h>

namespace AGOS {

void AGOSEngine::loadMusic(uint music) {
	const int platform = getPlatform();
	if (getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2 || platform == Common::kPlatformAmiga) {
		// Their music comes from the bundle, the CD or modules, still to come.
		warning("loadMusic: the music of this release cannot be played yet");
		return;
	}
	if (platform == Common::kPlatformAtariST)
		return;
	_midi.stop();
	_midi.setLoop(true);
	char name[16];
	snprintf(name, sizeof(name), "MOD%d.MUS", music);
	Common::File f;
	if (!f.open(name))
		error("loadMusic: Can't load music from '%s'", name);
	if (_midi.loadS1D(f))
		_midi.startTrack(0);
}

void AGOSEngine::loadSound(const char *fileName) {
	Common::File f;
	if (!f.open(fileName))
		error("loadSound: Can't load %s", fileName);
	const uint32 size = f.size();
	byte *data = new byte[MAX<uint32>(size, 1)];
	if (f.read(data, size) != size) {
		delete[] data;
		error("loadSound: Read failed");
	}
	// The sound manager keeps a copy of what it plays.
	_sound->playEffectsData(data, size, 0, 0, 0);
	delete[] data;
}

} // End of namespace AGOS
