// The animation data table: every resource kind loaded from a bundle the
// test writes, the slots it takes, and the rebuild after a restore.

#include <gtest/gtest.h>

#include "common/file.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/part.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>

using namespace CineFixture;

namespace {

// A 16 x 2 image frame: pixel values from a formula.
Bytes framePixels(int seed) {
	// Three has no factor in common with 16, so each row of 16 pixels holds every colour from 0 to
	// 15 exactly once, whatever the seed. A transparent colour is therefore sure to occur in every
	// frame, and different seeds still give different frames.
	Bytes p(32);
	for (int i = 0; i < 32; ++i)
		p[i] = (byte)((i * 3 + seed) & 15);
	return p;
}

// Every test starts with PART01 loaded. The order of its entries is part of the expectations,
// because a slot records the index of the entry it came from: L2202.ANI is 0 and BELL.SPL is 4.
// Add new entries at the end.
class CineAnimTest : public ::testing::Test {
protected:
	void SetUp() override {
		Animation ani;
		// The width is in bytes of a four-plane row: 8 bytes make 16 pixels, and two such rows
		// make the 16 bytes of one frame.
		ani.frameWidth = 8;
		ani.frameHeight = 2;
		ani.frames = { planar4Bytes(framePixels(0), 16, 2), planar4Bytes(framePixels(5), 16, 2), planar4Bytes(framePixels(9), 16, 2) };
		Animation msk;
		msk.frameWidth = 2;
		msk.frameHeight = 1;
		msk.frames = { { 0xF0, 0x0F } };
		Animation seq;
		seq.frameWidth = 1;
		seq.frames = { { 1, 2, 3, 4 } };
		SetFile set;
		SetEntryData nibbles;
		nibbles.width = 2;
		nibbles.height = 1;
		nibbles.type = 1;
		nibbles.data = { 0x12, 0x34 };
		SetEntryData mapped;
		mapped.width = 1;
		mapped.height = 1;
		// Type 5 data starts with a table of 16 colours, here 100 to 115, followed by the pixels
		// as nibbles. The byte 0x2F picks entries 2 and 15, which gives 102 and 115.
		mapped.type = 5;
		for (int i = 0; i < 16; ++i)
			mapped.data.push_back((byte)(100 + i));
		mapped.data.push_back(0x2F);
		SetEntryData planes8;
		planes8.width = 16;
		planes8.height = 1;
		planes8.type = 8;
		// Eight planes of 2 bytes each, one plane after the other: plane 0 is bytes 0 and 1, plane
		// 7 is bytes 14 and 15. The two bits set below should come out as pixel values 128 and 1.
		planes8.data = Bytes(16, 0);
		planes8.data[14] = 0x80; // plane 7 of the first pixel
		planes8.data[1] = 0x01;  // plane 0 of the 16th pixel
		set.entries = { nibbles, mapped, planes8 };
		Bundle part;
		part.entries = {
			packedEntry("L2202.ANI", animationBytes(ani)),
			plainEntry("OBJ.MSK", animationBytes(msk)),
			plainEntry("WALK.SEQ", animationBytes(seq)),
			plainEntry("THINGS.SET", setBytes(set)),
			plainEntry("BELL.SPL", { 9, 8, 7, 6, 5 }),
			plainEntry("ALPHA.ANI", animationBytes(ani)),
			plainEntry("FOO.ANI.SEQ", animationBytes(ani)),
		};
		_rig.game->writeFile("PART01", bundleBytes(part));
		Cine::loadPart("PART01");
	}
	const Cine::AnimDataEntry &slot(int i) const { return Cine::animDataTable[i]; }
	// Copies width * height bytes, which suits animation frames. A mask's buffer is longer than
	// that product, so the tests read masks straight from ptr1 with an explicit length.
	Bytes pixels(int i) const {
		const Cine::AnimDataEntry &a = slot(i);
		return Bytes(a.ptr1, a.ptr1 + a.width * a.height);
	}
	Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
};

TEST_F(CineAnimTest, AnimationsTakeTheFirstFreeSlotsWithTheirColourMasks) {
	Cine::loadResource("L2202.ANI");
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(16, slot(i).width) << i;
		EXPECT_EQ(2, slot(i).widthUnits) << i;
		EXPECT_EQ(Cine::kFrameTypeReserved, slot(i).frameType) << i;
		EXPECT_EQ(2, slot(i).height) << i;
		EXPECT_EQ(0, slot(i).bundleIndex);
		EXPECT_EQ(i, slot(i).frameNumber);
		EXPECT_STREQ("PART01", slot(i).partName);
	}
	EXPECT_EQ(framePixels(5), pixels(1));
	// L2202's first two frames are transparent on colour 0, the rest on 7.
	for (int i = 0; i < 32; ++i) {
		// The mask must be 1 on the transparent pixels and on no others, hence the comparison of
		// two conditions. In frame 0 colour 0 falls at i = 0 and 16; in frame 2 colour 7 falls at
		// i = 10 and 26, since 10 * 3 + 9 = 39 and 39 & 15 = 7.
		EXPECT_EQ(framePixels(0)[i] == 0, slot(0).maskData[i] == 1) << i;
		EXPECT_EQ(framePixels(9)[i] == 7, slot(2).maskData[i] == 1) << i;
	}
	EXPECT_EQ(nullptr, slot(3).ptr1);

