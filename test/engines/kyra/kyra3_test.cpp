// The third game as far as its title: the logo animates over the menu
// music from the installer package, the menu's "Introduction" plays the
// intro movie (a plain file of the folder), "Exit the game" ends, "Start a
// new game" prepares the game's buffers and files; the shape pool behind
// the items.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound_digital.h"
#include "sound/mixer.h"
#include "test/engines/kyra/aud_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/vqa_writer.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kyra::KyraEngine_v3;

// A plain 5 x 2 shape.
std::vector<byte> plainShape() {
	ByteWriter shape;
	shape.le16(2).u8(2).le16(5).u8(2).le16(18).le16(8);
	shape.u8(5).u8(0).u8(3).u8(7).u8(5).u8(0).u8(3).u8(7);
	return shape.bytes();
}

struct Kyra3Test : public ::testing::Test {
	Kyra3Test() {
		ShapeFileWriter shapes;
		for (int i = 0; i < 7; ++i)
			shapes.add(plainShape());
		WsaWriter logo(16, 8);
		for (int f = 0; f < 65; ++f)
			logo.frames.push_back(std::vector<byte>(128, (byte)(f + 1)));
		logo.version = 2;
		std::vector<byte> tone(4410);
		for (size_t i = 0; i < tone.size(); ++i)
			tone[i] = (i / 20) % 2 ? 60 : 196;
		AudWriter title(22050);
		title.raw(tone);
		ShapeFileWriter items;
		for (int i = 0; i < 72; ++i)
			items.add(plainShape());
		InstallerWriter package;
		package.add("MOUSE.SHP", shapes.bytes())
		    .add("REVENGE.WSA", logo.bytes())
		    .add("TITLE1.AUD", title.bytes())
		    .add("ITEMS.CSH", items.bytes())
		    .add("_ITEMS.DAT", std::vector<byte>(216, 3))
		    .add("6.FNT", FntWriter().bytes())
		    .add("8FAT.FNT", FntWriter().bytes())
		    .add("BOOKFONT.FNT", FntWriter().bytes())
		    .add("ITEMS.TRE", { 1, 2 })
		    .add("C_CODE.TRE", { 3 })
		    .add("SCENES.TRE", { 4 })
		    .add("ARREST1.AUD", title.bytes());
		rig.game.writeFile("WESTWOOD.001", package.bytes());
		// The intro: four frames of one colour each, 15 a second, with
		// their sound (the last is on the screen as the movie ends).
		VqaWriter vqa;
		vqa.width = 32;
		vqa.height = 16;
		vqa.frameRate = 15;
		vqa.sound = true;
		for (int i = 0; i < 4; ++i)
			vqa.frame({ VqaWriter::pointers(std::vector<uint16>(64, (uint16)(0xFF10 + i))) },
			          VqaWriter::part("SND0", std::vector<byte>(1470, 220)));
		rig.game.writeFile("K3INTRO0.VQA", vqa.bytes());
	}
	~Kyra3Test() override {
		rig.system.setDelayHook(nullptr);
		rig.current.reset();
		rig.system.setMixer(nullptr);
	}
	KyraEngine_v3 &start() {
		rig.system.setMixer(mixer.get());
		KyraEngine_v3 &e = static_cast<KyraEngine_v3 &>(rig.started(KyraRig::flags(Kyra::kGameKyra3)));
		// The logo's frame waits spend their last milliseconds reading the
		// clock: each reading moves it on.
		rig.system.setMillisPerClockRead(1);
		return e;
	}
	// The title menu is on page 0: its box's fill colour.
	bool menuShown(KyraEngine_v3 &e) { return e.screen()->getPagePixel(0, 84, 195) == 22; }
	void clickEntry(KyraEngine_v3 &e, int entry) {
		const int y = 150 + 4 + entry * e.screen()->getFontHeight() + 1;
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, (int16)y));
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 160, (int16)y));
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, (int16)y));
	}
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer{ new Audio::Mixer() };
};

