// Movies of an "ft" game started by kernel function 6, played on the
// headless system's clock: each frame shows its own picture at its time,
// late frames are dropped unless their palette changed, palettes and fades
// reach the screen, stored frames come back, the skip key and a missing
// file end the movie, and damaged frame objects stay in their buffer.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/insane/insane.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/smush_player.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/byte_writer.h"

#include "sound/mixer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/voc_writer.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using KlermTest::Picture;
using KlermTest::StackAssembler;

const byte kOpKernelSet = 0xC9;
const int kVarMovieFile = 123;
const int kMovieDone = 200;
const int kSkipKey = 3457;
// The games' scripts make Escape the skip key; 3457 stands for it.
const int kVarCutsceneExitKey = 62;
const int kEscape = 27;

// A picture of its own for each frame, no pixel transparent.
Picture framePicture(int n) {
	Picture p = KlermTest::detailedPicture(320, 200, 7, 100 + n);
	for (byte &b : p.pixels)
		b = (byte)(b + 1 + n * 2);
	return p;
}

std::vector<byte> grey() {
	std::vector<byte> pal(768);
	for (int i = 0; i < 768; i++)
		pal[i] = (byte)(i / 3);
	return pal;
}

// What the screen showed, wait by wait, while the movie played.
struct Seen {
	uint32 millis;
	int frame;  // the picture on the screen, or -1
	int updates;
};

struct MovieGame {
	std::unique_ptr<Audio::Mixer> mixer;
	StackGame g{"ft", 7};
	std::vector<Picture> pictures;
	std::vector<Seen> seen;
	uint32 movieStart = 0;

	// With a mixer that the driver mixes at every wait.
	void useMixer() {
		mixer.reset(new Audio::Mixer());
		mixer->setReady(true);
		g.t.system.setMixer(mixer.get());
	}
	~MovieGame() {
		if (mixer) {
			if (g.e)
				g.t.driver.endEngine();
			g.t.system.setMixer(nullptr);
			mixer.reset();
		}
	}

	// Plays the movie file by the script and records what the screen shows.
	GameDriver::Result play(const std::vector<byte> &movie, const std::string &file = "intro.san", int rate = 10,
	                        std::function<void()> during = nullptr) {
		if (!movie.empty())
			g.t.dir.writeFile("intro.san", movie);
		StackAssembler boot;
		boot.setVar(kVarCutsceneExitKey, kEscape);
		boot.list({15, rate}).call(kOpKernelSet).assignString(kVarMovieFile, 0, file);
		boot.list({6, 0}).call(kOpKernelSet).setVar(kMovieDone, 1).stopObjectCode();
		g.start(g.game(boot));
		if (!g.e)
			return GameDriver::Result();
		g.t.driver.setQuitAction([this] { g.e->quitGame(); });
		g.t.driver.setEveryWait([this, during] {
			if (!g.e->_moviePlaying)
				return;
			if (!movieStart)
				movieStart = g.t.system.getMillis() - 10;
			if (during)
				during();
			seen.push_back({g.t.system.getMillis() - movieStart, shownFrame(), g.t.system.updateScreenCount()});
		});
		return g.t.driver.play({g.t.driver.when([this] { return g.var(kMovieDone) == 1; }, [this] { g.e->quitGame(); })},
		                       30000);
	}
	int shownFrame() const {
		for (size_t n = 0; n < pictures.size(); n++) {
			bool same = true;
			for (int i = 0; i < 320 * 200 && same; i += 97)
				same = g.t.system.screenPixel(i % 320, i / 320) == pictures[n].pixels[i];
			if (same)
				return (int)n;
		}
		return -1;
	}
	// When each frame was first seen, or -1.
	std::vector<int> firstSeen() const {
		std::vector<int> at(pictures.size(), -1);
		for (const Seen &s : seen)
			if (s.frame >= 0 && at[s.frame] < 0)
				at[s.frame] = (int)s.millis;
		return at;
	}
};

KlermTest::Movie pictureMovie(MovieGame &m, int frames) {
	KlermTest::Movie movie;
	movie.palette = grey();
	for (int n = 0; n < frames; n++) {
		m.pictures.push_back(framePicture(n));
		movie.frames.push_back({KlermTest::codec1Object(m.pictures.back())});
	}
	return movie;
}

TEST(KlermSmushPlayer, EachFrameShowsItsPictureAtItsTimeAndTheScriptGoesOnAfterwards) {
	for (int rate : {10, 12}) {
		MovieGame m;
		const KlermTest::Movie movie = pictureMovie(m, 6);
		GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", rate);
		ASSERT_TRUE(r.ok()) << r.failure << m.g.t.lastError();
		const std::vector<int> at = m.firstSeen();
		for (int n = 0; n < 6; n++) {
			const int due = n * 1000 / rate;
			EXPECT_GE(at[n], due) << "frame " << n << " at " << rate << " fps";
			EXPECT_LE(at[n], due + 20) << "frame " << n << " at " << rate << " fps";
		}
		EXPECT_EQ(grey()[3 * 77], m.g.t.system.palette()[4 * 77]) << "the movie's palette";
		EXPECT_FALSE(m.g.e->_moviePlaying);
	}
}