	Cine::freeAnimData(1);
	// Freeing a slot that is already empty has to be harmless, and the slot must still count as
	// free afterwards.
	Cine::freeAnimData(1);
	Cine::loadResource("OBJ.MSK");
	ASSERT_NE(nullptr, slot(1).ptr1) << "the freed slot is taken first";
	// A mask frame's width is twice its bytes a row; its buffer holds
	// eight pixels for each byte of the source.
	EXPECT_EQ(4, slot(1).width);
	// A set bit becomes 0 and a clear bit 1: 0xF0 gives four zeros then four ones, and 0x0F the
	// reverse.
	EXPECT_EQ((Bytes { 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0 }), Bytes(slot(1).ptr1, slot(1).ptr1 + 16));
	EXPECT_EQ(nullptr, slot(1).maskData);
}

TEST_F(CineAnimTest, EveryKindIsRecognisedByItsName) {
	EXPECT_EQ(15, Cine::getAnimTransparentColor("ALPHA.ANI"));
	EXPECT_EQ(9, Cine::getAnimTransparentColor("FIN"));
	EXPECT_EQ(0, Cine::getAnimTransparentColor("alpha.ani")) << "the lookup is case-sensitive";
	EXPECT_EQ(0, Cine::getAnimTransparentColor("NOBODY.ANI"));

	Cine::loadResource("FOO.ANI.SEQ");
	// The entry holds three animation frames, so a filled slot 2 shows that it was read as an
	// animation; a sequence takes a single slot.
	EXPECT_EQ(3, Cine::animDataTable[2].ptr1 ? 3 : 0) << "\".ANI\" is tested before \".SEQ\"";
	// The slots must be emptied here, because the checks below expect WALK.SEQ in slot 0 and
	// BELL.SPL in slot 1.
	Cine::freeAnimDataRange(0, 3);

	Cine::loadResource("WALK.SEQ");
	EXPECT_EQ(0, slot(0).frameType);
	EXPECT_EQ((Bytes { 1, 2, 3, 4 }), Bytes(slot(0).ptr1, slot(0).ptr1 + 4)) << "the header is left out";
	// An index of -1 marks a slot with no bundle entry to reload from, which is what keeps
	// sequences out of the rebuild after a restore.
	EXPECT_EQ(-1, slot(0).bundleIndex);

	Cine::loadResource("BELL.SPL");
	EXPECT_EQ(5, slot(1).width);
	EXPECT_EQ(1, slot(1).height);
	EXPECT_EQ((Bytes { 9, 8, 7, 6, 5 }), Bytes(slot(1).ptr1, slot(1).ptr1 + 5));
	EXPECT_EQ(4, slot(1).bundleIndex);

	// Given a slot number, a set spreads its entries over consecutive slots from there: 10, 11 and
	// 12, with frameNumber counting the entries from 0.
	Cine::loadAbs("THINGS.SET", 10);
	EXPECT_EQ(1, slot(10).frameType);
	EXPECT_EQ((Bytes { 1, 2, 3, 4 }), Bytes(slot(10).ptr1, slot(10).ptr1 + 4));
	EXPECT_EQ(5, slot(11).frameType);
	EXPECT_EQ(2, slot(11).width);
	EXPECT_EQ(102, slot(11).ptr1[0]);
	EXPECT_EQ(115, slot(11).ptr1[1]);
	EXPECT_EQ(128, slot(12).ptr1[0]);
	EXPECT_EQ(1, slot(12).ptr1[15]);
	EXPECT_EQ(2, slot(12).frameNumber);

	// These kinds are passed over by loadAbs without a fatal error, and the slot asked for stays
	// empty.
	for (const char *ignored : { "X.H32", "X.AMI", "X.ANI" })
		Cine::loadAbs(ignored, 20);
	EXPECT_EQ(nullptr, slot(20).ptr1);

	Cine::exitRequested = 0;
	// This one name asks the game to quit, where another .PI1 name is a fatal error. The flag is
	// global, so it is cleared again for the tests that follow.
	Cine::loadResource("ECHEC.PI1");
	EXPECT_EQ(1, Cine::exitRequested);
	Cine::exitRequested = 0;
}

