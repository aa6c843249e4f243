// Queen's credit scripts and the Amiga version's sounds over arbitrary
// bytes, chosen by the first byte:
//   0  a credits script, played page by page for a while, the next room
//      coming whenever a page waits for it;
//   1  the Amiga effect ("88SSSSSS.AMR"), played in the room that has it
//      and mixed for a while;
//   2  an Amiga module: two bytes of the song file's size, the song file
//      (".SNG"), the instruments (".INS"); the next byte picks the song of
//      the game whose module is played, from its subsong on.
// Each entry goes into the data file beside the tables every game has. A
// damaged script may end the game with a fatal error; nothing may read out
// of bounds, crash or hang, so the inputs run in a reused child.
//
//   QUEEN_FILES_SEEDS=<dir> fuzz_queen_files -runs=0     writes the seeds
// but the module's, which is the module of fuzz/corpus/mod_rjp1/ in this
// harness's layout.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "engines/queen/credits.h"
#include "engines/queen/display.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "fuzz/fork_kit.h"
#include "fuzz/queen_fuzz_world.h"
#include "sound/mixer.h"
#include "test/support/byte_writer.h"

namespace {

enum Kind { kCredits, kEffect, kModule, kKinds };

// Songs of the game and the modules they play ("JUNG" from subsong 2,
// "BOB", "TEMPLE" from subsong 3, "FLODA" with its fanfare).
const int16 kModuleSongs[] = { 3, 6, 11, 31 };
const char *const kModuleNames[] = { "JUNG", "BOB", "TEMPLE", "TEMPLE" };
const size_t kModuleSongCount = sizeof(kModuleSongs) / sizeof(kModuleSongs[0]);

// The resources and the display, all the credits need of the engine.
class CreditsRig : public Queen::QueenEngine {
public:
	explicit CreditsRig(OSystem *system) : Queen::QueenEngine(system) {
		_resource = new Queen::Resource();
		_display = new Queen::Display(this, system);
	}
};

// The Amiga sounds in the one room that has an effect.
class AmigaRig : public Queen::AmigaSound {
public:
	AmigaRig(Audio::Mixer *mixer, Queen::Resource *resource) : Queen::AmigaSound(mixer, resource, nullptr, nullptr) {}

protected:
	uint16 currentRoom() const override { return 111; }
};

std::vector<uint8_t> withKind(Kind kind, const std::vector<uint8_t> &bytes) {
	std::vector<uint8_t> seed(1, (uint8_t)kind);
	seed.insert(seed.end(), bytes.begin(), bytes.end());
	return seed;
}

std::vector<uint8_t> bytesOf(const std::string &s) {
	return std::vector<uint8_t>(s.begin(), s.end());
}

void writeSeeds(const char *dir) {
	writeSeedFile(dir, "credits",
	              withKind(kCredits, bytesOf(".l\r\n.1\r\n.i 14\r\nDesign\r\n.c\r\n.5\r\n.b\r\nMiddle\r\n"
	                                         ".r\r\n.9\r\n.s\r\nRight\r\n.p 2\r\n.2\r\nNext\r\n.p 0\r\n"
	                                         ".3\r\nLast\r\n.p 1\r\nEN\r\n")));
	std::vector<uint8_t> effect(2000);
	for (size_t i = 0; i < effect.size(); i++)
		effect[i] = (uint8_t)((i / 12) % 2 ? 0x50 : 0xB0);
	writeSeedFile(dir, "effect", withKind(kEffect, effect));
}

// The run's platform's mixer, mixed by hand.
Audio::Mixer &mixer() {
	Audio::Mixer *m = queenFuzzSystem().getMixer();
	m->setReady(true);
	return *m;
}

void mixAWhile() {
	byte samples[4 * 1024];
	for (int block = 0; block < 8; block++)
		Audio::Mixer::mixCallback(&mixer(), samples, sizeof(samples));
}

void playCredits(const std::vector<byte> &script) {
	queenFuzzGame().writeDataFile({ { "CREDIT1.TXT", script } }, true);
	CreditsRig rig(&queenFuzzSystem());
	Queen::Credits credits(&rig, "CREDIT1.TXT");
	for (int frame = 0; frame < 400 && credits.running(); frame++) {
		credits.update();
		if (frame % 40 == 39)
			credits.nextRoom();
	}
	rig.display()->update();
}

void playAmiga(Kind kind, FuzzInput &input) {
	int16 song = 0;
	if (kind == kEffect) {
		queenFuzzGame().writeDataFile({ { "88SSSSSS.AMR", input.rest() } }, true);
	} else {
		const size_t which = input.frontByte() % kModuleSongCount;
		song = kModuleSongs[which];
		const std::vector<byte> sng = input.front(input.frontBE16());
		const std::string base = kModuleNames[which];
		queenFuzzGame().writeDataFile({ { base + ".SNG", sng }, { base + ".INS", input.rest() } }, true);
	}
	Queen::Resource resource;
	{
		AmigaRig sound(&mixer(), &resource);
		if (kind == kEffect)
			sound.playSfx(0);
		else
			sound.playSong(song);
		for (int step = 0; step < 4; step++) {
			mixAWhile();
			sound.updateMusic();
		}
		sound.stopSfx();
		sound.stopSong();
	}
	mixer().stopAll();
}

void play(const uint8_t *data, size_t size) {
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);
	if (kind == kCredits)
		playCredits(input.rest());
	else
		playAmiga(kind, input);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("QUEEN_FILES_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	queenFuzzSystem();
	mixer();
	queenFuzzGame();
	return ForkFuzz::runInReusedChild(1, [&] { play(data, size); }, data, size);
}
