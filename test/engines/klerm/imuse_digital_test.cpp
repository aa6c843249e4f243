// Digital iMUSE in a "dig" game on the headless system with a real mixer:
// the sound manager's reading of iMUS and Creative Voice sounds (and the
// damaged ones it refuses), the tracks that the timer moves on with their
// fades, jumps and priorities, the music states that choose bundle entries,
// the voice line with its lip sync, and saves that resume a track.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "engines/klerm/file.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/imuse_digi/dimuse_sndmgr.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/sound.h"
#include "sound/mixer.h"
#include "test/engines/klerm/bundle_writer.h"
#include "test/engines/klerm/debug_capture.h"
#include "test/engines/klerm/imus_writer.h"
#include "test/engines/klerm/index_writer.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/byte_writer.h"
#include "test/support/console_reply.h"
#include "test/support/sound_fixtures.h"
#include "test/support/temp_dir.h"
#include "test/support/voc_writer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Klerm::IMuseDigital;
using Klerm::ImuseDigiSndMgr;
using KlermTest::ImusJump;
using KlermTest::ImusSound;
using KlermTest::StackAssembler;

// Big-endian 16-bit samples that count up from base, as bytes.
std::vector<byte> ramp16(int samples, int base) {
	std::vector<byte> out;
	for (int i = 0; i < samples; i++) {
		const uint16 v = (uint16)(base + i * 3);
		out.push_back(v >> 8);
		out.push_back(v & 0xFF);
	}
	return out;
}

// A "dig" game with a mixer, its sounds in room 1 and its bundles beside it.
struct DigitalGame {
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<StackGame> g;
	std::unique_ptr<TempDir> saves;
	std::unique_ptr<DefaultSaveFileManager> saveManager;
	IMuseDigital *music = nullptr;

	explicit DigitalGame(const char *gameid = "dig", int version = 7) : g(new StackGame(gameid, version)) {
		mixer.reset(new Audio::Mixer());
		mixer->setReady(true);
		g->t.system.setMixer(mixer.get());
	}
	~DigitalGame() {
		if (g->e)
			g->t.driver.endEngine();
		g->t.system.setMixer(nullptr);
		g->t.system.setSavefileManager(nullptr);
		// The mixer's lock is the system's: it goes before the system.
		mixer.reset();
	}
	void useSaves() {
		saves.reset(new TempDir("klermsaves"));
		saveManager.reset(new DefaultSaveFileManager());
		Common::ConfigManager::instance().set("savepath", saves->c_str(), Common::ConfigManager::kTransientDomain);
		g->t.system.setSavefileManager(saveManager.get());
	}
	void writeFile(const std::string &name, const std::vector<byte> &data) { g->t.dir.writeFile(name, data); }
	// Starts the game with these sound resources; the boot script stops.
	void start(const std::vector<KlermTest::Sound> &sounds = {}) {
		KlermTest::Game game = g->game((g->version == 8 ? StackAssembler(8) : StackAssembler()).stopObjectCode());
		game.numSounds = 20;
		game.sounds = sounds;
		g->start(game);
		ASSERT_TRUE(g->e) << g->t.lastError();
		music = g->e->_imuseDigital;
		ASSERT_TRUE(music);
	}
	// Runs of the timer procedure (a tenth of a second each), made here so
	// that a test knows how many there were; the installed timer runs only
	// while the engine waits.
	void run(int runs = 1) {
		for (int i = 0; i < runs; i++)
			music->callback();
	}
	std::vector<int16> mix(int frames) {
		std::vector<int16> out(frames * 2);
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), frames * 4);
		return out;
	}
	int loudest(int frames) {
		int peak = 0;
		for (int16 s : mix(frames))
			peak = std::max(peak, std::abs((int)s));
		return peak;
	}
	// The play track of the sound, or null.
	const IMuseDigital::Track *track(int soundId) const {
		for (int l = 0; l < IMuseDigital::kMaxTracks; l++)
			if (music->track(l).inUse && music->track(l).soundId == soundId)
				return &music->track(l);
		return nullptr;
	}
	int tracksInUse() const {
		int n = 0;
		for (int l = 0; l < IMuseDigital::kTracks; l++)
			n += music->track(l).inUse;
		return n;
	}
};

ImusSound twoRegions(int regionSamples = 2205) {
	ImusSound s;
	s.regions = {ramp16(regionSamples, 1000), ramp16(regionSamples, -9000)};
	return s;
}

// Three regions of a tenth of a second with one jump.
ImusSound threeRegions(const ImusJump &jump) {
	ImusSound s = twoRegions(2205);
	s.regions.push_back(ramp16(2205, 3));
	s.jumps = {jump};
	return s;
}

// --- The sound manager ---

TEST(KlermDigitalSounds, ImusAndVoiceSoundsGiveTheirFormatRegionsJumpsAndSyncs) {
	ImusSound imus = twoRegions(100);
	imus.regions.push_back(ramp16(50, 7));
	imus.jumps = {{2, 1, 5, 500}, {2, 0, 0, 0}};
	imus.syncs = {KlermTest::lipSync({{0, 1, 2}, {10, 3, 4}})};
	const uint32 header = KlermTest::imusHeaderSize(imus);
	const std::vector<byte> voc =
	    TestSupport::vocFileOfBlocks({std::vector<byte>(40, 0x90), std::vector<byte>(30, 0x70)}, 11111, true);

	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(imus)}, {4, 1, KlermTest::block("SOUN", voc)}});
	ImuseDigiSndMgr mgr(d.g->e);

	ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(3, "", 1, 2, -1);
	ASSERT_TRUE(s);
	EXPECT_EQ(22050, mgr.getSampleRate(s));
	EXPECT_EQ(16, mgr.getSampleBits(s));
	EXPECT_EQ(1, mgr.getChannelCount(s));
	ASSERT_EQ(3, mgr.getRegionCount(s));
	EXPECT_EQ((int)header, mgr.getRegionOffset(s, 0));
	EXPECT_EQ((int)header + 200, mgr.getRegionOffset(s, 1));
	ASSERT_EQ(2, mgr.getJumpCount(s));
	EXPECT_EQ(0, mgr.getJumpIdByRegionAndHookId(s, 2, 5));
	EXPECT_EQ(1, mgr.getJumpIdByRegionAndHookId(s, 2, 0));
	EXPECT_EQ(-1, mgr.getJumpIdByRegionAndHookId(s, 1, 0));
	EXPECT_EQ(1, mgr.getRegionIdByJumpId(s, 0));
	EXPECT_EQ(500, mgr.getJumpFade(s, 0));
	int32 size = 0;
	byte *sync = nullptr;
	mgr.getSyncBlock(s, 0, size, &sync);
	ASSERT_EQ(8, size);
	EXPECT_EQ(3, sync[6]);
	mgr.getSyncBlock(s, 1, size, &sync);
	EXPECT_EQ(0, size);

	// A request past the region's end is shortened to it and reports it.
	byte *buf = nullptr;
	ASSERT_EQ(150, mgr.getDataFromRegion(s, 1, &buf, 50, 200));
	EXPECT_EQ(std::vector<byte>(imus.regions[1].begin() + 50, imus.regions[1].end()), std::vector<byte>(buf, buf + 150));
	EXPECT_TRUE(mgr.reachedRegionEnd(s, 1));
	delete[] buf;
	EXPECT_EQ(20, mgr.getDataFromRegion(s, 1, &buf, 0, 20));
	EXPECT_FALSE(mgr.reachedRegionEnd(s, 1));
	delete[] buf;

	// Two records of one resource: closing one keeps it locked.
	ImuseDigiSndMgr::SoundDesc *again = mgr.reopenSound(s);
	ASSERT_TRUE(again);
	mgr.releaseSound(s);
	EXPECT_TRUE(d.g->e->_res->isLocked(Klerm::rtSound, 3));
	mgr.releaseSound(again);
	EXPECT_FALSE(d.g->e->_res->isLocked(Klerm::rtSound, 3));

	// The voice sound: its blocks as regions, the loop end a region of 0
	// bytes at which the jump back to the looped block is taken.
	ImuseDigiSndMgr::SoundDesc *v = mgr.openSound(4, "", 1, 2, -1);
	ASSERT_TRUE(v);
	EXPECT_EQ(8, mgr.getSampleBits(v));
	EXPECT_EQ(11025, mgr.getSampleRate(v)) << "the rate byte of 11111 Hz";
	ASSERT_EQ(3, mgr.getRegionCount(v));
	ASSERT_EQ(1, mgr.getJumpCount(v));
	EXPECT_EQ(1, mgr.getRegionIdByJumpId(v, 0));
	EXPECT_EQ(0, mgr.getJumpIdByRegionAndHookId(v, 2, 0));
	EXPECT_EQ(0, mgr.getDataFromRegion(v, 2, &buf, 0, 100));
	EXPECT_TRUE(mgr.reachedRegionEnd(v, 2));
	delete[] buf;
	EXPECT_EQ(30, mgr.getDataFromRegion(v, 1, &buf, 0, 100));
	EXPECT_EQ(0x70, buf[29]);
	delete[] buf;
	mgr.releaseSound(v);
}

