// Rooms on the screen: a built game's room 1 played through the plugin on
// the headless system, its strips compared pixel for pixel with the picture
// the builder wrote, in the colours of its palette.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/gfx.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <string>

#include <string.h>
#include <unistd.h>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kMainTop = 16;
const int kMainHeight = 128;
const int kVarTimerNext = 19;
// The boot script counts its frames here.
const int kFrameCounter = 100;

// Every codec family of the version-5 rooms, strip after strip.
const std::vector<int> kMixedCodes = {
	KlermTest::kBasicColumns + 4, KlermTest::kBasicRows + 4, KlermTest::kComplex + 4, KlermTest::kByteRuns,
	KlermTest::kRaw, KlermTest::kComplex + 8, KlermTest::kBasicColumns + 8, KlermTest::kBasicRowsTransparent + 4,
	KlermTest::kComplexTransparent + 4, KlermTest::kBasicColumnsTransparent + 8, KlermTest::kByteRunsTransparent,
	KlermTest::kBasicRows + 8, KlermTest::kColumnRuns, KlermTest::kNibbleBanks, KlermTest::kLocalPalette,
	KlermTest::kColumnDeltas, KlermTest::kEga, KlermTest::kBitStream + 4, KlermTest::kBitStreamTransparent + 4,
	KlermTest::kRawTransparent,
};

Picture mixedPicture(int width) {
	Picture pic = KlermTest::detailedPicture(width, kMainHeight, 4, 7);
	pic.codes = kMixedCodes;
	return pic;
}

// The boot script: the room, then a count of the frames for ever.
Assembler roomBoot(int room, const std::function<void(Assembler &)> &more = nullptr) {
	Assembler boot;
	boot.move(kVarTimerNext, 4).loadRoom(room);
	if (more)
		more(boot);
	size_t loop = boot.here();
	boot.breakHere().increment(kFrameCounter).jumpTo(loop);
	return boot;
}

struct RoomGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start(const KlermTest::Room &room, const Assembler &boot) {
		KlermTest::Game game;
		game.rooms.push_back(room);
		game.scripts.push_back({1, room.number, boot.code()});
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	// Plays frames of the game (the boot script counts them), then runs
	// check once and ends the game.
	void playFrames(int frames, const std::function<void()> &check) {
		GameDriver::Result r = t.driver.play({t.driver.when([&] { return e->_klermVars[kFrameCounter] >= frames; },
		                                                    [&] {
			                                                    check();
			                                                    e->quitGame();
		                                                    })},
		                                     20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}

	// How many pixels of the main screen differ from the picture seen from
	// room column left.
	int wrongPixels(const Picture &pic, int left, std::string *first) const {
		int wrong = 0;
		for (int y = 0; y < kMainHeight; y++) {
			for (int x = 0; x < 320; x++) {
				byte want = pic.at(left + x, y);
				byte got = t.system.screenPixel(x, kMainTop + y);
				if (got != want && wrong++ == 0 && first)
					*first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) +
					         " instead of " + std::to_string(want);
			}
		}
		return wrong;
	}

	std::vector<byte> backendColor(int index) const {
		const byte *p = t.system.palette() + index * 4;
		return {p[0], p[1], p[2]};
	}
};

std::vector<byte> paletteColor(int index) {
	std::vector<byte> rgb = KlermTest::testPalette();
	return {rgb[index * 3], rgb[index * 3 + 1], rgb[index * 3 + 2]};
}

TEST(KlermRoom, RoomOneShowsItsStripsPixelForPixelInItsColours) {
	RoomGame g;
	Picture pic = mixedPicture(320);
	g.start(KlermTest::pictureRoom(1, pic), roomBoot(1));
	g.playFrames(3, [&] {
		std::string first;
		EXPECT_EQ(0, g.wrongPixels(pic, 0, &first)) << first;
		for (int c : {0, 1, 7, 15, 200})
			EXPECT_EQ(paletteColor(c), g.backendColor(c)) << "entry " << c;
		EXPECT_EQ(1, g.e->VAR(g.e->VAR_ROOM));
	});
}

