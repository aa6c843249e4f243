// The Sword1 speech cluster over arbitrary bytes: the input is the file
// "SPEECH1.CLU" (its index, then the lines); a few lines of a few sections
// are unpacked. An index that is no multiple of four is the game's own
// fatal error and is not tried; everything else gives a voice or none,
// never a read outside the file or the samples.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "common/endian.h"
#include "common/file.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/temp_dir.h"

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

// The game's files and its resource manager, made once: speech reads no
// resource, so an input changes nothing the manager holds. The speech
// cluster lies in a folder of its own, written over in place, so that
// the game folder's listing stays as the file layer read it and the
// speech folder keeps its time (a folder that changed lately is listed
// again at every opening, most of an input's time).
struct SpeechGame {
	TempGameDir dir{ "sword1-speech-fuzz" };
	TempDir speech{ "sword1-speech-fuzz-cd" };
	std::unique_ptr<ResMan> res;

	SpeechGame() {
		ClusterSet set;
		addResidentSections(set);
		writeClusters(dir, set);
		Common::File::addDefaultDirectory(Common::String(speech.path().c_str()));
		res.reset(new ResMan("swordres.rif", false));
	}

	void writeSpeech(const uint8_t *data, size_t size) {
		speech.clearOnRewrite();
		speech.writeFile("SPEECH1.CLU", data, size);
		speech.removeNotRewritten();
	}
};

SpeechGame &speechGame() {
	static SpeechGame *game = new SpeechGame();
	return *game;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	SpeechGame &game = speechGame();
	// The index size as the file gives it, short files padded with zeros.
	byte head[4] = { 0, 0, 0, 0 };
	for (size_t i = 0; i < size && i < 4; i++)
		head[i] = data[i];
	if (READ_LE_UINT32(head) % 4)
		return 0;
	game.writeSpeech(data, size);
	SwordEngine::_state.currentCd = 1;
	{
		Sound sound("", 0, game.res.get());
		sound.openRoom();
		for (uint16 section = 0; section < 4; section++)
			for (uint16 line = 0; line < 4; line++)
				sound.startSpeech(section, line);
		for (int i = 0; i < 500; i++)
			fuzzCheck(sound.mouthOpenNow() <= 1);
	}
	return 0;
}