// A request that ends exactly where the region ends is not past it: only
// the next one, which gets nothing, reports the end.
TEST(KlermDigitalSounds, ARequestEndingExactlyAtTheRegionsEndDoesNotReportTheEnd) {
	const std::vector<byte> voc =
	    TestSupport::vocFileOfBlocks({std::vector<byte>(40, 0x90), std::vector<byte>(30, 0x70)}, 11111, false);
	DigitalGame d;
	d.start({{4, 1, KlermTest::block("SOUN", voc)}});
	ImuseDigiSndMgr mgr(d.g->e);
	ImuseDigiSndMgr::SoundDesc *v = mgr.openSound(4, "", 1, 2, -1);
	ASSERT_TRUE(v);
	ASSERT_EQ(2, mgr.getRegionCount(v));
	byte *buf = nullptr;
	EXPECT_EQ(40, mgr.getDataFromRegion(v, 0, &buf, 0, 40));
	EXPECT_FALSE(mgr.reachedRegionEnd(v, 0));
	delete[] buf;
	EXPECT_EQ(10, mgr.getDataFromRegion(v, 1, &buf, 20, 10));
	EXPECT_FALSE(mgr.reachedRegionEnd(v, 1));
	delete[] buf;
	EXPECT_EQ(0, mgr.getDataFromRegion(v, 1, &buf, 30, 10));
	EXPECT_TRUE(mgr.reachedRegionEnd(v, 1));
	delete[] buf;
	mgr.releaseSound(v);
}

TEST(KlermDigitalSounds, ARegionRequestTracesAtDebugLevel5WithoutAChannel) {
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(twoRegions(10))}});
	ImuseDigiSndMgr mgr(d.g->e);
	ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(3, "", 1, 3, -1);
	ASSERT_TRUE(s);
	byte *buf = nullptr;
	const std::string at5 = KlermTest::debugOutput(5, 0, [&] { mgr.getDataFromRegion(s, 1, &buf, 4, 8); });
	delete[] buf;
	EXPECT_NE(std::string::npos, at5.find("getDataFromRegion() region:1, offset:4, size:8, numRegions:2")) << at5;
	mgr.releaseSound(s);
}

TEST(KlermDigitalSounds, DamagedSoundsAreCutToTheirDataOrRefused) {
	// A region beyond the data, a jump to no region, a map chunk running
	// past the sound, 71 voice blocks and a second loop.
	ImusSound outside = twoRegions(10);
	outside.jumps = {{0, 1, 0, 0}};
	std::vector<byte> outsideData = KlermTest::imusData(outside);
	// Region 1 starts past the end; the jump then leads nowhere.
	const uint32 header = KlermTest::imusHeaderSize(outside);
	const size_t region1 = 16 + 28 + 16;
	WRITE_BE_UINT32(&outsideData[region1 + 8], 0x100000);
	ImusSound cut = twoRegions(10);
	std::vector<byte> cutData = KlermTest::imusData(cut);
	cutData.resize(16 + 28 + 8);  // FRMT, then a REGN header without its body
	WRITE_BE_UINT32(&cutData[4], (uint32)cutData.size() - 8);
	std::vector<std::vector<byte>> many(71, std::vector<byte>(4, 0x80));
	std::vector<byte> manyVoc = TestSupport::vocFileOfBlocks(many, 11111, false);
	std::vector<byte> twoLoops = TestSupport::vocFileOfBlocks({{1, 2}, {3, 4}}, 11111, true);
	twoLoops.pop_back();
	const std::vector<byte> secondLoop = {6, 2, 0, 0, 0xFF, 0xFF, 1, 4, 0, 0, 0xA6, 0, 5, 6, 7, 0, 0, 0, 0};
	twoLoops.insert(twoLoops.end(), secondLoop.begin(), secondLoop.end());

	DigitalGame d;
	d.start({{3, 1, KlermTest::block("SOUN", outsideData)},
	         {4, 1, KlermTest::block("SOUN", cutData)},
	         {5, 1, KlermTest::block("SOUN", manyVoc)},
	         {6, 1, KlermTest::block("SOUN", twoLoops)}});
	ImuseDigiSndMgr mgr(d.g->e);

	ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(3, "", 1, 2, -1);
	ASSERT_TRUE(s);
	EXPECT_EQ(1, mgr.getRegionCount(s));
	EXPECT_EQ((int)header, mgr.getRegionOffset(s, 0));
	EXPECT_EQ(0, mgr.getJumpCount(s)) << "the jump's region was dropped";
	mgr.releaseSound(s);

	s = mgr.openSound(4, "", 1, 2, -1);
	ASSERT_TRUE(s);
	EXPECT_EQ(0, mgr.getRegionCount(s));
	mgr.releaseSound(s);

	s = mgr.openSound(5, "", 1, 2, -1);
	ASSERT_TRUE(s);
	EXPECT_EQ((int)ImuseDigiSndMgr::kMaxVocRegions, mgr.getRegionCount(s));
	mgr.releaseSound(s);

	s = mgr.openSound(6, "", 1, 2, -1);
	ASSERT_TRUE(s);
	EXPECT_EQ(1, mgr.getJumpCount(s)) << "one loop";
	mgr.releaseSound(s);

	EXPECT_EQ(nullptr, mgr.openSound(9, "", 1, 2, -1)) << "no such resource";
}

TEST(KlermDigitalSounds, BundleEntriesOpenByNameAndTheirRegionsDecode) {
	ImusSound imus = twoRegions(3000);
	const std::vector<byte> data = KlermTest::imusData(imus);
	// Two blocks: the first stored, the rest in the LZ codec as literals.
	std::vector<byte> first(data.begin(), data.begin() + 8192);
	KlermTest::LzStream lz;
	for (size_t i = 8192; i < data.size(); i++)
		lz.literal(data[i]);
	DigitalGame d;
	d.writeFile("digmusic.bun", KlermTest::blockBundle({{"ASTERO~1.IMU", {{0, first}, {1, lz.end()}}}}));
	d.start();
	ImuseDigiSndMgr mgr(d.g->e);
	ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(1100, "ASTERO~1.IMU", 2, 3, -1);
	ASSERT_TRUE(s);
	EXPECT_EQ(1, d.g->var(d.g->e->VAR_MUSIC_BUNDLE_LOADED));
	ASSERT_EQ(2, mgr.getRegionCount(s));
	byte *buf = nullptr;
	// Region 1 lies across both blocks.
	ASSERT_EQ(6000, mgr.getDataFromRegion(s, 1, &buf, 0, 6000));
	EXPECT_EQ(imus.regions[1], std::vector<byte>(buf, buf + 6000));
	delete[] buf;
	mgr.releaseSound(s);
	EXPECT_EQ(nullptr, mgr.openSound(1101, "NONE.IMU", 2, 3, -1));
}

TEST(KlermDigitalSounds, ACompressedBundlesRegionsComeFromTheirRegionFiles) {
	// The map of "MUSIC.IMX": 16-bit stereo at 11025 Hz, one region of 2 s
	// (the fixture's length), stored as "MUSIC.IMX_reg000.ogg".
	ByteWriter map;
	map.text("RMAP", 4).be32(2).be32(16).be32(11025).be32(2).be32(1).be32(0).be32(0).be32(0).be32(11025 * 4 * 2);
	DigitalGame d;
	d.writeFile("digmusic.bun", KlermTest::compressedBundle({{"MUSIC.IMX.map", map.bytes()},
	                                                          {"MUSIC.IMX_reg000.ogg", readSoundFixture(SOUND_FIXTURE_OGG)}}));
	d.start();
	ImuseDigiSndMgr mgr(d.g->e);
	ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(1100, "MUSIC.IMX", 2, 3, -1);
	ASSERT_TRUE(s);
	EXPECT_TRUE(mgr.hasCompressedRegions(s));
	EXPECT_EQ(2, mgr.getChannelCount(s));
	ASSERT_EQ(1, mgr.getRegionCount(s));
	// The decoder's samples, little-endian, until it has ended; then the
	// file opens again from its start.
	std::vector<byte> first, again;
	int32 total = 0;
	for (int piece = 0; piece < 100 && total < 11025 * 4 * 2; piece++) {
		byte *buf = nullptr;
		const int32 n = mgr.getDataFromRegion(s, 0, &buf, total, 8192);
		if (piece == 0)
			first.assign(buf, buf + n);
		delete[] buf;
		if (n <= 0)
			break;
		total += n;
	}
	EXPECT_GT(total, 11025 * 4);
	byte *buf = nullptr;
	const int32 n = mgr.getDataFromRegion(s, 0, &buf, 0, 8192);
	again.assign(buf, buf + n);
	delete[] buf;
	EXPECT_EQ(first, again);
	int loudest = 0;
	for (size_t i = 0; i + 1 < first.size(); i += 2)
		loudest = std::max(loudest, std::abs((int)(int16)(first[i] | first[i + 1] << 8)));
	EXPECT_GT(loudest, 1000) << "a sine, read little-endian";
	mgr.releaseSound(s);
	// A sound without its map opens nothing.
	EXPECT_EQ(nullptr, mgr.openSound(1101, "OTHER.IMX", 2, 3, -1));
}

TEST(KlermDigitalSoundsDeathTest, ANewRegionWithoutItsRegionFileStopsTheGameWhileADecoderIsStillOpen) {
	// Two regions of "MUSIC.IMX"; only the first has its region file.
	ByteWriter map;
	map.text("RMAP", 4).be32(2).be32(16).be32(11025).be32(2).be32(2).be32(0).be32(0);
	map.be32(0).be32(11025 * 4 * 2).be32(11025 * 4 * 2).be32(11025 * 4 * 2);
	DigitalGame d;
	d.writeFile("digmusic.bun", KlermTest::compressedBundle({{"MUSIC.IMX.map", map.bytes()},
	                                                          {"MUSIC.IMX_reg000.ogg", readSoundFixture(SOUND_FIXTURE_OGG)}}));
	d.start();
	ImuseDigiSndMgr mgr(d.g->e);
	ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(1100, "MUSIC.IMX", 2, 3, -1);
	ASSERT_TRUE(s);
	ASSERT_EQ(2, mgr.getRegionCount(s));
	// A first piece of region 0 leaves its decoder open, far from its end.
	byte *buf = nullptr;
	ASSERT_GT(mgr.getDataFromRegion(s, 0, &buf, 0, 8192), 0);
	delete[] buf;
	// The next region's name is looked up whether a decoder is open or not.
	EXPECT_DEATH(
	    {
		    byte *next = nullptr;
		    mgr.getDataFromRegion(s, 1, &next, 0, 8192);
		    delete[] next;
	    },
	    "Assertion failed len");
	mgr.releaseSound(s);
}

