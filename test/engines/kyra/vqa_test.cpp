// VQA movies: frames drawn from the code book (plain, compressed, and
// assembled from parts), filled blocks, palettes, the sound the movie
// follows, and damaged files that are refused or skipped with a warning.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/vqa.h"
#include "sound/mixer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/vqa_writer.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kyra::VQAMovie;

// Three blocks of 4 x 2: all 1, 0 to 7, all 9.
std::vector<byte> book() {
	// Eight bytes make one block, stored row by row, so block n starts at byte n * 8.
	std::vector<byte> b(8, 1);
	for (int i = 0; i < 8; ++i)
		b.push_back((byte)i);
	b.insert(b.end(), 8, 9);
	return b;
}

// The 8 x 4 picture of four pointers (two rows of two blocks) over book().
std::vector<byte> picture(const std::vector<uint16> &pointers, const std::vector<byte> &codes = book()) {
	// A pointer with high byte 0xFF fills its block with 255 minus the low byte: 0xFF05 gives
	// colour 250. Any other pointer, divided by 8, is a block number in the code book. The pointer
	// for r = 1, c = 0 starts at byte 16, the third row.
	std::vector<byte> out(32);
	for (int r = 0; r < 2; ++r)
		for (int c = 0; c < 2; ++c) {
			const uint16 p = pointers[r * 2 + c];
			for (int y = 0; y < 2; ++y)
				for (int x = 0; x < 4; ++x)
					out[(r * 2 + y) * 8 + c * 4 + x] = (p >> 8) == 0xFF ? (byte)(255 - (p & 0xFF)) : codes[(p / 8) * 8 + y * 4 + x];
		}
	return out;
}

// Only colour 1 is not black, so a test can recognise the palette by bytes 3 to 5.
std::vector<byte> palette() {
	std::vector<byte> pal(768, 0);
	pal[3] = 10;
	pal[4] = 20;
	pal[5] = 30;
	return pal;
}

struct VqaTest : public ::testing::Test {
	Kyra::KyraEngine &start() { return rig.started(); }
	// The movie written to the game folder and opened onto page 0.
	std::unique_ptr<VQAMovie> opened(Kyra::KyraEngine &e, const VqaWriter &vqa) {
		// The file has to be in the game folder before open looks for it; each call overwrites the
		// movie of the call before.
		rig.game.writeFile("MOVIE.VQA", vqa.bytes());
		std::unique_ptr<VQAMovie> movie(new VQAMovie(&e, &rig.system));
		// ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is only
		// recorded here and the movie is returned all the same.
		EXPECT_TRUE(movie->open("MOVIE.VQA"));
		movie->setDrawPage(0);
		return movie;
	}
	// Reads the 8 x 4 pixels at the movie's own position, in the same row order as picture(), so
	// that the two vectors compare directly.
	std::vector<byte> shown(Kyra::KyraEngine &e, const VQAMovie &movie) {
		std::vector<byte> out;
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 8; ++x)
				out.push_back(e.screen()->getPagePixel(0, movie.x() + x, movie.y() + y));
		return out;
	}
	KyraRig rig;
};

// Both lists mix code book blocks with one filled block, and each of the four places differs
// between them, so a frame that is not drawn shows up in the comparison.
const std::vector<uint16> kFirst = { VqaWriter::block(0), VqaWriter::block(1), 0xFF05, VqaWriter::block(2) };
const std::vector<uint16> kSecond = { VqaWriter::block(2), 0xFF00, VqaWriter::block(0), VqaWriter::block(1) };

