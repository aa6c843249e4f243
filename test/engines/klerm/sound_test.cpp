// The sound front end: the frame's queues, the choice of the stored block
// for the music device, the sample forms that go to the mixer, the AdLib
// and Mac0 conversions, the spoken lines and the CD tracks.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/sound_resource.h"
#include "sound/audiocd.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/tone_analysis.h"
#include "test/support/voc_writer.h"

#include <math.h>

#include <memory>
#include <string>
#include <vector>

using namespace KlermTest;

namespace {

// A music engine that records what it is asked.
class RecordingMusic : public Klerm::MusicEngine {
public:
	void setMusicVolume(int) override {}
	void startSound(int sound) override { started.push_back(sound); }
	void stopSound(int sound) override { stopped.push_back(sound); }
	void stopAllSounds() override { stopAll++; }
	int getSoundStatus(int sound) override { return sound == playing ? 1 : 0; }

	std::vector<int> started, stopped;
	int stopAll = 0;
	int playing = -1;
};

// A sine of 8-bit unsigned samples.
std::vector<byte> sine(double hz, int rate, int n) {
	std::vector<byte> s(n);
	for (int i = 0; i < n; i++)
		s[i] = (byte)(128 + 100 * sin(2 * M_PI * hz * i / rate));
	return s;
}

std::vector<byte> tinySong(byte note) {
	return smfFile({{0, {0x90, note, 0x64}}, {480, {0x80, note, 0x00}}});
}

struct SoundGame {
	std::unique_ptr<KlermTarget> t;
	std::unique_ptr<Audio::Mixer> mixer;
	Klerm::KlermEngine *e = nullptr;

	explicit SoundGame(const char *gameid = "monkey2") : t(new KlermTarget(gameid)) {}
	~SoundGame() {
		if (e)
			t->driver.endEngine();
		t->system.setMixer(nullptr);
	}

	void set(const char *key, const char *value) {
		Common::ConfigManager::instance().set(key, value, Common::ConfigManager::kTransientDomain);
	}

	// Starts the game with these sounds in room 1.
	Klerm::KlermEngine *start(const std::vector<Sound> &sounds, const std::string &stem = "monkey2",
	                          int numSounds = 20) {
		mixer.reset(new Audio::Mixer());
		mixer->setReady(true);
		t->system.setMixer(mixer.get());
		Assembler boot;
		boot.breakHere();
		Game game = KlermTarget::bootGame(boot);
		game.numSounds = numSounds;
		game.sounds = sounds;
		t->write(game, stem);
		e = t->start();
		return e;
	}

	// frames stereo frames of the mixer's output.
	std::vector<int16> mix(int frames) {
		std::vector<int16> out(frames * 2);
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), frames * 4);
		return out;
	}

	std::vector<byte> stored(int sound) {
		const byte *p = e->getResourceAddress(Klerm::rtSound, sound);
		if (!p)
			return {};
		return std::vector<byte>(p, p + e->getResourceSize(Klerm::rtSound, sound));
	}
	void reload(int sound) {
		e->_res->nukeResource(Klerm::rtSound, sound);
	}
};

// Left channel of interleaved stereo.
std::vector<int16> left(const std::vector<int16> &stereo) {
	std::vector<int16> l;
	for (size_t i = 0; i < stereo.size(); i += 2)
		l.push_back(stereo[i]);
	return l;
}

} // End of anonymous namespace

TEST(KlermSound, TheFrameStartsItsSoundsLastFirstSkipsHolesAndDropsTheEleventh) {
	SoundGame g;
	std::vector<Sound> sounds;
	for (int n = 1; n <= 12; n++)
		sounds.push_back({n, 1, deviceSound({midiDeviceBlock("ADL ", tinySong(60))})});
	ASSERT_TRUE(g.start(sounds)) << g.t->lastError();
	RecordingMusic *music = new RecordingMusic;
	g.e->_musicEngine = music;
	Klerm::Sound *s = g.e->_sound;

	s->addSoundToQueue(1);
	s->addSoundToQueue(2);
	s->addSoundToQueue(3);
	EXPECT_EQ(3, g.e->VAR(g.e->VAR_LAST_SOUND));
	// A queued sound is running before the frame starts it.
	EXPECT_EQ(1, s->isSoundRunning(2));
	s->stopSound(2);
	EXPECT_EQ(0, s->isSoundRunning(2));
	s->processSound();
	EXPECT_EQ((std::vector<int>{3, 1}), music->started);
	EXPECT_EQ((std::vector<int>{2}), music->stopped);

	music->started.clear();
	for (int n = 1; n <= 11; n++)
		s->addSoundToQueue(n);
	EXPECT_EQ(10, s->playQueueLength());
	s->processSound();
	EXPECT_EQ(10u, music->started.size());
	EXPECT_EQ(10, music->started.front());
	EXPECT_EQ(1, music->started.back());

	// A queued iMUSE start of sound 12 counts as running until the frame.
	int start[3] = {0x10F, 8, 12};
	s->soundKludge(start, 3);
	EXPECT_TRUE(s->isSoundQueued(12));
	EXPECT_EQ(1, s->isSoundRunning(12));
	s->processSound();
	EXPECT_FALSE(s->isSoundQueued(12));
	EXPECT_EQ(0, s->commandQueueLength());
}