TEST(KlermRoom, AScreenMadeAgainAfterARoomDrewIntoItIsBlank) {
	RoomGame g;
	g.start(KlermTest::pictureRoom(1, mixedPicture(320)), roomBoot(1));
	g.playFrames(2, [] {});
	// Made as it was (the buffers of the size they had), and otherwise.
	struct Case {
		Klerm::VirtScreenNumber slot;
		bool twoBuffers, scrollable;
	};
	const Case cases[] = {{Klerm::kMainVirtScreen, true, true},
	                      {Klerm::kMainVirtScreen, true, false},
	                      {Klerm::kMainVirtScreen, false, false},
	                      {Klerm::kVerbVirtScreen, false, false}};
	Klerm::ResourceManager *res = g.e->_res;
	// A buffer made again counts as a new one: its use counter 1, not
	// modified, the heap holding it once.
	auto marked = [&](int index) {
		res->setResourceCounter(Klerm::rtBuffer, index, 5);
		res->setModified(Klerm::rtBuffer, index);
	};
	auto expectNew = [&](int index, const char *what) {
		EXPECT_EQ(1, res->usageFlags[Klerm::rtBuffer][index]) << what;
		EXPECT_FALSE(res->isModified(Klerm::rtBuffer, index)) << what;
	};
	for (const Case &c : cases) {
		Klerm::VirtScreen &vs = g.e->_virtScreens[c.slot];
		memset(vs.pixels, 0x5A, vs.bufferSize);
		marked(Klerm::kFirstScreenBuffer + c.slot);
		if (vs.backBuf)
			memset(vs.backBuf, 0xA5, vs.bufferSize);
		const uint32 heap = res->_usedBytes, sizeBefore = vs.bufferSize;
		g.e->initVirtScreen(c.slot, vs.topline, vs.w, vs.h, c.twoBuffers, c.scrollable);
		const std::vector<byte> blank(vs.bufferSize, 0);
		EXPECT_EQ(blank, std::vector<byte>(vs.pixels, vs.pixels + vs.bufferSize)) << "screen " << c.slot;
		if (c.twoBuffers) {
			EXPECT_EQ(blank, std::vector<byte>(vs.backBuf, vs.backBuf + vs.bufferSize)) << "screen " << c.slot;
		}
		expectNew(Klerm::kFirstScreenBuffer + c.slot, "screen");
		if (vs.bufferSize == sizeBefore) {
			EXPECT_EQ(heap, res->_usedBytes) << "screen " << c.slot;
		}
	}
	// The mask planes likewise, for a room of the same height and a taller.
	for (int height : {(int)g.e->_roomHeight, (int)g.e->_roomHeight, (int)g.e->_roomHeight + 40}) {
		const uint32 size = g.e->getResourceSize(Klerm::rtBuffer, Klerm::kZBufferIndex);
		memset(g.e->getResourceAddress(Klerm::rtBuffer, Klerm::kZBufferIndex), 0x5A, size);
		marked(Klerm::kZBufferIndex);
		const uint32 heap = res->_usedBytes;
		g.e->initRoomBuffers(height);
		const byte *planes = g.e->getResourceAddress(Klerm::rtBuffer, Klerm::kZBufferIndex);
		const uint32 made = g.e->getResourceSize(Klerm::rtBuffer, Klerm::kZBufferIndex);
		EXPECT_EQ(std::vector<byte>(made, 0), std::vector<byte>(planes, planes + made)) << height << " rows";
		expectNew(Klerm::kZBufferIndex, "planes");
		EXPECT_EQ(heap + made - size, res->_usedBytes) << height << " rows";
	}
}

// A picture is drawn from the screen's top down: one placed above the top
// (an object a save puts there) draws nothing and warns, rather than
// writing before the screen's buffer.
TEST(KlermRoom, AStripPlacedAboveTheScreenDrawsNothing) {
	RoomGame g;
	g.start(KlermTest::pictureRoom(1, mixedPicture(320)), roomBoot(1));
	g.playFrames(2, [&] {
		uint32 size = 0;
		const byte *image = g.e->roomImage(&size);
		ASSERT_TRUE(image);
		Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
		const std::vector<byte> before(vs.getPixels(0, 0), vs.getPixels(0, 0) + vs.pitch * vs.h);
		for (int y : {-1, -5, -100, -30000}) {
			g.e->_gdi->drawBitmap(image, size, &vs, 0, y, 320, 8, 0, 2, 0);
			EXPECT_EQ(before, std::vector<byte>(vs.getPixels(0, 0), vs.getPixels(0, 0) + vs.pitch * vs.h)) << y;
		}
	});
}

