// The data file's resources at their edges: image lines whose last run is
// too long, the largest program, the backdrop's scroll mark, and the object
// speech numbers of both kinds of speech file, on hand-made files.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/touche/resource.h"
#include "engines/touche/touche.h"
#include "sound/mixer.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/sound_fixtures.h"
#include "test/support/test_system.h"

#include <functional>
#include <vector>

using namespace ToucheFixture;

namespace {

// Each coded image opens with its width and height as little-endian words. A code byte above 191
// is a run: its low six bits are the length and the next byte is the pixel, so 0xC3, 5 gives 5, 5,
// 5. A pixel of 192 or more therefore has to be written as a run of one, as 0xC1, 192 is.
TEST(ToucheResources, ARunLongerThanItsLineEndsAtTheWidthAndTheNextLineTakesTheNextCode) {
	struct Case {
		const char *what;
		Bytes coded;
		Bytes expected;
	} cases[] = {
		// 4 x 2: a run of 6 sevens on the first line stops after 4; the
		// second line starts with the literal 9.
		{ "run cut at the line end", { 4, 0, 2, 0, 0xC6, 7, 9, 0xC3, 5 }, { 7, 7, 7, 7, 9, 5, 5, 5 } },
		{ "literals and an exact run", { 4, 0, 2, 0, 1, 0xC3, 2, 0xC4, 3 }, { 1, 2, 2, 2, 3, 3, 3, 3 } },
		// Codes up to 191 are pixels of their own.
		{ "a code of 191 is a pixel", { 2, 0, 1, 0, 191, 0xC1, 192 }, { 191, 192 } },
	};
	for (const Case &c : cases) {
		byte out[16] = { 0 };
		int w = 0, h = 0;
		ASSERT_TRUE(Touche::decodeImage(c.coded.data(), c.coded.size(), out, sizeof(out), w, h)) << c.what;
		// Cutting the output at w * h checks the decoded size along with the pixels: a wrong width
		// or height makes a vector of another length.
		EXPECT_EQ(Bytes(out, out + w * h), c.expected) << c.what;
	}
}

TEST(ToucheResources, AProgramOfExactlyItsBufferLoadsAndOneByteMoreDoesNot) {
	FixtureGame game = fixtureGame();
	Bytes program = programBytes(fixtureProgram(90));
	// The program has to start out shorter than the buffer, or the resize below would cut its
	// tables off instead of padding it with zeros.
	ASSERT_LT(program.size(), (size_t)Touche::kMaxProgramDataSize);
	program.resize(Touche::kMaxProgramDataSize, 0);
	game.data.resources[{ Touche::kResProgram, 92 }] = program;
	program.push_back(0);
	// The same bytes go in twice, as 92 at exactly the limit and as 93 with one byte more, so the
	// size is the only difference between them. Both are added before the Rig is built from the
	// game.
	game.data.resources[{ Touche::kResProgram, 93 }] = program;
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	e->res_loadProgram(92);
	EXPECT_EQ((uint32)Touche::kMaxProgramDataSize, e->_programDataSize);
	// Loading only fetches the bytes; the tables are filled by this separate step. The single hit
	// box shows that the zero padding behind the real program did not disturb them.
	e->res_decodeProgramData();
	EXPECT_EQ(1u, e->_programHitBoxesTable.size());
	expectWarning([&] { e->res_loadProgram(93); }, "Assertion failed _programDataSize <= kMaxProgramDataSize (");
	// The refused load must not leave the size of program 92 behind, since that would describe
	// data which is no longer the requested program.
	EXPECT_EQ(0u, e->_programDataSize);
}

TEST(ToucheResources, BadResourceRequestsWarnWithTheLoadersAssertions) {
	FixtureGame game = fixtureGame();
	Bytes program = programBytes(fixtureProgram(90));
	program.resize(Touche::kMaxProgramDataSize + 1, 0);
	game.data.resources[{ Touche::kResProgram, 93 }] = program;
	// Two groups with one empty entry each are enough for the engine to pick up the compressed
	// speech file. The assertion on _compressedSpeechIndex below confirms that it did, before the
	// speech group cases depend on it.
	game.speech["TOUCHE.SOG"] = compressedSpeechFileBytes({ { 0, { Bytes() } }, { 1, { Bytes() } } });
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	ASSERT_EQ(0, e->_compressedSpeechIndex);
	e->_speechTextMode = 1;
	struct Case {
		// The loads are stored as closures and run one at a time in the loop, so a speech case
		// sets its group flag just before its own load. The sequence loader's assertion only
		// bounds the index from above, which is why slot -1 is tried for sprites alone.
		const char *what;
		std::function<void()> load;
		const char *warning;
	} cases[] = {
		// The word after the backdrop table is 0 in the fixture's file.
		{ "a table entry of 0", [&] { e->res_getDataOffset(Touche::kResBackdrop, 100, 0); }, "Assertion failed offs != 0 (" },
		{ "sequence slot 7", [&] { e->res_loadSequence(0, 7); }, "Assertion failed index < NUM_SEQUENCES (" },
		{ "sprite slot 7", [&] { e->res_loadSprite(0, 7); }, "Assertion failed index >= 0 && index < NUM_SEQUENCES (" },
		{ "sprite slot -1", [&] { e->res_loadSprite(0, -1); }, "Assertion failed index >= 0 && index < NUM_SEQUENCES (" },
		{ "a program one byte too large", [&] { e->res_loadProgram(93); },
			"Assertion failed _programDataSize <= kMaxProgramDataSize (" },
		{ "speech group 140", [&] { e->_flagsTable[Touche::kFlagSpeechGroup] = 140; e->res_loadSpeechSegment(3); },
			"Assertion failed _flagsTable[617] > 0 && _flagsTable[617] < 140 (" },
		{ "speech group -1", [&] { e->_flagsTable[Touche::kFlagSpeechGroup] = -1; e->res_loadSpeechSegment(3); },
			"Assertion failed _flagsTable[617] > 0 && _flagsTable[617] < 140 (" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		expectWarning(c.load, c.warning);
	}
	// Neither of the out-of-range speech groups may leave speech marked as active.
	EXPECT_FALSE(e->_speechActive);
}

TEST(ToucheResources, EveryLoaderOperationTracesOnTheResourceChannel) {
	FixtureGame game = fixtureGame();
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	byte image[4] = { 1, 2, 64, 3 };
	// The order matters, because all the cases share one engine: the archive is closed and then
	// opened again, and the buffers are freed and then allocated again, so the engine is whole for
	// the cases that follow.
	struct Case {
		const char *name;
		std::function<void()> call;
	} cases[] = {
		{ "res_stopSoundEffect", [&] { e->res_stopSoundEffect(); } },
		{ "res_trimImage", [&] { e->res_trimImage(image, 2, 2); } },
		{ "res_closeArchive", [&] { e->res_closeArchive(); } },
		{ "res_openArchive", [&] { e->res_openArchive(); } },
		{ "res_freeBuffers", [&] { e->res_freeBuffers(); } },
		{ "res_allocateBuffers", [&] { e->res_allocateBuffers(); } },
		// One that already traces, for comparison.
		{ "res_loadSpeech", [&] { e->res_loadSpeech(-1); } },
	};
	// The debug level is global and outlives this test, so it is saved here and put back at the
	// end, together with the channel.
	const int oldLevel = gDebugLevel;
	gDebugLevel = 9;
	Common::enableEngineDebugLevel("Resource");
	for (const Case &c : cases) {
		::testing::internal::CaptureStdout();
		c.call();
		const std::string out = ::testing::internal::GetCapturedStdout();
		// The opening bracket is part of the searched text. Without it, a trace of
		// res_loadSpeechSegment would also count as one of res_loadSpeech.
		EXPECT_NE(std::string::npos, out.find(std::string("ToucheEngine::") + c.name + "(")) << c.name << ": " << out;
	}
	Common::disableEngineDebugLevel("Resource");
	gDebugLevel = oldLevel;
}

// Each line of an image is unpacked by its own loader operation, which traces
// like the others, whichever loader reads the image.
TEST(ToucheResources, EveryImageLineUnpackedTracesOnTheResourceChannel) {
	FixtureGame game = fixtureGame();
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	std::vector<byte> buffer(640 * 48);
	struct Case {
		const char *what;
		std::function<void()> call;
		// The expected number of traces is the height of the fixture image behind each resource,
		// so the arguments given to the image helpers here must match those the fixture game was
		// built with.
		int lines;
	} cases[] = {
		{ "a sprite image", [&] { e->res_loadSpriteImage(12, buffer.data(), (uint32)buffer.size()); }, fixturePanelImage(0).height },
		{ "an icon", [&] { e->res_loadImage(3, e->_objectData); }, fixtureIconImage(3).height },
		{ "a sprite sheet in its slot", [&] { e->res_loadSprite(0, 2); }, spriteSheet(2, 20, 40, 5).height },
	};
	const int oldLevel = gDebugLevel;
	gDebugLevel = 9;
	Common::enableEngineDebugLevel("Resource");
	for (const Case &c : cases) {
		// An image of no lines would match a trace count of 0 and prove nothing.
		ASSERT_GT(c.lines, 0) << c.what;
		::testing::internal::CaptureStdout();
		c.call();
		const std::string out = ::testing::internal::GetCapturedStdout();
		int traced = 0;
		// Each search resumes one character past the last match, so every trace is counted once
		// and the loop ends when no more are found.
		for (size_t at = out.find("ToucheEngine::res_unpackImageLine("); at != std::string::npos;
		     at = out.find("ToucheEngine::res_unpackImageLine(", at + 1))
			++traced;
		EXPECT_EQ(c.lines, traced) << c.what;
	}
	Common::disableEngineDebugLevel("Resource");
	gDebugLevel = oldLevel;
}

TEST(ToucheResources, ASpriteSheetLargerThanEightMegabytesGrowsItsSlotAndLoads) {
	FixtureGame game = fixtureGame();
	Image sheet;
	// 4000 x 2200 is 8,800,000 pixels at one byte each, just over eight megabytes (8,388,608).
	sheet.width = 4000;
	sheet.height = 2200;
	sheet.pixels.assign(sheet.width * sheet.height, 5);
	sheet.pixels[sheet.width * 100 + 7] = 9;
	game.data.resources[{ Touche::kResSpriteImage, 40 }] = imageBytes(sheet);
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	// The flag is set before the load, so that the slot can be compared with the whole, untrimmed
	// sheet.
	e->_flagsTable[Touche::kFlagNoTrim] = 1;
	expectWarning([&] { e->res_loadSprite(40, 2); }, "");
	const Touche::SpriteSlot &slot = e->_spriteSlots[2];
	EXPECT_EQ(4000, slot.bitmapWidth);
	EXPECT_EQ(2200, slot.bitmapHeight);
	EXPECT_EQ(4000u * 2200u, slot.size);
	ASSERT_TRUE(slot.ptr);
	EXPECT_EQ(9, slot.ptr[4000 * 100 + 7]);
	EXPECT_EQ(5, slot.ptr[4000 * 2200 - 1]);
}

TEST(ToucheResources, ASpriteSheetItsCodesCannotFillIsRefusedWithoutGrowingTheSlot) {
	// The sheet is the last thing in the file, so its two code bytes make
	// at most one run of 63 pixels.
	const Bytes run = { 0xFF, 7 };
	// The run code 0xFF has all six length bits set, which gives 63, the longest run there is. A
	// 63 x 1 sheet is filled exactly, while 64 x 1 lacks one pixel.
	struct Case {
		const char *what;
		uint16 width, height;
		bool loads;
	} cases[] = {
		{ "one run's worth", 63, 1, true },
		{ "one pixel more", 64, 1, false },
		{ "a header claiming the largest sheet", 0xFFFF, 0xFFFF, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FixtureGame game = fixtureGame();
		// The header is put together by hand, low byte first, so that it can claim a size its
		// pixels do not back up: a width of 64 becomes 64, 0.
		Bytes sheet = { byte(c.width), byte(c.width >> 8), byte(c.height), byte(c.height >> 8) };
		sheet.insert(sheet.end(), run.begin(), run.end());
		Bytes file = dataFileBytes(game.data);
		// The sheet's offset is the length of the file before the sheet is appended, so it has to
		// be taken first. It goes into entry 41 of the sprite table, at 672 + 41 * 4 = 836.
		const uint32 sheetAt = file.size();
		for (int i = 0; i < 4; ++i)
			file[672 + 41 * 4 + i] = (byte)(sheetAt >> (8 * i));
		file.insert(file.end(), sheet.begin(), sheet.end());
		Rig rig(&toucheTestSystem(), &game);
		Touche::ToucheEngine *e = rig.engine.get();
		// The Rig was built from the unpatched game, so the patched file replaces the data file
		// afterwards, and the archive is closed and reopened for the engine to work from the new
		// one.
		rig.game->writeFile("touche.dat", file);
		e->res_closeArchive();
		e->res_openArchive();
		e->_flagsTable[Touche::kFlagNoTrim] = 1;
		const uint32 sizeBefore = e->_spriteSlots[3].size;
		expectWarning([&] { e->res_loadSprite(41, 3); }, c.loads ? "" : "bytes can code; not loaded");
		const Touche::SpriteSlot &slot = e->_spriteSlots[3];
		if (c.loads) {
			EXPECT_EQ(c.width, slot.bitmapWidth);
			ASSERT_TRUE(slot.ptr);
			// Index 62 is the last of the 63 pixels, so the run reached the end of the line.
			EXPECT_EQ(7, slot.ptr[62]);
		} else {
			// The size claimed by the largest header, 65535 * 65535 = 4,294,836,225, must be
			// turned down before the slot is resized, not after.
			EXPECT_EQ(sizeBefore, slot.size);
		}
	}
}

TEST(ToucheResources, A255InTheBackdropsFirstLineMarksItsScrollableWidthAndBecomes0) {
	FixtureGame game = fixtureGame();
	Image backdrop;
	backdrop.width = 400;
	backdrop.height = 2;
	backdrop.pixels.assign(backdrop.width * backdrop.height, 3);
	// Three marks tell the rule apart: column 300 is the first on the first line, column 350 a
	// later one on the same line, and 400 + 10 lies on the second line.
	backdrop.pixels[300] = 255;
	backdrop.pixels[350] = 255;
	backdrop.pixels[400 + 10] = 255;
	game.data.resources[{ Touche::kResBackdrop, 5 }] = imageBytes(backdrop);
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	e->res_loadBackdrop(5);
	// The mark limits the scrolling only; the backdrop keeps its full width.
	EXPECT_EQ(400, e->_backdropWidth);
	EXPECT_EQ(300, e->_scrollableWidth);
	EXPECT_EQ(0, e->_backdropPixels[300]);
	// Only the first mark of the first line is taken.
	EXPECT_EQ(255, e->_backdropPixels[350]);
	EXPECT_EQ(255, e->_backdropPixels[400 + 10]);
	// Without a mark the whole width scrolls.
	e->res_loadBackdrop(0);
	// The 300 left by the backdrop before must not carry over, so each load has to set the
	// scrollable width anew.
	EXPECT_EQ(kFixtureBackdropWidth, e->_scrollableWidth);
}

// The data file's header sizes the backdrop buffer: a room backdrop that
// fits it loads, a larger one is refused, however small the header's size.
TEST(ToucheResources, TheBackdropBufferHoldsTheHeadersSizeAndALargerBackdropIsRefused) {
	struct Case {
		int width, height;
		bool loads;
	};
	// The header's 64 x 32 makes room for 2048 pixels. What counts is the number of pixels, not
	// the shape: 32 x 64 is 2048 again and fits, 64 x 33 is 2112 and does not.
	const Case cases[] = {
		{ 64, 32, true },    // the header's own size
		{ 32, 64, true },    // as many pixels, another shape
		{ 64, 33, false },   // one line more
		{ 320, 200, false }, // smaller than a screen, larger than the header
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
		FixtureGame game = fixtureGame();
		game.data.backdropWidth = 64;
		game.data.backdropHeight = 32;
		Image backdrop;
		backdrop.width = c.width;
		backdrop.height = c.height;
		backdrop.pixels.assign(c.width * c.height, 9);
		game.data.resources[{ Touche::kResBackdrop, 5 }] = imageBytes(backdrop);
		Rig rig(&toucheTestSystem(), &game);
		Touche::ToucheEngine *e = rig.engine.get();
		expectWarning([&] { e->res_loadBackdrop(5); }, c.loads ? "" : "does not fit");
		// A refused backdrop leaves both dimensions at 0, not at the size it claimed.
		EXPECT_EQ(c.loads ? c.width : 0, e->_backdropWidth);
		EXPECT_EQ(c.loads ? c.height : 0, e->_backdropHeight);
	}
}

// Images and sound effects are read from their own offset on, as far as
// their codes go: the table entry after theirs (0 for an unused number, or
// an offset before theirs when the file does not keep table order) does not
// cut them.
TEST(ToucheResources, ImagesAndSoundsLoadWhateverTheTableEntryAfterTheirsHolds) {
	enum { kIcon = 95, kSprite = 45, kLongSprite = 46, kBackdrop = 95, kSound = 110 };
	FixtureGame game = fixtureGame();
	Image image;
	image.width = 6;
	image.height = 3;
	for (int i = 0; i < 18; ++i)
		image.pixels.push_back((byte)(1 + i));
	// Codes of one byte a pixel, more than the file gives in one read.
	Image longImage;
	longImage.width = 200;
	longImage.height = 150;
	// Neighbouring pixels differ and stay at 150 or below, so no runs form and each pixel is a
	// code of its own: 30,000 bytes of codes.
	for (int i = 0; i < 200 * 150; ++i)
		longImage.pixels.push_back((byte)(1 + i % 150));
	game.data.resources[{ Touche::kResIconImage, kIcon }] = imageBytes(image);
	game.data.resources[{ Touche::kResSpriteImage, kSprite }] = imageBytes(image);
	game.data.resources[{ Touche::kResSpriteImage, kLongSprite }] = imageBytes(longImage);
	game.data.resources[{ Touche::kResBackdrop, kBackdrop }] = imageBytes(image);
	game.data.resources[{ Touche::kResSound, kSound }] = vocSound(2000, 60);
	const Bytes file = dataFileBytes(game.data);
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	Audio::Mixer *mixer = toucheTestSystem().getMixer();
	ASSERT_TRUE(mixer != nullptr);
	struct Resource {
		const char *what;
		uint32 tableOffset;
		int num;
		std::function<bool()> loaded;
	} resources[] = {
		{ "icon", 912, kIcon, [&] {
			 e->res_loadImage(kIcon, e->_objectData);
			 // The icon's first pixel is 1 in the file and is expected 192 higher in _objectData,
			 // as 193.
			 return e->_imageWidth == 6 && e->_imageHeight == 3 && e->_objectData[0] == 1 + 192;
		 } },
		{ "sprite sheet", 672, kSprite, [&] {
			 // The size is cleared first, because the same slot is loaded once for each table
			 // patch: a failed load could otherwise pass on the size left by the one before.
			 e->_spriteSlots[3].bitmapWidth = e->_spriteSlots[3].bitmapHeight = 0;
			 e->res_loadSprite(kSprite, 3);
			 return e->_spriteSlots[3].bitmapWidth == 6 && e->_spriteSlots[3].bitmapHeight == 3;
		 } },
		{ "long sprite sheet", 672, kLongSprite, [&] {
			 e->_flagsTable[Touche::kFlagNoTrim] = 1;
			 e->_spriteSlots[4].bitmapWidth = e->_spriteSlots[4].bitmapHeight = 0;
			 e->res_loadSprite(kLongSprite, 4);
			 e->_flagsTable[Touche::kFlagNoTrim] = 0;
			 const Touche::SpriteSlot &slot = e->_spriteSlots[4];
			 return slot.bitmapWidth == 200 && slot.bitmapHeight == 150 && slot.ptr[200 * 150 - 1] == longImage.pixels.back();
		 } },
		{ "backdrop", 72, kBackdrop, [&] {
			 e->res_loadBackdrop(kBackdrop);
			 return e->_backdropWidth == 6 && e->_backdropHeight == 3 && e->_backdropPixels[5] == 6;
		 } },
		{ "sound effect", 3112, kSound, [&] {
			 mixer->stopAll();
			 // Everything was stopped just before, so an active handle can only come from this
			 // load. The second stop keeps the sound from running on into the next round.
			 e->res_loadSound(1, kSound);
			 const bool playing = mixer->isSoundHandleActive(e->_soundHandle);
			 mixer->stopAll();
			 return playing;
		 } },
	};
	// With afterOwn set, the value is added to the resource's own offset. For an image, 6 bytes in
	// is past the four-byte header and two codes into the pixels, so a loader that stopped at the
	// next entry would cut the image short.
	struct Next {
		const char *what;
		uint32 value;
		bool afterOwn;
	} nexts[] = {
		{ "the next entry is 0", 0, false },
		{ "the next entry lies before", 4, false },
		{ "the next entry lies inside the resource", 6, true },
	};
	for (const Resource &r : resources) {
		for (const Next &n : nexts) {
			// Every round patches a fresh copy. The entry after sprite 45 is that of sprite 46,
			// the long sheet, so a patch left in place would break the long sheet's own rounds.
			Bytes patched = file;
			// This is the position of the entry after the resource's own: for the icon, 912 + 96 *
			// 4 = 1296, with the icon's own entry four bytes before it.
			const uint32 at = r.tableOffset + (r.num + 1) * 4;
			uint32 value = n.value;
			if (n.afterOwn)
				value += READ_LE_UINT32(&patched[at - 4]);
			for (int i = 0; i < 4; ++i)
				patched[at + i] = (byte)(value >> (8 * i));
			rig.game->writeFile("touche.dat", patched);
			e->res_closeArchive();
			e->res_openArchive();
			EXPECT_TRUE(r.loaded()) << r.what << ", " << n.what;
		}
	}
	rig.game->writeFile("touche.dat", file);
	e->res_closeArchive();
	e->res_openArchive();
}

TEST(ToucheResources, SpeechNumbersFrom750AreTheObjectSpeechInBothKindsOfFile) {
	// Entry 10 of the object speech holds a voice, entry 9 none.
	const Bytes ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	struct Case {
		const char *what;
		bool compressed;
	} cases[] = { { "OBJ", false }, { "TOUCHE.SOG, group 0", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FixtureGame game = fixtureGame();
		// Eleven entries, 0 to 10, all empty until the last is filled below. Speech number 760 is
		// entry 760 - 750 = 10, and 759 is the empty entry 9.
		std::vector<Bytes> objectSpeech(11);
		if (c.compressed) {
			objectSpeech[10] = ogg;
			game.speech["TOUCHE.SOG"] = compressedSpeechFileBytes({ { 0, objectSpeech }, { 1, { Bytes() } } });
		} else {
			objectSpeech[10] = vocSound(2000, 60);
			game.speech["OBJ"] = speechFileBytes(objectSpeech);
		}
		Rig rig(&toucheTestSystem(), &game);
		Touche::ToucheEngine *e = rig.engine.get();
		// An index of 0 or -1 shows which kind of speech file the engine settled on, so each case
		// is known to test the path it names.
		ASSERT_EQ(c.compressed ? 0 : -1, e->_compressedSpeechIndex);
		e->_speechTextMode = 1;
		// Group 1 is made current first, so the numbers from 750 have to reach the object speech
		// although another group is selected.
		e->res_loadSpeech(1);
		ASSERT_EQ(1, e->_flagsTable[Touche::kFlagSpeechGroup]);
		e->res_loadSpeechSegment(759);
		// An entry without a voice must not mark speech as active. This is checked before 760 is
		// loaded, while nothing else could have set the flag.
		EXPECT_FALSE(e->_speechActive);
		e->res_loadSpeechSegment(760);
		EXPECT_TRUE(e->_speechActive);
		e->res_stopSpeech();
		EXPECT_FALSE(e->_speechActive);
	}
}

} // End of anonymous namespace

namespace {

TEST(ToucheResources, ASequenceLoadWritesItsSixteenThousandBytesAndLeavesTheRestOfTheSlot) {
	FixtureGame game = fixtureGame();
	game.data.resources[{ Touche::kResSequence, 29 }] = Bytes(Touche::kSequenceReadSize, 0x11);
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	byte *slot = e->_sequenceData[3];
	// The whole slot is filled with a value the sequence does not contain, so any byte written
	// past the sequence's own shows up as a change from 0xAA.
	memset(slot, 0xAA, Touche::kSequenceDataSize);
	e->res_loadSequence(29, 3);
	EXPECT_EQ(29, e->_sequenceSlots[3].seq);
	EXPECT_EQ(0x11, slot[0]);
	EXPECT_EQ(0x11, slot[Touche::kSequenceReadSize - 1]);
	// Only the sequence's own bytes are read: what the slot holds past them
	// stays as it was.
	for (int i = Touche::kSequenceReadSize; i < Touche::kSequenceDataSize; ++i)
		ASSERT_EQ(0xAA, slot[i]) << i;
	// A number past the table reads nothing: the slot keeps the sequence
	// it held.
	expectWarning([&] { e->res_loadSequence(31, 3); }, "Invalid resource number 31 (type 1)");
	// The refused load has to leave both ends of the old sequence, and the filler behind it, as
	// they were.
	EXPECT_EQ(0x11, slot[0]);
	EXPECT_EQ(0x11, slot[Touche::kSequenceReadSize - 1]);
	EXPECT_EQ(0xAA, slot[Touche::kSequenceDataSize - 1]);
}

} // End of anonymous namespace
