// Sword1's fonts, texts, pointers and effect samples over arbitrary data:
// the first byte picks what the rest of the input stands for, in a small
// game whose other resources are sound:
//   0  the game font, which then sets lines of every character as text
//      sprites, wrapped at several widths;
//   1  the text resource of section 2, whose lines are looked up and set;
//   2  a mouse pointer and 3 the luggage held with it, composed and animated;
//   4  the sample of effect 1, queued, started and mixed.
// Data the game cannot use rightly ends it with a fatal error, so the
// inputs play in a reused child (fuzz/fork_kit.h); a crash, a sanitizer
// report or a hang is a finding.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_sword1_assets -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/sword1/logic.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "engines/sword1/text.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/sound_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword1Fixture;

enum Part { kFont, kTexts, kPointer, kLuggage, kSample, kParts };
const uint32 kPointerId = 0x04010001;
const uint32 kLuggageId = 0x04010100;
const uint32 kSampleId = 0x0C000007;  // effect 1's sample
const int kSection = 2;
const uint32 kRoom = 45;              // where effect 1 plays

uint32 textId() {
	return Sword1::textListId(kSection, Sword1::SwordEngine::_state.language);
}

// The game's own resources, before the input replaces one.
ClusterSet soundGame() {
	ClusterSet set;
	addResidentSections(set);
	// Three free text objects.
	set.resource(0x02000000) = compactSectionBytes({ { 7 }, { 7 }, { 7 } }, false);
	set.resource(Sword1::compactListId(kSection)) = compactSectionBytes({ { 1 } }, false);
	set.resource(textId()) = textResourceBytes({ "Hello there", "", "A longer line of text that wraps", nullptr }, false);
	set.resource(kPointerId) = pointerBytes(16, 16, 3, 4, { Bytes(256, 5), Bytes(256, 6) });
	set.resource(kLuggageId) = pointerBytes(20, 20, 0, 0, { Bytes(400, 77) });
	Bytes samples;
	for (int i = 0; i < 400; i++) {
		samples.push_back((byte)(i * 37));
		samples.push_back((byte)(i % 50 - 25));
	}
	set.resource(kSampleId) = waveBytes(samples, 16, 1);
	return set;
}

uint32 partId(int part) {
	switch (part) {
	case kFont: return Sword1::GAME_FONT_ID;
	case kTexts: return textId();
	case kPointer: return kPointerId;
	case kLuggage: return kLuggageId;
	default: return kSampleId;
	}
}

void writeSeeds(const char *dir) {
	static const char *const names[kParts] = { "font", "texts", "pointer", "luggage", "sample" };
	ClusterSet set = soundGame();
	for (int part = 0; part < kParts; part++) {
		std::vector<uint8_t> seed = { (uint8_t)part };
		const Bytes &bytes = set.resource(partId(part));
		seed.insert(seed.end(), bytes.begin(), bytes.end());
		writeSeedFile(dir, names[part], seed);
	}
	ClusterSet stereo;
	stereo.resource(kSampleId) = waveBytes(Bytes(301, 0x40), 8, 2);
	std::vector<uint8_t> seed = { (uint8_t)kSample };
	seed.insert(seed.end(), stereo.resource(kSampleId).begin(), stereo.resource(kSampleId).end());
	writeSeedFile(dir, "sample_8bit_stereo_odd", seed);
}

// The game and its files, made once, with the program around them; an
// input's part takes the place of its resource.
struct AssetsGame {
	TempGameDir dir{ "sword1-assets-fuzz" };
	ClusterFolder folder{ dir, soundGame() };

	AssetsGame() { resetEngineEnvironment(dir.path()); }
};

AssetsGame &game() {
	static AssetsGame *g = new AssetsGame();
	return *g;
}

void setTexts(Sword1::Text &text, Sword1::ObjectMan &objects, const char *line) {
	const int32 widths[] = { 1, 40, 300, 640 };
	for (int32 width : widths) {
		const uint32 id = text.lowTextManager((const uint8 *)line, width, 184);
		uint16 w, h;
		text.spriteSize((uint8)(id & 0xFF), w, h);
		text.spriteOf(id & 0xFF);
		text.freeTextSprite((uint8)(id & 0xFF));
		// The text object is free again, as the logic leaves it.
		objects.fetchObject(id)->status = 0;
	}
}

void play(Part part, TestSystem &system) {
	std::unique_ptr<Sword1::ResMan> res(new Sword1::ResMan("swordres.rif", false));
	std::unique_ptr<Sword1::ObjectMan> objects(new Sword1::ObjectMan(res.get()));
	objects->initialize();
	objects->enterSection(kSection);
	switch (part) {
	case kFont:
	case kTexts: {
		Sword1::Text text(objects.get(), res.get(), false);
		if (part == kFont) {
			std::string every;
			for (int c = 1; c < 256; c++)
				every += (char)c;
			setTexts(text, *objects, every.c_str());
			setTexts(text, *objects, "Two words  and\x01 more");
		} else {
			for (uint32 n = 0; n < 6; n++) {
				const uint32 id = kSection * 0x10000 + n;
				if (objects->fnCheckForTextLine(id))
					setTexts(text, *objects, objects->lockText(id));
				objects->dropTextLine(id);
			}
		}
		break;
	}
	case kPointer:
	case kLuggage: {
		Sword1::Mouse mouse(&system, res.get(), objects.get());
		mouse.selectPointer(kPointerId, 0);
		for (int frame = 0; frame < 4; frame++)
			mouse.animate();
		mouse.setHeldIcon(kLuggageId);
		for (int frame = 0; frame < 4; frame++)
			mouse.animate();
		mouse.setHeldIcon(0);
		mouse.selectPointer(0, 0);
		break;
	}
	default: {
		Audio::Mixer *mixer = system.getMixer();
		{
			Sword1::Sound sound("", mixer, res.get());
			Sword1::Sound::fxEntry(1).delay = 0;
			if (sound.queueFx(1)) {
				std::vector<int16> out(2 * 512, 0);
				for (int frame = 0; frame < 8; frame++) {
					sound.update();
					Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
				}
			}
			mixer->stopAll();
		}
		break;
	}
	}
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("ZZ_WRITE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	TestSystem &system = sword1System();
	AssetsGame &game = ::game();
	return ForkFuzz::runInReusedChild(1, [&] {
		system.setQuitHook(ForkFuzz::publishCounters);
		Sword1::Sound::restoreTables();
		memset(Sword1::Logic::_scriptVars, 0, sizeof(Sword1::Logic::_scriptVars));
		Sword1::Logic::_scriptVars[Sword1::SV_ROOM] = kRoom;
		Sword1::SwordEngine::_state.currentCd = 1;
		system.getMixer()->stopAll();

		const Part part = (Part)(data[0] % kParts);
		game.folder.writeWith(partId(part), Bytes(data + 1, data + size));
		play(part, system);
		Sword1::Sound::restoreTables();
	}, data, size);
}
