// The VGA heap as a ring of zones: where a new zone's files go, which
// zones it evicts and which it must step over, on heaps small enough to
// wrap after a few files.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

class AgosZoneTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription *row, uint32_t heapSize) {
		_engine = makeEngine(&_system, row);
		if (_engine)
			_engine->setVgaHeapSize(heapSize);
		return _engine.get();
	}

	// Elvira 1's two files of a zone, of the given sizes; only their sizes
	// matter to the heap.
	void writeRawZone(unsigned zone, size_t scriptsSize, size_t imagesSize) {
		_dir.writeFile(name("%02u1.VGA", zone), std::vector<uint8_t>(scriptsSize, 0));
		_dir.writeFile(name("%02u2.VGA", zone), std::vector<uint8_t>(imagesSize, 0));
	}

	// An Elvira 1 zone whose scripts file holds animation zone * 100 + 1
	// (a script that only ends) and window picture zone * 100 + 2 (empty),
	// with an images file padded to imagesSize.
	void writeZoneWithScripts(unsigned zone, size_t imagesSize) {
		VgaZoneFiles files;
		const std::vector<uint8_t> ends = VgaScript(AGOS::kGameTypeElvira1).end().bytes();
		files.animations = { { (uint16_t)(zone * 100 + 1), 0, ends } };
		files.images = { { (uint16_t)(zone * 100 + 2), 0, ends } };
		_dir.writeFile(name("%02u1.VGA", zone), scriptsFile(files));
		std::vector<uint8_t> images = imagesFile(files);
		images.resize(imagesSize, 0);
		_dir.writeFile(name("%02u2.VGA", zone), images);
	}

	static std::string name(const char *format, unsigned zone) {
		char text[32];
		snprintf(text, sizeof(text), format, zone);
		return text;
	}

	bool loaded(unsigned zone) const { return _engine->zone(zone).vgaFile1 != nullptr; }

	TestSystem _system;
	TempGameDir _dir{ "agos-zones" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// A block that would end exactly at the end of the heap goes back to the
// bottom instead; one byte less still fits there.
TEST_F(AgosZoneTest, ABlockReachingTheHeapsEndStartsAgainAtTheBottom) {
	struct Case {
		size_t scriptsSize;
		bool fitsAtTheTop;
	} cases[] = { { 9, true }, { 10, false } };
	for (const Case &c : cases) {
		writeRawZone(1, 100, 600);   // [0, 600) images, [600, 700) scripts
		writeRawZone(2, c.scriptsSize, 290);   // images [700, 990)
		AGOS::AGOSEngine *e = start(elvira1Row(), 1000);
		ASSERT_NE(nullptr, e);
		e->loadZone(1);
		const byte *bottom = e->zone(1).vgaFile2, *above = e->zone(1).vgaFile1End;
		e->loadZone(2);
		ASSERT_TRUE(loaded(2));
		const AGOS::VgaZone &z2 = e->zone(2);
		EXPECT_EQ(above, z2.vgaFile2);
		EXPECT_EQ(c.fitsAtTheTop ? z2.vgaFile2End : bottom, z2.vgaFile1) << c.scriptsSize;
		EXPECT_EQ(c.fitsAtTheTop, loaded(1)) << c.scriptsSize;
	}
}

// The zone of a running sprite is stepped over like the kept zone; while a
// window picture is set up the sprites are about to go and do not count.
TEST_F(AgosZoneTest, ARunningSpritesZoneIsSteppedOverUnlessAWindowPictureComes) {
	for (bool windowPicture : { false, true }) {
		writeZoneWithScripts(1, 600);
		writeRawZone(2, 100, 600);
		writeRawZone(3, 40, 600);
		writeZoneWithScripts(4, 600);
		// Room for three zones of about 700 bytes.
		AGOS::AGOSEngine *e = start(elvira1Row(), 2200);
		ASSERT_NE(nullptr, e);
		e->loadZone(1);
		e->loadZone(2);
		e->loadZone(3);
		e->animate(0, 1, 101, 0, 0, 0, false);
		ASSERT_TRUE(e->isSpriteLoaded(101, 1));
		if (windowPicture)
			e->setWindowImage(3, 402);
		else
			e->loadZone(4);
		ASSERT_TRUE(loaded(4));
		EXPECT_EQ(0, e->lockWord() & 0x20);
		if (windowPicture) {
			EXPECT_FALSE(loaded(1)) << "the picture took the bottom of the heap";
			EXPECT_TRUE(loaded(2));
		} else {
			EXPECT_TRUE(loaded(1)) << "the running sprite's zone stays";
			EXPECT_FALSE(loaded(2)) << "the zone after it made room";
			EXPECT_GE(e->zone(4).vgaFile2, e->zone(1).vgaFile1End);
		}
		EXPECT_TRUE(loaded(3));
	}
}

// Freezing keeps everything loaded so far: later zones wrap round above it.
TEST_F(AgosZoneTest, FrozenZonesStayWhileTheZonesAboveThemWrap) {
	writeRawZone(1, 100, 600);   // [0, 700)
	writeRawZone(2, 50, 200);    // [700, 950)
	writeRawZone(3, 50, 200);    // cannot fit above 950: back to 700
	AGOS::AGOSEngine *e = start(elvira1Row(), 1000);
	ASSERT_NE(nullptr, e);
	e->loadZone(1);
	e->freezeBottom();
	e->loadZone(2);
	e->loadZone(3);
	EXPECT_TRUE(loaded(1));
	EXPECT_FALSE(loaded(2));
	ASSERT_TRUE(loaded(3));
	EXPECT_EQ(e->zone(1).vgaFile1End, e->zone(3).vgaFile2);
	// Unfrozen, the next wrap goes to the bottom again.
	e->unfreezeAllZones();
	e->loadZone(2);
	EXPECT_FALSE(loaded(1));
	EXPECT_TRUE(loaded(2));
}

// Elvira 1 to Simon 2 keep an evicted zone's effects pointer (the next
// load of the zone replaces it); the Feeble Files clears all six.
TEST_F(AgosZoneTest, AnEvictedZoneKeepsItsEffectsOnlyInTheEarlierGames) {
	struct Case {
		const AGOS::AGOSGameDescription *row;
		const char *scripts, *images, *effects, *nextScripts, *nextImages;
		bool effectsKept;
	} cases[] = {
		{ elvira1Row(), "011.VGA", "012.VGA", "02.SND", "021.VGA", "022.VGA", true },
		{ releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows), "0011.VGA", "0012.VGA", "0013.VGA", "0021.VGA",
			"0022.VGA", false },
	};
	for (const Case &c : cases) {
		ASSERT_NE(nullptr, c.row);
		_dir.writeFile(c.images, std::vector<uint8_t>(500, 0));
		_dir.writeFile(c.scripts, std::vector<uint8_t>(100, 0));
		_dir.writeFile(c.effects, std::vector<uint8_t>(100, 0));
		_dir.writeFile(c.nextImages, std::vector<uint8_t>(400, 0));
		_dir.writeFile(c.nextScripts, std::vector<uint8_t>(10, 0));
		AGOS::AGOSEngine *e = start(c.row, 1000);
		ASSERT_NE(nullptr, e);
		e->loadZone(1);
		ASSERT_NE(nullptr, e->zone(1).sfxFile) << c.effects;
		e->loadZone(2);
		EXPECT_FALSE(loaded(1)) << c.effects;
		EXPECT_EQ(nullptr, e->zone(1).vgaFile2);
		EXPECT_EQ(c.effectsKept, e->zone(1).sfxFile != nullptr) << c.effects;
	}
}

