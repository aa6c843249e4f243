// IMD videos read frame by frame into the back surface: each kind of
// picture, packed or not, jumps, the sound track kept in step, and the
// headers and frames of damaged videos.

#include <gtest/gtest.h>

#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/imd.h"
#include "engines/gob/inter.h"
#include "engines/gob/video.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "common/events.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

class GobImdTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.startDrawing();
		_rig.giveVariables();
	}

	Gob::ImdPlayer &player() { return *_rig.engine->_imdPlayer; }
	byte back(int x, int y) {
		const Gob::SurfaceDesc *s = _rig.engine->_draw->_backSurface;
		return s->_vidMem[y * s->_width + x];
	}
	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	GobFixture::Rig _rig;
};

// Bytes of n values from first on.
Bytes run(int n, int first) {
	Bytes b;
	for (int i = 0; i < n; i++)
		b.push_back((byte)(first + i));
	return b;
}

// An 8 x 4 video at (10, 20), a frame of every kind.
TEST_F(GobImdTest, EachKindOfFrameDrawsItsPixels) {
	ImdVideo v;
	v.x = 10;
	v.y = 20;
	v.width = 8;
	v.height = 4;
	Bytes sparse, sparseHalf;
	for (int r = 0; r < 4; r++) {
		const Bytes row = sparseRow({ { 2, { (byte)(40 + r), (byte)(41 + r) } }, { 4, {} } });
		sparse.insert(sparse.end(), row.begin(), row.end());
	}
	for (int r = 0; r < 2; r++) {
		const Bytes row = sparseRow({ { 5, {} }, { 0, { (byte)(70 + r), (byte)(72 + r), (byte)(74 + r) } } });
		sparseHalf.insert(sparseHalf.end(), row.begin(), row.end());
	}
	Bytes quarter;
	for (int r = 0; r < 4; r++) {
		quarter.push_back((byte)(50 + 2 * r));
		quarter.push_back((byte)(51 + 2 * r));
	}
	const Bytes packedPixels = run(32, 100);
	Bytes packed = packLzss(packedPixels);
	v.frames = {
		imdPicture(2, run(32, 1)),         // 0: whole
		imdPicture(1, sparse),             // 1: columns 2 and 3 of each row
		imdPicture(0x42, quarter),         // 2: quarter width
		imdPicture(0x22, run(16, 60)),     // 3: half height
		imdPicture(0x03, sparseHalf),      // 4: sparse, half height
		imdPicture(0x82, packed),          // 5: packed, whole
		imdBigPicture(2, run(32, 140)),    // 6: announced by 0xFFFC
		imdEmpty(),                        // 7: nothing
		imdEnd(),
	};
	_rig.game->writeFile("video.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("video.imd", -1, -1, 0, 0));
	EXPECT_EQ(9u, _rig.engine->_inter->variable(7));

	struct Case {
		int frame;
		uint16 result;
		// Pixels of the video's rectangle: (column, row) = value.
		std::vector<std::vector<int>> pixels;
	} cases[] = {
		{ 0, 2, { { 0, 0, 1 }, { 7, 0, 8 }, { 0, 1, 9 }, { 7, 3, 32 } } },
		{ 1, 1, { { 2, 0, 40 }, { 3, 0, 41 }, { 1, 0, 2 }, { 4, 0, 5 }, { 2, 3, 43 }, { 7, 3, 32 } } },
		{ 2, 0x42, { { 0, 0, 50 }, { 3, 0, 50 }, { 4, 0, 51 }, { 7, 0, 51 }, { 0, 3, 56 }, { 7, 3, 57 } } },
		{ 3, 0x22, { { 0, 0, 60 }, { 0, 1, 60 }, { 7, 1, 67 }, { 0, 2, 68 }, { 7, 3, 75 } } },
		// Five skipped, three copied, each row twice.
		{ 4, 0x03, { { 4, 0, 60 + 4 }, { 5, 0, 70 }, { 6, 1, 72 }, { 7, 1, 74 }, { 5, 2, 71 }, { 7, 3, 75 } } },
		{ 5, 0x82, { { 0, 0, 100 }, { 7, 1, 115 }, { 7, 3, 131 } } },
		{ 6, 0x0001 | 2, { { 0, 0, 140 }, { 7, 3, 171 } } },
		{ 7, 0x0800, { { 0, 0, 140 }, { 7, 3, 171 } } },
		{ 8, 0x8000, { { 0, 0, 140 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frame);
		EXPECT_EQ(c.result, player().readFrame(player()._imd, (int16)c.frame));
		for (const auto &p : c.pixels)
			EXPECT_EQ(p[2], back(10 + p[0], 20 + p[1])) << p[0] << "," << p[1];
		// Nothing outside the video's rectangle.
		EXPECT_EQ(0, back(9, 20));
		EXPECT_EQ(0, back(18, 23));
		EXPECT_EQ(0, back(10, 24));
	}

	// The same file again (any case, after a path) stays open; frame 1 is
	// found behind frame 0; -1 closes it.
	Gob::ImdFile *open = player()._imd;
	ASSERT_EQ(1, player().openImd("C:\\VIDEOS\\VIDEO.IMD", 30, 40, 0, 0));
	EXPECT_EQ(open, player()._imd);
	EXPECT_EQ(30, player()._posX);
	player().seekImdFrame(open, 1, 0);
	EXPECT_EQ(1, player().readFrame(open, 1));
	EXPECT_EQ(0, player().openImd("video.imd", -1, -1, -1, 0));
	EXPECT_EQ(nullptr, player()._imd);
}

TEST_F(GobImdTest, SparseAndHalfHeightRowsKeepTheirCountsAndTheSurface) {
	// A video wider than a sparse run's 128 pixels, and one five rows high.
	struct Case {
		const char *what;
		int16 width, height;
		byte type;
		Bytes data;
		std::vector<std::vector<int>> pixels;  // column, row, value
	} cases[] = {
		// 0x85 copies six, 0x05 skips six, 0x7F skips 128.
		{ "sparse counts", 140, 1, 1, join({ Bytes({ 0x85 }), run(6, 1), Bytes({ 0x05, 0x7F, 0x80, 9 }) }),
		  { { 5, 0, 6 }, { 6, 0, 0 }, { 11, 0, 0 }, { 139, 0, 0 }, { 140, 0, 0 } } },
		// A run longer than its row copies what fits; the next control byte
		// is the first it did not copy (25: a skip over the whole row).
		{ "a run cut at the row's end", 8, 2, 1, join({ Bytes({ 0x02, 0x87 }), run(8, 20), Bytes({ 0x87 }), run(8, 30) }),
		  { { 3, 0, 20 }, { 7, 0, 24 }, { 0, 1, 0 }, { 2, 1, 0 } } },
		{ "half height of five rows", 4, 5, 2 | 0x20, run(12, 1),
		  { { 0, 0, 1 }, { 0, 1, 1 }, { 3, 3, 8 }, { 0, 4, 9 }, { 3, 4, 12 }, { 0, 5, 0 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_rig.engine->_video->fillRect(_rig.engine->_draw->_backSurface, 0, 0, 319, 199, 0);
		ImdVideo v;
		v.y = 100;
		v.width = c.width;
		v.height = c.height;
		v.frames = { imdPicture(c.type, c.data) };
		_rig.game->writeFile("rows.imd", writeImd(v));
		ASSERT_EQ(1, player().openImd("rows.imd", -1, -1, 0, 0));
		player().readFrame(player()._imd, 0);
		for (const auto &p : c.pixels)
			EXPECT_EQ(p[2], back(p[0], 100 + p[1])) << p[0] << "," << p[1];
		player().closeImd();
	}
	// A video partly off the surface draws what lies on it.
	ImdVideo off;
	off.x = 316;
	off.y = 198;
	off.width = 8;
	off.height = 4;
	off.frames = { imdPicture(2, run(32, 1)), imdPicture(1, join({ Bytes({ 0x87 }), run(8, 50) })) };
	_rig.game->writeFile("off.imd", writeImd(off));
	ASSERT_EQ(1, player().openImd("off.imd", -1, -1, 0, 0));
	player().readFrame(player()._imd, 0);
	EXPECT_EQ(4, back(319, 198));
	EXPECT_EQ(12, back(319, 199));
	player().readFrame(player()._imd, 1);
	EXPECT_EQ(53, back(319, 198));
	player().closeImd();
}

TEST_F(GobImdTest, AJumpContinuesAtItsFrameAndOneToItselfEndsTheVideo) {
	ImdVideo v;
	v.width = 2;
	v.height = 1;
	v.frames = { imdPicture(2, { 1, 1 }), imdJump(3), imdPicture(2, { 2, 2 }), imdPicture(2, { 3, 3 }), imdJump(4) };
	_rig.game->writeFile("jump.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("jump.imd", -1, -1, 0, 0));
	Gob::ImdFile *imd = player()._imd;
	player().readFrame(imd, 0);
	EXPECT_EQ(0x0200 | 2, player().readFrame(imd, 1));
	EXPECT_EQ(3, back(0, 0));
	EXPECT_EQ(4, imd->curFrame);
	std::string w = warningsOf([&] { EXPECT_EQ(0x8000, player().readFrame(imd, 4)); });
	EXPECT_NE(std::string::npos, w.find("jumps back to itself")) << w;
	// An end marker where a jump arrives drops the flags gathered and the
	// frame goes on; without a jump it ends the video.
	ImdVideo ends = v;
	ends.frames = { imdPicture(2, { 1, 1 }), imdJump(2), join({ imdEnd(), imdPicture(2, { 5, 5 }) }),
	                imdPicture(2, { 6, 6 }) };
	_rig.game->writeFile("ends.imd", writeImd(ends));
	ASSERT_EQ(1, player().openImd("ends.imd", -1, -1, 0, 0));
	imd = player()._imd;
	player().readFrame(imd, 0);
	EXPECT_EQ(0x8000 | 2, player().readFrame(imd, 1));
	EXPECT_EQ(5, back(0, 0));
	EXPECT_EQ(3, imd->curFrame);
	EXPECT_EQ(0x8000, player().readFrame(imd, 2));
	// Without a frame table a later frame is out of reach.
	ImdVideo old = v;
	old.format = 2;
	old.frames = { imdPicture(2, { 1, 1 }), imdPicture(2, { 2, 2 }), imdPicture(2, { 3, 3 }) };
	_rig.game->writeFile("old.imd", writeImd(old));
	ASSERT_EQ(1, player().openImd("old.imd", -1, -1, 0, 0));
	EXPECT_DEATH(player().seekImdFrame(player()._imd, 2, 0), "old.imd: Frame 2 is not directly accessible");
	// With no sound it is reached by reading the frames before it.
	player().seekImdFrame(player()._imd, 2, 0, true);
	EXPECT_EQ(3, back(1, 0));
}

TEST_F(GobImdTest, AnEndMarkersLongSkipGoesForwardEvenPastTwoGigabytes) {
	// 0xFFF3 with a length of 0xFFFFFFFA: the bytes skipped lie past the end
	// of the file, never 6 bytes back on the marker itself.
	const Bytes endSkip = { 0xF3, 0xFF, 0xFA, 0xFF, 0xFF, 0xFF };
	ImdVideo v;
	v.width = 2;
	v.height = 1;
	v.frames = { join({ endSkip, imdPicture(2, { 5, 5 }) }), imdPicture(2, { 6, 6 }) };
	_rig.game->writeFile("skip.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("skip.imd", -1, -1, 0, 0));
	Gob::ImdFile *imd = player()._imd;
	const int32 marker = imd->firstFrameOffset;
	EXPECT_EQ(0x8000, player().readFrame(imd, 0));
	EXPECT_GE(_rig.engine->_dataIO->getDataPos(imd->handle), marker + 6);
	player().closeImd();

	// Where a jump arrives an end marker lets the frame go on: a skip back
	// onto the marker would read it for ever.
	ImdVideo jump = v;
	jump.frames = { imdPicture(2, { 1, 1 }), imdJump(2), join({ endSkip, imdPicture(2, { 5, 5 }) }),
	                imdPicture(2, { 6, 6 }) };
	_rig.game->writeFile("skipjump.imd", writeImd(jump));
	ASSERT_EQ(1, player().openImd("skipjump.imd", -1, -1, 0, 0));
	imd = player()._imd;
	player().readFrame(imd, 0);
	EXPECT_EXIT(
	    {
		    alarm(5);
		    player().readFrame(imd, 1);
		    exit(0);
	    },
	    ::testing::ExitedWithCode(0), "");
}

TEST_F(GobImdTest, AnEndMarkerWhereAJumpArrivesDropsTheRectangleFlagsAsWell) {
	// Frame 1 jumps to frame 2, which starts with an end marker and goes on
	// with its picture: the marker leaves exactly the end flag, and the
	// frame's rectangle is not counted again after it.
	struct Case {
		const char *file;
		bool common;
		bool own;
	};
	const Case cases[] = { { "common.imd", true, false }, { "ownrect.imd", false, true } };
	for (const Case &c : cases) {
		ImdVideo v;
		v.width = 2;
		v.height = 1;
		if (c.common) {
			v.commonRects = 1;
			v.commonWidth = 2;
			v.commonHeight = 1;
		}
		if (c.own)
			v.frameRects = { { -1, -1, -1, -1 }, { 0, 0, 1, 0 }, { 0, 0, 1, 0 }, { 0, 0, 1, 0 } };
		v.frames = { imdPicture(2, { 1, 1 }), imdJump(2), join({ imdEnd(), imdPicture(2, { 5, 5 }) }),
		             imdPicture(2, { 6, 6 }) };
		_rig.game->writeFile(c.file, writeImd(v));
		ASSERT_EQ(1, player().openImd(c.file, -1, -1, 0, 0)) << c.file;
		Gob::ImdFile *imd = player()._imd;
		player().readFrame(imd, 0);
		EXPECT_EQ(0x8000 | 2, player().readFrame(imd, 1)) << c.file;
		EXPECT_EQ(5, back(0, 0)) << c.file;
		player().closeImd();
	}
}

TEST_F(GobImdTest, AnOpenVideoHoldsItsTargetSurfaceUntilItIsClosed) {
	// The drawing component may let its sprite go while the video stays
	// open (a new screen set up between two scripts' frames): the video's
	// own reference keeps the surface it draws into alive.
	ImdVideo v;
	v.width = 2;
	v.height = 1;
	v.frames = { imdPicture(2, { 1, 1 }), imdPicture(2, { 2, 2 }) };
	_rig.game->writeFile("held.imd", writeImd(v));
	struct Case {
		int16 flags;
		int16 slot;
	};
	for (const Case &c : { Case{ 0, 21 }, Case{ 0x80, 20 } }) {
		SCOPED_TRACE(c.slot);
		Gob::SurfaceDesc *target = _rig.engine->_draw->sprite(c.slot);
		ASSERT_NE(nullptr, target);
		const uint32 before = target->refCount();
		ASSERT_EQ(1, player().openImd("held.imd", -1, -1, 0, c.flags));
		EXPECT_EQ(target, player()._imd->surface);
		EXPECT_EQ(before + 1, target->refCount());
		player().closeImd();
		EXPECT_EQ(before, target->refCount());
	}
}

TEST_F(GobImdTest, AVideoCutShortWarnsAndEndsWhereItsFramesStop) {
	ImdVideo v;
	v.width = 2;
	v.height = 1;
	v.frames = { imdPicture(2, { 1, 1 }), imdPicture(2, { 2, 2 }), imdPicture(2, { 3, 3 }) };
	const Bytes whole = writeImd(v);
	// The frames, then the table of their three offsets, end the file.
	const size_t tableAt = whole.size() - 3 * 4;
	const size_t lastFrameAt = tableAt - v.frames[2].size();
	// Each case has a file of its own: the player keeps a video of the
	// same name open.
	struct Case {
		const char *file;
		size_t size;
		uint16 lastResult;
		const char *lastWarning;
	};
	const Case cases[] = {
		{ "table.imd", tableAt + 6, 2, "table.imd: the frame table runs past the end of the file: 1 of its 3 frames" },
		{ "cut.imd", lastFrameAt + 4, 2, "cut.imd: frame 2 runs past the end of the file: 2 of its" },
		{ "missing.imd", lastFrameAt, 0x8000, "missing.imd: frame 2 lies past the end of the file" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		_rig.game->writeFile(c.file, Bytes(whole.begin(), whole.begin() + c.size));
		std::string w = warningsOf([&] { ASSERT_EQ(1, player().openImd(c.file, -1, -1, 0, 0)); });
		Gob::ImdFile *imd = player()._imd;
		w += warningsOf([&] {
			EXPECT_EQ(2, player().readFrame(imd, 0));
			EXPECT_EQ(2, player().readFrame(imd, 1));
			EXPECT_EQ(2, back(1, 0));
			EXPECT_EQ(c.lastResult, player().readFrame(imd, 2));
		});
		EXPECT_NE(std::string::npos, w.find(c.lastWarning)) << w;
		if (c.size <= tableAt) {
			EXPECT_NE(std::string::npos, w.find("0 of its 3 frames are placed")) << w;
		}
	}
	// A frame the cut table cannot place is past the end: seeking to it
	// ends the video instead of showing the first frame again.
	_rig.game->writeFile("seek.imd", Bytes(whole.begin(), whole.begin() + tableAt + 4));
	warningsOf([&] { ASSERT_EQ(1, player().openImd("seek.imd", -1, -1, 0, 0)); });
	std::string w = warningsOf([&] { EXPECT_EQ(0x8000, player().readFrame(player()._imd, 2) & 0x8000); });
	EXPECT_NE(std::string::npos, w.find("frame 2 lies past the end of the file")) << w;
	// The frames asked for after it end the video too, without a warning
	// each.
	w = warningsOf([&] { EXPECT_EQ(0x8000, player().readFrame(player()._imd, 2) & 0x8000); });
	EXPECT_EQ("", w);
}

TEST_F(GobImdTest, FrameRectanglesCutShortLeaveTheLastFramesAtTheVideosPlace) {
	ImdVideo v;
	v.width = 2;
	v.height = 1;
	v.frames = { imdPicture(2, { 1, 1 }), imdPicture(2, { 2, 2 }), imdPicture(2, { 3, 3 }) };
	v.frameRects = { { -1, -1, -1, -1 }, { 4, 0, 5, 0 }, { 6, 0, 7, 0 } };
	Bytes file = writeImd(v);
	// The rectangles end the file: the last one is cut off.
	file.resize(file.size() - 8);
	_rig.game->writeFile("rects.imd", file);
	std::string w = warningsOf([&] { ASSERT_EQ(1, player().openImd("rects.imd", -1, -1, 0, 0)); });
	EXPECT_NE(std::string::npos, w.find("rects.imd: the frame rectangles run past the end of the file: 2 of its 3 frames"))
	    << w;
	Gob::ImdFile *imd = player()._imd;
	for (int16 frame = 0; frame < 3; frame++)
		player().readFrame(imd, frame);
	EXPECT_EQ(2, back(4, 0));
	EXPECT_EQ(2, back(5, 0));
	// Frame 2 is drawn whole where the video stands.
	EXPECT_EQ(3, back(0, 0));
	EXPECT_EQ(3, back(1, 0));
	EXPECT_EQ(0, back(6, 0));
}

TEST_F(GobImdTest, DamagedHeadersAreRefusedWithAWarning) {
	struct Case {
		const char *what;
		std::function<void(ImdVideo &)> damage;
		const char *warning;
	} cases[] = {
		{ "a first word of 1", [](ImdVideo &v) { v.word0 = 1; }, "BAD.IMD: Version incorrect (1,4)" },
		{ "version 1", [](ImdVideo &v) { v.format = 1; }, "Version incorrect (0,1)" },
		{ "two common rectangles", [](ImdVideo &v) { v.commonRects = 2; }, "More than one standard coordinate quad found (2)" },
		{ "41 slices", [](ImdVideo &v) { v.sound = true; v.rate = 8000; v.sliceBytes = 800; v.sliceCount = 41; },
		  "More than 40 sound slices found (41)" },
		// 2205 slices a second last no millisecond each; none at all
		// divide by 0.
		{ "slices of no millisecond", [](ImdVideo &v) { v.sound = true; v.rate = 22050; v.sliceBytes = 10; v.sliceCount = 2; },
		  "cannot be played" },
		{ "slices of no bytes", [](ImdVideo &v) { v.sound = true; v.rate = 22050; v.sliceBytes = 0; v.sliceCount = 2; },
		  "cannot be played" },
		{ "a rate of 0", [](ImdVideo &v) { v.sound = true; v.rate = 0; v.sliceBytes = 100; v.sliceCount = 2; },
		  "cannot be played" },
		{ "buffers of gigabytes", [](ImdVideo &v) { v.sizes = v.longSizes = true; v.frameDataCapacity = 0x7FFFFFFF; },
		  "Frame buffers of" },
		// Small buffers, but the wide mode would make a surface of 600 MB.
		{ "frames of 24947x25454 pixels", [](ImdVideo &v) { v.width = 24947; v.height = 25454; v.sizes = true;
		                                                    v.frameDataCapacity = v.videoBufferCapacity = 10; },
		  "Frames of 24947x25454 pixels asked for" },
		{ "frames 2049 pixels tall", [](ImdVideo &v) { v.height = 2049; v.sizes = true;
		                                              v.frameDataCapacity = v.videoBufferCapacity = 10; },
		  "Frames of 2x2049 pixels asked for" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ImdVideo v;
		v.width = v.height = 2;
		v.frames = { imdPicture(2, { 1, 1, 1, 1 }) };
		c.damage(v);
		_rig.game->writeFile("bad.imd", writeImd(v));
		const std::string w = warningsOf([&] { EXPECT_EQ(0, player().openImd("BAD", -1, -1, 0, 0)); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
		EXPECT_EQ(nullptr, player()._imd);
	}
	const std::string w = warningsOf([&] { EXPECT_EQ(0, player().openImd("nothere", -1, -1, 0, 0)); });
	EXPECT_NE(std::string::npos, w.find("Can't open IMD \"nothere.IMD\"")) << w;

	// A frame larger than its buffer is cut to it; the next frame is found.
	ImdVideo big;
	big.width = big.height = 2;
	big.sizes = true;
	big.frameDataCapacity = 10;
	big.videoBufferCapacity = 10;
	big.frames = { imdPicture(2, Bytes(600, 7)), imdPicture(2, { 8, 8, 8, 8 }) };
	_rig.game->writeFile("big.imd", writeImd(big));
	ASSERT_EQ(1, player().openImd("big.imd", -1, -1, 0, 0));
	EXPECT_NE(std::string::npos, warningsOf([&] { player().readFrame(player()._imd, 0); }).find("does not fit"));
	EXPECT_EQ(7, back(1, 1));
	player().readFrame(player()._imd, 1);
	EXPECT_EQ(8, back(1, 1));
	player().closeImd();
}

TEST_F(GobImdTest, TheSoundTrackStartsWithItsSlicesAndLateFramesAreShownWithoutWaiting) {
	// -22050 Hz, 1470 bytes a slice, -3 slices: 22050 Hz, 2 slices, 66 ms.
	ImdVideo v;
	v.width = v.height = 2;
	v.sound = true;
	v.rate = -22050;
	v.sliceBytes = 1470;
	v.sliceCount = -3;
	Bytes loud(1470, 250);
	v.frames = { join({ imdAllSlices(join({ loud, loud })), imdPicture(2, { 1, 1, 1, 1 }) }) };
	for (int i = 1; i < 8; i++)
		v.frames.push_back(join({ imdSlice(loud), imdPicture(2, Bytes(4, (byte)(1 + i))) }));
	_rig.game->writeFile("sound.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("sound.imd", -1, -1, 0, 0));
	EXPECT_EQ(22050, player()._soundRate);
	EXPECT_EQ(1470, player()._sliceBytes);
	EXPECT_EQ(2, player()._sliceCount);
	EXPECT_EQ(66, player()._sliceMillis);
	EXPECT_EQ(1, player()._soundState);

	Gob::Util &util = *_rig.engine->_util;
	Gob::ImdFile *imd = player()._imd;
	player().readFrame(imd, 0);
	EXPECT_EQ(2, player()._soundState);
	EXPECT_TRUE(_rig.mixer->isSoundHandleActive(player()._streamHandle));
	// Frame 1 waits for its time: 66 ms after the start.
	const uint32 start = util.getTime();
	player().readFrame(imd, 1);
	EXPECT_GE(util.getTime() - start, 60u);
	// Frame 2 due 200 ms ago: three frames are shown without waiting, with
	// a warning for four.
	player()._soundStart = util.getTime() - (2 * 66 + 200);
	std::string w = warningsOf([&] { player().readFrame(imd, 2); });
	EXPECT_NE(std::string::npos, w.find("IMD A/V sync broken, skipping 4 frame(s)")) << w;
	EXPECT_EQ(3, player()._lateFrames);
	const uint32 late = util.getTime();
	for (int i = 3; i < 6; i++)
		player().readFrame(imd, (int16)i);
	EXPECT_LT(util.getTime() - late, 10u);
	EXPECT_EQ(0, player()._lateFrames);
	EXPECT_EQ(6, back(0, 0));
	// The last frame ends the track.
	player().readFrame(imd, 6);
	player().readFrame(imd, 7);
	EXPECT_EQ(nullptr, player()._stream);
	player().closeImd();
}

// A range of frames, in the wide mode that plays them: decoded into the
// video's own surface and copied to the front surface at its place, until
// Escape, which the scripts then see with variables 0 and 57.
TEST_F(GobImdTest, ARangePlaysOnTheFrontSurfaceUntilEscape) {
	_rig.engine->_global->_videoMode = 0x14;
	ImdVideo v;
	v.format = 3;  // no frame table: going back reads up to the frame
	v.width = 4;
	v.height = 2;
	for (int i = 0; i < 6; i++)
		v.frames.push_back(imdPicture(2, Bytes(8, (byte)(10 + i))));
	_rig.game->writeFile("range.imd", writeImd(v));
	const Gob::SurfaceDesc *front = _rig.engine->_draw->_frontSurface;
	auto frontAt = [&](int x, int y) { return front->_vidMem[y * front->_width + x]; };

	// Frames 1 to 3 of it at (50, 60); then back from the last frame.
	player().playRange("range.imd", 50, 60, 1, 4, false, true);
	EXPECT_EQ(13, frontAt(53, 61));
	EXPECT_EQ(nullptr, player()._imd);
	player().playRange("range.imd", 50, 60, 0, -2, false, true);
	EXPECT_EQ(14, frontAt(50, 60)) << "frames 5 and 4 after the whole video";

	_rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	_rig.engine->_inter->writeVariable(57, 3);
	// The buttons the scripts see are those of the poll that saw Escape.
	_rig.engine->_game->_buttonState = 2;
	_rig.engine->_inter->writeVariable(4, 9);
	player().playRange("range.imd", 50, 60, 0, 0, false, true);
	EXPECT_EQ(0u, _rig.engine->_inter->variable(4));
	EXPECT_EQ(0x11Bu, _rig.engine->_inter->variable(0));
	EXPECT_EQ((uint32)-1, _rig.engine->_inter->variable(57));
	EXPECT_EQ(0, frontAt(50, 60)) << "the screen cleared";
}

// A damaged header may give any frame count: played whole, or back from
// the last frame, a negative one plays nothing and the video ends.
TEST_F(GobImdTest, AVideoOfANegativeFrameCountEnds) {
	_rig.engine->_global->_videoMode = 0x14;
	ImdVideo v;
	v.format = 3;
	v.width = 4;
	v.height = 2;
	v.frames = { imdPicture(2, Bytes(8, 10)), imdPicture(2, Bytes(8, 11)) };
	for (const uint16 count : { 0x8000, 0xFFFF }) {
		Bytes file = writeImd(v);
		file[4] = (byte)count;
		file[5] = (byte)(count >> 8);
		_rig.game->writeFile("range.imd", file);
		player().playRange("range.imd", 50, 60, 0, -2, false, true);
		EXPECT_EQ(nullptr, player()._imd) << count;
		player().playFile("range.imd", -1, -1, false);
		EXPECT_EQ(nullptr, player()._imd) << count;
	}
}

} // End of anonymous namespace

namespace {

TEST_F(GobImdTest, AScreenSwapWithoutItsSurfaceStopsNamingTheSourceOfTheCheck) {
	ImdVideo v;
	v.width = 8;
	v.height = 4;
	v.frames = { imdPicture(2, Bytes(32, 5)), imdEnd() };
	_rig.game->writeFile("swap.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("swap.imd", 0, 0, 0, 0));
	// In the wide mode a frame shown through the back surface is copied to
	// the screen with the two surfaces swapped: here the front one is gone.
	EXPECT_DEATH(
	    {
		    _rig.engine->_global->_videoMode = 0x14;
		    player()._frontSlot = 21;
		    _rig.engine->_draw->_sprites[20] = nullptr;
		    player().playFrame(0, 0, 0, 255, 0, 1);
	    },
	    "Assertion failed surf \\([^,]*imd\\.cpp, [0-9]+\\)");
	player().closeImd();
}

} // End of anonymous namespace

namespace {

// A quarter-width picture whose width is no multiple of 4: every source
// byte still fills four pixels, the last ones of a row past the video's
// width.
TEST_F(GobImdTest, AQuarterWidthPictureFillsFourPixelsForEverySourceByte) {
	ImdVideo v;
	v.x = 10;
	v.y = 20;
	v.width = 6;
	v.height = 2;
	v.frames = { imdPicture(0x42, { 50, 51, 52, 53 }), imdEnd() };
	_rig.game->writeFile("quarter.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("quarter.imd", -1, -1, 0, 0));
	EXPECT_EQ(0x42, player().readFrame(player()._imd, 0));
	const struct {
		int column, row, value;
	} pixels[] = {
		{ 0, 0, 50 }, { 3, 0, 50 }, { 4, 0, 51 }, { 5, 0, 51 }, { 6, 0, 51 }, { 7, 0, 51 }, { 8, 0, 0 },
		{ 0, 1, 52 }, { 4, 1, 53 }, { 7, 1, 53 }, { 8, 1, 0 },
	};
	for (const auto &p : pixels)
		EXPECT_EQ(p.value, back(10 + p.column, 20 + p.row)) << p.column << "," << p.row;
	player().closeImd();
}

} // End of anonymous namespace

namespace {

// A packed frame is unpacked over what the video buffer held: a frame whose
// count stops short of its picture shows the previous frame's unpacked
// bytes for the rest, not black.
TEST_F(GobImdTest, APackedFrameUnpacksOverTheVideoBuffersEarlierBytes) {
	ImdVideo v;
	v.x = 10;
	v.y = 20;
	v.width = 8;
	v.height = 2;
	v.frames = { imdPicture(0x82, packLzss(Bytes(16, 0x55))), imdPicture(0x82, packLzss(Bytes(8, 0x11))),
		         imdEnd() };
	_rig.game->writeFile("packed.imd", writeImd(v));
	ASSERT_EQ(1, player().openImd("packed.imd", -1, -1, 0, 0));
	EXPECT_EQ(0x82, player().readFrame(player()._imd, 0));
	EXPECT_EQ(0x55, back(10, 21));
	EXPECT_EQ(0x82, player().readFrame(player()._imd, 1));
	for (int column = 0; column < 8; column++) {
		EXPECT_EQ(0x11, back(10 + column, 20)) << column;
		EXPECT_EQ(0x55, back(10 + column, 21)) << column;
	}
	player().closeImd();
}

} // End of anonymous namespace

namespace {

// A packed whole picture as wide as its surface unpacks straight into the
// surface, row after row: it produces all the bytes its count gives, and
// those past the picture's last row land in the rows below it, down to the
// surface's end and no further.
TEST_F(GobImdTest, APackedPictureAsWideAsItsSurfaceUnpacksItsWholeCountStraightIn) {
	Gob::SurfaceDesc &surface = *_rig.engine->_draw->_backSurface;
	const int16 width = surface._width, height = surface._height;
	const struct {
		int16 y;
		int countRows; // rows of bytes the frame's count gives
		int filledTo;  // first row left untouched
	} cases[] = {
		{ 10, 3, 13 },
		{ (int16)(height - 2), 5, height },
	};
	for (const auto &c : cases) {
		memset(surface._vidMem, 0x01, surface._width * surface._height);
		ImdVideo v;
		v.x = 0;
		v.y = c.y;
		v.width = width;
		v.height = 2;
		v.frames = { imdPicture(0x82, packLzss(Bytes(width * c.countRows, 0x66))), imdEnd() };
		_rig.game->writeFile("straight.imd", writeImd(v));
		ASSERT_EQ(1, player().openImd("straight.imd", -1, -1, 0, 0)) << c.y;
		EXPECT_EQ(0x82, player().readFrame(player()._imd, 0)) << c.y;
		for (int column = 0; column < width; column += 53) {
			EXPECT_EQ(0x01, back(column, c.y - 1)) << c.y << " " << column;
			for (int row = c.y; row < c.filledTo; row++)
				EXPECT_EQ(0x66, back(column, row)) << c.y << " " << row << " " << column;
			if (c.filledTo < height) {
				EXPECT_EQ(0x01, back(column, c.filledTo)) << c.y << " " << column;
			}
		}
		EXPECT_EQ(0x01, back(width - 1, c.y - 1)) << c.y;
		EXPECT_EQ(0x66, back(width - 1, c.filledTo - 1)) << c.y;
		player().closeImd();
	}
}

} // End of anonymous namespace

namespace {

// An empty frame without a sound track takes 30 ms back from how late the
// frame before it ended; it sleeps its 30 ms only when no lateness is left.
// An early frame (negative lateness) leaves none: the next empty frame
// comes at once and the count starts from 0 again.
TEST_F(GobImdTest, AnEmptyFrameSleepsOnlyWhenTheLatenessIsZero) {
	ImdVideo v;
	v.width = 4;
	v.height = 2;
	v.frames = { imdEmpty(), imdEmpty() };
	_rig.game->writeFile("empty.imd", writeImd(v));
	const struct {
		int32 lateness, after;
		uint32 slept;
	} cases[] = {
		{ 0, 0, 30 },
		{ 50, 20, 0 },
		{ 10, 0, 0 },
		{ -20, 0, 0 },
	};
	Gob::Util &util = *_rig.engine->_util;
	for (const auto &c : cases) {
		ASSERT_EQ(1, player().openImd("empty.imd", -1, -1, 0, 0));
		player()._lateness = c.lateness;
		const uint32 start = util.getTime();
		player().playFrame(0, 0, 0, 255, -1, 1);
		EXPECT_EQ(c.after, player()._lateness) << c.lateness;
		EXPECT_EQ(c.slept, util.getTime() - start) << c.lateness;
		player().closeImd();
	}
}

} // End of anonymous namespace

namespace {

// In the wide mode, with the front slot on the front surface, a video that
// shares the screen draws each frame into the pixels not shown and toggles
// the shown ones: frame 0 lands in the back surface's pixels, frame 1 in the
// front's. A video reaching past the surface's corner is clipped to it.
TEST_F(GobImdTest, ASharedScreenVideoAlternatesBetweenTheTwoSurfacesInsideThem) {
	ImdVideo v;
	v.x = 300;
	v.y = 190;
	v.width = 40;
	v.height = 20;
	v.videoFlags = 0x100;
	v.frames = { imdPicture(2, Bytes(800, 7)), imdPicture(2, Bytes(800, 8)), imdEnd() };
	_rig.game->writeFile("shared.imd", writeImd(v));
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::SurfaceDesc *front = draw._frontSurface, *back = draw._backSurface;
	ASSERT_NE(nullptr, front);
	ASSERT_NE(nullptr, back);
	_rig.engine->_global->_videoMode = 0x14;
	front->_mode = back->_mode = 0x14;
	draw._cursorIndex = -1;
	player()._frontSlot = Gob::Draw::kFrontSurface;
	player()._frontPixels = front->_vidMem;
	ASSERT_EQ(1, player().openImd("shared.imd", -1, -1, 0, 0));
	ASSERT_EQ(front, player()._imd->surface);

	const byte *frontPixels = front->_vidMem, *backPixels = back->_vidMem;
	auto pixel = [&](const byte *pixels, int x, int y) { return pixels[y * front->_width + x]; };
	const struct {
		int16 frame;
		const byte *shownAfter;
		byte front, back;
	} steps[] = { { 0, backPixels, 0, 7 }, { 1, frontPixels, 8, 7 } };
	for (const auto &s : steps) {
		player().playFrame(s.frame, 0, 0, 255, -1, 1);
		EXPECT_EQ(s.shownAfter, player()._frontPixels) << s.frame;
		EXPECT_EQ(frontPixels, front->_vidMem) << s.frame;
		EXPECT_EQ(s.front, pixel(frontPixels, 319, 199)) << s.frame;
		EXPECT_EQ(s.back, pixel(backPixels, 319, 199)) << s.frame;
		EXPECT_EQ(s.back, pixel(backPixels, 300, 190)) << s.frame;
		EXPECT_EQ(0, pixel(backPixels, 299, 189)) << s.frame;
	}
	player().closeImd();
	front->_mode = back->_mode = 0x13;
	_rig.engine->_global->_videoMode = 0x13;
	player()._frontPixels = nullptr;
}

} // End of anonymous namespace