TEST_F(Kyra3Test, TheLogoPlaysOverTheMenuMusicAndTheIntroIsAMovie) {
	KyraEngine_v3 &e = start();
	int menus = 0, peak = 0;
	bool musicWithLogo = false, wasShown = false;
	std::vector<int> introColours;
	rig.system.setDelayHook([&](uint ms) {
		peak = std::max(peak, mixPeak(*mixer, (int)ms));
		const int movie = rig.system.screen()[92 * 320 + 144];
		if (movie >= 236 && movie <= 239 && (introColours.empty() || introColours.back() != movie))
			introColours.push_back(movie);
		const bool shown = menuShown(e);
		if (shown && e.soundDigital()->isPlaying(e.musicChannel()))
			musicWithLogo = true;
		// Each time the menu comes: the intro the first time, then the exit.
		if (shown && !wasShown)
			clickEntry(e, menus++ == 0 ? 1 : 3);
		wasShown = shown;
	});
	EXPECT_EQ(0, e.go());
	EXPECT_EQ(2, menus) << "the menu came back after the intro";
	EXPECT_TRUE(musicWithLogo) << "TITLE1.AUD played from the package";
	EXPECT_GT(peak, 1000);
	EXPECT_EQ(std::vector<int>({ 239, 238, 237 }), introColours) << "K3INTRO0.VQA's frames";
	EXPECT_FALSE(e.gameStarted());
}

TEST_F(Kyra3Test, ANewGamePreparesTheGamesFilesAndBuffers) {
	KyraEngine_v3 &e = start();
	bool clicked = false;
	rig.system.setDelayHook([&](uint) {
		if (!clicked && menuShown(e)) {
			clicked = true;
			clickEntry(e, 0);
		}
	});
	EXPECT_EQ(0, e.go());
	EXPECT_TRUE(e.gameStarted());
	EXPECT_TRUE(e.queryGameFlag(534));
	EXPECT_EQ(3, e.itemBuffer2()[0]);
	EXPECT_NE(nullptr, e.findShapeInTable(248)) << "the items' shapes are in the pool";
	EXPECT_NE(nullptr, e.findShapeInTable(319));
	EXPECT_EQ(nullptr, e.findShapeInTable(320)) << "no ITEMS2.CSH in this release";
}

// The item data holds the two item tables, 72 and 144 bytes: a shorter
// file stops the start, and the message names the size check.
TEST_F(Kyra3Test, ShortItemDataStopsTheStartNamingItsSizeCheck) {
	rig.game.writeFile("_ITEMS.DAT", std::vector<byte>(215, 3));
	EXPECT_DEATH(start(), "Assertion failed size >= 72\\+144 \\(");
}

TEST_F(Kyra3Test, TheShapePoolHandsOutBlocksByIdAndRefusesADuplicate) {
	KyraEngine_v3 &e = start();
	std::vector<uint8> pool(300000, 0);
	ASSERT_TRUE(e.initTableBuffer(pool.data(), (int)pool.size()));
	EXPECT_EQ(18355 * 16, e.getTableSize(pool.data()));
	uint8 *a = e.allocTableSpace(pool.data(), 100, 7);
	ASSERT_NE(nullptr, a);
	EXPECT_EQ(6320, a - pool.data());
	EXPECT_EQ((18355 - 7) * 16, e.getTableSize(pool.data())) << "100 bytes take 7 blocks";
	uint8 *b = e.allocTableSpace(pool.data(), 16, 3);
	EXPECT_EQ(6320 + 7 * 16, b - pool.data());
	EXPECT_EQ(nullptr, e.allocTableSpace(pool.data(), 16, 7)) << "id 7 is taken";
	EXPECT_EQ(a, e.findIdInTable(pool.data(), 7));
	EXPECT_EQ(b, e.findIdInTable(pool.data(), 3));
	EXPECT_EQ(nullptr, e.findIdInTable(pool.data(), 5));
	EXPECT_EQ(nullptr, e.allocTableSpace(pool.data(), 300000, 9)) << "more than the pool holds";
	EXPECT_FALSE(e.initTableBuffer(pool.data(), 6000));

	// A pool that fills exactly: its last range is used up.
	std::vector<uint8> small(6320 + 64, 0);
	ASSERT_TRUE(e.initTableBuffer(small.data(), (int)small.size()));
	EXPECT_NE(nullptr, e.allocTableSpace(small.data(), 32, 2));
	EXPECT_NE(nullptr, e.allocTableSpace(small.data(), 32, 1));
	EXPECT_EQ(0, e.getTableSize(small.data()));
	EXPECT_EQ(small.data() + 6320 + 32, e.findIdInTable(small.data(), 1));
	EXPECT_EQ(nullptr, e.allocTableSpace(small.data(), 1, 4));

	const std::vector<byte> shapes = ShapeFileWriter().add(plainShape()).bytes();
	EXPECT_DEATH(e.addShapeToTable(shapes.data(), (uint32)shapes.size(), 248, 0), "\\[2\\] unimplemented table handling");
	char name[12] = "ITEMS.";
	EXPECT_STREQ("ITEMS.TRG", e.appendLanguage(name, 2, sizeof(name)));
	EXPECT_DEATH(e.appendLanguage(name, 3, sizeof(name)), "Assertion failed lang < _languageExtensionSize");
	char tight[8] = "ITEMS.";
	testing::internal::CaptureStderr();
	EXPECT_EQ(nullptr, e.appendLanguage(tight, 0, sizeof(tight)));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("buffer too small to append language extension"));
}

