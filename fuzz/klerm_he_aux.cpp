// The auxiliary frames of HE costumes over arbitrary bytes: the input is a
// costume's AKAX block, its frames drawn over an actor of an HE 72 game
// and their areas restored the frame after. A fatal error is a right
// answer to a damaged frame; a crash, a read or write outside the costume
// or the screen, or a hang is not.
//
// Input: a byte n (n % 4 + 1 frames are drawn), that many
// frame numbers (signed bytes), two signed bytes moving the actor, then the
// AKAX block's data.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_aux -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/resource.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/byte_writer.h"

namespace {

const int kMaxFrames = 4;

KlermTest::AkosCostume costume() {
	KlermTest::AkosCostume c;
	KlermTest::Picture p(8, 8);
	for (byte &b : p.pixels)
		b = 3;
	c.cels = {{p, 0, 0, 0, 0}};
	c.sequences = {0x00};
	for (int dir = 0; dir < 4; dir++)
		c.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 0}}});
	return c;
}

// The AKAX data the writer makes of the frames.
std::vector<byte> akaxData(const std::vector<KlermTest::AkosAuxFrame> &frames) {
	KlermTest::AkosCostume c = costume();
	c.auxFrames = frames;
	const std::vector<byte> akos = KlermTest::akosBlock(c);
	// The AKAX block comes last in the costume.
	for (size_t at = 8; at + 8 <= akos.size();) {
		const uint32 size = READ_BE_UINT32(&akos[at + 4]);
		if (READ_BE_UINT32(&akos[at]) == MKTAG('A', 'K', 'A', 'X'))
			return std::vector<byte>(akos.begin() + at + 8, akos.begin() + at + size);
		at += size;
	}
	return {};
}

void writeSeeds(const char *dir) {
	KlermTest::AkosAuxFrame image, nothing;
	image.axfd = KlermTest::auxImage(-10, -20, 6, 3, {{22, 40}, {3, 8, 2, 41}, {5, 12, 9}});
	image.updates = {{-10, -20, -5, -18}, {0, 0, 1, 1}};
	image.erase = {-10, -20, -4, -17};
	nothing.axfd = {0, 0};
	ByteWriter w;
	w.u8(2).u8(0).u8(1).u8(0).u8(5).u8((byte)-3).raw(akaxData({image, nothing}));
	KlermFuzz::writeSeed(dir, "two_frames", w.bytes());
	ByteWriter edge;
	KlermTest::AkosAuxFrame offScreen;
	offScreen.axfd = KlermTest::auxImage(-200, 150, 40, 2, {{0xFE, 7}, {0xFF, 0xFE, 8}});
	offScreen.updates = {{-300, -300, 900, 900}};
	edge.u8(0).u8(0).u8(120).u8(127).raw(akaxData({offScreen}));
	KlermFuzz::writeSeed(dir, "off_screen", edge.bytes());
}

// The game with its costume, made and started once per process: starting
// it cost several times more than drawing the frames. Each input puts its
// costume in the place of costume 1's resource.
struct AuxGame {
	StackGame g{"airport"};
	Klerm::KlermEngine_v71he *he = nullptr;

	AuxGame() {
		KlermTest::Game game = g.game(KlermTest::StackAssembler().stopObjectCode());
		game.akosCostumes.push_back(costume());
		g.start(game);
		fuzzCheck(g.e != nullptr);
		he = static_cast<Klerm::KlermEngine_v71he *>(g.e);
	}
};

AuxGame &auxGame() {
	static AuxGame *game = new AuxGame();
	return *game;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput in(data, size);
	const int count = 1 + in.frontByte() % kMaxFrames;
	std::vector<int> frames;
	for (int i = 0; i < count; i++)
		frames.push_back((int8)in.frontByte());
	const int moveX = (int8)in.frontByte(), moveY = (int8)in.frontByte();
	KlermTest::AkosCostume c = costume();
	c.rawAkax = in.rest();
	if (c.rawAkax.empty())
		return 0;
	AuxGame &game = auxGame();
	return KlermFuzz::runInReusedChild(data, size, [&] {
		Klerm::KlermEngine_v71he *he = game.he;
		game.g.t.system.setQuitHook(KlermFuzz::publishCounters);
		// The input's costume in place of the last one, and the actor and
		// the queues as the game started them.
		const std::vector<byte> block = KlermTest::akosBlock(c);
		he->_res->nukeResource(Klerm::rtCostume, 1);
		memcpy(he->_res->createResource(Klerm::rtCostume, 1, (uint32)block.size()), block.data(), block.size());
		he->_auxEntriesNum = 0;
		he->_auxBlocksNum = 0;
		Klerm::Actor *a = he->derefActor(1, "fuzz");
		a->initActor(-1);
		a->setActorCostume(1);
		a->_position = Common::Point(100 + 3 * moveX, 100 + 2 * moveY);
		a->_heDrawOffsetX = moveX;
		a->_elevation = moveY;
		for (int pass = 0; pass < 2; pass++) {
			for (int f : frames)
				he->queueAuxFrame(1, f);
			he->processActors();
			he->queueAuxBlock(a);
		}
		he->restoreAuxRects();
	});
}