TEST(KlermSmushPlayer, SkipChunksOfAnActionSequenceLeaveOutTheNextPictureByItsFlags) {
	for (bool flagSet : {false, true}) {
		MovieGame m;
		KlermTest::Movie movie = pictureMovie(m, 3);
		movie.frames[1].insert(movie.frames[1].begin(), KlermTest::skipChunk(5, 0));
		GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&m, flagSet] {
			Klerm::Insane *insane = static_cast<Klerm::KlermEngine_v7 *>(m.g.e)->_insane;
			if (flagSet && insane)
				insane->setBit(5);
		});
		ASSERT_TRUE(r.ok()) << r.failure << m.g.t.lastError();
		const std::vector<int> at = m.firstSeen();
		EXPECT_GE(at[0], 0);
		EXPECT_EQ(!flagSet, at[1] >= 0) << "flag 5 " << flagSet;
		EXPECT_GE(at[2], 0);
	}
}

TEST(KlermSmushPlayer, Codec37And47FramesShowTheirPictures) {
	for (int codec : {37, 47}) {
		MovieGame m;
		KlermTest::Movie movie;
		movie.palette = grey();
		for (int n = 0; n < 3; n++) {
			m.pictures.push_back(framePicture(n));
			movie.frames.push_back({codec == 37 ? KlermTest::codec37Object(m.pictures.back(), 2 * n + 1)
			                                    : KlermTest::codec47Object(m.pictures.back(), n)});
		}
		GameDriver::Result r = m.play(KlermTest::movieFile(movie));
		ASSERT_TRUE(r.ok()) << r.failure;
		const std::vector<int> at = m.firstSeen();
		for (int n = 0; n < 3; n++)
			EXPECT_GE(at[n], n * 100) << "codec " << codec << " frame " << n;
	}
}

TEST(KlermSmushPlayer, SoundTracksOfTheFramesReachTheMixerAndACompanionFileReplacesThem) {
	const std::vector<byte> tone = TestSupport::squareWave8(2205 * 8, 60);
	std::vector<byte> tone16;
	for (byte b : tone) {
		tone16.push_back((byte)(b - 128));
		tone16.push_back(0);
	}
	struct Case {
		const char *what;
		bool iact;
		bool companion;
	} cases[] = {{"PSAD", false, false}, {"IACT", true, false}, {"a companion file", false, true}};
	for (const Case &c : cases) {
		MovieGame m;
		m.useMixer();
		KlermTest::Movie movie = pictureMovie(m, 8);
		std::vector<std::vector<byte>> pieces;
		if (c.iact)
			pieces = KlermTest::iactPieces(3, 1, KlermTest::movieImusTrack(16, 22050, 1, tone16),
			                               std::vector<int>(8, 4410 + 7));
		else
			pieces = KlermTest::psadPieces(1, KlermTest::saudTrack(tone), std::vector<int>(8, 2205 + 3));
		if (c.companion) {
			// The track would be refused; with a companion it is never read.
			for (std::vector<byte> &p : pieces)
				p[18] = 'X';
			m.g.t.dir.writeFile("intro.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
		}
		for (size_t n = 0; n < pieces.size() && n < movie.frames.size(); n++)
			movie.frames[n].push_back(pieces[n]);
		GameDriver::Result r = m.play(KlermTest::movieFile(movie));
		ASSERT_TRUE(r.ok()) << c.what << ": " << r.failure;
		EXPECT_GT(m.g.t.driver.peak(), 1000) << c.what;
		EXPECT_GE(m.firstSeen()[7], 0) << c.what;
	}
}

TEST(KlermSmushPlayer, IactTracksAreNumberedByTheirTrackFlags) {
	const struct Case {
		int flags, track;
	} cases[] = {{1, 103}, {2, 203}, {3, 303}, {100, 403}, {150, 403}, {163, 403},
	             {200, 503}, {263, 503}, {300, 603}, {363, 603}};
	for (const Case &c : cases) {
		MovieGame m;
		m.useMixer();
		KlermTest::Movie movie = pictureMovie(m, 3);
		movie.frames[1].push_back(KlermTest::iactPieces(3, c.flags,
		                                                KlermTest::movieImusTrack(16, 22050, 1, std::vector<byte>(64, 0)),
		                                                {1000})[0]);
		testing::internal::CaptureStdout();
		GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10,
		                              [] { Common::enableEngineDebugLevel("SMUSH"); });
		Common::disableEngineDebugLevel("SMUSH");
		const std::string out = testing::internal::GetCapturedStdout();
		ASSERT_TRUE(r.ok()) << c.flags << ": " << r.failure;
		const std::string want = "SmushPlayer::handleIACT(): " + std::to_string(c.track) + ", 0, " + std::to_string(c.flags);
		EXPECT_NE(std::string::npos, out.find(want)) << c.flags;
	}
}

// In "ft" the action data of any movie goes to the action-sequence host,
// also in a cut-scene played outside an action sequence: here a scene-3
// jolt that its frame 1 carries.
TEST(KlermSmushPlayer, ActionDataOfACutSceneReachesTheActionSequenceHost) {
	MovieGame m;
	KlermTest::Movie movie = pictureMovie(m, 3);
	movie.frames[1].push_back(KlermTest::actionData(6, 25, 0, 0));
	bool armed = false;
	int jolted = 0;
	GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
		Klerm::Insane *in = static_cast<Klerm::KlermEngine_v7 *>(m.g.e)->_insane;
		ASSERT_NE(nullptr, in);
		if (!armed) {
			in->_currSceneId = 3;
			in->_framesHeld = 0;
			in->_jolted = 0;
			armed = true;
		}
		jolted = std::max<int>(jolted, in->_jolted);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(1, jolted);
}