// A free range that gives part of itself stays where it was among the free
// ranges, so the next request is served first fit from its rest again.
TEST_F(Kyra3Test, AFreeRangeThatShrinksKeepsItsPlaceAmongTheFreeRanges) {
	KyraEngine_v3 &e = start();
	std::vector<uint8> pool(6320 + 20 * 16, 0);
	ByteWriter table;
	// No used entries, two free ranges of ten blocks each.
	table.le16(0).le16(2).le16(2).le32(20).le16(2);
	table.le32(0).le32(6320).le16(0).le32(10);
	table.le32(0).le32(6320 + 10 * 16).le16(0).le32(10);
	std::copy(table.bytes().begin(), table.bytes().end(), pool.begin());
	e.updateTableBuffer(pool.data());
	uint8 *a = e.allocTableSpace(pool.data(), 16, 5);
	ASSERT_NE(nullptr, a);
	EXPECT_EQ(6320, a - pool.data());
	uint8 *b = e.allocTableSpace(pool.data(), 16, 6);
	ASSERT_NE(nullptr, b);
	EXPECT_EQ(6320 + 16, b - pool.data()) << "the first range, now at its second block, is still the first free one";
	EXPECT_EQ(18 * 16, e.getTableSize(pool.data()));
}

// The table is full only past 449 entries: with 448 shapes and the free
// range (449 entries) the pool still reports room, and a request it reports
// room for is served; the next one makes 450 entries, and then the pool is
// full.
TEST_F(Kyra3Test, ThePoolTableIsFullOnlyPast449Entries) {
	KyraEngine_v3 &e = start();
	std::vector<uint8> pool(300000, 0);
	ASSERT_TRUE(e.initTableBuffer(pool.data(), (int)pool.size()));
	for (int id = 1; id <= 448; ++id)
		ASSERT_NE(nullptr, e.allocTableSpace(pool.data(), 16, id)) << "shape " << id;
	EXPECT_EQ(449, pool[4] | pool[5] << 8) << "448 used entries and one free range";
	EXPECT_EQ((18355 - 448) * 16, e.getTableSize(pool.data())) << "449 entries are not a full table";
	uint8 *last = e.allocTableSpace(pool.data(), 16, 449);
	ASSERT_NE(nullptr, last) << "a table of 449 entries is not full";
	EXPECT_EQ(6320 + 448 * 16, last - pool.data());
	EXPECT_EQ(last, e.findIdInTable(pool.data(), 449));
	EXPECT_EQ(450, pool[4] | pool[5] << 8);
	EXPECT_EQ(0, e.getTableSize(pool.data())) << "450 entries fill the table";
	EXPECT_EQ(nullptr, e.allocTableSpace(pool.data(), 16, 450));
}

} // namespace