TEST_F(CineAnimTest, ARestoreRebuildsEveryFrameIntoItsSavedSlot) {
	Cine::loadResource("WALK.SEQ");   // slot 0, not rebuilt
	Cine::loadResource("L2202.ANI");  // slots 1-3
	Cine::loadResource("OBJ.MSK");    // slot 4
	Cine::loadAbs("THINGS.SET", 20);  // slots 20-22
	// Without a slot number the sample goes to the first free slot, 5, although slots 20 to 22
	// were filled before it.
	Cine::loadResource("BELL.SPL");   // slot 5
	std::vector<Bytes> before;
	for (int i = 0; i < 23; ++i)
		before.push_back(slot(i).ptr1 ? Bytes(slot(i).ptr1, slot(i).ptr1 + slot(i).dataSize) : Bytes());
	const Bytes maskBefore(slot(2).maskData, slot(2).maskData + 32);

	// What the save loader does: empty slots that remember their source.
	for (int i = 0; i < Cine::NUM_MAX_ANIMDATA; ++i) {
		Cine::AnimDataEntry &a = Cine::animDataTable[i];
		// The buffers are deleted directly so that partName, bundleIndex and frameNumber survive
		// in the slot; the rebuild has nothing else to find the data by. Both pointers must be
		// null before the reload, or they would be left dangling.
		delete[] a.ptr1;
		delete[] a.maskData;
		a.ptr1 = a.maskData = nullptr;
		a.reloadFlag = a.bundleIndex != -1;
	}
	Cine::loadResourcesFromSave();
	for (int i : { 1, 2, 3, 4, 5, 20, 21, 22 }) {
		ASSERT_NE(nullptr, slot(i).ptr1) << i;
		EXPECT_EQ(before[i], Bytes(slot(i).ptr1, slot(i).ptr1 + slot(i).dataSize)) << i;
	}
	EXPECT_EQ(nullptr, slot(0).ptr1) << "sequences are not rebuilt";
	// Slot 2 holds the second frame of L2202.ANI. Its mask has to be derived again with the colour
	// that belongs to that frame, not just its pixels.
	EXPECT_EQ(maskBefore, Bytes(slot(2).maskData, slot(2).maskData + 32));
	EXPECT_STREQ("PART01", Cine::currentPartName);
}

// A damaged save may name any entry of the part, and any frame of it: an
// entry before the first or past the last, or a frame past the entry's
// last, leaves its slot empty.
TEST_F(CineAnimTest, ASavedFrameNamingNoEntryOrFrameOfThePartStaysEmpty) {
	Cine::loadResource("L2202.ANI");
	const int16 animation = Cine::findBundleEntry("L2202.ANI");
	ASSERT_GE(animation, 0);
	const struct {
		// The animation has frames 0 to 2, so 3 is the first one past the end. The index -1 is not
		// among the cases because it means that a slot has no source.
		int16 index, frame;
	} cases[] = { { -2, 0 }, { -32768, 0 }, { 30000, 0 }, { animation, 3 }, { animation, 30000 } };
	for (const auto &c : cases) {
		Cine::AnimDataEntry &a = Cine::animDataTable[6];
		a.reloadFlag = true;
		a.bundleIndex = c.index;
		a.frameNumber = c.frame;
		strcpy(a.partName, Cine::currentPartName);
		Cine::loadResourcesFromSave();
		EXPECT_EQ(nullptr, slot(6).ptr1) << c.index << " " << c.frame;
		// The flag is cleared even when nothing could be loaded, so a failed slot is not left
		// waiting for a reload.
		EXPECT_FALSE(a.reloadFlag) << c.index;
	}
	// Its last frame is rebuilt.
	Cine::AnimDataEntry &a = Cine::animDataTable[6];
	a.reloadFlag = true;
	a.bundleIndex = animation;
	a.frameNumber = 2;
	Cine::loadResourcesFromSave();
	EXPECT_NE(nullptr, slot(6).ptr1);
}