TEST(KlermSmushPlayerDeathTest, AnIactTrackOfUnknownTrackFlagsStopsTheGame) {
	for (int flags : {0, 4, 164, 364}) {
		MovieGame m;
		m.useMixer();
		KlermTest::Movie movie = pictureMovie(m, 2);
		movie.frames[0].push_back(KlermTest::iactPieces(3, flags, std::vector<byte>(64, 0), {64})[0]);
		const std::string want = "SmushPlayer::handleIACT\\(\\): bad track_flags: " + std::to_string(flags);
		EXPECT_DEATH(m.play(KlermTest::movieFile(movie)), want) << flags;
	}
}

TEST(KlermSmushPlayerDeathTest, AMovieOfDamagedStructureStopsTheGame) {
	// A top-level chunk that is neither header nor frame, behind the header.
	KlermTest::Movie plain;
	plain.palette = grey();
	std::vector<byte> outer = KlermTest::movieFile(plain);
	std::vector<byte> inner(outer.begin() + 8, outer.end());
	const std::vector<byte> junk = KlermTest::smushChunk("JUNK", {1, 2});
	inner.insert(inner.end(), junk.begin(), junk.end());
	const std::vector<byte> strayChunk = KlermTest::smushChunk("ANIM", inner);

	ByteWriter badAudio;
	badAudio.le16(8).le16(46).le16(3).le16(1).le16(0).le16(0).le16(1).le32(4).raw({0, 0, 0, 0});
	// A packed frame object that claims 1000 bytes and inflates to more.
	std::vector<byte> understated = KlermTest::zlibObject(KlermTest::codec1Object(framePicture(3)));
	WRITE_BE_UINT32(&understated[8], 1000);
	const struct Case {
		const char *what;
		std::vector<byte> sub;  // in the first frame, or empty
		std::string message;
	} cases[] = {
	    {"a stray top-level chunk", {}, "Unknown Chunk found at"},
	    {"a fade of another size", KlermTest::smushChunk("XPAL", std::vector<byte>(10, 0)),
	     "Wrong size for DeltaPalette"},
	    {"a short palette", KlermTest::smushChunk("NPAL", std::vector<byte>(100, 0)),
	     "Chunk size is inferior than minimum required size : 100 < 768"},
	    {"a short frame object", KlermTest::smushChunk("FOBJ", std::vector<byte>(10, 0)),
	     "Chunk size is inferior than minimum required size : 10 < 14"},
	    {"sound with a non-zero third word", KlermTest::smushChunk("IACT", badAudio.bytes()),
	     "Assertion failed flags == 46 && unknown == 0"},
	    {"packed data bigger than it claims", understated, "Zlib uncompress error"},
	};
	for (const Case &c : cases) {
		MovieGame m;
		std::vector<byte> file = strayChunk;
		if (!c.sub.empty()) {
			KlermTest::Movie movie = pictureMovie(m, 2);
			movie.frames[0].insert(movie.frames[0].begin(), c.sub);
			file = KlermTest::movieFile(movie);
		}
		EXPECT_DEATH(m.play(file), c.message) << c.what;
	}
}

TEST(KlermSmushPlayerDeathTest, ASeekIntoTheMoviesOwnHeaderStopsTheGame) {
	MovieGame m;
	const std::vector<byte> movie = KlermTest::movieFile(pictureMovie(m, 2));
	ASSERT_TRUE(m.play(movie).ok());
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(m.g.e);
	EXPECT_DEATH(e->_smushPlayer->play("intro.san", 10, 4, 0), "Assertion failed _seekPos > 8");
}

// A packet of the packed stereo stream: the shifts, then 1024 pairs, the
// first right sample escaped as a whole 16-bit value.
std::vector<byte> packedStereoPacket(int escapedValue) {
	std::vector<byte> body = {0x40};
	for (int i = 0; i < 1024; i++) {
		body.push_back(0x05);
		if (i == 0)
			body.insert(body.end(), {0x80, (byte)(escapedValue >> 8), (byte)escapedValue});
		else
			body.push_back(0x05);
	}
	std::vector<byte> packet = {(byte)(body.size() >> 8), (byte)body.size()};
	packet.reserve(body.size() + 2);
	packet.insert(packet.end(), body.begin(), body.end());
	return packet;
}

std::vector<byte> comiAudio(const std::vector<byte> &bytes) {
	ByteWriter w;
	w.le16(8).le16(46).le16(0).le16(0).le16(0).le16(0).le16(1).le32((uint32)bytes.size()).raw(bytes);
	return KlermTest::smushChunk("IACT", w.bytes());
}