TEST_F(VqaTest, FramesComeFromTheCodeBookPlainOrCompressed) {
	VqaWriter plain;
	plain.frame({ VqaWriter::part("CBF0", book()), VqaWriter::part("CPL0", palette()), VqaWriter::pointers(kFirst) })
	    .frame({ VqaWriter::pointers(kSecond) });
	// The compressed pointers are packed by hand, low byte first.
	std::vector<byte> pointerBytes;
	for (uint16 p : kFirst) {
		pointerBytes.push_back((byte)p);
		pointerBytes.push_back((byte)(p >> 8));
	}
	VqaWriter packed;
	// Each packed part unpacks to the bytes of its plain counterpart, so both movies must give the
	// same pictures. The second frame brings pointers only and relies on the code book of the
	// first.
	packed.frame({ VqaWriter::part("CBFZ", format80(book())), VqaWriter::part("CPLZ", format80(palette())),
	               VqaWriter::part("VPTZ", format80(pointerBytes)) })
	    .frame({ VqaWriter::pointers(kSecond) });
	Kyra::KyraEngine &e = start();
	for (const VqaWriter *w : { &plain, &packed }) {
		rig.game.writeFile("MOVIE.VQA", w->bytes());
		VQAMovie movie(&e, &rig.system);
		ASSERT_TRUE(movie.open("MOVIE.VQA"));
		EXPECT_EQ(2, movie.frameCount());
		// (320 - 8) / 2 = 156 across and (200 - 4) / 2 = 98 down.
		EXPECT_EQ(156, movie.x()) << "centred";
		EXPECT_EQ(98, movie.y());
		movie.setDrawPage(0);
		movie.displayFrame(0);
		EXPECT_EQ(picture(kFirst), shown(e, movie)) << "block 2 of the first row is colour 250";
		EXPECT_EQ(std::vector<byte>({ 10, 20, 30 }), std::vector<byte>(e.screen()->screenPalette() + 3, e.screen()->screenPalette() + 6));
		movie.displayFrame(1);
		EXPECT_EQ(picture(kSecond), shown(e, movie));
		movie.displayFrame(2);  // past the last frame: nothing
		EXPECT_EQ(picture(kSecond), shown(e, movie));
	}
}

TEST_F(VqaTest, ACodeBookInPartsTakesEffectAtTheEndOfTheFrameOfItsLastPart) {
	std::vector<byte> next(24, 7);
	VqaWriter vqa;
	vqa.cbParts = 2;
	// The new book of 24 bytes is split into two parts of 12, one per frame. The second and third
	// frames carry no pointers, so the pointers of the first must stay in use.
	vqa.frame({ VqaWriter::part("CBF0", book()), VqaWriter::part("CBP0", std::vector<byte>(next.begin(), next.begin() + 12)),
	            VqaWriter::pointers(kFirst) })
	    .frame({ VqaWriter::part("CBP0", std::vector<byte>(next.begin() + 12, next.end())) })
	    .frame({});
	Kyra::KyraEngine &e = start();
	// The local variable hides the fixture's method of the same name, hence this->.
	std::unique_ptr<VQAMovie> opened = this->opened(e, vqa);
	VQAMovie &movie = *opened;
	movie.displayFrame(0);
	movie.displayFrame(1);
	EXPECT_EQ(picture(kFirst), shown(e, movie)) << "the old book for the frame of the last part";
	movie.displayFrame(2);
	// The same pointers now read 7 from every block of the book; only the filled block keeps its
	// colour 250.
	EXPECT_EQ(picture(kFirst, next), shown(e, movie));
}

// Five frames of one colour each, 10 a second; with sound, 0.1 s of
// samples before the first frame and with every frame.
VqaWriter pacedMovie(bool sound) {
	VqaWriter vqa;
	vqa.sound = sound;
	vqa.version = 1;
	vqa.freq = 0;  // version 1: 22050
	// 2205 samples at 22050 a second last 0.1 s, the time of one frame.
	const std::vector<byte> samples(2205, 200);
	if (sound)
		vqa.lead(VqaWriter::part("SND0", samples));
	for (int i = 0; i < 5; ++i)
		vqa.frame({ VqaWriter::pointers({ (uint16)(0xFF00 + i), (uint16)(0xFF00 + i), (uint16)(0xFF00 + i), (uint16)(0xFF00 + i) }) },
		          sound ? VqaWriter::part("SND0", samples) : VqaWriter::Part());
	return vqa;
}

// A colour that appeared at the movie's top left pixel, and the clock in milliseconds when it was
// first noticed.
struct Shown {
	int colour;
	uint32 at;
};