TEST(KlermRoom, AColourCycleTurnsOneStepEachTimeItsDelayPasses) {
	RoomGame g;
	KlermTest::Room room = KlermTest::pictureRoom(1, mixedPicture(320));
	// At 4 ticks a frame, a rate of 4096 (a step every 4 ticks) turns every
	// frame; 2048 every second frame, here backward.
	room.cycles = {{1, 4096, 0, 200, 203}, {2, 2048, 2, 210, 213}};
	const int frames = 5;
	g.start(room, roomBoot(1));
	g.playFrames(frames, [&] {
		// Forward moves the last entry to the first, backward the first to
		// the last.
		for (int j = 0; j < 4; j++) {
			EXPECT_EQ(paletteColor(200 + j), g.backendColor(200 + (j + frames) % 4)) << "forward entry " << j;
			EXPECT_EQ(paletteColor(210 + j), g.backendColor(210 + (j + 4 - (frames / 2) % 4) % 4)) << "backward entry " << j;
		}
		// The picture's own colours stay.
		EXPECT_EQ(paletteColor(199), g.backendColor(199));
		EXPECT_EQ(paletteColor(204), g.backendColor(204));
	});
}

TEST(KlermRoom, AWideRoomScrollsOneStripAFrameToWhereThePanGoes) {
	RoomGame g;
	Picture pic = mixedPicture(640);
	g.start(KlermTest::pictureRoom(1, pic), roomBoot(1, [](Assembler &a) { a.panCameraTo(400); }));
	g.playFrames(12, [&] {
		// Twelve frames in, the camera has moved twelve strips: the screen
		// starts at room column 96.
		EXPECT_EQ(160 + 12 * 8, g.e->camera._cur.x);
		EXPECT_EQ(12, g.e->_screenStartStrip);
		std::string first;
		EXPECT_EQ(0, g.wrongPixels(pic, 96, &first)) << first;
	});
	RoomGame end;
	end.start(KlermTest::pictureRoom(1, pic), roomBoot(1, [](Assembler &a) { a.panCameraTo(1000); }));
	end.playFrames(60, [&] {
		// A pan past the room's end stops at its last screen.
		EXPECT_EQ(480, end.e->camera._cur.x);
		std::string first;
		EXPECT_EQ(0, end.wrongPixels(pic, 320, &first)) << first;
	});
}

TEST(KlermRoom, TheCameraJumpsWhereAScriptPutsIt) {
	RoomGame g;
	Picture pic = mixedPicture(640);
	g.start(KlermTest::pictureRoom(1, pic), roomBoot(1, [](Assembler &a) { a.setCameraAt(244); }));
	g.playFrames(2, [&] {
		// The camera rests on strip boundaries: 244 shows from column 80.
		std::string first;
		EXPECT_EQ(0, g.wrongPixels(pic, 80, &first)) << first;
	});
}

TEST(KlermRoom, MaskPlanesFillTheRoomsMaskBuffer) {
	RoomGame g;
	Picture pic = mixedPicture(320);
	KlermTest::MaskPlane plane(320, kMainHeight);
	for (int y = 40; y < 100; y++)
		for (int x = 100 + y % 7; x < 180; x++)
			plane.set(x, y);
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.planes = {plane};
	g.start(room, roomBoot(1));
	g.playFrames(2, [&] {
		int wrong = 0;
		for (int y = 0; y < kMainHeight; y++) {
			for (int s = 0; s < 40; s++) {
				const byte *mask = g.e->_gdi->getMaskBuffer(s, y, 1);
				ASSERT_TRUE(mask);
				wrong += *mask != plane.bits[y * 40 + s];
			}
		}
		EXPECT_EQ(0, wrong);
		EXPECT_EQ(2, g.e->_gdi->_numZBuffer);
	});
}

TEST(KlermRoom, ScriptsSetColoursShakeAndCycleDelays) {
	RoomGame g;
	g.start(KlermTest::pictureRoom(1, mixedPicture(320)), roomBoot(1, [](Assembler &a) {
		a.setPalColor(5, 1, 2, 3).shake(true).cycleDelay(16, 1);
	}));
	g.playFrames(3, [&] {
		EXPECT_EQ((std::vector<byte>{1, 2, 3}), g.backendColor(5));
		EXPECT_NE(0, g.t.system.shakePos());
		// 16384 / 76
		EXPECT_EQ(215, g.e->_colorCycles[15].delay);
	});
}