TEST(KlermSmushPlayer, TheVersion8OpcodePlaysThePackedStereoStreamInPiecesOfAnyLength) {
	std::unique_ptr<Audio::Mixer> mixer;
	StackGame g("comi", 8);
	mixer.reset(new Audio::Mixer());
	mixer->setReady(true);
	g.t.system.setMixer(mixer.get());
	KlermTest::Picture flat(640, 480);
	for (byte &p : flat.pixels)
		p = 7;
	const std::vector<byte> first = packedStereoPacket(0x1234);
	// A packet longer than the games' (5000 bytes) is passed over.
	std::vector<byte> tooLong = {0x13, 0x88};
	tooLong.resize(2 + 5000, 0x05);
	KlermTest::Movie movie;
	movie.frames.push_back({KlermTest::codec1Object(flat), comiAudio({first[0]})});
	movie.frames.push_back({comiAudio(std::vector<byte>(first.begin() + 1, first.end()))});
	movie.frames.push_back({comiAudio(std::vector<byte>(tooLong.begin(), tooLong.begin() + 3000))});
	std::vector<byte> rest(tooLong.begin() + 3000, tooLong.end());
	const std::vector<byte> second = packedStereoPacket(0x2000);
	rest.insert(rest.end(), second.begin(), second.end());
	movie.frames.push_back({comiAudio(rest)});
	for (int n = 0; n < 4; n++)
		movie.frames.push_back({});
	g.t.dir.writeFile("intro.san", KlermTest::movieFile(movie));
	StackAssembler s(8);
	s.raw({0xB9}).text("intro.san").setVar(kMovieDone, 1).stopObjectCode();
	g.start(g.game(s));
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	testing::internal::CaptureStderr();
	GameDriver::Result r =
	    g.t.driver.play({g.t.driver.when([&] { return g.var(kMovieDone) == 1; }, [&] { g.e->quitGame(); })}, 20000);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_NE(std::string::npos, err.find("a sound packet of 5000 bytes is dropped")) << err;
	// 0x2000 at the mixer's default effect volume.
	EXPECT_GT(g.t.driver.peak(), 0x1000);
	g.t.driver.endEngine();
	g.t.system.setMixer(nullptr);
	mixer.reset();
}

TEST(KlermSmushPlayer, PackedStereoSamplesAreEscapedWordsOrBytesShiftedByTheirChannel) {
	// Left shift 4, right shift 0; then 15 on the right.
	const struct Case {
		const char *what;
		std::vector<byte> body;  // behind the length word
		std::vector<uint16> frames;  // left, right of the first frames
	} cases[] = {
	    {"an escaped word and a negative byte",
	     {0x40, 0xFF, 0x80, 0x12, 0x34, 0x05, 0xFE},
	     {0xFFF0, 0x1234, 0x0050, 0xFFFE}},
	    {"the lowest byte", {0x40, 0x81, 0x81}, {0xF810, 0xFF81}},
	    {"a shift of 15", {0x0F, 0x00, 0x01, 0x00, 0xFF}, {0x0000, 0x8000, 0x0000, 0x8000}},
	    {"samples past a short packet are silent", {0x40, 0x01}, {0x0010, 0x0000, 0x0000, 0x0000}},
	};
	for (const Case &c : cases) {
		std::vector<byte> packet = {(byte)(c.body.size() >> 8), (byte)c.body.size()};
		packet.insert(packet.end(), c.body.begin(), c.body.end());
		std::vector<byte> out(4096, 0xAA);
		Klerm::SmushPlayer::decodePackedStereo(packet.data(), out.data());
		for (size_t i = 0; i < c.frames.size(); i++)
			EXPECT_EQ(c.frames[i], READ_BE_UINT16(&out[i * 2])) << c.what << ", sample " << i;
		EXPECT_EQ(0, READ_BE_UINT16(&out[4094])) << c.what << ": the last sample is silent";
	}
}

TEST(KlermSmushPlayer, APauseHoldsTheFramesBack) {
	MovieGame m;
	KlermTest::Movie movie = pictureMovie(m, 8);
	bool held = false;
	uint32 heldAt = 0;
	GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
		if (held || m.shownFrame() != 2)
			return;
		held = true;
		heldAt = m.g.t.system.getMillis() - m.movieStart;
		// Half a second of a dialog, as the engine pauses the movie for it.
		Klerm::SmushPlayer *player = static_cast<Klerm::KlermEngine_v7 *>(m.g.e)->_smushPlayer;
		player->pause();
		m.g.t.system.tickTimers(500);
		player->unpause();
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_TRUE(held);
	const std::vector<int> at = m.firstSeen();
	// Frame 3 comes 100 ms after frame 2 on the movie's clock, not at once
	// after the pause.
	EXPECT_GE(at[3], (int)heldAt + 500 + 50);
	EXPECT_LE(at[3], (int)heldAt + 500 + 110);
	EXPECT_GE(at[7], 0);
}

// A host that ends a fatal error its own way (the fuzz harnesses' reused
// child throws past it) then frees the engine: the player must hold no
// movie it freed already.
struct ErrorThrown {};

void throwPastError(const char *) {
	throw ErrorThrown();
}

TEST(KlermSmushPlayer, AnErrorOpeningASeeksMovieLeavesNoFreedMovieBehind) {
	MovieGame m;
	const KlermTest::Movie movie = pictureMovie(m, 8);
	const FatalErrorDebugger before = g_fatalErrorDebugger;
	g_fatalErrorDebugger = throwPastError;
	bool thrown = false;
	testing::internal::CaptureStderr();
	try {
		m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
			if (m.shownFrame() == 2)
				static_cast<Klerm::KlermEngine_v7 *>(m.g.e)->_smushPlayer->seekMovie("gone.san", 0, 0);
		});
	} catch (const ErrorThrown &) {
		thrown = true;
		endFatalErrorInProgress();
	}
	const std::string err = testing::internal::GetCapturedStderr();
	g_fatalErrorDebugger = before;
	ASSERT_TRUE(thrown) << err;
	EXPECT_NE(std::string::npos, err.find("Unable to open file gone.san")) << err;
	// The engine goes with its player, which frees its movie once.
	m.g.t.driver.endEngine();
	m.g.e = nullptr;
}

