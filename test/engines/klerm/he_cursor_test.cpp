// The cursors of the HE games from version 70, taken from the program the
// game shipped with: a Windows executable's cursor groups and a Macintosh
// resource fork's colour cursors, through a cache of ten.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "engines/klerm/he/resource_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/he_cursor_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"

#include <chrono>
#include <string>
#include <memory>
#include <vector>

namespace {

// A backend that shows cursors in the game's palette only.
struct NoCursorPaletteSystem : TestSystem {
	bool hasFeature(Feature f) override { return f != kFeatureCursorPalette; }
};

// An HE 70 engine of a game in a folder of its own; never started.
template<class System = TestSystem>
struct CursorRig {
	TempGameDir dir{"klermcursor"};
	System system;
	std::unique_ptr<Klerm::KlermEngine_v70he> e;

	explicit CursorRig(Common::Platform platform = Common::kPlatformWindows, int heversion = 70) {
		Klerm::DetectorResult result = KlermTarget::unstartedGame("game", Klerm::GID_HEGAME, 6, heversion, platform);
		Common::File::addDefaultDirectory(dir.path().c_str());
		e.reset(new Klerm::KlermEngine_v70he(&system, result));
		e->_filenameGenMethod = platform == Common::kPlatformMacintosh ? Klerm::kGenHEMacSpace : Klerm::kGenHEPCFile;
		e->_filenamePattern = "game";
	}
	byte pixel(int x, int y) const { return e->_cursorImage[y * e->_cursor.width + x]; }
};

// An arrow of set pixels on a clear ground.
KlermTest::Picture arrow(int width, int height) {
	KlermTest::Picture p(width, height);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width && x <= y; x++)
			p.at(x, y) = 1;
	return p;
}

TEST(KlermHECursors, AWindowsCursorComesFromItsGroupWithItsHotspot) {
	// The section lies elsewhere in the file than at its address.
	CursorRig<> rig;
	const KlermTest::Picture pic = arrow(32, 32);
	rig.dir.writeFile("game.he3", KlermTest::windowsProgram({{4, 40, 3, 5, pic}, {5, 50, 1, 1, arrow(16, 16)}}, 0x5000, 0x600));
	rig.e->setCursorFromImg(4, 0, 0);
	EXPECT_EQ(32, rig.e->_cursor.width);
	EXPECT_EQ(32, rig.e->_cursor.height);
	EXPECT_EQ(3, rig.e->_cursor.hotspotX);
	EXPECT_EQ(5, rig.e->_cursor.hotspotY);
	int wrong = 0;
	for (int y = 0; y < 32; y++)
		for (int x = 0; x < 32; x++)
			wrong += rig.pixel(x, y) != (pic.at(x, y) ? 254 : 255);
	EXPECT_EQ(0, wrong);
	// A number the program has no cursor for gives an empty one.
	rig.e->setCursorFromImg(9, 0, 0);
	EXPECT_EQ(0, rig.e->_cursor.width);
}

// A section whose stored size runs past the end of the file is still laid
// out at its address: the image the sections make is larger than the file,
// and the bytes the file lacks read as 0.
TEST(KlermHECursors, ASectionStoredPastTheFilesEndIsStillLaidOut) {
	CursorRig<> rig;
	std::vector<byte> program = KlermTest::windowsProgram({{4, 40, 3, 5, arrow(16, 16)}}, 0x5000, 0x600);
	// The one section header follows the 64-byte DOS header, the PE
	// signature, the 20-byte file header and the 224-byte optional header;
	// its raw size stands 16 bytes into it.
	const uint32 rawSizeAt = 64 + 4 + 20 + 224 + 16;
	ASSERT_EQ(program.size() - 0x600, READ_LE_UINT32(&program[rawSizeAt]));
	WRITE_LE_UINT32(&program[rawSizeAt], (uint32)(program.size() - 0x600 + 0x200));
	rig.dir.writeFile("game.he3", program);
	EXPECT_EXIT(
		{
			rig.e->setCursorFromImg(4, 0, 0);
			fprintf(stderr, "%d x %d, hot spot %d %d\n", rig.e->_cursor.width, rig.e->_cursor.height,
			        rig.e->_cursor.hotspotX, rig.e->_cursor.hotspotY);
			exit(0);
		},
		testing::ExitedWithCode(0), "16 x 16, hot spot 3 5");
}