// --- Tracks ---

TEST(KlermDigitalTracks, ATrackQueuesOnePeriodARunAndEndsAfterItsLastRegion) {
	const ImusSound sound = twoRegions(22050);
	const int header = (int)KlermTest::imusHeaderSize(sound);
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(sound)}});
	d.music->startSfx(3, 64);
	const IMuseDigital::Track *t = d.track(3);
	ASSERT_TRUE(t);
	EXPECT_EQ(44100, t->bytesPerSecond);
	EXPECT_EQ(1, d.music->getSoundStatus(3));
	// The first run: the mixer has run dry, so two periods.
	d.run();
	EXPECT_EQ(0, t->curRegionId);
	EXPECT_EQ(8820, t->regionPos);
	EXPECT_EQ((header + 8820) * 5 / 220, d.music->getPosInMs(3));
	// Then one period while the mixer still holds data.
	d.run();
	EXPECT_EQ(13230, t->regionPos);
	EXPECT_GT(d.loudest(1000), 0);
	int runs = 2;
	while (!t->stopRequested && runs < 40) {
		d.mix(2205);
		d.run();
		runs++;
	}
	EXPECT_TRUE(t->stopRequested);
	EXPECT_EQ(2, t->curRegionId) << "past the last region, after " << runs << " runs";
	d.run();
	d.mix(22050);
	d.music->flushTracks();
	EXPECT_EQ(0, d.music->getSoundStatus(3));
	EXPECT_EQ(0, d.tracksInUse());
}

// A mixer that takes nothing leaves the region's position where it is, but
// the run still goes through the region ends it reads: a sound of short
// regions moves on and ends.
TEST(KlermDigitalTracks, WithoutAReadyMixerARunStillPassesTheRegionEndsItReads) {
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(twoRegions(100))}});
	d.music->startSfx(3, 64);
	const IMuseDigital::Track *t = d.track(3);
	ASSERT_TRUE(t);
	d.mixer->setReady(false);
	d.run();
	EXPECT_EQ(0, t->regionPos);
	EXPECT_EQ(2, t->curRegionId) << "both regions of 200 bytes lie within one run's 8820";
	EXPECT_TRUE(t->stopRequested);
}

TEST(KlermDigitalTracks, EachSampleFormatGetsItsFlagsRateAndWholeFramesARun) {
	struct Case {
		const char *what;
		int bits, channels, rate;
		int flags, bytesPerSecond;
		byte mixerFlags;
		int afterOne, afterTwo;  // regionPos: a doubled period, then one
	};
	const Case cases[] = {
	    {"16-bit mono", 16, 1, 11113, 2, 22226, Audio::Bits16, 4444, 4444 + 2222},
	    {"16-bit stereo: 4 bytes a frame", 16, 2, 11113, 2 | 8 | 16, 44452,
	     Audio::Bits16 | Audio::Stereo | Audio::ReverseStereo, 8888, 8888 + 4444},
	    {"8-bit mono", 8, 1, 11113, 1, 11113, Audio::Unsigned, 2222, 2222 + 1111},
	    {"8-bit stereo: 2 bytes a frame", 8, 2, 11115, 1 | 8 | 16, 22230,
	     Audio::Unsigned | Audio::Stereo | Audio::ReverseStereo, 4446, 4446 + 2222},
	};
	for (const Case &c : cases) {
		ImusSound s;
		s.bits = c.bits;
		s.channels = c.channels;
		s.rate = c.rate;
		s.regions = {std::vector<byte>(30000, 0x20)};
		DigitalGame d;
		d.start({{3, 1, KlermTest::imusResource(s)}});
		d.music->startSfx(3, 64);
		const IMuseDigital::Track *t = d.track(3);
		ASSERT_TRUE(t) << c.what;
		EXPECT_EQ(c.flags, t->sampleFlags) << c.what;
		EXPECT_EQ(c.bytesPerSecond, t->bytesPerSecond) << c.what;
		EXPECT_EQ(c.mixerFlags, IMuseDigital::toMixerFlags(t->sampleFlags)) << c.what;
		d.run();
		EXPECT_EQ(c.afterOne, t->regionPos) << c.what;
		d.run();
		EXPECT_EQ(c.afterTwo, t->regionPos) << c.what;
	}
	// The little-endian flag of compressed regions maps too.
	EXPECT_EQ(Audio::Bits16 | Audio::LittleEndian, IMuseDigital::toMixerFlags(2 | 4));
}

TEST(KlermDigitalTracks, TwelveBitDataIsReadPackedAndCountedUnpacked) {
	ImusSound s;
	s.bits = 12;
	s.regions = {std::vector<byte>(30000, 0x35)};
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(s)}});
	d.music->startSfx(3, 64);
	const IMuseDigital::Track *t = d.track(3);
	ASSERT_TRUE(t);
	EXPECT_EQ(44100, t->bytesPerSecond);
	d.run();
	// 8820 bytes asked: 6615 packed bytes give 8820 unpacked.
	EXPECT_EQ(8820, t->regionPos);
	EXPECT_EQ(0, t->carry12Bit);
	// 4410 asked: 3307 packed bytes give 4408, and the 2 left over one
	// group more.
	d.run();
	EXPECT_EQ(8820 + 4408 + 4, t->regionPos);
	EXPECT_EQ(0, t->carry12Bit);
}

TEST(KlermDigitalTracks, TheConsolesPlayCommandStartsAMusicResource) {
	DigitalGame d;
	d.g->t.system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	d.start({{3, 1, KlermTest::imusResource(twoRegions())}});
	EXPECT_NE(std::string::npos, consoleReply(d.g->e->getDebugger(), "imuse play 3").find("Attempted to start music 3."));
	ASSERT_TRUE(d.track(3));
	EXPECT_EQ(3, d.track(3)->volGroupId);
}

TEST(KlermDigitalTracks, FadesStepByTheirDelayAndAFadeToSilenceStopsTheTrack) {
	struct Case {
		const char *what;
		int from, to, delay;
		int stepPerRun;
		int runsUntilStopping;  // 0: never stops
	} cases[] = {
	    {"127 to 0 over a second", 127, 0, 60, -12700, 10},
	    {"up never stops", 20, 100, 30, 16000, 0},
	    {"down to 50 never stops", 127, 50, 60, -7700, 0},
	};
	for (const Case &c : cases) {
		DigitalGame d;
		ImusSound long_;
		long_.regions = {ramp16(60000, 5)};
		d.start({{3, 1, KlermTest::imusResource(long_)}});
		d.music->startMusicResource(3, c.from);
		d.music->setFade(3, c.to, c.delay);
		const IMuseDigital::Track *t = d.track(3);
		ASSERT_TRUE(t) << c.what;
		EXPECT_EQ(c.stepPerRun, t->fadeStep) << c.what;
		for (int run = 1; run <= 12; run++) {
			d.run();
			d.mix(2205);
			if (c.runsUntilStopping && run == c.runsUntilStopping) {
				EXPECT_TRUE(t->stopRequested) << c.what << " at run " << run;
			}
			if (c.runsUntilStopping && run < c.runsUntilStopping) {
				EXPECT_FALSE(t->stopRequested) << c.what << " at run " << run;
			}
		}
		if (!c.runsUntilStopping) {
			EXPECT_FALSE(t->stopRequested) << c.what;
			EXPECT_EQ(c.to * 1000, t->volume) << c.what;
		}
	}
}

TEST(KlermDigitalTracks, APauseHaltsTheRunAtItsFirstPlayingTrackAndAFlatFadeHoldsItsVolume) {
	ImusSound long_;
	long_.regions = {ramp16(60000, 5)};
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(long_)}, {4, 1, KlermTest::imusResource(long_)}});
	d.music->startMusicResource(3, 100);
	d.music->startMusicResource(4, 100);
	const IMuseDigital::Track *stopping = d.track(3);
	const IMuseDigital::Track *playing = d.track(4);
	ASSERT_TRUE(stopping && playing);
	ASSERT_LT(stopping->trackId, playing->trackId) << "the stopping track comes first in slot order";
	d.music->stopSound(3);
	d.music->setFade(4, 20, 60);

	d.music->pause(true);
	d.run(3);
	// The stopping track before the playing one is still let go...
	EXPECT_TRUE(stopping->readyToRelease);
	// ...but nothing from the playing track on moves: no region, no data,
	// no fade step.
	EXPECT_EQ(-1, playing->curRegionId);
	EXPECT_EQ(0, playing->regionPos);
	EXPECT_EQ(100000, playing->volume);
	EXPECT_TRUE(playing->fading);

	d.music->pause(false);
	d.run();
	EXPECT_EQ(0, playing->curRegionId);
	EXPECT_GT(playing->regionPos, 0);
	EXPECT_EQ(100000 - 8000, playing->volume);

	// A fade to where the volume already is has a step of 0: it stays set
	// and never moves or ends the track.
	DigitalGame flat;
	flat.start({{3, 1, KlermTest::imusResource(long_)}});
	flat.music->startMusicResource(3, 90);
	flat.music->setFade(3, 90, 60);
	const IMuseDigital::Track *t = flat.track(3);
	ASSERT_TRUE(t);
	EXPECT_EQ(0, t->fadeStep);
	for (int run = 0; run < 5; run++) {
		flat.run();
		flat.mix(2205);
	}
	EXPECT_TRUE(t->fading);
	EXPECT_EQ(90000, t->volume);
	EXPECT_FALSE(t->stopRequested);
}