// Each release names the two files of a zone its own way; the releases
// without a bundle name Simon's numbered resources by their number.
TEST_F(AgosZoneTest, EachReleaseNamesTheFilesOfItsZones) {
	struct Case {
		int gameId, platform, features;
		unsigned zone, part;
		const char *name;
	} cases[] = {
		{ AGOS::kGameIdElvira1, Common::kPlatformPC, -1, 5, 1, "051.VGA" },
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, 0x02, 5, 2, "052.VGA" },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02, 5, 1, "0051.VGA" },
		{ AGOS::kGameIdFeeble, Common::kPlatformWindows, -1, 12, 2, "0122.VGA" },
		{ AGOS::kGameIdSimon1Acorn, Common::kPlatformAcorn, -1, 5, 2, "0052.DAT" },
		{ AGOS::kGameIdSimon1CD32, Common::kPlatformAmiga, -1, 5, 1, "0051.out" },
		{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, 0x46, 5, 1, "0051.pkd" },
		{ AGOS::kGameIdWaxworks, Common::kPlatformAmiga, -1, 5, 2, "0052.pkd" },
		{ AGOS::kGameIdElvira2, Common::kPlatformAmiga, -1, 5, 1, "051.pkd" },
		{ AGOS::kGameIdElvira1, Common::kPlatformAtariST, 0x46, 5, 2, "052.pkd" },
		{ AGOS::kGameIdElvira1, Common::kPlatformAtariST, 0xC2, 5, 1, "051.out" },
		// The Amiga demo of Elvira 1: five zones by letter, the rest unpadded.
		{ AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6, 26, 2, "J2.out" },
		{ AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6, 20, 1, "D1.out" },
		{ AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6, 34, 2, "R2.out" },
		{ AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6, 5, 1, "51.out" },
		{ AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6, 12, 1, "121.out" },
	};
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId, c.platform, c.features);
		ASSERT_NE(nullptr, row) << c.name;
		AGOS::AGOSEngine *e = start(row, 100000);
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.name, std::string(e->vgaFileName(c.zone, c.part).c_str()));
	}
	struct SimonCase {
		int gameId, platform, features;
		unsigned resource;
		const char *name;
	} simonCases[] = {
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02, 5, "05.VGA" },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02, 23, "0112.VGA" },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02, 328, "0119.VGA" },
		{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, 0x46, 40, "040.pkd" },
		{ AGOS::kGameIdSimon1CD32, Common::kPlatformAmiga, -1, 23, "0112.out" },
	};
	for (const SimonCase &c : simonCases) {
		AGOS::AGOSEngine *e = start(releaseRow(c.gameId, c.platform, c.features), 100000);
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.name, std::string(e->simonVgaFileName(c.resource).c_str()));
	}
}