TEST(KlermHECursors, AGroupNamingItsCursorThousandsOfTimesIsReadQuicklyAndBounded) {
	// Each entry of the group adds the cursor once more to the cursor file
	// the group makes: built and read in time near its size.
	{
		CursorRig<> rig;
		KlermTest::WinCursor c{4, 40, 3, 5, arrow(16, 16)};
		c.groupEntries = 20000;
		rig.dir.writeFile("game.he3", KlermTest::windowsProgram({c}));
		const auto start = std::chrono::steady_clock::now();
		rig.e->setCursorFromImg(4, 0, 0);
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
		EXPECT_EQ(16, rig.e->_cursor.width);
		EXPECT_EQ(3, rig.e->_cursor.hotspotX);
		EXPECT_EQ(254, rig.pixel(0, 15));
		EXPECT_EQ(255, rig.pixel(15, 0));
	}
	{
		// 65535 copies of a large cursor would make a file of a gigabyte.
		CursorRig<> rig;
		KlermTest::WinCursor c{4, 40, 0, 0, arrow(256, 256)};
		c.groupEntries = 65535;
		rig.dir.writeFile("game.he3", KlermTest::windowsProgram({c}));
		EXPECT_EXIT(rig.e->setCursorFromImg(4, 0, 0), testing::ExitedWithCode(1),
		            "game.he3: cursor group 4 makes a cursor file too large");
	}
}

// The cursor file image a group makes: its header counts one entry of its
// own, so the first cursor stands one entry behind the last entry and the
// converter steps over those 16 bytes.
TEST(KlermHECursors, AGroupsCursorFileImageHasItsCursorsBehindTheHeader) {
	for (int entries : {1, 2}) {
		CursorRig<> rig;
		KlermTest::WinCursor c{4, 40, 3, 5, arrow(16, 16)};
		c.groupEntries = entries;
		rig.dir.writeFile("game.he3", KlermTest::windowsProgram({c}));
		Klerm::Win32ResExtractor x(rig.e.get());
		byte *data = 0;
		const uint32 size = x.extractResource(4, &data);
		ASSERT_NE(nullptr, data) << entries;
		ASSERT_GE(size, 22u + 16u * entries) << entries;
		EXPECT_EQ(entries, READ_LE_UINT16(data + 4));
		const uint32 first = 22 + 16 * entries;
		const uint32 cursorSize = (size - first) / entries;
		for (int i = 0; i < entries; i++) {
			EXPECT_EQ(first + i * cursorSize, READ_LE_UINT32(data + 6 + 16 * i + 12)) << entries << " " << i;
			EXPECT_EQ(3, READ_LE_UINT16(data + 6 + 16 * i + 4));
			EXPECT_EQ(5, READ_LE_UINT16(data + 6 + 16 * i + 6));
		}
		for (uint32 at = 6 + 16 * entries; at < first; at++)
			EXPECT_EQ(0, data[at]) << at;
		Common::enableEngineDebugLevel("RESOURCE");
		testing::internal::CaptureStdout();
		byte *bitmap = 0, *palette = 0;
		int w = 0, h = 0, hx = 0, hy = 0, key = 0, palSize = 0;
		x.convertIcons(data, size, &bitmap, &w, &h, &hx, &hy, &key, &palette, &palSize);
		const std::string out = testing::internal::GetCapturedStdout();
		Common::disableEngineDebugLevel("RESOURCE");
		EXPECT_NE(std::string::npos, out.find("skipping 16 bytes of garbage at " + std::to_string(6 + 16 * entries)))
			<< out;
		EXPECT_EQ(16, w);
		EXPECT_EQ(254, bitmap[15 * 16]);
		free(bitmap);
		free(data);
	}
}

// Counts its extractions; cursor n is one pixel of value n.
struct CountingExtractor : Klerm::ResExtractor {
	explicit CountingExtractor(Klerm::KlermEngine *vm) : ResExtractor(vm) {}
	uint32 extractResource(int id, byte **data) override {
		extracted.push_back(id);
		*data = (byte *)malloc(1);
		**data = (byte)id;
		return 1;
	}
	int convertIcons(const byte *data, uint32, byte **bitmap, int *width, int *height, int *hotspotX, int *hotspotY,
	                 int *, byte **palette, int *palSize) override {
		*bitmap = (byte *)malloc(1);
		**bitmap = *data;
		*width = *height = 1;
		*hotspotX = *hotspotY = 0;
		*palette = 0;
		*palSize = 0;
		return 1;
	}
	std::vector<int> extracted;
};

