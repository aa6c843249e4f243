// The video clips of the later HE games: a DXA clip played one frame per
// engine frame into an image, the room's background or the screen, with
// its palette and its sound track; the clip closes after its last frame;
// names a script gives are checked and clips are cut to where they go.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/file.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/animation_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/dxa_writer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/temp_dir.h"
#include "test/support/tone_analysis.h"

#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>

using namespace Klerm;

namespace {

typedef std::vector<byte> Bytes;

// Frame k of a w x h clip: each pixel tells its place and the frame.
Bytes framePixels(int w, int h, int k) {
	Bytes p(w * h);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++)
			p[y * w + x] = (byte)(10 + 40 * k + (x + 3 * y) % 31);
	}
	return p;
}

Bytes paletteOf(int k) {
	Bytes rgb(768);
	for (int i = 0; i < 768; i++)
		rgb[i] = (byte)(i * 7 + k * 13);
	return rgb;
}

// A clip of frames w x h frames, each a full frame; frame 0 and frame 2
// bring a palette.
Bytes clip(int w, int h, int frames) {
	DxaMovie m(w, h, 0, 15, frames);
	m.soundTag("NULL");
	for (int k = 0; k < frames; k++) {
		if (k % 2 == 0)
			m.palette(paletteOf(k));
		m.rawFrame(2, dxaDeflate(framePixels(w, h, k)), k % 2 == 0);
	}
	return m.bytes();
}

double loudness(const std::vector<int16> &samples) {
	double sum = 0;
	for (int16 s : samples)
		sum += abs(s);
	return samples.empty() ? 0 : sum / samples.size();
}

class KlermMoviePlayerTest : public testing::Test {
protected:
	KlermMoviePlayerTest() : rig(90, 320, 200) {
		Common::File::addDefaultDirectory(dir.path().c_str());
		player.reset(new MoviePlayer((KlermEngine_v90he *)rig.e.get(), rig.mixer.get()));
	}
	~KlermMoviePlayerTest() override {
		player.reset();
		Common::File::resetDefaultDirectories();
	}

	// The image's pixels, w x h.
	Bytes imagePixels(int n, int w, int h) {
		const WizBlock wizd = rig.wiz->stateBlock(MKTAG('W', 'I', 'Z', 'D'), n, 0);
		if (!wizd || wizd.size < (uint32)(w * h))
			return Bytes();
		return Bytes(wizd.data, wizd.data + w * h);
	}
	// The w x h top left of the main screen, or of its background.
	Bytes screenPixels(int w, int h, bool background) {
		Bytes out;
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++)
				out.push_back(background ? rig.background(x, y) : rig.screen(x, y));
		}
		return out;
	}
	Bytes enginePalette() { return Bytes(rig.e->_currentPalette, rig.e->_currentPalette + 768); }

	TempDir dir{"klermmovie"};
	HEImageRig rig;
	std::unique_ptr<MoviePlayer> player;
};

} // namespace

TEST_F(KlermMoviePlayerTest, AClipPlaysIntoAnImageOneFrameAtATimeWithItsPaletteAndSound) {
	const int w = 24, h = 10, frames = 3;
	dir.writeFile("intro.dxa", clip(w, h, frames));
	dir.writeFile("intro.ogg", readSoundFixture(SOUND_FIXTURE_OGG));

	ASSERT_EQ(0, player->load("intro.smk", MoviePlayer::kToImage, 5));
	EXPECT_EQ(5, player->getImageNum());
	int32 iw = 0, ih = 0;
	rig.wiz->getImageSize(5, 0, iw, ih);
	EXPECT_EQ(w, iw);
	EXPECT_EQ(h, ih);
	EXPECT_EQ(Bytes(w * h, 0), imagePixels(5, w, h)) << "an empty image before the first frame";
	// The sound track of the base name plays beside the pictures.
	EXPECT_GT(loudness(rig.mix(2048)), 500);

	for (int k = 0; k < frames; k++) {
		SCOPED_TRACE(k);
		EXPECT_EQ(5, player->getImageNum());
		player->updateFrame();
		EXPECT_EQ(framePixels(w, h, k), imagePixels(5, w, h));
		EXPECT_EQ(paletteOf(k / 2 * 2), enginePalette());
	}
	// Closed after the last frame; the image keeps it.
	EXPECT_EQ(0, player->getImageNum());
	player->updateFrame();
	EXPECT_EQ(framePixels(w, h, frames - 1), imagePixels(5, w, h));
	EXPECT_GT(loudness(rig.mix(2048)), 500) << "the sound runs on after the pictures";
}

