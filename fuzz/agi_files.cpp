// The Agi game's other files over arbitrary bytes, chosen by the first
// byte: the object file (names read back), WORDS.TOK (words looked up), the
// version-3 combined directory with its volume (every resource loaded), a
// sound resource through a version-2 directory (played for a while), the
// predictive-text dictionary (words walked), and an AGIPAL palette. A bad
// palette file is fatal to the game, so that one runs in a child; the rest
// share one engine made once per run. Nothing may read or write out of
// bounds or hang.
//
//   AGI_SEEDS=<dir> fuzz_agi_files -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/loader.h"
#include "engines/agi/predictive.h"
#include "engines/agi/sound.h"
#include "fuzz/agi_fuzz.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/byte_writer.h"

namespace {

enum Mode {
	kObjects,
	kWords,
	kCombinedDirectory,
	kSound,
	kPredictive,
	kAgipal,
	kModes
};

std::vector<uint8_t> withMode(Mode mode, const std::vector<uint8_t> &bytes) {
	std::vector<uint8_t> seed(1, (uint8_t)mode);
	seed.insert(seed.end(), bytes.begin(), bytes.end());
	return seed;
}

void writeSeeds(const char *dir) {
	// Two objects: "lamp" in room 3, "key" carried.
	ByteWriter objects;
	objects.le16(9).le16(9).u8(3).le16(14).u8(255).le16(0).u8(0).tag("lamp").u8(0).tag("key").u8(0);
	writeSeedFile(dir, "objects", withMode(kObjects, objects.bytes()));
	// Letter offsets, then "look" (word 1) and "lamp" sharing its first letter.
	ByteWriter words;
	for (int letter = 0; letter < 26; letter++)
		words.be16(letter == 'l' - 'a' ? 52 : 0);
	words.u8(0).u8('o' ^ 0x7F).u8('o' ^ 0x7F).u8(('k' ^ 0x7F) | 0x80).be16(1);
	words.u8(1).u8('a' ^ 0x7F).u8('m' ^ 0x7F).u8(('p' ^ 0x7F) | 0x80).be16(2).u8(0);
	writeSeedFile(dir, "words", withMode(kWords, words.bytes()));
	// Four directory offsets, one picture entry in volume 0 at offset 0,
	// then the volume: a header and a short picture.
	ByteWriter combined;
	combined.be16(0).le16(8).le16(11).le16(11).le16(11).u8(0).u8(0).u8(0);
	combined.be16(6).u8(0x12).u8(0x34).u8(0).le16(6).u8(0xF0).u8(2).u8(0xF8).u8(10).u8(10).u8(0xFF);
	writeSeedFile(dir, "combined_directory", withMode(kCombinedDirectory, combined.bytes()));
	// A directory of one sound, then a four-voice sound of one note each.
	ByteWriter sound;
	sound.be16(3).u8(0).u8(0).u8(0);
	sound.u8(0x12).u8(0x34).u8(0).le16(30);
	sound.le16(Agi::kSoundFourVoice).le16(10).le16(15).le16(20);
	for (int v = 0; v < 4; v++)
		sound.le16(4).u8(0x20).u8(0x3F).u8(0x8F);
	writeSeedFile(dir, "sound", withMode(kSound, sound.bytes()));
	writeSeedFile(dir, "predictive", withMode(kPredictive, std::vector<uint8_t>({ 'l', 'a', 'm', 'p', '\n', 'l', 'o',
	                                                                                  'o', 'k', '\n', 'k', 'e', 'y', '\n' })));
	ByteWriter palette;
	palette.u8(0);
	for (int i = 0; i < 48 + 24; i++)
		palette.u8((uint8_t)(i * 5));
	writeSeedFile(dir, "agipal", withMode(kAgipal, palette.bytes()));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("AGI_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static AgiFixture::GameRig *rig = AgiFuzz::plainGame();
	Agi::AgiEngine *vm = rig->engine();
	fuzzCheck(vm != nullptr);
	FuzzInput input(data, size);
	const Mode mode = (Mode)(input.frontByte() % kModes);

	switch (mode) {
	case kObjects: {
		rig->tempWrite("object", input.rest());
		if (vm->loadObjectFile("object") == Agi::errOK) {
			fuzzCheck(vm->_game.numObjects >= 0 && (size_t)vm->_game.numObjects <= vm->_objects.size());
			for (int i = 0; i < vm->_game.numObjects; i++)
				fuzzCheck(strlen(vm->_objects[i].name.c_str()) < size);
		}
		vm->unloadObjects();
		break;
	}
	case kWords: {
		rig->tempWrite("words.tok", input.rest());
		vm->loadDictionary("words.tok");
		for (const char *text : { "look", "lamp", "l", "zzzz", "a", "lookout of here" }) {
			int matched = 0;
			vm->findWord(text, &matched);
			fuzzCheck(matched >= 0 && matched <= (int)strlen(text));
		}
		vm->unloadDictionary();
		break;
	}
	case kCombinedDirectory: {
		// The directory takes the first part of the input, the volume the rest.
		const size_t split = input.frontBE16();
		const std::vector<uint8_t> directory = input.front(split);
		Agi::AgiLoader_v3 loader(vm);
		rig->tempWrite(loader.directoryFileName().c_str(), directory);
		rig->tempWrite(std::string(vm->_game.name) + "vol.0", input.rest());
		if (loader.loadDirectories() == Agi::errOK) {
			for (int type : { Agi::kResourcePicture, Agi::kResourceView, Agi::kResourceSound, Agi::kResourceLogic }) {
				for (int i = 0; i < 8; i++) {
					if (loader.loadResource(type, i) == Agi::errOK)
						loader.unloadResource(type, i);
				}
			}
		}
		// The game's own directories come back for the next input.
		vm->loader()->loadDirectories();
		break;
	}
	case kSound: {
		const size_t split = input.frontBE16();
		const std::vector<uint8_t> directory = input.front(split);
		rig->tempWrite("snddir", directory);
		rig->tempWrite("vol.0", input.rest());
		if (vm->loader()->loadDirectories() == Agi::errOK) {
			for (int i = 0; i < 4; i++) {
				if (vm->loadGameResource(Agi::kResourceSound, i) != Agi::errOK)
					continue;
				vm->_sound->startSound(i, 10);
				int16 samples[2048];
				for (int block = 0; block < 8; block++)
					vm->_sound->readSamples(samples, 2048);
				vm->_sound->stopSound();
				vm->unloadGameResource(Agi::kResourceSound, i);
			}
		}
		break;
	}
	case kPredictive: {
		rig->tempWrite("pred.txt", input.rest());
		Agi::PredictiveDictionary dictionary;
		if (dictionary.load((rig->path() + "/pred.txt").c_str())) {
			for (const char *code : { "5266", "5665", "539", "2", "", "99999999" }) {
				if (const Agi::PredictiveNode *node = dictionary.walk(code))
					Agi::PredictiveDictionary::findFirstWordNode(node);
			}
		}
		break;
	}
	case kAgipal: {
		const int number = 100 + input.frontByte() % 10;
		rig->tempWrite("pal." + std::to_string(number), input.rest());
		return ForkFuzz::runInChild([&] {
			rig->system().setQuitHook(ForkFuzz::publishCounters);
			vm->_gfx->loadAgipalPalette(number);
		});
	}
	default:
		break;
	}
	return 0;
}