TEST(KlermHECursors, TheCacheKeepsTenAndReplacesTheOneFilledFirst) {
	CursorRig<> rig;
	CountingExtractor x(rig.e.get());
	for (int id = 1; id <= 10; id++) {
		rig.system.advanceMillis(10);
		x.setCursor(id);
	}
	// A second use of the first is a cache hit: it stays the oldest.
	x.setCursor(1);
	x.setCursor(1);
	EXPECT_EQ(10u, x.extracted.size());
	EXPECT_EQ(1, rig.pixel(0, 0));
	rig.system.advanceMillis(10);
	x.setCursor(11);
	EXPECT_EQ(11, x.extracted.back());
	EXPECT_EQ(nullptr, x.findCachedCursor(1));
	EXPECT_NE(nullptr, x.findCachedCursor(2));
	EXPECT_NE(nullptr, x.findCachedCursor(11));
}

KlermTest::MacCursor colourCursor(int id) {
	KlermTest::MacCursor c;
	c.id = 1000 + id;
	for (int y = 0; y < 16; y++) {
		c.image[y] = (uint16)(0xFF00 >> (y % 8));
		c.mask[y] = y < 12 ? 0xFFF0 : 0;
	}
	c.hotspotX = 2;
	c.hotspotY = 6;
	c.bitsPerPixel = 4;
	for (int i = 0; i < 256; i++)
		c.pixels.push_back((byte)(i % 16));
	for (int i = 0; i < 16; i++) {
		c.colors.push_back((byte)(i * 16));
		c.colors.push_back((byte)(255 - i * 16));
		c.colors.push_back((byte)i);
	}
	return c;
}

TEST(KlermHECursors, AMacintoshColourCursorComesFromTheResourceFork) {
	struct Case {
		const char *what;
		bool macBinary;
		bool badSize;
	};
	for (const Case &c : {Case{"a bare fork", false, false}, Case{"MacBinary", true, false},
	                      Case{"MacBinary of the wrong size, read as a bare fork", true, true}}) {
		CursorRig<> rig(Common::kPlatformMacintosh, 72);
		std::vector<byte> file = KlermTest::macResourceFork({colourCursor(3)});
		if (c.macBinary)
			file = KlermTest::macBinary(file);
		if (c.badSize)
			file.push_back(0);
		rig.dir.writeFile(c.macBinary && !c.badSize ? "game.bin" : "game", file);
		if (c.badSize) {
			EXPECT_EXIT(rig.e->setCursorFromImg(3, 0, 0), testing::ExitedWithCode(1), "Resource fork is missing") << c.what;
			continue;
		}
		rig.e->setCursorFromImg(3, 0, 0);
		EXPECT_EQ(16, rig.e->_cursor.width) << c.what;
		EXPECT_EQ(2, rig.e->_cursor.hotspotX) << c.what;
		EXPECT_EQ(6, rig.e->_cursor.hotspotY) << c.what;
		// The colour pixels where the mask shows, 255 below its twelfth row.
		EXPECT_EQ(1, rig.pixel(1, 0)) << c.what;
		EXPECT_EQ(5, rig.pixel(5, 3)) << c.what;
		EXPECT_EQ(255, rig.pixel(14, 0)) << c.what;
		EXPECT_EQ(255, rig.pixel(3, 13)) << c.what;
	}
}

TEST(KlermHECursors, WithoutCursorPalettesAMacintoshCursorIsBlackAndWhite) {
	CursorRig<NoCursorPaletteSystem> rig(Common::kPlatformMacintosh, 73);
	rig.dir.writeFile("game", KlermTest::macResourceFork({colourCursor(2)}));
	rig.e->setCursorFromImg(2, 0, 0);
	EXPECT_EQ(15, rig.pixel(0, 0)) << "a set bit";
	EXPECT_EQ(0, rig.pixel(9, 0)) << "a clear bit";
	EXPECT_EQ(255, rig.pixel(0, 13)) << "masked";
}