TEST(KlermDigitalTracks, AJumpWaitsForItsHookAndThenTheHookIsCleared) {
	// At the start of region 2: back to region 1 with hook 5.
	const ImusSound s = threeRegions({2, 1, 5, 0});
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(s)}});
	d.music->startMusicResource(3, 127);
	const IMuseDigital::Track *t = d.track(3);
	ASSERT_TRUE(t);
	// Without the hook the sound plays through: regions 0 and 1, then 2.
	// A read that ends exactly at a region's end leaves the track in that
	// region; the next read, which gets nothing, moves it on.
	d.run();
	EXPECT_EQ(1, t->curRegionId);
	d.run();
	EXPECT_EQ(2, t->curRegionId);
	d.run();
	EXPECT_TRUE(t->stopRequested);
	d.mix(22050);
	d.run();
	d.music->flushTracks();

	d.music->startMusicResource(3, 127);
	t = d.track(3);
	ASSERT_TRUE(t);
	d.music->setHookId(3, 5);
	d.run();
	EXPECT_EQ(1, t->curRegionId);
	EXPECT_EQ(5, t->curHookId) << "region 2 not reached yet";
	d.run();
	EXPECT_FALSE(t->stopRequested);
	EXPECT_EQ(1, t->curRegionId) << "jumped back";
	EXPECT_EQ(0, t->curHookId);
	// The next time round the hook no longer matches.
	d.run();
	EXPECT_EQ(2, t->curRegionId);
}

TEST(KlermDigitalTracks, AJumpWithAFadeLeavesACopyThatPlaysOnToItsRegionsEndAndStops) {
	// At the start of region 2: back to region 0, always, fading over 500 ms.
	const ImusSound s = threeRegions({2, 0, 0, 500});
	const int header = (int)KlermTest::imusHeaderSize(s);
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(s)}});
	d.music->startMusicResource(3, 127);
	const IMuseDigital::Track *t = d.track(3);
	ASSERT_TRUE(t);
	// The first run takes two periods, regions 0 and 1; the next finds the
	// end of region 1 and jumps.
	d.run();
	EXPECT_EQ(1, t->curRegionId);
	EXPECT_FALSE(d.music->track(t->trackId + IMuseDigital::kMaxTracks).inUse);
	d.run();
	EXPECT_EQ(0, t->curRegionId) << "jumped back";
	EXPECT_FALSE(t->stopRequested);
	const IMuseDigital::Track &fade = d.music->track(t->trackId + IMuseDigital::kMaxTracks);
	ASSERT_TRUE(fade.inUse);
	EXPECT_EQ(3, fade.soundId);
	// The copy went on where the music would have without the jump: all of
	// region 2 in the same run, and at its end a fade track stops.
	EXPECT_EQ(2, fade.curRegionId);
	EXPECT_EQ(header + 2 * 4410, fade.regionStart);
	EXPECT_EQ(4410, fade.regionPos);
	EXPECT_TRUE(fade.stopRequested);
	// 500 ms is 30/60 s: the whole volume over three runs.
	EXPECT_EQ(30, fade.fadeDelay);
	EXPECT_EQ(-127000 * 6 / 30, fade.fadeStep);
	d.run();
	EXPECT_TRUE(fade.readyToRelease);
	// The music itself loops for ever.
	for (int run = 0; run < 5; run++) {
		d.mix(4410);
		d.run();
	}
	EXPECT_FALSE(t->stopRequested);
}

TEST(KlermDigitalTracks, SlotsGoByPriorityAndTheTopPriorityIsNeverTakenOver) {
	ImusSound s;
	s.regions = {ramp16(100000, 1)};
	std::vector<KlermTest::Sound> sounds;
	for (int n = 1; n <= 10; n++)
		sounds.push_back({n, 1, KlermTest::imusResource(s)});
	DigitalGame d;
	d.start(sounds);
	for (int n = 1; n <= 8; n++)
		d.music->startSfx(n, n == 3 ? 40 : 50);
	EXPECT_EQ(8, d.tracksInUse());
	testing::internal::CaptureStderr();
	d.music->startSfx(9, 30);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Can't start sound - no free slots"));
	EXPECT_FALSE(d.track(9));
	// A ninth of priority 50 takes the slot of the lowest, once released.
	d.music->startSfx(9, 50);
	EXPECT_TRUE(d.track(9));
	EXPECT_FALSE(d.track(3));

	// Among equal priorities the lowest slot makes way.
	DigitalGame equal;
	equal.start(sounds);
	for (int n = 1; n <= 8; n++)
		equal.music->startSfx(n, 50);
	equal.music->startSfx(9, 50);
	EXPECT_TRUE(equal.track(9));
	EXPECT_FALSE(equal.track(1));
	for (int n = 2; n <= 8; n++)
		EXPECT_TRUE(equal.track(n)) << n;

	DigitalGame top;
	top.start(sounds);
	for (int n = 1; n <= 8; n++)
		top.music->startSfx(n, 127);
	testing::internal::CaptureStderr();
	top.music->startSfx(9, 127);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no free slots"));
}

TEST(KlermDigitalTracks, AStoppedTrackIsReleasedOnlyOnceTheMixerHasPlayedWhatItQueued) {
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(twoRegions(22050))}});
	// No music: the look-ups find sound -1 and give 0.
	EXPECT_EQ(-1, d.music->getCurMusicSoundId());
	EXPECT_EQ(0, d.music->getCurMusicLipSyncWidth(0));
	EXPECT_EQ(0, d.music->getCurMusicLipSyncHeight(0));

	d.music->startMusicResource(3, 127);
	const IMuseDigital::Track *t = d.track(3);
	ASSERT_TRUE(t);
	const int slot = t->trackId;
	const IMuseDigital::Track &track = d.music->track(slot);
	d.run();
	d.music->stopSound(3);
	d.run();
	ASSERT_TRUE(track.readyToRelease);
	// Two periods are queued and nothing is played yet: the track stays.
	d.music->flushTracks();
	EXPECT_TRUE(track.inUse);
	EXPECT_TRUE(track.feedStream);
	d.mix(2205);
	d.music->flushTracks();
	EXPECT_TRUE(track.inUse) << "a tenth of a second still queued";
	d.mix(2205 + 100);
	d.music->flushTracks();
	EXPECT_FALSE(track.inUse);
	EXPECT_FALSE(track.feedStream);
	EXPECT_EQ(0, d.music->getSoundStatus(3));
}

TEST(KlermDigitalTracks, AStoppedTrackThatCannotDrainIsReleasedAtOnce) {
	ImusSound s;
	s.regions = {ramp16(100000, 1)};
	std::vector<KlermTest::Sound> sounds;
	for (int n = 1; n <= 9; n++)
		sounds.push_back({n, 1, KlermTest::imusResource(s)});
	DigitalGame d;
	d.start(sounds);
	for (int n = 1; n <= 8; n++)
		d.music->startSfx(n, 50);
	d.run();
	// Paused sound: the stopped track would never be released.
	d.g->e->_sound->pauseSounds(true);
	d.music->startSfx(9, 60);
	EXPECT_TRUE(d.track(9));
	EXPECT_FALSE(d.track(1));
	d.g->e->_sound->pauseSounds(false);
}

TEST(KlermDigitalTracks, ASoundOfAFormatNoTrackCanPlayIsRefusedWithItsCondition) {
	struct Case {
		int bits, channels, rate;
		const char *condition;
	} cases[] = {
		{24, 1, 22050, "bits == 8 || bits == 12 || bits == 16"},
		{16, 3, 22050, "channels == 1 || channels == 2"},
		{16, 1, 0, "0 < freq && freq <= 65535"},
	};
	std::vector<KlermTest::Sound> sounds;
	int id = 3;
	for (const Case &c : cases) {
		ImusSound s = twoRegions(100);
		s.bits = c.bits;
		s.channels = c.channels;
		s.rate = c.rate;
		sounds.push_back({id++, 1, KlermTest::imusResource(s)});
	}
	DigitalGame d;
	d.start(sounds);
	id = 3;
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		d.music->startSfx(id, 50);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(std::string("Assertion failed ") + c.condition)) << err;
		EXPECT_FALSE(d.track(id)) << c.condition;
		id++;
	}
	EXPECT_EQ(0, d.tracksInUse());
}