// Descriptors of this process open on a file of that name.
int openFilesNamed(const std::string &name) {
	int n = 0;
	DIR *d = opendir("/proc/self/fd");
	if (!d)
		return -1;
	while (const dirent *e = readdir(d)) {
		char target[4096];
		const ssize_t len = readlinkat(dirfd(d), e->d_name, target, sizeof(target) - 1);
		if (len <= 0)
			continue;
		target[len] = 0;
		const std::string path(target);
		if (path.size() > name.size() && path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
			n++;
	}
	closedir(d);
	return n;
}

TEST(KlermSmushPlayer, AMovieAfterOneAFatalErrorCutShortKeepsNothingOfIt) {
	// A packed object whose data does not inflate, and an object of a codec
	// no movie has.
	std::vector<byte> badPacking = KlermTest::zlibObject(KlermTest::codec1Object(framePicture(2)));
	badPacking[8 + 4] = badPacking[8 + 5] = 0;
	const struct Case {
		const char *what;
		std::vector<byte> chunk;
		const char *message;
	} cases[] = {
	    {"a chunk no movie holds", KlermTest::smushChunk("BAD!", {0, 0}), "Unknown frame subChunk"},
	    {"packed data that does not inflate", badPacking, "Zlib uncompress error"},
	    {"an unknown codec", KlermTest::frameObject(99, 0, 0, 320, 200, std::vector<byte>(64, 1)),
	     "Invalid codec for frame object"},
	};
	for (const Case &c : cases) {
		MovieGame m;
		m.pictures = {framePicture(0), framePicture(1)};
		// The first movie stores its first frame, then its second frame
		// stops the game; the engine lives on, as after a restart.
		KlermTest::Movie cut;
		cut.palette = grey();
		cut.frames.push_back({KlermTest::smushChunk("STOR", {0, 0, 0, 0}), KlermTest::codec1Object(m.pictures[0])});
		cut.frames.push_back({c.chunk});
		const FatalErrorDebugger before = g_fatalErrorDebugger;
		g_fatalErrorDebugger = throwPastError;
		bool thrown = false;
		testing::internal::CaptureStderr();
		try {
			m.play(KlermTest::movieFile(cut));
		} catch (const ErrorThrown &) {
			thrown = true;
			endFatalErrorInProgress();
		}
		std::string err = testing::internal::GetCapturedStderr();
		g_fatalErrorDebugger = before;
		ASSERT_TRUE(thrown) << c.what << ": " << err;
		EXPECT_NE(std::string::npos, err.find(c.message)) << c.what << ": " << err;

		// The next movie draws its own picture, then fetches: nothing of
		// the cut movie is stored, and its file is no longer open. (What
		// it held is freed, or the leak check at the end finds it.)
		KlermTest::Movie next;
		next.palette = grey();
		next.frames.push_back(
		    {KlermTest::codec1Object(m.pictures[1]), KlermTest::smushChunk("FTCH", std::vector<byte>(6, 0))});
		m.g.t.dir.writeFile("next.san", KlermTest::movieFile(next));
		Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(m.g.e);
		testing::internal::CaptureStderr();
		e->_smushPlayer->play("next.san", 10);
		err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(1, m.shownFrame()) << c.what << ": " << err;
		EXPECT_EQ(0, openFilesNamed("intro.san")) << c.what;
		EXPECT_EQ(0, e->_moviePlaying) << c.what;
		m.g.t.driver.endEngine();
		m.g.e = nullptr;
	}
}

TEST(KlermSmushPlayer, LateFramesAreDroppedUnlessTheirPaletteChanged) {
	MovieGame m;
	KlermTest::Movie movie = pictureMovie(m, 8);
	// Frame 5 brings a palette of its own.
	std::vector<byte> red(768, 0);
	for (int i = 0; i < 256; i++)
		red[i * 3] = (byte)i;
	movie.frames[5].push_back(KlermTest::newPalette(red));
	bool jumped = false;
	GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
		// Once frame 2 is up the game stalls for 350 ms: frames 3 to 5 are
		// due at once and parsed one a pass.
		if (!jumped && m.shownFrame() == 2) {
			jumped = true;
			m.g.t.system.tickTimers(350);
		}
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	const std::vector<int> at = m.firstSeen();
	EXPECT_GE(at[2], 0);
	EXPECT_EQ(-1, at[3]) << "late: dropped";
	EXPECT_EQ(-1, at[4]) << "late: dropped";
	EXPECT_GE(at[6], 0);
	// Frame 5's picture shows under its new palette.
	bool redSeen = false;
	for (const Seen &s : m.seen)
		redSeen = redSeen || s.frame == 5;
	EXPECT_TRUE(redSeen);
}

TEST(KlermSmushPlayer, PicturesAfterFramesWithoutAnyWaitForTheForcedRedraw) {
	// The player's first movie opens with two frames that draw nothing:
	// frames then ask for a present only at the forced redraw count, and
	// every frame after that one does.
	const struct Case {
		const char *what;
		int setting;  // -1: the key is absent
		int firstShown;
	} cases[] = {{"the default of 30", -1, 30}, {"a setting of 5", 5, 5}};
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const Case &c : cases) {
		MovieGame m;
		if (c.setting >= 0)
			conf.set("Smush_force_redraw", c.setting, Common::ConfigManager::kTransientDomain);
		KlermTest::Movie movie = pictureMovie(m, 40);
		movie.frames.insert(movie.frames.begin(), 2, std::vector<std::vector<byte>>());
		GameDriver::Result r = m.play(KlermTest::movieFile(movie));
		if (c.setting >= 0)
			conf.removeKey("Smush_force_redraw", Common::ConfigManager::kTransientDomain);
		ASSERT_TRUE(r.ok()) << c.what << ": " << r.failure;
		const std::vector<int> at = m.firstSeen();
		// Picture n is movie frame n + 2.
		const int first = c.firstShown - 2;
		for (int n = 0; n < first; n++)
			EXPECT_EQ(-1, at[n]) << c.what << ": picture " << n;
		for (int n = first; n < 39; n++)
			EXPECT_GE(at[n], 0) << c.what << ": picture " << n;
	}
}