TEST(KlermHECursors, BadProgramFilesAreClearErrorsOrRefused) {
	{
		CursorRig<> rig;
		rig.dir.writeFile("game.he3", std::vector<byte>{'Z', 'M', 0, 0, 0, 0});
		EXPECT_EXIT(rig.e->setCursorFromImg(1, 0, 0), testing::ExitedWithCode(1), "game.he3: not a Windows library");
	}
	{
		// The resource section cut short of its directory: what the file
		// lacks reads as 0, a directory without the cursor, which is empty.
		CursorRig<> rig;
		std::vector<byte> pe = KlermTest::windowsProgram({{4, 40, 0, 0, arrow(16, 16)}});
		pe.resize(0x420);
		rig.dir.writeFile("game.he3", pe);
		EXPECT_EXIT(
			{
				rig.e->setCursorFromImg(4, 0, 0);
				fprintf(stderr, "%d x %d\n", rig.e->_cursor.width, rig.e->_cursor.height);
				exit(0);
			},
			testing::ExitedWithCode(0), "0 x 0");
	}
	{
		// A section stored past the end of the laid-out image.
		CursorRig<> rig;
		std::vector<byte> pe = KlermTest::windowsProgram({{4, 40, 0, 0, arrow(16, 16)}});
		// The raw position of the one section, 20 bytes into its header
		// behind the DOS header, the PE signature, the file header and the
		// optional header.
		const uint32 rawPositionAt = 64 + 4 + 20 + 224 + 20;
		ASSERT_EQ(0x400u, READ_LE_UINT32(&pe[rawPositionAt]));
		WRITE_LE_UINT32(&pe[rawPositionAt], 0x100000);
		rig.dir.writeFile("game.he3", pe);
		EXPECT_EXIT(rig.e->setCursorFromImg(4, 0, 0), testing::ExitedWithCode(1), "game.he3: premature end");
	}
	{
		CursorRig<> rig(Common::kPlatformMacintosh, 72);
		rig.dir.writeFile("game", KlermTest::macResourceFork({colourCursor(3)}));
		EXPECT_EXIT(rig.e->setCursorFromImg(4, 0, 0), testing::ExitedWithCode(1), "There is no cursor ID #1004");
	}
	{
		// 65536 types whose reference lists of 65536 each lie over one
		// another would be four billion references.
		CursorRig<> rig(Common::kPlatformMacintosh, 72);
		std::vector<byte> fork = KlermTest::macResourceFork({colourCursor(3)});
		const uint32 typeList = READ_BE_UINT32(&fork[4]) + 28;
		fork.resize(fork.size() + 800000, 0);
		WRITE_BE_UINT16(&fork[typeList], 0xFFFF);
		for (uint32 t = 1; t < 0x10000; t++)
			WRITE_BE_UINT16(&fork[typeList + 2 + 8 * t + 4], 0xFFFF);
		rig.dir.writeFile("game", fork);
		EXPECT_EXIT(rig.e->setCursorFromImg(3, 0, 0), testing::ExitedWithCode(1),
		            "game: the resource map names more references than the file holds");
	}
	{
		// No pixels in a byte: the colours are refused, the black-and-white
		// cursor stays.
		CursorRig<> rig(Common::kPlatformMacintosh, 72);
		KlermTest::MacCursor c = colourCursor(3);
		c.boundsWidth = 1;
		rig.dir.writeFile("game", KlermTest::macResourceFork({c}));
		rig.e->setCursorFromImg(3, 0, 0);
		EXPECT_EQ(15, rig.pixel(0, 0));
		EXPECT_EQ(0, rig.pixel(9, 0));
	}
}

// What setting cursor 4 of a small program prints with the resource channel
// on or off at a debug level, and the width of the cursor it gives.
std::string cursorReport(bool channelOn, int debugLevel, int *width) {
	CursorRig<> rig;
	rig.dir.writeFile("game.he3", KlermTest::windowsProgram({{4, 40, 3, 5, arrow(16, 16)}}));
	// The engine declares its channels, all off.
	EXPECT_TRUE(Common::disableEngineDebugLevel("RESOURCE"));
	if (channelOn)
		Common::enableEngineDebugLevel("RESOURCE");
	const int level = gDebugLevel;
	gDebugLevel = debugLevel;
	testing::internal::CaptureStdout();
	rig.e->setCursorFromImg(4, 0, 0);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	Common::disableEngineDebugLevel("RESOURCE");
	*width = rig.e->_cursor.width;
	return out;
}

// The Windows extraction tells what it found on the resource channel: the
// channel alone switches it on, and debug level 9 shows every channel.
TEST(KlermHECursors, TheWindowsExtractionReportsOnTheResourceChannel) {
	struct Case {
		const char *what;
		bool channelOn;
		int level;
	};
	const Case cases[] = {{"the channel on at level 0", true, 0}, {"every channel at level 9", false, 9}};
	for (const Case &c : cases) {
		int width = 0;
		const std::string out = cursorReport(c.channelOn, c.level, &width);
		EXPECT_NE(std::string::npos, out.find("extractCursor(). Found cursor name: 4 [size=")) << c.what << ": " << out;
		EXPECT_EQ(16, width) << c.what;
	}
}