TEST(KlermRoom, ScriptsDrawBoxesAndKeepResources) {
	RoomGame g;
	Picture pic = mixedPicture(320);
	g.start(KlermTest::pictureRoom(1, pic), roomBoot(1, [](Assembler &a) {
		// A box from (10, 20) to (29, 39) in colour 200, drawn after the
		// room's first frame; room 1 locked; a sound that does not play.
		a.breakHere().breakHere().raw({0x3F, 10, 0, 20, 0, 0, 29, 0, 39, 0, 200});
		a.raw({0x0C, 12, 1});
		a.move(120, 7).raw({0x7C, 120, 0, 3});
	}));
	g.playFrames(3, [&] {
		int inside = 0, outside = 0;
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 320; x++) {
				const bool in = x >= 10 && x < 30 && y >= 20 && y < 40;
				const bool is = g.t.system.screenPixel(x, y) == 200;
				inside += in && is;
				outside += !in && is && y >= kMainTop && y < kMainTop + kMainHeight && pic.at(x, y - kMainTop) != 200;
			}
		EXPECT_EQ(20 * 20, inside);
		EXPECT_EQ(0, outside);
		EXPECT_TRUE(g.e->_res->isLocked(Klerm::rtRoom, 1));
		EXPECT_EQ(0, g.e->_klermVars[120]);
	});
}