TEST(KlermSound, TheCommandQueueRefusesRecordsPastItsSize) {
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	Klerm::Sound *s = g.e->_sound;
	int values[17] = {0x10F, 8, 1};
	s->soundKludge(values, 17);
	EXPECT_EQ(0, s->commandQueueLength());
	for (int i = 0; i < 20; i++)
		s->soundKludge(values, 16);
	// Fifteen records of 17 words fill 255 of the 256.
	EXPECT_EQ(15 * 17, s->commandQueueLength());
	// A record of -1 runs the frame's sound step at once.
	int now[1] = {-1};
	s->soundKludge(now, 1);
	EXPECT_EQ(0, s->commandQueueLength());
}

TEST(KlermSound, TheStoredBlockIsTheOneThatSuitsTheMusicDevice) {
	struct Case {
		int musicType;
		bool nativeMT32;
		std::vector<std::vector<byte>> blocks;
		const char *storedTag;  // null: absent
	};
	const std::vector<byte> adl = midiDeviceBlock("ADL ", tinySong(60));
	const std::vector<byte> rol = midiDeviceBlock("ROL ", tinySong(62));
	const std::vector<byte> gmd = midiDeviceBlock("GMD ", tinySong(64));
	const std::vector<byte> odd = midiDeviceBlock("XYZ ", tinySong(64));
	const Case cases[] = {
		{MDT_ADLIB, false, {rol, adl}, "ADL "},
		{MDT_MIDI, true, {adl, rol}, "ROL "},
		{MDT_MIDI, false, {adl, rol}, "ROL "},
		{MDT_MIDI, false, {gmd, rol}, "GMD "},
		{MDT_PCSPK, false, {adl, rol}, nullptr},
		{MDT_ADLIB, false, {odd}, nullptr},
		// Equal priorities: the first stays.
		{MDT_MIDI, false, {midiDeviceBlock("AMI ", tinySong(1)), rol}, "AMI "},
	};
	SoundGame g;
	std::vector<Sound> sounds;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
		sounds.push_back({(int)i + 1, 1, deviceSound(cases[i].blocks)});
	ASSERT_TRUE(g.start(sounds)) << g.t->lastError();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		g.e->_musicType = c.musicType;
		g.e->_nativeMT32 = c.nativeMT32;
		std::vector<byte> got = g.stored((int)i + 1);
		if (!c.storedTag) {
			EXPECT_TRUE(got.empty()) << "case " << i;
			EXPECT_EQ(0xFFFFFFFFu, g.e->_res->roomoffs[Klerm::rtSound][i + 1]) << "case " << i;
			continue;
		}
		ASSERT_GE(got.size(), 8u) << "case " << i;
		EXPECT_EQ(std::string(c.storedTag), std::string(got.begin(), got.begin() + 4)) << "case " << i;
		// The block is stored whole, header and all.
		EXPECT_EQ(READ_BE_UINT32(&got[4]) + 8, got.size()) << "case " << i;
	}
}

TEST(KlermSound, ADeviceWalkStopsAtABlockThatDoesNotAdvance) {
	// The second block's size wraps its step to 0; the third is never seen.
	ByteWriter inner;
	inner.raw(midiDeviceBlock("ROL ", tinySong(60)));
	inner.tag("ADL ").be32(0xFFFFFFF8);
	inner.raw(midiDeviceBlock("ADL ", tinySong(62)));
	ByteWriter sou;
	sou.tag("SOU ").be32((uint32)inner.size()).raw(inner.bytes());
	SoundGame g;
	g.set("music_driver", "adlib");
	ASSERT_TRUE(g.start({{1, 1, block("SOUN", sou.bytes())}})) << g.t->lastError();
	std::vector<byte> got = g.stored(1);
	ASSERT_GE(got.size(), 4u);
	EXPECT_EQ("ROL ", std::string(got.begin(), got.begin() + 4));
}