namespace {

// The title menu over a picture: its box covers x 80 to 239, y 150 to
// 197; clicks outside its entries do nothing; the picture comes back.
TEST_F(Kyra3Test, TheTitleMenuBoxTakesClicksOnItsEntriesOnly) {
	KyraEngine_v3 &e = start();
	Kyra::Screen &screen = *e.screen();
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < 320; ++x)
			screen.setPagePixel(0, x, y, (uint8)(1 + (x + y) % 7));
	const uint8 before = screen.getPagePixel(0, 100, 170);
	struct Step {
		int x, y;
		bool quit;
	};
	screen.setFont(1);
	const int fh = screen.getFontHeight();
	ASSERT_GT(fh, 0);
	const std::vector<Step> steps = { { 160, 152, false },             // above the first entry
		                              { 90, 154 + fh, false },          // within 16 pixels of the left edge
		                              { 232, 154 + fh, false },         // and of the right edge
		                              { 160, 154 + 2 * fh + 1, false } };  // entry 2
	size_t next = 0;
	bool boxSeen = false;
	rig.system.setDelayHook([&](uint) {
		if (screen.getPagePixel(0, 80, 150) == 25 && screen.getPagePixel(0, 239, 197) == 26 &&
		    screen.getPagePixel(0, 85, 190) == 22)
			boxSeen = true;
		if (next < steps.size()) {
			const Step &s = steps[next++];
			rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)s.x, (int16)s.y));
			rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)s.x, (int16)s.y));
		}
	});
	EXPECT_EQ(2, e.gui_handleMainMenu());
	EXPECT_EQ(4u, next) << "the three clicks before did nothing";
	EXPECT_TRUE(boxSeen);
	EXPECT_EQ(before, screen.getPagePixel(0, 100, 170)) << "the picture under the box came back";

	// The entry highlighted from the start takes a click at once: the
	// first click returns it.
	int passes = 0;
	rig.system.setDelayHook([&](uint) {
		++passes;
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, (int16)(154 + 1)));
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, (int16)(154 + 1)));
	});
	EXPECT_EQ(0, e.gui_handleMainMenu());
	EXPECT_EQ(1, passes);

	next = steps.size();
	rig.system.setDelayHook([&](uint) {
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, (int16)(154 + 1)));
		rig.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, (int16)(154 + 1)));
	});
	EXPECT_EQ(-1, e.gui_handleMainMenu()) << "a quit in the same pass as a click";
}

} // namespace

namespace {

// A music track plays once on a digital channel; asked again it goes on
// unless forced; a track whose file is missing plays nothing but stays
// the current one, which the update retries.
TEST_F(Kyra3Test, MusicTracksPlayOnceAndAMissingOneIsRetried) {
	KyraEngine_v3 &e = start();
	e.playMusicTrack(0, false);
	const int channel = e.musicChannel();
	ASSERT_NE(-1, channel);
	EXPECT_TRUE(e.soundDigital()->isPlaying(channel));
	EXPECT_EQ(0, e.currentMusicTrack());
	mixPeak(*mixer, 50);
	e.playMusicTrack(0, false);
	EXPECT_EQ(channel, e.musicChannel()) << "the same track goes on";
	e.stopMusicTrack();
	EXPECT_EQ(-1, e.musicChannel());
	EXPECT_EQ(-1, e.currentMusicTrack());

	e.playMusicTrack(1, false);  // BATH1.AUD is not in the package
	EXPECT_EQ(-1, e.musicChannel());
	EXPECT_EQ(1, e.currentMusicTrack());
	EXPECT_TRUE(e.unkUpdate(true));
	EXPECT_EQ(-1, e.musicChannel());
	EXPECT_DEATH(e.playMusicTrack(42, false), "track < ");
	EXPECT_DEATH(e.playMusicTrack(-1, false), "Assertion failed track < _soundListSize && track >= 0");

	// Track 0 ends by itself (0.2 s); the update starts it again.
	e.playMusicTrack(0, false);
	mixPeak(*mixer, 300);
	mixPeak(*mixer, 10);
	EXPECT_FALSE(e.soundDigital()->isPlaying(e.musicChannel()));
	e.unkUpdate(true);
	EXPECT_TRUE(e.soundDigital()->isPlaying(e.musicChannel()));
}

} // namespace

namespace {

// The fonts the later games load at start: a release without one of them
// is broken and says which file it lacks.
TEST(LaterGamesDeathTest, AMissingFontStopsTheStart) {
	struct Case {
		int game;
		const char *font;
	};
	for (const Case &c : { Case{ Kyra::kGameKyra2, "GOLDFONT.FNT" }, Case{ Kyra::kGameKyra3, "6.FNT" },
	                       Case{ Kyra::kGameKyra3, "8FAT.FNT" }, Case{ Kyra::kGameKyra3, "BOOKFONT.FNT" } }) {
		EXPECT_DEATH(
		    {
			    KyraRig rig;
			    rig.game.writeFile(c.font, std::vector<byte>());
			    rig.started(KyraRig::flags(c.game));
		    },
		    std::string("couldn't load font file '") + c.font + "'")
		    << c.font;
	}
}

} // namespace