TEST_F(VqaTest, AMovieFollowsItsSoundOrTheClockAndEscapeStopsIt) {
	// The engine keeps no mixer; the movie takes the system's.
	Kyra::KyraEngine &e = start();
	Audio::Mixer mixer;
	rig.system.setMixer(&mixer);
	int peak = 0;
	std::vector<Shown> seen;
	bool escapeAtThird = false;
	VQAMovie *playing = nullptr;
	// The hook runs whenever the system waits, which is the only chance to watch the screen while
	// play() has control. It also mixes sound for the time waited and keeps the loudest value.
	rig.system.setDelayHook([&](uint ms) {
		peak = std::max(peak, mixPeak(mixer, (int)ms));
		if (!playing)
			return;
		const int colour = rig.system.screen()[playing->y() * 320 + playing->x()];
		// Only a change of colour is recorded, so a frame that stays through several waits gives
		// one entry.
		if (seen.empty() || seen.back().colour != colour)
			seen.push_back({ colour, rig.system.getMillis() });
		// Colour 253 is frame 2, the third one: 255 - 2.
		if (escapeAtThird && colour == 253)
			rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	});
	for (bool sound : { true, false }) {
		SCOPED_TRACE(sound ? "with sound" : "by the clock");
		rig.game.writeFile("MOVIE.VQA", pacedMovie(sound).bytes());
		VQAMovie movie(&e, &rig.system);
		ASSERT_TRUE(movie.open("MOVIE.VQA"));
		if (sound) {
			EXPECT_EQ(22050, movie.soundFrequency()) << "a version 1 header's default";
		}
		movie.setDrawPage(0);
		seen.clear();
		peak = 0;
		// The hook follows this pointer, so it is set only while play() runs; the movie itself is
		// gone at the end of the round.
		playing = &movie;
		const uint32 start = rig.system.getMillis();
		movie.play();
		playing = nullptr;
		// The last frame is on the screen once play returns.
		const int last = rig.system.screen()[movie.y() * 320 + movie.x()];
		// The hook sees a frame only if a wait follows it. A last frame drawn just before play()
		// returns is added here.
		if (seen.empty() || seen.back().colour != last)
			seen.push_back({ last, rig.system.getMillis() });
		ASSERT_EQ(5u, seen.size());
		// A frame may come up to 30 ms early or 60 ms late: frame 3 has to appear between 270 and
		// 360 ms. The 30 is added on the left because the times are unsigned and a subtraction
		// could wrap for frame 0.
		for (int i = 0; i < 5; ++i) {
			EXPECT_EQ(255 - i, seen[i].colour);
			// Frame i is shown once i / 10 s have passed, and not much later.
			EXPECT_GE(seen[i].at - start + 30, (uint32)i * 100) << "frame " << i;
			EXPECT_LE(seen[i].at - start, (uint32)i * 100 + 60) << "frame " << i;
		}
		// The peak was cleared for this round, so the movie without sound must also stay quiet.
		EXPECT_EQ(sound, peak > 1000) << "the samples reached the mixer";
		movie.close();
	}

	// The third run goes by the clock, and the hook sends Escape as soon as it sees the third
	// frame.
	escapeAtThird = true;
	rig.game.writeFile("MOVIE.VQA", pacedMovie(false).bytes());
	VQAMovie movie(&e, &rig.system);
	ASSERT_TRUE(movie.open("MOVIE.VQA"));
	movie.setDrawPage(0);
	seen.clear();
	playing = &movie;
	movie.play();
	playing = nullptr;
	// Escape came while frame 3 waited for its time: it is shown, and no
	// other after it.
	EXPECT_EQ(252, rig.system.screen()[movie.y() * 320 + movie.x()]);
	// The hook refers to local variables and the mixer is one itself, while the rig outlives this
	// function; both are detached before they go.
	rig.system.setDelayHook(nullptr);
	rig.system.setMixer(nullptr);
}