// Every look-up and change of the tracks holds the engine's lock, under the
// operation's own name.
TEST(KlermDigitalTracks, EachTrackOperationTakesTheLockUnderItsName) {
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(twoRegions(2205))}});
	d.music->startMusicResource(3, 127);
	IMuseDigital *m = d.music;
	struct Case {
		const char *name;
		std::function<void()> call;
	} cases[] = {
		{"setPriority", [m] { m->setPriority(3, 100); }},
		{"setVolume", [m] { m->setVolume(3, 100); }},
		{"setPan", [m] { m->setPan(3, 64); }},
		{"selectVolumeGroup", [m] { m->selectVolumeGroup(3, 3); }},
		{"setHookId", [m] { m->setHookId(3, 0); }},
		{"setFade", [m] { m->setFade(3, 100, 60); }},
		{"getCurMusicSoundId", [m] { m->getCurMusicSoundId(); }},
		{"getCurMusicSoundName", [m] { m->getCurMusicSoundName(); }},
		{"getPosInMs", [m] { m->getPosInMs(3); }},
		{"getCurMusicPosInMs", [m] { m->getCurMusicPosInMs(); }},
		{"getLipSync", [m] {
			 int32 w = 0, h = 0;
			 m->getLipSync(3, 0, 0, w, h);
		 }},
		{"getCurMusicLipSyncWidth", [m] { m->getCurMusicLipSyncWidth(0); }},
		{"getCurMusicLipSyncHeight", [m] { m->getCurMusicLipSyncHeight(0); }},
		{"getCurVoiceLipSyncWidth", [m] { m->getCurVoiceLipSyncWidth(); }},
		{"getCurVoiceLipSyncHeight", [m] { m->getCurVoiceLipSyncHeight(); }},
		{"flushTracks", [m] { m->flushTracks(); }},
		{"fadeOutMusic", [m] { m->fadeOutMusic(60); }},
	};
	const int savedLevel = gDebugLevel;
	for (const Case &c : cases) {
		gDebugLevel = 6;
		testing::internal::CaptureStdout();
		c.call();
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = savedLevel;
		// The first lock is the operation's own.
		const std::string expected = std::string("Locking mutex IMuseDigital::") + c.name + "()";
		EXPECT_EQ(0u, out.find(expected)) << c.name << ": " << out.substr(0, 200);
	}
}

TEST(KlermDigitalTracks, StartingASoundTracesAtDebugLevel5WithoutAChannel) {
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(twoRegions())}, {4, 1, KlermTest::imusResource(twoRegions())}});
	struct Case {
		std::function<void()> start;
		const char *line;
	};
	const Case cases[] = {
	    {[&] { d.music->startMusicResource(3, 127); }, "startMusicResource(3)"},
	    {[&] { d.music->startMusicResource(3, 127); }, "IMuseDigital::startSound(3)"},
	    {[&] { d.music->startSfx(4, 60); }, "startSfx(4)"},
	};
	for (const Case &c : cases) {
		const std::string at5 = KlermTest::debugOutput(5, 0, c.start);
		EXPECT_NE(std::string::npos, at5.find(c.line)) << c.line;
		d.music->stopAllSounds();
	}
}

TEST(KlermDigitalTracks, LipSyncFollowsThePositionAndPanGivesTheBalance) {
	ImusSound s;
	s.regions = {ramp16(22050 * 2, 1)};
	s.syncs = {KlermTest::lipSync({{0, 1, 11}, {10, 2, 22}, {20, 3, 33}})};
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(s)}});
	d.music->startMusicResource(3, 127);
	struct Case {
		int ms, width, height;
	} cases[] = {{170, 2, 22}, {175, 2, 22}, {330, 3, 33}, {1000, 3, 33}, {100, 1, 11}, {5, 1, 11}};
	for (const Case &c : cases) {
		int32 w = -1, h = -1;
		d.music->getLipSync(3, 0, c.ms, w, h);
		EXPECT_EQ(c.width, w) << c.ms;
		EXPECT_EQ(c.height, h) << c.ms;
	}
	int32 w = -1, h = -1;
	d.music->getLipSync(3, 1, 100, w, h);
	EXPECT_EQ(-1, w) << "no such sync block";
	EXPECT_EQ(3, d.music->getCurMusicSoundId());
	EXPECT_EQ(1, d.music->getCurMusicLipSyncWidth(0)) << "50 ms in";

	// Pan 0 plays on the left only, 127 on the right only.
	for (int pan : {0, 127}) {
		d.music->setPan(3, pan);
		d.run();
		const std::vector<int16> out = d.mix(2000);
		int left = 0, right = 0;
		for (size_t i = 0; i < out.size(); i += 2) {
			left = std::max(left, std::abs((int)out[i]));
			right = std::max(right, std::abs((int)out[i + 1]));
		}
		EXPECT_TRUE(pan == 0 ? right < left / 10 : left < right / 10) << pan << ": " << left << " " << right;
	}
}

// --- Music states ---

struct DigMusic : DigitalGame {
	ImusSound asteroid;
	ImusSound museum;
	DigMusic() {
		asteroid.regions = {ramp16(22050 * 3, 100), ramp16(44100, 200)};
		museum.regions = {ramp16(44100, 300)};
		std::vector<byte> a = KlermTest::imusData(asteroid), m = KlermTest::imusData(museum);
		writeFile("digmusic.bun", KlermTest::blockBundle({entry("ASTERO~1.IMU", a), entry("MUSEUM~3.IMU", m)}));
	}
	static KlermTest::BundleEntry entry(const char *name, const std::vector<byte> &data) {
		KlermTest::BundleEntry e{name, {}};
		for (size_t at = 0; at < data.size(); at += 8192)
			e.blocks.push_back({0, std::vector<byte>(data.begin() + at, data.begin() + std::min(data.size(), at + 8192))});
		return e;
	}
	void command(int a, int b = 0, int c = 0, int dd = 0, int e = 0) { music->doCommand(a, b, c, dd, e, 0, 0, 0); }
};

TEST(KlermDigitalTracks, ALipSyncPositionBeforeTheFirstEntryGivesTheFirstEntry) {
	// Positions come from the scripts too: one before the table's first
	// time still finds the first entry, only one past 65535 units finds none.
	ImusSound s;
	s.regions = {ramp16(22050 * 2, 1)};
	s.syncs = {KlermTest::lipSync({{0, 1, 11}, {10, 2, 22}})};
	DigitalGame d;
	d.start({{3, 1, KlermTest::imusResource(s)}});
	d.music->startMusicResource(3, 127);
	for (int32 ms : {-16, -1000}) {
		int32 w = -1, h = -1;
		d.music->getLipSync(3, 0, ms, w, h);
		EXPECT_EQ(1, w) << ms;
		EXPECT_EQ(11, h) << ms;
	}
}

TEST(KlermDigitalMusic, DigStatesStreamTheirBundleEntryAndANewStateFadesTheOldOut) {
	DigMusic d;
	d.start();
	d.command(0x1000, 1100);
	const IMuseDigital::Track *t = d.track(1100);
	ASSERT_TRUE(t);
	EXPECT_STREQ("ASTERO~1.IMU", t->soundName);
	EXPECT_EQ(3, t->volGroupId);
	d.run();
	EXPECT_GT(d.loudest(4410), 0);
	EXPECT_EQ(2, d.music->musicState());
	// The same state again changes nothing.
	d.command(0x1000, 1100);
	EXPECT_EQ(1, d.tracksInUse());

	// Another state: the old music goes on in a fade track over two seconds.
	d.command(0x1000, 1436);
	ASSERT_TRUE(d.track(1436));
	EXPECT_EQ(23, d.music->musicState());
	const IMuseDigital::Track &fade = d.music->track(IMuseDigital::kMaxTracks);
	ASSERT_TRUE(fade.inUse);
	EXPECT_EQ(1100, fade.soundId);
	EXPECT_EQ(120, fade.fadeDelay);
	EXPECT_EQ(-127000 * 6 / 120, fade.fadeStep);
	d.run(19);
	EXPECT_FALSE(fade.stopRequested);
	d.mix(22050);
	d.run(2);
	EXPECT_TRUE(fade.stopRequested || !fade.inUse);

	// State 0 (the null state, no file) only fades the music out.
	d.command(0x1000, 1000);
	EXPECT_EQ(-1, d.music->getCurMusicSoundId());
}

TEST(KlermDigitalMusic, DigSequencesWaitAsPendingAndTheMusicReturnsToTheState) {
	DigMusic d;
	d.start();
	d.command(0x1003, 11 + 22, 0);
	d.command(0x1000, 1100);
	// Sequence 2032 (transition 4) runs; a new one waits as pending.
	d.command(0x1001, 2032);
	EXPECT_EQ(6, d.music->musicSequence());
	EXPECT_EQ(1, d.music->attribute(76 + 6));
	d.command(0x1001, 2045);
	EXPECT_EQ(6, d.music->musicSequence());
	EXPECT_NE(0, d.music->pendingSequence());
	d.command(0x1001, 0);
	EXPECT_EQ(d.music->pendingSequence(), 0);
	EXPECT_EQ(1, d.music->attribute(76 + 8)) << "2045 is row 8";
	EXPECT_EQ(8, d.music->musicSequence());
	// A state while a sequence runs is remembered, not played.
	d.command(0x1000, 1436);
	EXPECT_FALSE(d.track(1436));
	// No music plays in the sequence (no file): the frame's refresh ends it
	// and plays the state's music.
	d.mix(44100);
	d.run(3);
	d.music->flushTracks();
	d.music->refreshScripts();
	EXPECT_EQ(0, d.music->musicSequence());
	EXPECT_TRUE(d.track(1436));
}