TEST(KlermSound, SampleFormsPlayOnTheMixerAndBadSizesPlayNothing) {
	const std::vector<byte> samples = sine(1000, 11025, 2000);
	// Mac1: size at 0x60, rate at 0x64, samples from 0x72.
	ByteWriter mac1;
	mac1.fill(0, 0x60 - 8).be32((uint32)samples.size()).be16(11025).fill(0, 0x72 - 0x66).raw(samples);
	ByteWriter mac1Bad;
	mac1Bad.fill(0, 0x60 - 8).be32(100000).be16(11025).fill(0, 0x72 - 0x66).raw(samples);
	// TOWS: one instrument of 0x20 bytes before its wave.
	ByteWriter tows;
	tows.fill(0, 0x16 - 6);
	tows.fill(0, 0x0C).le32((uint32)samples.size()).le32(0).le32(0).le32(11025 * 0x62 / 1000).fill(0, 4);
	tows.raw(samples);
	ByteWriter towsBad;
	towsBad.fill(0, 0x16 - 6).fill(0, 0x10);
	ByteWriter sblShort;
	sblShort.tag("AUhd").be32(11).fill(0, 3).tag("AUdt").be32(8).u8(1).le24(50000).u8(0xA6).u8(0).raw(samples);

	struct Case {
		std::vector<byte> block;
		bool plays;
	};
	const Case cases[] = {
		{deviceSound({sblDeviceBlock(samples, 0xA6)}), true},
		{deviceSound({midiDeviceBlock("SBL ", sblShort.bytes())}), false},
		{baseSound("Mac1", mac1.bytes()), true},
		{baseSound("Mac1", mac1Bad.bytes()), false},
		{deviceSound({midiDeviceBlock("TOWS", tows.bytes())}), true},
		{deviceSound({midiDeviceBlock("TOWS", towsBad.bytes())}), false},
	};
	SoundGame g;
	std::vector<Sound> sounds;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
		sounds.push_back({(int)i + 1, 1, cases[i].block});
	ASSERT_TRUE(g.start(sounds)) << g.t->lastError();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		g.mixer->stopAll();
		g.e->_sound->addSoundToQueue((int)i + 1);
		g.e->_sound->processSound();
		EXPECT_EQ(cases[i].plays, g.mixer->isSoundIDActive((int)i + 1)) << "case " << i;
		std::vector<int16> out = left(g.mix(2205));
		if (cases[i].plays)
			EXPECT_GT(toneAmplitude(out, 1000, 22050, 0, 2000), 1000) << "case " << i;
		else
			EXPECT_EQ(0, peakLevel(out)) << "case " << i;
	}
}

TEST(KlermSound, SegaCDSamplesAreUnscrambledByteForByte) {
	// Stored byte and what it is: XOR 0x16, and above 0x7E folded.
	const byte table[][2] = {{0x17, 0x01}, {0x16, 0x00}, {0x68, 0x7E}, {0x69, 0xFF},
	                         {0x96, 0xFE}, {0xB0, 0xD8}, {0xE9, 0x7F}};
	ByteWriter body;
	body.tag("AUhd").be32(11).fill(0, 3).tag("AUdt").be32(8);
	for (const auto &row : table)
		body.u8(row[0]);
	// The last 8 bytes of the block lie past the scrambled range.
	body.fill(0x17, 8);
	SoundGame g;
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("SBL ", body.bytes())})}})) << g.t->lastError();
	g.e->_game.platform = Common::kPlatformSegaCD;
	g.e->_sound->playSound(1);
	std::vector<byte> got = g.stored(1);
	ASSERT_EQ(0x1Bu + 7 + 8, got.size());
	for (size_t i = 0; i < 7; i++)
		EXPECT_EQ(table[i][1], got[0x1B + i]) << "byte " << i;
	EXPECT_EQ(0x17, got.back());
	// Unscrambled once: a second play leaves the block as it is.
	g.e->_sound->playSound(1);
	EXPECT_EQ(got, g.stored(1));
}

TEST(KlermSound, AmigaMonkeySoundsNameTheirCDTracksAndTheTimerStays) {
	struct Case {
		int sound;
		byte code;  // byte 9
		int track;  // 0: none
		int loops;
	};
	const Case cases[] = {
		{50, 0x00, 17, 1}, {2, 0x0E, 18, 1}, {3, 0x23, 13, -1}, {4, 0x2B, 1, 1}, {5, 0x32, 12, -1}, {6, 0x33, 0, 0},
		{7, 0x22, 0, 0},
	};
	SoundGame g;
	std::vector<Sound> sounds;
	for (const Case &c : cases) {
		// A base block stored whole from its tag: bytes 6 and 7 are the low
		// half of its size word.
		ByteWriter raw;
		raw.tag("SOUN").be32(24).tag("DIGI").be32(0x7F00).u8(0x80).u8(c.code).fill(0, 6);
		sounds.push_back({c.sound, 1, raw.bytes()});
	}
	ASSERT_TRUE(g.start(sounds, "monkey2", 60)) << g.t->lastError();
	g.e->_game.id = Klerm::GID_MONKEY_VGA;
	g.e->_game.platform = Common::kPlatformAmiga;
	for (const Case &c : cases) {
		g.e->_sound->_cdTrackSound = 0;
		AudioCD.stop();
		AudioCD.play(99, 1, 0, 0);
		g.e->VAR(g.e->VAR_MUSIC_TIMER) = 7;
		g.e->_sound->playSound(c.sound);
		if (!c.track) {
			EXPECT_EQ(99, AudioCD.getStatus().track) << "sound " << c.sound;
			EXPECT_EQ(0, g.e->_sound->_cdTrackSound) << "sound " << c.sound;
			continue;
		}
		EXPECT_EQ(c.track, AudioCD.getStatus().track) << "sound " << c.sound;
		EXPECT_EQ(c.loops, AudioCD.getStatus().numLoops) << "sound " << c.sound;
		EXPECT_EQ(c.sound, g.e->_sound->_cdTrackSound);
		g.t->system.tickTimers(500);
		EXPECT_EQ(0, g.e->VAR(g.e->VAR_MUSIC_TIMER)) << "sound " << c.sound;
	}
	AudioCD.stop();
}
