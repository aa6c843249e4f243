// The sprite tables of HE 90+ saves over arbitrary bytes: the input loads
// as the tables of a game of 16 sprites and 64 groups, in the layout of
// the current version or of version 63; a load that succeeds is played for
// a few frames, hit-tested and saved again. A refused load or a fatal error
// (a script-level check the loaded values trip) is a right answer; a crash,
// a sanitizer report or a hang is not.
//
// Input: a byte, the save version (odd: 63, else the current one); then
// the tables.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_sprite_save -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/saveload.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/he_sprite_rig.h"
#include "test/engines/klerm/wiz_writer.h"

namespace {

// Every image number a loaded sprite may name is there, small and of a
// few states, so that whatever loads can be drawn.
const int kImages = 8;

void addImages(HESpriteRig &rig) {
	for (int n = 1; n < kImages; n++) {
		std::vector<std::vector<byte>> states;
		for (int state = 0; state < n % 3 + 1; state++) {
			const KlermTest::Picture p =
			    KlermTest::detailedWizPicture(6 + n, 5 + state, n * 7 + state, HESpriteRig::kTransparent);
			states.push_back(KlermTest::WizImage(p).rle(HESpriteRig::kTransparent).bytes());
		}
		rig.image.setImage(n, states.size() == 1 ? states[0] : KlermTest::multImage(states));
	}
}

void scene(HESpriteRig &rig) {
	Klerm::Sprite &s = *rig.sprites;
	for (int n = 1; n < 8; n++) {
		s.setSpriteImage(n, n % (kImages - 1) + 1);
		s.setSpritePosition(n, n * 30, n * 20);
		s.setSpritePriority(n, n % 3 - 1);
		s.setSpriteGroup(n, n % 3);
	}
	s.setSpriteZoom(2, 384);
	s.setSpriteAngle(3, 45);
	s.setSpriteMaskImage(4, 2);
	s.setSpriteFlagUpdateType(5, 0);
	s.setSpriteStep(6, 2, -1);
	s.setGroupBounds(1, 10, 10, 200, 150);
	s.setGroupXMul(2, 3);
	s.setGroupYDiv(2, 2);
	s.setGroupDstResNum(2, 6);
	rig.frame();
}

std::vector<uint8_t> seed(int version) {
	HESpriteRig rig(90, 16, 320, 200, kImages);
	addImages(rig);
	scene(rig);
	std::vector<uint8_t> bytes(1, version == 63 ? 1 : 0);
	std::vector<byte> tables = rig.save();
	if (version == 63) {
		// The discarded table, then all but the last sprite and group.
		const size_t spriteBytes = 38 * 4, groupBytes = 14 * 4;
		std::vector<byte> old(16 * spriteBytes, 0);
		old.insert(old.end(), tables.begin(), tables.begin() + 16 * spriteBytes);
		old.insert(old.end(), tables.begin() + 17 * spriteBytes, tables.end() - groupBytes);
		tables = old;
	}
	bytes.insert(bytes.end(), tables.begin(), tables.end());
	return bytes;
}

void writeSeeds(const char *dir) {
	KlermFuzz::writeSeed(dir, "current", seed(Klerm::CURRENT_VER));
	KlermFuzz::writeSeed(dir, "version63", seed(63));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const int version = (data[0] & 1) ? 63 : Klerm::CURRENT_VER;
	const std::vector<byte> tables(data + 1, data + size);
	return KlermFuzz::runInReusedChild(data, size, [&] {
		HESpriteRig rig(90, 16, 320, 200, kImages);
		addImages(rig);
		if (rig.load(tables, version))
			return;
		Klerm::Sprite &s = *rig.sprites;
		for (int f = 0; f < 3; f++) {
			rig.frame();
			for (int type = 0; type < 2; type++)
				s.findSprite(f * 97 % 320, f * 61 % 200, 0, type, 0, nullptr);
		}
		Common::Rect r;
		for (int n = 1; n <= s.numSprites(); n++)
			s.getSpriteBounds(n, true, r);
		rig.save();
	});
}