TEST(KlermRoom, BrokenRoomsAreClearErrors) {
	struct Case {
		const char *what;
		std::function<void(KlermTest::Room &)> spoil;
		const char *message;
	};
	const Case cases[] = {
		{"a strip codec that does not exist", [](KlermTest::Room &r) { r.picture.codes = {200}; },
		 "Gdi::decompressBitmap: default case 200"},
		{"a room without a header", [](KlermTest::Room &r) { r = KlermTest::Room{1, {}}; }, "Room 1 has no room header"},
		{"a cycle numbered 17", [](KlermTest::Room &r) { r.cycles = {{17, 100, 0, 1, 2}}; },
		 "Invalid color cycle index 17"},
		{"nine mask planes", [](KlermTest::Room &r) { r.planes.resize(8, KlermTest::MaskPlane(320, kMainHeight)); },
		 "_numZBuffer <= 8"},
	};
	for (const Case &c : cases) {
		RoomGame g;
		KlermTest::Room room = KlermTest::pictureRoom(1, mixedPicture(320));
		c.spoil(room);
		g.start(room, roomBoot(1));
		EXPECT_EXIT(g.playFrames(2, [] {}), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

TEST(KlermRoom, CutShortStripDataDrawsWithoutReadingPastTheRoom) {
	RoomGame g;
	Picture pic = mixedPicture(320);
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	// The room's image holds its strip table and nothing of the strips.
	std::vector<byte> smap = KlermTest::smapBlock(pic);
	smap.resize(8 + 4 * 40 + 1);
	smap[4] = 0;
	smap[5] = 0;
	smap[6] = 0;
	smap[7] = (byte)smap.size();
	room.picture.width = 0;
	room.blocks = {KlermTest::roomHeaderBlock(320, kMainHeight, 0), KlermTest::clutBlock(KlermTest::testPalette()),
	               KlermTest::block("RMIM", [&] {
		               std::vector<byte> rmih = KlermTest::block("RMIH", {0, 0});
		               std::vector<byte> im = KlermTest::block("IM00", smap);
		               rmih.insert(rmih.end(), im.begin(), im.end());
		               return rmih;
	               }())};
	// Every strip's offset points past the cut: the table check stops it.
	g.start(room, roomBoot(1));
	EXPECT_EXIT(g.playFrames(2, [] {}), testing::ExitedWithCode(1), "screen strip [0-9]+ is out of bounds");
}

// A fresh folder with "dumps/" in it, the working folder until leave().
struct DumpDir {
	TempDir work;
	char cwd[4096];
	bool entered;

	explicit DumpDir(const char *name) : work(name) {
		work.makeDir("dumps");
		entered = getcwd(cwd, sizeof(cwd)) && chdir(work.c_str()) == 0;
	}
	~DumpDir() { leave(); }
	void leave() {
		if (entered && chdir(cwd) == 0)
			entered = false;
	}
};

// With script dumping on, entering a room writes its entry and exit code,
// its local scripts and its objects' verb code to "dumps/", each block whole.
TEST(KlermRoom, DumpingScriptsWritesTheRoomsCodeBlocks) {
	DumpDir dumps("klerm-dumps");
	TempDir &work = dumps.work;
	ASSERT_TRUE(dumps.entered);

	KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5));
	r.entryCode = Assembler().move(kFrameCounter, 0).stopObjectCode().code();
	r.exitCode = Assembler().stopObjectCode().code();
	std::vector<byte> local = {201};
	const std::vector<byte> localCode = Assembler().breakHere().stopObjectCode().code();
	local.insert(local.end(), localCode.begin(), localCode.end());
	const std::vector<byte> lscr = KlermTest::block("LSCR", local);
	r.blocks.push_back(lscr);
	KlermTest::Object lamp;
	lamp.number = 5;
	lamp.verbs = {{3, Assembler().stopObjectCode().code()}};
	r.objects = {lamp};
	RoomGame g;
	Common::ConfigManager::instance().set("dump_scripts", "true");
	g.start(r, roomBoot(1));
	g.playFrames(1, [] {});
	Common::ConfigManager::instance().removeKey("dump_scripts", Common::ConfigManager::instance().getActiveDomainName());
	dumps.leave();

	EXPECT_EQ(KlermTest::block("ENCD", r.entryCode), work.readFile("dumps/entry-1.dmp"));
	EXPECT_EQ(KlermTest::block("EXCD", r.exitCode), work.readFile("dumps/exit-1.dmp"));
	EXPECT_EQ(lscr, work.readFile("dumps/room-1-201.dmp"));
	const std::vector<byte> verbs = work.readFile("dumps/roomobj-1-5.dmp");
	ASSERT_GE(verbs.size(), 8u);
	EXPECT_EQ("VERB", std::string(verbs.begin(), verbs.begin() + 4));
	EXPECT_EQ(verbs.size(), READ_BE_UINT32(&verbs[4]));
}

// An old-bundle room of version 3 has no blocks: its pieces of code follow
// one another, so each dump ends where the next piece starts.
TEST(KlermRoom, DumpingAnOldBundleRoomCutsItsCodeAtTheNextPiece) {
	DumpDir dumps("klerm-old-dumps");
	TempDir &work = dumps.work;
	ASSERT_TRUE(dumps.entered);

	TestSystem system;
	Klerm::DetectorResult result = KlermTarget::unstartedGame("indy3", Klerm::GID_INDY3, 3, 0, Common::kPlatformPC);
	std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v3old(&system, result));
	e->readMAXS(0);
	e->_numRooms = 2;
	e->allocateArrays();
	// The header: size, no picture, no objects or boxes, two empty lists,
	// the exit code at 40 and the entry code at 44; the local scripts 201
	// and 202 at 50 and 60, listed from 29.
	ByteWriter room;
	room.le16(100).le16(0).le16(320).le16(144).fill(0, 12).u8(0).le16(0).u8(0).u8(0).le16(40).le16(44);
	room.u8(201).le16(50).u8(202).le16(60).u8(0);
	room.fill(0xA0, 40 - room.size()).fill(0xE0, 4).fill(0xE1, 6).fill(0xC1, 10).fill(0xC2, 40);
	const std::vector<byte> bytes = room.bytes();
	ASSERT_EQ(100u, bytes.size());
	memcpy(e->_res->createResource(Klerm::rtRoom, 1, bytes.size()), bytes.data(), bytes.size());
	e->_roomResource = 1;
	e->_dumpScripts = true;
	e->initRoomSubBlocks();
	dumps.leave();

	EXPECT_EQ(40u, e->_exitCodeOffset);
	EXPECT_EQ(44u, e->_entryCodeOffset);
	EXPECT_EQ(60u, e->_localScriptOffsets[2]);
	struct Dump {
		const char *file;
		size_t from, to;
	} const files[] = {
		{"dumps/exit-1.dmp", 40, 44},
		{"dumps/entry-1.dmp", 44, 50},
		{"dumps/room-1-201.dmp", 50, 60},
		{"dumps/room-1-202.dmp", 60, 100},
	};
	for (const Dump &d : files)
		EXPECT_EQ(std::vector<byte>(bytes.begin() + d.from, bytes.begin() + d.to), work.readFile(d.file)) << d.file;
}

} // End of anonymous namespace