TEST_F(VqaTest, DamagedMoviesAreRefusedOrTheirBadPartsSkipped) {
	Kyra::KyraEngine &e = start();
	struct Refused {
		const char *what;
		std::vector<byte> file;
		const char *warning;
	};
	// Builds a good movie of one frame, lets the given function change the writer, and returns the
	// bytes. Lambdas that capture nothing convert to the plain function pointer it takes.
	auto spoilt = [](void (*spoil)(VqaWriter &)) {
		VqaWriter vqa;
		vqa.frame({ VqaWriter::pointers(kFirst) });
		spoil(vqa);
		return vqa.bytes();
	};
	std::vector<byte> noForm = spoilt([](VqaWriter &) {});
	noForm[0] = 'X';
	// Byte 8 is the first letter of the form type, after the FORM tag and its four-byte size.
	std::vector<byte> noWvqa = spoilt([](VqaWriter &) {});
	noWvqa[8] = 'X';
	// The header chunk's data starts at byte 20, so 40 bytes end in the middle of it.
	std::vector<byte> cut = spoilt([](VqaWriter &) {});
	cut.resize(40);
	std::vector<byte> huge = spoilt([](VqaWriter &) {});
	// Sizes are stored with the high byte first, so this makes the chunk claim about 2 GB.
	huge[16] = 0x7F;  // the header chunk's size
	// Each row pairs a file with words its warning must contain. In the last row the header
	// announces 3 frames, an index of 3 * 4 = 12 bytes, but the single frame written gives only 4.
	const Refused refused[] = {
		{ "no FORM", noForm, "Cannot find `FORM' tag" },
		{ "no WVQA", noWvqa, "Cannot find `WVQA' tag" },
		{ "cut in its header", cut, "VQAMovie" },
		{ "a chunk past the end", huge, "runs past the end" },
		{ "wider than the screen", spoilt([](VqaWriter &v) { v.width = 328; }), "a movie of 328x4" },
		{ "blocks 0 wide", spoilt([](VqaWriter &v) { v.blockW = 0; }), "in blocks of 0x2" },
		{ "blocks larger than the picture", spoilt([](VqaWriter &v) { v.blockH = 200; }), "in blocks of 4x200" },
		{ "blocks of a code book of 250 MB", spoilt([](VqaWriter &v) {
			  // 3840 blocks of 255 x 255 bytes would take 249,696,000 bytes.
			  v.width = 320;
			  v.height = 200;
			  v.blockW = v.blockH = 255;
		  }),
		  "in blocks of 255x255" },
		{ "no frame rate", spoilt([](VqaWriter &v) { v.frameRate = 0; }), "at 0 frames a second" },
		{ "16-bit sound", spoilt([](VqaWriter &v) {
			  v.sound = true;
			  v.bits = 16;
		  }),
		  "sound of 16 bits" },
		{ "an index of the wrong size", spoilt([](VqaWriter &v) { v.framesInHeader = 3; }),
		  "Expected size 12 for `FINF' chunk, but got 4" },
	};
	for (const Refused &r : refused) {
		rig.game.writeFile("BAD.VQA", r.file);
		VQAMovie movie(&e, &rig.system);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(movie.open("BAD.VQA")) << r.what;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(r.warning)) << r.what << ": " << err;
		// After a refused open, displayFrame and play are still called: both have to return
		// without a movie to show.
		EXPECT_FALSE(movie.opened());
		movie.displayFrame(0);
		movie.play();
	}
	VQAMovie missing(&e, &rig.system);
	EXPECT_FALSE(missing.open("NONE.VQA"));

	// Parts that do not fit are cut or skipped; the rest of the frame shows.
	VqaWriter vqa;
	// A full book is 3840 * 8 = 30720 bytes, so both book parts are too long. Pointer 0xFEF8 means
	// block 8159, beyond the end of the book.
	vqa.frame({ VqaWriter::part("CBF0", book()), VqaWriter::part("CBF0", std::vector<byte>(8 * 3840 + 100, 3)),
	            VqaWriter::part("CPL0", std::vector<byte>(800, 1)), VqaWriter::part("XXXX", { 1, 2 }),
	            VqaWriter::part("CBP0", std::vector<byte>(8 * 3840 + 10, 4)), VqaWriter::pointers(std::vector<uint16>(200, 0xFEF8)) },
	           VqaWriter::part("SND0", { 1, 2, 3 }));
	// The second frame puts a bad pointer between good ones: the fills of 254 and 253 and the last
	// block, 3839, must still be drawn.
	vqa.frame({ VqaWriter::pointers({ 0xFF01, 0xFEF8, VqaWriter::block(3839), 0xFF02 }) });
	rig.game.writeFile("BAD.VQA", vqa.bytes());
	VQAMovie movie(&e, &rig.system);
	ASSERT_TRUE(movie.open("BAD.VQA"));
	movie.setDrawPage(0);
	// One capture spans both frames, since each of them brings warnings that are checked below.
	testing::internal::CaptureStderr();
	movie.displayFrame(0);
	movie.displayFrame(1);
	const std::string err = testing::internal::GetCapturedStderr();
	for (const char *w : { "a palette of 800 bytes", "Unknown `VQFR' sub-tag `XXXX'", "a code book part of 30730 bytes",
	                       "200 vector pointers for 16", "a block beyond the 3840 of the code book" })
		EXPECT_NE(std::string::npos, err.find(w)) << w << ": " << err;
	const std::vector<byte> frame = shown(e, movie);
	EXPECT_EQ(254, frame[0]);
	// Byte 16 is the start of the third row, where the third pointer draws; the fourth starts four
	// pixels further on.
	EXPECT_EQ(4, frame[8 * 2]) << "the last block of the book the oversized part made";
	EXPECT_EQ(253, frame[8 * 2 + 4]);
}