TEST(KlermDigitalMusic, CommandsSetAndFadeParametersAndRoomsChooseStates) {
	DigMusic d;
	d.start();
	d.command(0x1000, 1100);
	d.command(12, 1100, 0x600, 50);
	EXPECT_EQ(50000, d.track(1100)->volume);
	d.command(12, 1100, 0x700, 10);
	EXPECT_EQ(10, d.track(1100)->pan);
	d.command(12, 1100, 0x500, 99);
	EXPECT_EQ(99, d.track(1100)->priority);
	d.command(14, 1100, 0x600, 90, 0);
	EXPECT_EQ(90000, d.track(1100)->volume);
	d.command(14, 1100, 0x600, 0, 30);
	EXPECT_TRUE(d.track(1100)->fading);
	EXPECT_EQ(0, d.track(1100)->fadeTarget);
	d.command(14, 1100, 0x600, 0, 0);
	EXPECT_FALSE(d.track(1100) && !d.track(1100)->stopRequested);
	testing::internal::CaptureStderr();
	d.command(12, 1100, 0x900, 1);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("SetParam DEFAULT command 2304"));

	// Room 15: its offset attribute 29 holds 2 and it has an alternative
	// state (7); with the attribute at 0 it takes its first state (6).
	d.command(0x1003, 29, 0);
	d.command(0x1000, 15);
	EXPECT_EQ(6, d.music->musicState());
	d.command(0x1003, 29, 2);
	d.command(0x1000, 15);
	EXPECT_EQ(7, d.music->musicState());
	// Room 89 with its offset attribute set takes its alternative (35);
	// room 0 has none and takes its first state (0) plus the offset.
	d.command(0x1003, 6, 2);
	d.command(0x1000, 89);
	EXPECT_EQ(35, d.music->musicState());
	d.command(0x1003, 0, 2);
	d.command(0x1000, 0);
	EXPECT_EQ(2, d.music->musicState());
	// Another room takes the end row, state 1 ("stateNoChange").
	d.command(0x1003, 0, 0);
	d.command(0x1000, 77);
	EXPECT_EQ(1, d.music->musicState());
}

TEST(KlermDigitalMusic, TheCommandsTraceAtDebugLevel5WithoutAChannel) {
	DigMusic d;
	d.start();
	struct Case {
		int a, b, c;
		const char *line;
	};
	const Case cases[] = {
	    {0x1000, 1100, 0, "ImuseSetState (1100)"},
	    {0x1001, 2000, 0, "ImuseSetSequence (2000)"},
	    {0x1003, 29, 4, "ImuseSetAttribute (29, 4)"},
	    {0x2002, 90, 0, "ImuseSetGroupMusicVolume (90)"},
	};
	for (const Case &c : cases) {
		const std::string at5 = KlermTest::debugOutput(5, 0, [&] { d.command(c.a, c.b, c.c); });
		EXPECT_NE(std::string::npos, at5.find(c.line)) << c.line;
	}
	EXPECT_NE(std::string::npos, KlermTest::debugOutput(5, 0, [&] { d.command(0x1000, 1436); })
	                                 .find("Set music state: stateMuseumSpire, MUSEUM~3.IMU"));
	// Below level 5 they stay silent.
	EXPECT_EQ(std::string::npos, KlermTest::debugOutput(4, 0, [&] { d.command(0x1000, 1100); }).find("ImuseSetState"));
}

TEST(KlermDigitalMusic, TheDemosStatesPlayTheirFixedMusic) {
	ImusSound music;
	music.regions = {ramp16(44100, 100)};
	// "dig" demo: state 1 plays resource 1; any other state resource 2,
	// unless that already plays.
	{
		DigitalGame d;
		d.start({{1, 1, KlermTest::imusResource(music)}, {2, 1, KlermTest::imusResource(music)}});
		d.g->e->_game.features |= Klerm::GF_DEMO;
		d.music->doCommand(0x1000, 1, 0, 0, 0, 0, 0, 0);
		ASSERT_TRUE(d.track(1));
		d.music->doCommand(0x1000, 5, 0, 0, 0, 0, 0, 0);
		EXPECT_TRUE(d.track(1)->stopRequested) << "faded out";
		const IMuseDigital::Track *two = d.track(2);
		ASSERT_TRUE(two);
		d.music->doCommand(0x1000, 7, 0, 0, 0, 0, 0, 0);
		EXPECT_EQ(two, d.track(2));
		EXPECT_FALSE(two->stopRequested) << "sound 2 plays on untouched";
	}
	// "comi" demo: five states name bundle entries of "music.bun"; another
	// state warns.
	{
		DigitalGame d("comi", 8);
		d.writeFile("music.bun", KlermTest::blockBundle({DigMusic::entry("in2.imx", KlermTest::imusData(music))}));
		d.start();
		d.g->e->_game.features |= Klerm::GF_DEMO;
		d.music->doCommand(0x1000, 4, 0, 0, 0, 0, 0, 0);
		const IMuseDigital::Track *t = d.track(1120);
		ASSERT_TRUE(t);
		EXPECT_STREQ("in2.imx", t->soundName);
		EXPECT_EQ(3, t->volGroupId);
		testing::internal::CaptureStderr();
		d.music->doCommand(0x1000, 3, 0, 0, 0, 0, 0, 0);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("imuse digital: set state unknown for cmi demo: 3, room:")) << err;
		EXPECT_TRUE(t->stopRequested) << "the music fades out first";
	}
}

TEST(KlermDigitalMusicDeathTest, CommandsOutsideTheTableAttributesOfAnotherGameAndTheEnginesStartStopTheGame) {
	DigitalGame dig;
	dig.start();
	EXPECT_DEATH(dig.music->doCommand(0x3000, 0, 0, 0, 0, 0, 0, 0), "IMuseDigital::doCommand DEFAULT command 12288");
	// Sounds start through the track operations, never the music engine's
	// own slot.
	EXPECT_DEATH(static_cast<Klerm::MusicEngine *>(dig.music)->startSound(3),
	             "IMuseDigital::startSound\\(int\\) should be never called");
	DigitalGame comi("comi", 8);
	comi.start();
	EXPECT_DEATH(comi.music->doCommand(0x1003, 5, 1, 0, 0, 0, 0, 0),
	             "Assertion failed \\(_vm->_game.id == GID_DIG\\) \\|\\| \\(_vm->_game.id == GID_FT\\)");
	EXPECT_DEATH(comi.music->doCommand(0x1000, 1234, 0, 0, 0, 0, 0, 0), "Assertion failed num != -1");
	testing::internal::CaptureStderr();
	comi.music->doCommand(14, 1, 0x700, 0, 0, 0, 0, 0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("FadeParam DEFAULT sub command 1792"));
}

TEST(KlermDigitalSounds, TheBundleIsChosenByGameAndDiskAndAMissingVoiceBundleOnlyWarns) {
	ImusSound music;
	music.regions = {ramp16(4410, 100)};
	DigitalGame d("comi", 8);
	d.writeFile("musdisk2.bun", KlermTest::blockBundle({DigMusic::entry("X.IMX", KlermTest::imusData(music))}));
	d.start();
	d.g->e->VAR(d.g->e->VAR_CURRENTDISK) = 2;
	d.music->startMusicBundle("X.IMX", 1100, 0, 127);
	ASSERT_TRUE(d.track(1100)) << "the music of disk 2";
	EXPECT_EQ(1, d.g->var(d.g->e->VAR_MUSIC_BUNDLE_LOADED));
	testing::internal::CaptureStderr();
	d.music->startVoiceBundle(5, "LINE.IMX");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("BundleMgr::open() Can't open bundle file: voxdisk2.bun")) << err;
	EXPECT_FALSE(d.track(5));
	EXPECT_EQ(0, d.g->var(d.g->e->VAR_VOICE_BUNDLE_LOADED));
	EXPECT_TRUE(d.track(1100)) << "the music plays on";
}

TEST(KlermDigitalSoundsDeathTest, AMissingMusicBundleOrAGameWithoutBundlesStopsTheGame) {
	DigitalGame dig;
	dig.start();
	EXPECT_DEATH(dig.music->startMusicBundle("ASTERO~1.IMU", 1100, 0, 127),
	             "BundleMgr::open\\(\\) Can't open bundle file: digmusic.bun");
	DigitalGame ft("ft");
	ft.start();
	EXPECT_DEATH(ft.music->startMusicBundle("A.IMU", 1100, 0, 127),
	             "ImuseDigiSndMgr::openMusicBundle\\(\\) Don't know which bundle file to load");
	EXPECT_DEATH(ft.music->startVoiceBundle(5, "A.IMU"),
	             "ImuseDigiSndMgr::openVoiceBundle\\(\\) Don't know which bundle file to load");
}

TEST(KlermDigitalMusic, ComiStatesFadeInSetHooksAndIgnoreState4) {
	ImusSound music;
	music.regions = {ramp16(44100, 100)};
	DigitalGame d("comi", 8);
	std::vector<byte> data = KlermTest::imusData(music);
	d.writeFile("musdisk1.bun", KlermTest::blockBundle({DigMusic::entry("1098-C~1.IMX", data),
	                                                    DigMusic::entry("1210-V~1.IMX", data)}));
	d.start();
	d.g->e->VAR(d.g->e->VAR_CURRENTDISK) = 1;
	auto command = [&](int a, int b) { d.music->doCommand(a, b, 0, 0, 0, 0, 0, 0); };
	// State 1098 (transition 3): its music after a fade of 60.
	command(0x1000, 1098);
	ASSERT_TRUE(d.track(1098));
	EXPECT_EQ(2, d.music->musicState());
	EXPECT_EQ(1, d.g->var(d.g->e->VAR_MUSIC_BUNDLE_LOADED));
	// State 4 is ignored.
	command(0x1000, 4);
	EXPECT_EQ(2, d.music->musicState());
	// State 1212 (transition 12): the row's own hook; the old music fades
	// out over its 42.
	command(0x1000, 1212);
	ASSERT_TRUE(d.track(1212));
	EXPECT_EQ(1, d.track(1212)->curHookId);
	EXPECT_EQ(42, d.music->track(IMuseDigital::kMaxTracks).fadeDelay);
	// Sequence 2110 (transition 8) sets the hook of its own id; the state
	// row waits for the sequence to end.
	command(0x1001, 2110);
	EXPECT_EQ(3, d.music->musicSequence());
	// State 0 is row 0: while a sequence runs it is only remembered.
	command(0x1000, 0);
	EXPECT_EQ(0, d.music->musicState());
	EXPECT_TRUE(d.track(1212));
	// The sequence ends: the null state fades the music out.
	command(0x1001, 0);
	EXPECT_EQ(0, d.music->musicSequence());
	EXPECT_EQ(-1, d.music->getCurMusicSoundId());
}