// The converter's report of the bytes it steps over before a cursor image is
// one of the Windows extraction's: it shows on the resource channel alone,
// and not at a debug level without that channel.
TEST(KlermHECursors, TheConvertersReportsAreOnTheResourceChannel) {
	struct Case {
		const char *what;
		bool channelOn;
		int level;
		bool shown;
	};
	const Case cases[] = {{"the channel on at level 0", true, 0, true}, {"the channel off at level 1", false, 1, false}};
	for (const Case &c : cases) {
		int width = 0;
		const std::string out = cursorReport(c.channelOn, c.level, &width);
		// The cursor file image has its first cursor one entry behind the
		// last entry.
		EXPECT_EQ(c.shown, out.find("skipping 16 bytes of garbage at 22") != std::string::npos) << c.what << ": " << out;
		EXPECT_EQ(16, width) << c.what;
	}
}

// An empty Macintosh program file has no resource fork to read.
TEST(KlermHECursors, AnEmptyMacintoshFileHasNoResourceFork) {
	CursorRig<> rig(Common::kPlatformMacintosh, 72);
	rig.dir.writeFile("game", std::vector<byte>());
	EXPECT_EXIT(rig.e->setCursorFromImg(3, 0, 0), testing::ExitedWithCode(1), "Resource fork is missing in file 'game'");
}

// A monochrome cursor wider than 256 pixels that fits the cursor image is
// taken like any other.
TEST(KlermHECursors, AWideWindowsCursorIsTaken) {
	CursorRig<> rig;
	const KlermTest::Picture pic = arrow(264, 8);
	rig.dir.writeFile("game.he3", KlermTest::windowsProgram({{4, 40, 1, 2, pic}}));
	// Run apart: a refused cursor ends the program.
	EXPECT_EXIT(
		{
			rig.e->setCursorFromImg(4, 0, 0);
			fprintf(stderr, "%d x %d, pixels %d %d\n", rig.e->_cursor.width, rig.e->_cursor.height, rig.pixel(0, 7),
			        rig.pixel(263, 0));
			exit(0);
		},
		testing::ExitedWithCode(0), "264 x 8, pixels 254 255");
}

// The cursor code's own limit of 8192 pixels is what stops a cursor too
// large for the cursor image, with the cursor code's message; a cursor of
// no rows has no pixels, however wide it is.
TEST(KlermHECursors, OnlyACursorOfMoreThan8192PixelsStopsTheGameAsTheCursorCodeSays) {
	struct Case {
		const char *what;
		int width, height;
		int exitCode;
		const char *shown;
	};
	const Case cases[] = {
		{"100 x 100 pixels", 100, 100, 1, "grabCursor: grabbed cursor too big"},
		{"9000 columns and no rows", 9000, 0, 0, "9000 x 0"},
	};
	for (const Case &c : cases) {
		CursorRig<> rig;
		rig.dir.writeFile("game.he3",
		                  KlermTest::windowsProgram({{4, 40, 1, 2, KlermTest::Picture(c.width, c.height)}}));
		EXPECT_EXIT(
			{
				rig.e->setCursorFromImg(4, 0, 0);
				fprintf(stderr, "%d x %d\n", rig.e->_cursor.width, rig.e->_cursor.height);
				exit(0);
			},
			testing::ExitedWithCode(c.exitCode), c.shown)
			<< c.what;
	}
}

// Bounds three times as wide as the row bytes make three pixels of two bits
// in each data byte, the last pixel in the lowest bits.
TEST(KlermHECursors, AColourCursorOfThreePixelsAByteIsDecoded) {
	CursorRig<> rig(Common::kPlatformMacintosh, 72);
	KlermTest::MacCursor c = colourCursor(3);
	// 8 row bytes, bounds 24 wide.
	c.boundsWidth = 24;
	rig.dir.writeFile("game", KlermTest::macResourceFork({c}));
	rig.e->setCursorFromImg(3, 0, 0);
	// The first data byte is 0x01: pixels 0 and 1 get 0, pixel 2 gets 1.
	EXPECT_EQ(0, rig.pixel(0, 0));
	EXPECT_EQ(0, rig.pixel(1, 0));
	EXPECT_EQ(1, rig.pixel(2, 0));
	EXPECT_EQ(255, rig.pixel(3, 13)) << "masked";
}