// What the movie cannot play is refused or skipped, and the warning names the
// check that failed.
TEST_F(VqaTest, RefusedSoundPalettesAndStreamlessSoundNameTheirChecks) {
	Kyra::KyraEngine &e = start();
	struct Case {
		const char *what;
		void (*spoil)(VqaWriter &);
		const char *check;
		bool opens;
	};
	// The first two cases spoil the header and stop open. The others open, and their fault lies in
	// a frame, so the warning comes only when that frame is displayed.
	const Case cases[] = {
		{ "16-bit sound", [](VqaWriter &v) { v.sound = true; v.bits = 16; }, "Assertion failed _header.bits == 8", false },
		{ "stereo sound", [](VqaWriter &v) { v.sound = true; v.channels = 2; }, "Assertion failed _header.channels == 1", false },
		{ "a palette of 800 bytes", [](VqaWriter &v) {
			  v.frame({ VqaWriter::part("CPL0", std::vector<byte>(800, 1)), VqaWriter::pointers(kFirst) });
		  },
		  "Assertion failed size <= 3 * 256", true },
		{ "sound in a movie without sound", [](VqaWriter &v) {
			  v.frame({ VqaWriter::pointers(kFirst) }, VqaWriter::part("SND0", { 1, 2, 3, 4 }));
		  },
		  "Assertion failed _stream", true },
	};
	for (const Case &c : cases) {
		VqaWriter vqa;
		// A case that opens adds its own frame, which must be frame 0 to be the one displayed; the
		// others need an ordinary frame first.
		if (c.opens)
			c.spoil(vqa);
		else {
			vqa.frame({ VqaWriter::pointers(kFirst) });
			c.spoil(vqa);
		}
		rig.game.writeFile("BAD.VQA", vqa.bytes());
		VQAMovie movie(&e, &rig.system);
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.opens, movie.open("BAD.VQA")) << c.what;
		movie.setDrawPage(0);
		movie.displayFrame(0);
		// The failed check is only printed here: the process goes on, unlike in a death test, and
		// the text is read from stderr.
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.check)) << c.what << ": " << err;
	}
}

TEST_F(VqaTest, AnUnusableFirstOffsetIsFoundByItsFrameChunk) {
	VqaWriter vqa;
	vqa.searchFirstFrame = true;
	// This chunk stands before the first frame, so the search has to step over something that is
	// not a frame.
	vqa.lead(VqaWriter::part("CMDS", { 1, 2, 3, 4 }));
	vqa.frame({ VqaWriter::part("CBF0", book()), VqaWriter::pointers(kFirst) });
	Kyra::KyraEngine &e = start();
	std::unique_ptr<VQAMovie> movie = opened(e, vqa);
	movie->displayFrame(0);
	EXPECT_EQ(picture(kFirst), shown(e, *movie));
}

} // namespace