// Most rows of the three games' music tables name no file: such a state
// is taken, fades out what played and starts nothing.
TEST(KlermDigitalMusic, AStateWhoseRowNamesNoFilePlaysNothing) {
	auto expectSilentState = [](DigitalGame &d, int state, int row) {
		d.music->doCommand(0x1000, state, 0, 0, 0, 0, 0, 0);
		EXPECT_EQ(row, d.music->musicState());
		EXPECT_EQ(-1, d.music->getCurMusicSoundId());
		EXPECT_FALSE(d.track(state));
		d.run(25);
		d.mix(44100);
		d.run(2);
		EXPECT_EQ(0, d.loudest(4410));
	};
	{
		SCOPED_TRACE("dig");
		DigMusic d;
		d.start();
		d.command(0x1000, 1100);
		ASSERT_TRUE(d.track(1100));
		expectSilentState(d, 1120, 3);  // stateAstClose
	}
	{
		SCOPED_TRACE("comi");
		ImusSound music;
		music.regions = {ramp16(44100, 100)};
		DigitalGame d("comi", 8);
		d.writeFile("musdisk1.bun", KlermTest::blockBundle({DigMusic::entry("1098-C~1.IMX", KlermTest::imusData(music))}));
		d.start();
		d.g->e->VAR(d.g->e->VAR_CURRENTDISK) = 1;
		d.music->doCommand(0x1000, 1098, 0, 0, 0, 0, 0, 0);
		ASSERT_TRUE(d.track(1098));
		expectSilentState(d, 1099, 3);  // stateMenu
	}
	{
		SCOPED_TRACE("ft");
		DigitalGame d("ft");
		d.start();
		expectSilentState(d, 1, 1);  // stateKstandOutside
	}
}

TEST(KlermDigitalMusic, FtStatesPlayTheirAudioNamesResourceAndCuesFollowTheSequence) {
	ImusSound s;
	s.regions = {ramp16(44100, 100)};
	DigitalGame d("ft");
	KlermTest::Game game = d.g->game(StackAssembler().stopObjectCode());
	game.numSounds = 20;
	game.sounds = {{2, 1, KlermTest::imusResource(s)}, {4, 1, KlermTest::imusResource(s)}};
	d.g->start(game);
	ASSERT_TRUE(d.g->e) << d.g->t.lastError();
	d.music = d.g->e->_imuseDigital;
	ASSERT_TRUE(d.music);
	// The index's audio names: "moshop" is resource 2, "opening" 4.
	char *names = (char *)calloc(5, 9);
	strcpy(names + 2 * 9, "moshop");
	strcpy(names + 4 * 9, "opening");
	d.music->setAudioNames(5, names);
	d.music->doCommand(0x1000, 3, 0, 0, 0, 0, 0, 0);
	ASSERT_TRUE(d.track(2));
	EXPECT_EQ(64000, d.track(2)->volume);
	d.music->doCommand(0x1001, 2, 0, 0, 0, 0, 0, 0);
	ASSERT_TRUE(d.track(4));
	EXPECT_EQ(127000, d.track(4)->volume);
	EXPECT_FALSE(d.track(2) && !d.track(2)->stopRequested);
	// Cue 0 of the running sequence: the music fades out.
	d.music->doCommand(0x1002, 1, 0, 0, 0, 0, 0, 0);
	d.music->doCommand(0x1002, 0, 0, 0, 0, 0, 0, 0);
	EXPECT_EQ(-1, d.music->getCurMusicSoundId());
	// A cue point without a sequence does nothing; ids past the tables
	// are ignored.
	d.music->doCommand(0x1001, 0, 0, 0, 0, 0, 0, 0);
	d.music->doCommand(0x1002, 2, 0, 0, 0, 0, 0, 0);
	EXPECT_EQ(0, d.music->musicCuePoint());
	d.music->doCommand(0x1000, 49, 0, 0, 0, 0, 0, 0);
	d.music->doCommand(0x1001, 53, 0, 0, 0, 0, 0, 0);
	EXPECT_EQ(3, d.music->musicState());
}

TEST(KlermDigitalMusic, TheProgramsDigPlaysItsMovieThenItsRoomsLoopingMusic) {
	DigitalGame d;
	KlermTest::writeDigProgramGame(d.g->t.dir);
	Klerm::KlermEngine *e = d.g->t.start();
	ASSERT_TRUE(e) << d.g->t.lastError();
	d.g->e = static_cast<Klerm::KlermEngine_v6 *>(e);
	d.music = e->_imuseDigital;
	ASSERT_TRUE(d.music);
	bool moviePlayed = false;
	int moviePeak = 0;
	d.g->t.driver.setQuitAction([e] { e->quitGame(); });
	d.g->t.driver.setEveryWait([&] {
		if (e->_moviePlaying) {
			moviePlayed = true;
			moviePeak = d.g->t.driver.peak();
		}
	});
	GameDriver::Result r = d.g->t.driver.play({d.g->t.driver.after(2500, [&] {
		d.g->t.driver.resetPeak();
	}),
	                                           d.g->t.driver.after(500, [&] { e->quitGame(); })});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(moviePlayed);
	EXPECT_GT(moviePeak, 500) << "the movie's sound";
	EXPECT_EQ(2, d.music->musicState());
	EXPECT_GT(d.g->t.driver.peak(), 500) << "the music still plays after 2.5 s: it loops";
}

TEST(KlermDigitalMusic, TheIndexsAudioNamesNameTheMusicResources) {
	TempGameDir dir("klermanam");
	TestSystem system;
	Audio::Mixer mixer;
	KlermTest::LaterIndex index;
	index.version = 7;
	ByteWriter anam;
	anam.le16(3).text("opening", 9).text("kinside", 9).text("moshopXXXX", 9);
	index.moreBlocks = {KlermTest::block("ANAM", anam.bytes())};
	Klerm::DetectorResult result = KlermTarget::unstartedGame("ft", Klerm::GID_FT, 7, 0, Common::kPlatformPC);
	Common::File::addDefaultDirectory(dir.path().c_str());
	dir.writeFile("game.000", KlermTest::laterIndexFile(index));
	std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v7(&system, result));
	e->_fileHandle = new Klerm::KlermFile();
	e->_numActors = 13;
	e->_imuseDigital = new IMuseDigital(e.get(), &mixer, 10);
	e->_musicEngine = e->_imuseDigital;
	e->readIndexFile();
	EXPECT_EQ(0, e->_imuseDigital->findAudioName("opening"));
	EXPECT_EQ(1, e->_imuseDigital->findAudioName("kinside"));
	EXPECT_EQ(2, e->_imuseDigital->findAudioName("moshopXX")) << "a name ends in its 9 bytes";
	EXPECT_EQ(-1, e->_imuseDigital->findAudioName("melcut"));
	EXPECT_EQ(-1, e->_imuseDigital->findAudioName(""));
	e.reset();
}

// --- The voice line ---

TEST(KlermDigitalVoice, AMessageTagPlaysItsVoiceLineAsSound10000WithLipSync) {
	ImusSound voice;
	voice.regions = {ramp16(22050, 9)};
	voice.syncs = {KlermTest::lipSync({{0, 5, 6}, {100, 7, 8}})};
	DigitalGame d;
	d.writeFile("digvoice.bun", KlermTest::blockBundle({DigMusic::entry("HELLO.IMU", KlermTest::imusData(voice))}));
	d.start();
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(d.g->e);
	e->playSpeech("HELLO.IMU");
	const IMuseDigital::Track *t = d.track(IMuseDigital::kTalkSoundId);
	ASSERT_TRUE(t);
	EXPECT_EQ(1, t->volGroupId);
	EXPECT_EQ(127, t->priority);
	EXPECT_EQ(1, e->_sound->isSoundRunning(IMuseDigital::kTalkSoundId));
	d.run();
	EXPECT_EQ(5, d.music->getCurVoiceLipSyncWidth());
	EXPECT_EQ(6, d.music->getCurVoiceLipSyncHeight());
	EXPECT_GT(d.loudest(2205), 0);
	// The next line stops this one.
	e->playSpeech("HELLO.IMU");
	EXPECT_EQ(1, d.tracksInUse() - (t->stopRequested ? 1 : 0));

	// A line of an actor takes its speech settings: twice the rate, its
	// pan and volume.
	Klerm::Actor *a = e->derefActor(1, "test");
	a->_speechFrequency = 512;
	a->_speechPan = 10;
	a->_speechVolume = 50;
	e->_printActor = 1;
	d.music->stopAllSounds();
	e->playSpeech("HELLO.IMU");
	t = d.track(IMuseDigital::kTalkSoundId);
	ASSERT_TRUE(t);
	EXPECT_EQ(2 * 44100, t->bytesPerSecond);
	EXPECT_EQ(10, t->pan);
	EXPECT_EQ(50000, t->volume);
	// A frequency that leaves no playable rate starts nothing.
	a->_speechFrequency = 0;
	d.music->stopAllSounds();
	e->playSpeech("HELLO.IMU");
	EXPECT_FALSE(d.track(IMuseDigital::kTalkSoundId));
}