TEST_F(KlermMoviePlayerTest, AClipPlaysOntoTheScreenOrTheBackground) {
	const int w = 16, h = 8;
	dir.writeFile("logo.dxa", clip(w, h, 2));
	struct Case {
		int flags;
		bool background, screen;
	} cases[] = {{0, false, true}, {MoviePlayer::kToBackground, true, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		rig.fillScreen(1, 2);
		ASSERT_EQ(0, player->load("logo.avi", c.flags));
		EXPECT_EQ(0, player->getImageNum());
		player->updateFrame();
		const Bytes first = framePixels(w, h, 0);
		EXPECT_EQ(c.screen ? first : Bytes(w * h, 1), screenPixels(w, h, false));
		EXPECT_EQ(c.background ? first : Bytes(w * h, 2), screenPixels(w, h, true));
		EXPECT_EQ(1, rig.screen(w, 0)) << "right of the clip";
		EXPECT_EQ(1, rig.screen(0, h)) << "below the clip";
		// The frame's area is to be shown.
		const VirtScreen &vs = rig.e->_virtScreens[kMainVirtScreen];
		EXPECT_LE(vs.dirtyTop[0], 0);
		EXPECT_GE(vs.dirtyBottom[0], h);
	}
}

TEST_F(KlermMoviePlayerTest, AClipLargerThanItsImageOrTheScreenIsCut) {
	// Wider and taller than the 320 x 200 screen.
	const int w = 336, h = 208;
	dir.writeFile("wide.dxa", clip(w, h, 2));
	ASSERT_EQ(0, player->load("wide.smk", 0));
	player->updateFrame();
	const Bytes frame = framePixels(w, h, 0);
	EXPECT_EQ(frame[0], rig.screen(0, 0));
	EXPECT_EQ(frame[199 * w + 319], rig.screen(319, 199));

	// A script replaced the receiving image with a smaller one.
	ASSERT_EQ(0, player->load("wide.smk", MoviePlayer::kToImage, 4));
	KlermTest::Picture small(8, 4);
	rig.setImage(4, KlermTest::WizImage(small).bytes());
	player->updateFrame();
	Bytes expected;
	expected.reserve(4 * 8);
	for (int y = 0; y < 4; y++)
		expected.insert(expected.end(), frame.begin() + y * w, frame.begin() + y * w + 8);
	EXPECT_EQ(expected, imagePixels(4, 8, 4));
}

TEST_F(KlermMoviePlayerTest, NamesAScriptMayNotUseAndMissingClipsGiveMinusOne) {
	const std::string forty(40, 'c');
	dir.writeFile("ab.dxa", clip(4, 4, 1));
	dir.writeFile(forty + ".dxa", clip(4, 4, 1));
	dir.makeDir("sub");
	dir.writeFile("sub/in.dxa", clip(4, 4, 1));
	struct Case {
		std::string name;
		int result;
		const char *warning;
	} cases[] = {
		{"ab.smk", 0, nullptr},
		{forty + ".smk", 0, nullptr},
		{"abc", -1, "refused video file name"},
		{"", -1, "refused video file name"},
		{forty + "c.smk", -1, "refused video file name"},
		{"sub/in.smk", -1, "refused video file name"},
		{"sub\\in.smk", -1, "refused video file name"},
		{"..ab.smk", -1, "refused video file name"},
		{"missing.smk", -1, "Failed to load video file missing.dxa"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.result, player->load(c.name.c_str(), MoviePlayer::kToImage, 3));
		const std::string err = testing::internal::GetCapturedStderr();
		if (c.warning) {
			EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
			EXPECT_EQ(0, player->getImageNum());
		} else {
			EXPECT_EQ(3, player->getImageNum());
		}
	}
}

TEST_F(KlermMoviePlayerTest, ANewClipClosesThePlayingOneAndStopsItsSoundOnlyWithItsOwn) {
	dir.writeFile("first.dxa", clip(8, 8, 10));
	dir.writeFile("first.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	dir.writeFile("second.dxa", clip(12, 4, 2));
	ASSERT_EQ(0, player->load("first.smk", MoviePlayer::kToImage, 2));
	player->updateFrame();
	ASSERT_EQ(0, player->load("second.smk", MoviePlayer::kToImage, 3));
	EXPECT_EQ(3, player->getImageNum());
	player->updateFrame();
	EXPECT_EQ(framePixels(12, 4, 0), imagePixels(3, 12, 4));
	EXPECT_EQ(framePixels(8, 8, 0), imagePixels(2, 8, 8)) << "the first clip's image keeps its frame";
	EXPECT_TRUE(rig.mixer->hasActiveChannelOfType(Audio::SFX)) << "the first clip's sound runs on";
	EXPECT_GT(loudness(rig.mix(2048)), 500);

	// A clip with a sound of its own stops the one before: the first
	// track's 440 Hz leaves the right channel, where the new one has 880 Hz.
	dir.writeFile("third.dxa", clip(4, 4, 2));
	dir.writeFile("third.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	ASSERT_EQ(0, player->load("third.smk", 0));
	const std::vector<int16> out = rig.mix(8192);
	std::vector<int16> right;
	for (size_t i = 1; i < out.size(); i += 2)
		right.push_back(out[i]);
	const int rate = (int)rig.mixer->getOutputRate();
	EXPECT_GT(toneAmplitude(right, 880, rate, 1024, 4096), 1000);
	EXPECT_LT(toneAmplitude(right, 440, rate, 1024, 4096), 200);
}

TEST_F(KlermMoviePlayerTest, AReceivingImageWithoutPixelsIsFatal) {
	dir.writeFile("gone.dxa", clip(8, 8, 2));
	ASSERT_EQ(0, player->load("gone.smk", MoviePlayer::kToImage, 6));
	rig.setImage(6, Bytes(16, 0));
	EXPECT_DEATH(player->updateFrame(), "Assertion failed dst \\(../../../engines/klerm/he/animation_he, 98\\)");
}

TEST_F(KlermMoviePlayerTest, AReceivingImageThatIsGoneIsFatal) {
	dir.writeFile("gone.dxa", clip(8, 8, 2));
	// Image 0 is no resource: nothing can receive the frames.
	ASSERT_EQ(0, player->load("gone.smk", MoviePlayer::kToImage, 0));
	EXPECT_DEATH(player->updateFrame(), "Assertion failed dstPtr \\(../../../engines/klerm/he/animation_he, 96\\)");
}

TEST_F(KlermMoviePlayerTest, FramesOnTheScreenStartAtItsHorizontalScroll) {
	const int w = 16, h = 8;
	dir.writeFile("pan.dxa", clip(w, h, 2));
	VirtScreen &vs = rig.e->_virtScreens[kMainVirtScreen];
	const int flags[] = {0, MoviePlayer::kToBackground};
	for (int f : flags) {
		SCOPED_TRACE(f);
		rig.fillScreen(1, 2);
		vs.xstart = 8;
		ASSERT_EQ(0, player->load("pan.smk", f));
		player->updateFrame();
		const byte *buffer = f ? vs.backBuf : vs.pixels;
		const Bytes first = framePixels(w, h, 0);
		for (int y = 0; y < h; y++) {
			EXPECT_EQ(Bytes(first.begin() + y * w, first.begin() + (y + 1) * w),
			          Bytes(buffer + 8 + y * vs.pitch, buffer + 8 + y * vs.pitch + w))
			    << "row " << y;
			EXPECT_EQ(f ? 2 : 1, buffer[7 + y * vs.pitch]) << "left of the scroll start, row " << y;
		}
		vs.xstart = 0;
	}
}