// A cursor image of no columns or no rows is a cursor of that size, as a
// number the program lacks gives an empty one; nothing ends the game.
TEST(KlermHECursors, AWindowsCursorOfNoColumnsOrNoRowsIsAnEmptyCursor) {
	struct Case {
		const char *what;
		int width, height;
		const char *shown;
	};
	const Case cases[] = {{"no rows", 16, 0, "16 x 0"}, {"no columns", 0, 8, "0 x 8"}};
	for (const Case &c : cases) {
		CursorRig<> rig;
		rig.dir.writeFile("game.he3", KlermTest::windowsProgram({{4, 40, 1, 2, KlermTest::Picture(c.width, c.height)}}));
		EXPECT_EXIT(
			{
				rig.e->setCursorFromImg(4, 0, 0);
				fprintf(stderr, "%d x %d\n", rig.e->_cursor.width, rig.e->_cursor.height);
				exit(0);
			},
			testing::ExitedWithCode(0), c.shown)
			<< c.what;
	}
}

// The resource fork's header and map are read with the first cursor and
// kept: the next cursor reports no header again.
TEST(KlermHECursors, TheMacintoshForkHeaderIsReadOnce) {
	CursorRig<> rig(Common::kPlatformMacintosh, 72);
	rig.dir.writeFile("game", KlermTest::macResourceFork({colourCursor(3), colourCursor(4)}));
	const int level = gDebugLevel;
	gDebugLevel = 7;
	testing::internal::CaptureStdout();
	rig.e->setCursorFromImg(3, 0, 0);
	rig.e->setCursorFromImg(4, 0, 0);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	int headers = 0;
	for (size_t at = out.find("got header: data"); at != std::string::npos; at = out.find("got header: data", at + 1))
		headers++;
	EXPECT_EQ(1, headers) << out;
	EXPECT_EQ(16, rig.e->_cursor.width);
}

// A cursor number asked for as its decimal text also finds a group that the
// executable names with that text instead of numbering it.
TEST(KlermHECursors, AWindowsCursorGroupNamedByItsNumberIsFound) {
	CursorRig<> rig;
	// The section at the same place in the file as in memory, so that bytes
	// added at the file's end lie behind the resource directory.
	const uint32 section = 0x400;
	std::vector<byte> pe = KlermTest::windowsProgram({{4, 40, 3, 5, arrow(16, 16)}}, section, section);
	// The group type's directory (one type of cursors before it, one entry
	// each) and its entry, given the name "4" instead of the number 4.
	const uint32 groupDirectory = section + 32 + 16 + 8, groupEntry = groupDirectory + 16;
	ASSERT_EQ(4u, READ_LE_UINT32(&pe[groupEntry]));
	const uint32 nameOffset = (uint32)pe.size() - section;
	pe.push_back(1);
	pe.push_back(0);
	pe.push_back('4');
	pe.push_back(0);
	WRITE_LE_UINT32(&pe[groupEntry], 0x80000000 | nameOffset);
	// One named entry, no numbered ones.
	WRITE_LE_UINT16(&pe[groupDirectory + 12], 1);
	WRITE_LE_UINT16(&pe[groupDirectory + 14], 0);
	rig.dir.writeFile("game.he3", pe);
	rig.e->setCursorFromImg(4, 0, 0);
	EXPECT_EQ(16, rig.e->_cursor.width);
	EXPECT_EQ(3, rig.e->_cursor.hotspotX);
	EXPECT_EQ(5, rig.e->_cursor.hotspotY);
}

// Bounds ten times as wide as the row bytes make ten pixels of no bits in a
// byte: every pixel the mask shows takes colour 0, with the cursor's
// colours, rather than the black-and-white picture.
TEST(KlermHECursors, AColourCursorOfMorePixelsThanBitsInAByteGivesColourZero) {
	CursorRig<> rig(Common::kPlatformMacintosh, 72);
	KlermTest::MacCursor c = colourCursor(3);
	// 8 row bytes, bounds 80 wide.
	c.boundsWidth = 80;
	rig.dir.writeFile("game", KlermTest::macResourceFork({c}));
	rig.e->setCursorFromImg(3, 0, 0);
	EXPECT_EQ(0, rig.pixel(0, 0)) << "a set bit of the black-and-white picture";
	EXPECT_EQ(255, rig.pixel(3, 13)) << "masked";
}

} // End of anonymous namespace