TEST(KlermDigitalVoice, AnFtLineOfTheVoiceFilePlaysAsSound10000) {
	KlermTest::VoiceFile voice;
	const KlermTest::VoiceLine line = voice.add({10, 20}, TestSupport::vocFile(TestSupport::squareWave8(5000, 50), 11111));
	DigitalGame d("ft");
	d.writeFile("ft.sou", voice.bytes);
	d.start();
	Klerm::Sound *sound = d.g->e->_sound;
	sound->queueTalkSound(line.offset, line.length, 2);
	sound->processSound();
	const IMuseDigital::Track *t = d.track(IMuseDigital::kTalkSoundId);
	ASSERT_TRUE(t);
	EXPECT_TRUE(t->externalStream);
	EXPECT_EQ(1, t->volGroupId);
	d.run();
	EXPECT_EQ(1, sound->isSoundRunning(IMuseDigital::kTalkSoundId));
	EXPECT_GT(d.loudest(2000), 1000);
	sound->stopTalkSound();
	d.run();
	d.music->flushTracks();
	EXPECT_EQ(0, d.music->getSoundStatus(IMuseDigital::kTalkSoundId));
}

TEST(KlermDigitalVoice, TheDigDemosLinesAreVocFilesOfTheirRoomsFolder) {
	struct Case {
		uint32 room, line;
		const char *file;  // where the line is, or null
		const char *warning;
	};
	const Case cases[] = {
	    {15, 3, "audio/canyon.15/3.voc", nullptr},
	    {79, 12, "79.12.voc", nullptr},
	    {16, 3, nullptr, "startTalkSound: dig demo: unknown room number: 16"},
	    {23, 4, nullptr, "startTalkSound: dig demo: voc file not found"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		DigitalGame d("dig");
		if (c.file)
			d.writeFile(c.file, TestSupport::vocFile(TestSupport::squareWave8(5000, 50), 11111));
		d.start();
		d.g->e->_game.features |= Klerm::GF_DEMO;
		Klerm::Sound *sound = d.g->e->_sound;
		testing::internal::CaptureStderr();
		sound->queueTalkSound(c.room, c.line, 2);
		sound->processSound();
		const std::string err = testing::internal::GetCapturedStderr();
		const IMuseDigital::Track *t = d.track(IMuseDigital::kTalkSoundId);
		if (!c.file) {
			EXPECT_FALSE(t);
			EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
			continue;
		}
		ASSERT_TRUE(t) << err;
		EXPECT_TRUE(t->externalStream);
		d.run();
		EXPECT_GT(d.loudest(2000), 1000);
	}
}

// --- Saves ---

TEST(KlermDigitalSaves, ATracksSettingsFadeTracksAndTheSequenceStateAreKept) {
	DigMusic d;
	d.useSaves();
	d.start();
	// A sequence whose entry the bundle lacks runs silently; the next waits.
	d.command(0x1001, 2032);
	d.command(0x1001, 2045);
	ASSERT_EQ(6, d.music->musicSequence());
	ASSERT_EQ(8, d.music->pendingSequence());
	// One music fading out in its fade track, another playing with its own
	// settings and a fade of its own.
	d.music->startMusicBundle("MUSEUM~3.IMU", 1436, 0, 127);
	d.run();
	d.music->fadeOutMusic(300);
	d.music->startMusicBundle("ASTERO~1.IMU", 1100, 0, 100);
	d.command(12, 1100, 0x700, 20);
	d.command(12, 1100, 0x500, 99);
	d.music->setFade(1100, 30, 120);
	d.music->setHookId(1100, 4);
	d.run(2);
	d.mix(4410);
	const IMuseDigital::Track *playing = d.track(1100);
	ASSERT_TRUE(playing);
	int fadeSlot = -1;
	for (int l = IMuseDigital::kMaxTracks; l < IMuseDigital::kTracks; l++)
		if (d.music->track(l).inUse && d.music->track(l).soundId == 1436)
			fadeSlot = l;
	ASSERT_NE(-1, fadeSlot);
	const IMuseDigital::Track before = *playing, fadeBefore = d.music->track(fadeSlot);
	ASSERT_TRUE(d.g->e->saveState(1, false));
	d.command(10);
	ASSERT_TRUE(d.g->e->loadState(1, false));

	EXPECT_EQ(6, d.music->musicSequence());
	EXPECT_EQ(8, d.music->pendingSequence());
	playing = d.track(1100);
	ASSERT_TRUE(playing);
	EXPECT_EQ(20, playing->pan);
	EXPECT_EQ(99, playing->priority);
	EXPECT_EQ(before.volume, playing->volume);
	EXPECT_EQ(30000, playing->fadeTarget);
	EXPECT_EQ(before.fadeStep, playing->fadeStep);
	EXPECT_EQ(120, playing->fadeDelay);
	EXPECT_TRUE(playing->fading);
	EXPECT_EQ(4, playing->curHookId);
	EXPECT_EQ(3, playing->volGroupId);
	EXPECT_EQ(2, playing->soundType);
	EXPECT_STREQ("ASTERO~1.IMU", playing->soundName);
	EXPECT_EQ(before.curRegionId, playing->curRegionId);
	EXPECT_EQ(before.regionPos, playing->regionPos);
	EXPECT_EQ(before.bytesPerSecond, playing->bytesPerSecond);
	const IMuseDigital::Track &fade = d.music->track(fadeSlot);
	ASSERT_TRUE(fade.inUse) << "the fade track resumes in its own slot";
	EXPECT_EQ(1436, fade.soundId);
	EXPECT_EQ(300, fade.fadeDelay);
	EXPECT_EQ(fadeBefore.volume, fade.volume);
	EXPECT_EQ(fadeBefore.fadeStep, fade.fadeStep);
	EXPECT_EQ(fadeBefore.regionPos, fade.regionPos);
	// The play track it was copied from was stopping: it is not resumed.
	EXPECT_FALSE(d.track(1436));
	// The fade goes on to silence and ends the copy.
	for (int run = 0; run < 40 && !fade.stopRequested; run++) {
		d.run();
		d.mix(2205);
	}
	EXPECT_TRUE(fade.stopRequested);
}

TEST(KlermDigitalSaves, TracksResumeAtTheirRegionAndOneWhoseSoundIsMissingIsDropped) {
	DigMusic d;
	d.useSaves();
	ImusSound voice;
	voice.regions = {ramp16(44100, 9)};
	d.writeFile("digvoice.bun", KlermTest::blockBundle({DigMusic::entry("LINE.IMU", KlermTest::imusData(voice))}));
	d.start();
	d.command(0x1003, 40, 7);
	d.command(0x1000, 1100);
	static_cast<Klerm::KlermEngine_v7 *>(d.g->e)->playSpeech("LINE.IMU");
	d.run(3);
	d.mix(22050);
	d.run(2);
	const int32 region = d.track(1100)->curRegionId, pos = d.track(1100)->regionPos;
	const int32 voicePos = d.track(IMuseDigital::kTalkSoundId)->regionPos;
	ASSERT_GT(region + pos, 0);
	ASSERT_TRUE(d.g->e->saveState(1, false));
	d.command(10);
	d.command(0x1003, 40, 0);
	EXPECT_EQ(0, d.tracksInUse());

	ASSERT_TRUE(d.g->e->loadState(1, false));
	ASSERT_TRUE(d.track(1100));
	EXPECT_EQ(region, d.track(1100)->curRegionId);
	EXPECT_EQ(pos, d.track(1100)->regionPos);
	ASSERT_TRUE(d.track(IMuseDigital::kTalkSoundId));
	EXPECT_EQ(voicePos, d.track(IMuseDigital::kTalkSoundId)->regionPos);
	EXPECT_EQ(7, d.music->attribute(40));
	EXPECT_EQ(2, d.music->musicState());
	d.run();
	EXPECT_GT(d.loudest(2205), 0) << "the resumed tracks play";

	// The voice bundle is gone by the time the game loads again.
	ASSERT_EQ(0, remove((d.g->t.dir.path() + "/digvoice.bun").c_str()));
	testing::internal::CaptureStderr();
	ASSERT_TRUE(d.g->e->loadState(1, false));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Can't open sound so will not be resumed, propably on diffrent CD")) << err;
	EXPECT_FALSE(d.track(IMuseDigital::kTalkSoundId));
	ASSERT_TRUE(d.track(1100));
	EXPECT_EQ(pos, d.track(1100)->regionPos);
}

TEST(KlermDigitalSaves, ATrackWhoseVolumeOrPanTheScriptsSetOutsideTheirRangeIsResumed) {
	// The setters store what the scripts give; a save made then loads it back.
	struct Case {
		int sub, value;
	};
	const Case cases[] = {{0x600, 200}, {0x700, -5}};
	for (const Case &c : cases) {
		DigMusic d;
		d.useSaves();
		d.start();
		d.command(0x1000, 1100);
		d.command(12, 1100, c.sub, c.value);
		d.run(2);
		ASSERT_TRUE(d.track(1100));
		const int32 volume = d.track(1100)->volume;
		const int8 pan = d.track(1100)->pan;
		ASSERT_TRUE(d.g->e->saveState(1, false));
		d.command(10);
		ASSERT_TRUE(d.g->e->loadState(1, false));
		if (!d.track(1100)) {
			ADD_FAILURE() << "sub-command " << c.sub << ", value " << c.value << ": the track is not resumed";
			continue;
		}
		EXPECT_EQ(volume, d.track(1100)->volume);
		EXPECT_EQ(pan, d.track(1100)->pan);
	}
}

} // End of anonymous namespace