// A saved frame from a part bundle the game does not have stays empty; the
// warning is the check of the bundle loader that would have stopped on it.
TEST_F(CineAnimTest, ASavedFrameFromAMissingPartWarnsWithTheBundleLoadersCheck) {
	Cine::loadResource("L2202.ANI");
	Cine::AnimDataEntry &a = Cine::animDataTable[6];
	a.reloadFlag = true;
	a.bundleIndex = Cine::findBundleEntry("L2202.ANI");
	a.frameNumber = 0;
	strcpy(a.partName, "PART09");
	testing::internal::CaptureStderr();
	Cine::loadResourcesFromSave();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(nullptr, slot(6).ptr1);
	// The failed switch to PART09 must leave the part that was loaded before as the current one.
	EXPECT_STREQ("PART01", Cine::currentPartName);
	// The expected text includes the source name and the number 54, so a change to either in the
	// engine's message has to be repeated here.
	EXPECT_NE(std::string::npos, err.find("Assertion failed partFileHandle.isOpen() (engines/cine/part, 54)")) << err;
}

TEST_F(CineAnimTest, DamagedEntriesLoadWhatTheyHold) {
	Animation tooMany;
	tooMany.frameWidth = 8;
	tooMany.frameHeight = 2;
	// The header promises 60000 frames while the data ends after one, so the loader has to count
	// what is there and not trust the header.
	tooMany.declaredFrames = 60000;
	tooMany.frames = { planar4Bytes(framePixels(1), 16, 2) };
	Animation huge;
	// One frame of this size would take 32767 * 32767 bytes, about 1 GB, and the entry holds 4. It
	// must be rejected without taking a slot.
	huge.frameWidth = 0x7FFF;
	huge.frameHeight = 0x7FFF;
	huge.frames = { Bytes(4, 0) };
	SetFile badSet;
	SetEntryData outside;
	outside.width = 4;
	outside.height = 4;
	outside.type = 1;
	outside.data = Bytes(16, 1);
	outside.offsetShift = 100000;
	badSet.entries = { outside };
	Bytes bigSample(70000, 3);
	Bundle part;
	part.entries = {
		plainEntry("MANY.ANI", animationBytes(tooMany)),
		plainEntry("HUGE.ANI", animationBytes(huge)),
		plainEntry("SHORT.ANI", { 1, 2, 3 }),
		plainEntry("BAD.SET", setBytes(badSet)),
		plainEntry("BIG.SPL", bigSample),
	};
	_rig.game->writeFile("PART02", bundleBytes(part));
	Cine::loadPart("PART02");
	testing::internal::CaptureStderr();
	Cine::loadResource("MANY.ANI");
	EXPECT_NE(nullptr, slot(0).ptr1);
	EXPECT_EQ(nullptr, slot(1).ptr1) << "only the frame the entry holds";
	Cine::loadResource("HUGE.ANI");
	Cine::loadResource("SHORT.ANI");
	Cine::loadResource("BAD.SET");
	// Slot 1 is still free after three entries that gave no frame, so the next good resource lands
	// there.
	EXPECT_EQ(nullptr, slot(1).ptr1);
	// Each warning names the entry it is about.
	const std::string warnings = testing::internal::GetCapturedStderr();
	for (const char *expected : { "Animation MANY.ANI declares 60000 frames but holds 1",
	                              "Animation HUGE.ANI declares 1 frames but holds 0",
	                              "Animation entry SHORT.ANI of 3 bytes has no header",
	                              "Frame data of BAD.SET lies outside its entry", "Set entry 0 of BAD.SET cannot be read" })
		EXPECT_NE(std::string::npos, warnings.find(expected)) << expected << "\n" << warnings;
	Cine::loadResource("BIG.SPL");
	// The width is a 16-bit word: 70000 bytes leave 4464, the slot holds
	// 8 bytes for each.
	EXPECT_EQ(4464, slot(1).width);
	// 4464 * 8 = 35712 bytes, so 35711 is the last index of the buffer. The sample is longer than
	// that, so even this byte is filled from it.
	EXPECT_EQ(3, slot(1).ptr1[35711]);
	Cine::loadAbs("BIG.SPL", 300);
	Cine::loadResource("MISSING.ANI");
	// A name that the part does not hold takes no slot and does not end the game.
	EXPECT_EQ(nullptr, slot(2).ptr1);
}