// Simon's images of zone 2 get room behind them for what its pointer code
// draws there; no other zone or game does.
TEST_F(AgosZoneTest, SimonsSecondZoneImagesGetRoomBehindThem) {
	struct Case {
		int gameId;
		const char *scripts, *images;
		unsigned zone;
		size_t extra;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, "0021.VGA", "0022.VGA", 2, 6400 },
		{ AGOS::kGameIdSimon1Dos, "0031.VGA", "0032.VGA", 3, 0 },
		{ AGOS::kGameIdWaxworks, "021.VGA", "022.VGA", 2, 0 },
	};
	for (const Case &c : cases) {
		_dir.writeFile(c.scripts, std::vector<uint8_t>(20, 0));
		_dir.writeFile(c.images, std::vector<uint8_t>(300, 0));
		AGOS::AGOSEngine *e = start(releaseRow(c.gameId, Common::kPlatformPC, 0x02), 100000);
		ASSERT_NE(nullptr, e);
		e->loadZone(c.zone);
		const AGOS::VgaZone &z = e->zone(c.zone);
		ASSERT_NE(nullptr, z.vgaFile2) << c.images;
		EXPECT_EQ(300 + c.extra, (size_t)(z.vgaFile2End - z.vgaFile2)) << c.images;
		EXPECT_EQ(20u, (size_t)(z.vgaFile1End - z.vgaFile1)) << c.scripts;
	}
}

using AgosZoneDeathTest = AgosZoneTest;

// A file that cannot fit between the frozen part and the heap's end would
// send the allocator round for ever.
TEST_F(AgosZoneDeathTest, AFileLargerThanTheFreeRingEndsTheGame) {
	writeRawZone(1, 100, 600);
	writeRawZone(2, 10, 400);
	AGOS::AGOSEngine *e = start(elvira1Row(), 1000);
	ASSERT_NE(nullptr, e);
	e->loadZone(1);
	e->freezeBottom();
	EXPECT_DEATH(e->loadZone(2), "cannot fit the VGA heap");
}

} // namespace