TEST(KlermSmushPlayer, FramesThatStayLateAreShownOneInEleven) {
	MovieGame m;
	KlermTest::Movie movie = pictureMovie(m, 30);
	bool jumped = false;
	GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
		// Once frame 2 is up the game stalls for 5 s: every later frame of
		// the movie is late when it is parsed.
		if (!jumped && m.shownFrame() == 2) {
			jumped = true;
			m.g.t.system.tickTimers(5000);
		}
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	const std::vector<int> at = m.firstSeen();
	std::vector<int> shown;
	for (int n = 3; n < 26; n++)
		if (at[n] >= 0)
			shown.push_back(n);
	EXPECT_EQ((std::vector<int>{13, 24}), shown) << "ten presents dropped, then one shown";
}

TEST(KlermSmushPlayer, AfterASeekToAFramesNumberTheDropsCountFromThatNumber) {
	// At picture 2 the movie is sought to frame 30 of its file; at picture
	// 32 the game stalls for half a second. Frame 30's late mark lies at
	// (30 + 1) x 1000 / 10 = 3100 ms of the clock begun at the seek, so no
	// frame after the stall is late and every one is shown.
	MovieGame m;
	KlermTest::Movie movie = pictureMovie(m, 40);
	const std::vector<byte> file = KlermTest::movieFile(movie);
	// Frame 30's position in the file: behind the outer head, the header
	// and thirty frames.
	uint32 pos = 8 + 8 + 774;
	for (int n = 0; n < 30; n++)
		pos += 8 + ((READ_BE_UINT32(&file[pos + 4]) + 1) & ~1u);
	ASSERT_EQ(0, memcmp(&file[pos], "FRME", 4));
	bool sought = false, stalled = false;
	uint32 soughtAt = 0;
	GameDriver::Result r = m.play(file, "intro.san", 10, [&] {
		Klerm::SmushPlayer *player = static_cast<Klerm::KlermEngine_v7 *>(m.g.e)->_smushPlayer;
		if (!sought && m.shownFrame() == 2) {
			sought = true;
			soughtAt = m.g.t.system.getMillis();
			player->seekMovie("intro.san", (int32)pos, 30);
		} else if (sought && !stalled && m.shownFrame() == 32) {
			stalled = true;
			m.g.t.system.tickTimers(500);
		}
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_TRUE(stalled);
	const std::vector<int> at = m.firstSeen();
	for (int n = 3; n < 30; n++)
		EXPECT_EQ(-1, at[n]) << "picture " << n << " was sought over";
	// The seek is made when the next frame is due (frame 3, at 300 ms); its
	// own clock then starts with frame 30 due at once.
	EXPECT_GE(at[30], (int)(soughtAt - m.movieStart));
	EXPECT_LE(at[30], 300 + 20) << "frame 30 takes the place of frame 3";
	for (int n = 30; n < 40; n++)
		EXPECT_GE(at[n], 0) << "picture " << n;
}

TEST(KlermSmushPlayer, PalettesFadesStoredFramesAndPackedObjectsReachTheScreen) {
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	m.pictures = {framePicture(0), framePicture(1)};
	// Frame 0 stored; frame 1 drawn packed; frame 2 fetches frame 0 back
	// and starts a fade whose step frame 3 applies twice.
	std::vector<int16> deltas(768, 0);
	deltas[3 * 10] = 128;     // entry 10, red: 10 -> 11 -> 12
	deltas[3 * 20 + 1] = -256; // entry 20, green: 20 -> 18 -> 16
	movie.frames.push_back({KlermTest::smushChunk("STOR", {0, 0, 0, 0}), KlermTest::codec1Object(m.pictures[0])});
	movie.frames.push_back({KlermTest::zlibObject(KlermTest::codec1Object(m.pictures[1]))});
	movie.frames.push_back({KlermTest::smushChunk("FTCH", std::vector<byte>(6, 0)), KlermTest::deltaPalette(deltas, grey())});
	movie.frames.push_back({KlermTest::deltaPaletteStep(), KlermTest::deltaPaletteStep()});
	movie.frames.push_back({KlermTest::smushChunk("TEXT", {1, 2, 3})});
	GameDriver::Result r = m.play(KlermTest::movieFile(movie));
	ASSERT_TRUE(r.ok()) << r.failure;
	std::vector<int> order;
	for (const Seen &s : m.seen)
		if (s.frame >= 0 && (order.empty() || order.back() != s.frame))
			order.push_back(s.frame);
	EXPECT_EQ((std::vector<int>{0, 1, 0}), order);
	const byte *pal = m.g.t.system.palette();
	EXPECT_EQ(12, pal[4 * 10]);
	EXPECT_EQ(16, pal[4 * 20 + 1]);
	EXPECT_EQ(30, pal[4 * 30]);
}

// The size a packed frame object announces is only the room it is
// inflated into: one that announces more than it holds is drawn from what
// it inflates to.
TEST(KlermSmushPlayer, APackedFrameObjectAnnouncingMoreThanItHoldsIsDrawn) {
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	m.pictures = {framePicture(0)};
	std::vector<byte> packed = KlermTest::zlibObject(KlermTest::codec1Object(m.pictures[0]));
	// The announced size behind the chunk's header: 400000 bytes.
	WRITE_BE_UINT32(packed.data() + 8, 400000);
	movie.frames.push_back({packed});
	GameDriver::Result r = m.play(KlermTest::movieFile(movie));
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_GE(m.firstSeen()[0], 0) << "the picture never reached the screen";
}

TEST(KlermSmushPlayer, AFadeStepMovesEachComponentByItsDeltaOver128WithinTheByte) {
	const struct Case {
		const char *what;
		int component;  // palette byte
		byte from;
		int16 delta;
		byte after;  // after one step
	} cases[] = {
	    {"up by one", 3 * 100, 100, 128, 101},
	    {"down by two", 3 * 100 + 1, 100, -256, 98},
	    {"kept at the top", 3 * 200 + 2, 255, 200, 255},
	    {"kept at the bottom, the division truncating", 3 * 201, 0, -100, 0},
	    {"the byte's own 129th and the delta truncate together", 3 * 202, 50, -127, 49},
	};
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	m.pictures = {framePicture(0)};
	std::vector<int16> deltas(768, 0);
	std::vector<byte> palette = grey();
	for (const Case &c : cases) {
		deltas[c.component] = c.delta;
		palette[c.component] = c.from;
	}
	movie.frames.push_back({KlermTest::codec1Object(m.pictures[0]), KlermTest::deltaPalette(deltas, palette)});
	movie.frames.push_back({KlermTest::deltaPaletteStep()});
	GameDriver::Result r = m.play(KlermTest::movieFile(movie));
	ASSERT_TRUE(r.ok()) << r.failure;
	const byte *pal = m.g.t.system.palette();
	for (const Case &c : cases)
		EXPECT_EQ(c.after, pal[4 * (c.component / 3) + c.component % 3]) << c.what;
}

TEST(KlermSmushPlayer, ASeekInsideTheMovieKeepsItsPaletteButAFullFadeStillReplacesIt) {
	// Frame 1 replaces the palette by a fade's own (90), frame 2 by a new
	// palette (50). Back at frame 1 by a seek inside the open file, the
	// fade applies again and the new palette is passed over.
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	m.pictures = {framePicture(0)};
	movie.frames.push_back({KlermTest::codec1Object(m.pictures[0])});
	movie.frames.push_back({KlermTest::deltaPalette(std::vector<int16>(768, 0), std::vector<byte>(768, 90))});
	movie.frames.push_back({KlermTest::newPalette(std::vector<byte>(768, 50))});
	movie.frames.push_back({});
	const std::vector<byte> file = KlermTest::movieFile(movie);
	// Frame 1 inside the outer chunk's data: behind the header and frame 0.
	const uint32 frame0 = 8 + 774;
	const uint32 frame1 = frame0 + 8 + READ_BE_UINT32(&file[8 + frame0 + 4]);
	ASSERT_EQ(0u, frame1 % 2);
	bool sought = false;
	int paletteAtSeek = -1;
	GameDriver::Result r = m.play(file, "intro.san", 10, [&] {
		Klerm::SmushPlayer *player = static_cast<Klerm::KlermEngine_v7 *>(m.g.e)->_smushPlayer;
		if (!sought && player->frame() == 4) {
			sought = true;
			paletteAtSeek = m.g.t.system.palette()[4 * 7];
			player->seekMovie("", (int32)frame1, 1);
		}
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_TRUE(sought);
	EXPECT_EQ(50, paletteAtSeek) << "played through, the new palette was last";
	EXPECT_EQ(90, m.g.t.system.palette()[4 * 7]);
}

TEST(KlermSmushPlayer, AStoredFrameOfTheBigBufferAfterAScreenOneIsKeptWhole) {
	// The screen's frame is stored first, then one of the 384 x 242 buffer:
	// the second copy is bigger than the first and comes back whole.
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	m.pictures = {framePicture(0)};
	const Picture big = KlermTest::detailedPicture(384, 242, 7, 5);
	movie.frames.push_back({KlermTest::smushChunk("STOR", {0, 0, 0, 0}), KlermTest::codec1Object(m.pictures[0])});
	movie.frames.push_back({KlermTest::smushChunk("STOR", {0, 0, 0, 0}), KlermTest::codec1Object(big)});
	movie.frames.push_back({KlermTest::codec1Object(KlermTest::detailedPicture(384, 242, 7, 6))});
	movie.frames.push_back({KlermTest::smushChunk("FTCH", std::vector<byte>(6, 0))});
	// The pictures shown, each once in the order they came.
	std::vector<std::vector<byte>> shown;
	GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
		std::vector<byte> screen;
		for (int i = 0; i < 320 * 200; i += 13)
			screen.push_back(m.g.t.system.screenPixel(i % 320, i / 320));
		if (shown.empty() || shown.back() != screen)
			shown.push_back(screen);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_GE(shown.size(), 4u);
	EXPECT_EQ(shown[shown.size() - 3], shown.back()) << "the fetch brings back the big frame stored";
	EXPECT_NE(shown[shown.size() - 2], shown.back());
}

TEST(KlermSmushPlayer, TheSkipKeyEndsTheMovieAndAMissingOneOnlyWarns) {
	MovieGame m;
	const KlermTest::Movie movie = pictureMovie(m, 40);
	bool pressed = false;
	GameDriver::Result r = m.play(KlermTest::movieFile(movie), "intro.san", 10, [&] {
		if (!pressed && m.shownFrame() == 3) {
			pressed = true;
			m.g.t.driver.key(kSkipKey, kSkipKey);
		}
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	const std::vector<int> at = m.firstSeen();
	EXPECT_GE(at[3], 0);
	EXPECT_EQ(-1, at[10]) << "the movie ended at the key";
	EXPECT_EQ(1, m.g.var(kMovieDone));

	MovieGame missing;
	testing::internal::CaptureStderr();
	r = missing.play({}, "gone.san");
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_NE(std::string::npos, err.find("SmushPlayer::play() File not found gone.san")) << err;
	EXPECT_EQ(1, missing.g.var(kMovieDone));
}

// The scripts name the movie: one outside the game's folders, by an
// absolute name or one going up, is not played and the script goes on.
TEST(KlermSmushPlayer, AMovieOutsideTheGamesFoldersIsNotPlayed) {
	TempDir outside("smushoutside");
	for (int up = 0; up < 2; up++) {
		MovieGame m;
		const std::vector<byte> file = KlermTest::movieFile(pictureMovie(m, 5));
		outside.writeFile("far.san", file);
		const std::string name =
			up ? "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/far.san" : outside.file("far.san");
		testing::internal::CaptureStderr();
		GameDriver::Result r = m.play({}, name);
		const std::string err = testing::internal::GetCapturedStderr();
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_NE(std::string::npos, err.find("refused")) << err;
		for (int at : m.firstSeen())
			EXPECT_EQ(-1, at) << name;
		EXPECT_EQ(1, m.g.var(kMovieDone));
	}
}

TEST(KlermSmushPlayer, FrameObjectsOfOtherSizesOrPastTheirBufferStayOutOfIt) {
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	m.pictures = {framePicture(0)};
	Picture small(100, 50);
	for (byte &b : small.pixels)
		b = 9;
	// A full picture, then a smaller object (ignored outside the action
	// sequences), a big-buffer object whose lines run past its end, and a
	// packed object that claims a size far beyond any frame.
	KlermTest::Picture wide(384, 242);
	for (byte &b : wide.pixels)
		b = 5;
	std::vector<byte> runs = KlermTest::runLengthLines(wide);
	std::vector<byte> hugeClaim = KlermTest::zlibObject(KlermTest::codec1Object(small));
	hugeClaim[8] = 0x7F;
	movie.frames.push_back({KlermTest::codec1Object(m.pictures[0])});
	movie.frames.push_back({KlermTest::codec1Object(small), hugeClaim});
	movie.frames.push_back({KlermTest::frameObject(1, 300, 230, 384, 242, runs)});
	testing::internal::CaptureStderr();
	GameDriver::Result r = m.play(KlermTest::movieFile(movie));
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_NE(std::string::npos, err.find("A frame object of")) << err;
	ASSERT_GE(m.firstSeen()[0], 0);
	bool shown = false;
	for (const Seen &s : m.seen) {
		shown = shown || s.frame == 0;
		if (shown && s.millis < 200) {
			EXPECT_EQ(0, s.frame) << "at " << s.millis << " ms";
		}
	}
}

TEST(KlermSmushPlayer, AFrameObjectOfAFileCutShortDrawsWhatTheFileHolds) {
	// The second picture, one colour, loses the second half of its lines
	// with the end of the file: what is missing reads as empty lines, which
	// leave the first picture's rows on the screen.
	MovieGame m;
	KlermTest::Movie movie;
	movie.palette = grey();
	Picture flat(320, 200);
	for (byte &b : flat.pixels)
		b = 9;
	m.pictures = {framePicture(0), flat};
	for (const Picture &p : m.pictures)
		movie.frames.push_back({KlermTest::codec1Object(p)});
	std::vector<byte> file = KlermTest::movieFile(movie);
	const size_t objectData = KlermTest::codec1Object(flat).size() - 8 - 14;
	file.resize(file.size() - objectData / 2);
	std::vector<byte> screen(320 * 200);
	GameDriver::Result r = m.play(file, "intro.san", 10, [&] {
		for (int i = 0; i < 320 * 200; i++)
			screen[i] = m.g.t.system.screenPixel(i % 320, i / 320);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	// Every row is the second picture's up to where its data ends, the
	// first picture's from there on.
	int flatRows = 0;
	while (flatRows < 200 && std::all_of(screen.begin() + flatRows * 320, screen.begin() + flatRows * 320 + 320,
	                                     [](byte b) { return b == 9; }))
		flatRows++;
	EXPECT_GT(flatRows, 50);
	EXPECT_LT(flatRows, 150);
	EXPECT_TRUE(std::equal(screen.begin() + flatRows * 320, screen.end(), m.pictures[0].pixels.begin() + flatRows * 320));
}

} // End of anonymous namespace