// A header whose frames have no pixels (no width or no rows) still names
// its frames: each takes a slot, so that the resources loaded after it land
// in the slots the scripts count on.
TEST_F(CineAnimTest, FramesWithoutPixelsStillTakeTheirSlots) {
	struct Case {
		const char *name;
		int frameWidth, frameHeight;
	} cases[] = { { "FLAT.ANI", 8, 0 }, { "THIN.ANI", 0, 2 }, { "FLAT.MSK", 2, 0 } };
	Bundle part;
	for (const Case &c : cases) {
		Animation empty;
		empty.frameWidth = c.frameWidth;
		empty.frameHeight = c.frameHeight;
		// Two frames are declared and no frame data is given, which agrees with the header because
		// each frame is 0 bytes long.
		empty.declaredFrames = 2;
		part.entries.push_back(plainEntry(c.name, animationBytes(empty)));
	}
	Animation msk;
	msk.frameWidth = 2;
	msk.frameHeight = 1;
	msk.frames = { { 0xF0, 0x0F } };
	part.entries.push_back(plainEntry("NEXT.MSK", animationBytes(msk)));
	_rig.game->writeFile("PART03", bundleBytes(part));
	Cine::loadPart("PART03");
	for (const Case &c : cases) {
		// Each case needs an empty table, since the checks count slots from 0: two for the frames,
		// then slot 2 for NEXT.MSK.
		Cine::resetAnimDataTable();
		Cine::loadResource(c.name);
		for (int i = 0; i < 2; ++i) {
			EXPECT_NE(nullptr, slot(i).ptr1) << c.name << " frame " << i;
			EXPECT_EQ(i, slot(i).frameNumber) << c.name;
			EXPECT_EQ(c.frameHeight, slot(i).height) << c.name;
		}
		Cine::loadResource("NEXT.MSK");
		EXPECT_EQ(nullptr, slot(3).ptr1) << c.name;
		ASSERT_NE(nullptr, slot(2).ptr1) << c.name << ": the next resource follows both frames";
		EXPECT_EQ(4, slot(2).width) << c.name;
	}
	Cine::resetAnimDataTable();
}

// A plain TEST without the fixture: each case builds its own rig inside the child process.
TEST(CineAnimDeathTest, UnknownKindsAndAFullTableAreFatal) {
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *message;
	};
	const Case cases[] = {
		{ "unknown kind", [] { Cine::loadResource("PICTURE.PI1"); }, "loadResource: Cannot determine type for 'PICTURE.PI1'" },
		{ "unknown absolute kind", [] { Cine::loadAbs("PICTURE.PI1", 3); }, "loadAbs: Cannot determine type for 'PICTURE.PI1'" },
		{ "no free slot", [] {
			  // Takes every slot of the table, so the sample loaded below finds none free. The
			  // sample has to exist in a loaded part, because a name that is not found would
			  // return without looking for a slot.
			  for (int i = 0; i < Cine::NUM_MAX_ANIMDATA; ++i)
				  Cine::reserveFrame(8, 1, 1);
			  Bundle part;
			  part.entries = { plainEntry("S.SPL", { 1 }) };
			  TempDir dir("cine-full");
			  dir.writeFile("P", bundleBytes(part));
			  Common::File::addDefaultDirectory(dir.path().c_str());
			  Cine::loadPart("P");
			  Cine::loadResource("S.SPL");
		  }, "Assertion failed entry != -1 \\(engines/cine/anim, 389\\)" },
	};
	for (const Case &c : cases) {
		// The statement runs in a child process, so a filled table or a changed part does not
		// reach the next case. The message is matched as a regular expression, which is why the
		// parentheses of the assertion text are escaped.
		EXPECT_EXIT({
			Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
			c.act();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
