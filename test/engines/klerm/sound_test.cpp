// The sound front end: the frame's queues, the choice of the stored block
// for the music device, the sample forms that go to the mixer, the AdLib
// and Mac0 conversions, the spoken lines and the CD tracks.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/file.h"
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
#include "test/support/recording_midi_driver.h"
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
	// The engine's music engine makes way for this one, which it owns.
	void useMusic(Klerm::MusicEngine *music) {
		if (e->_musicEngine) {
			e->_musicEngine->terminate();
			delete e->_musicEngine;
		}
		e->_imuse = nullptr;
		e->_musicEngine = music;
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
	g.useMusic(music);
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

	// A start command is three values of one record: a shorter record and
	// the count of the next one make none.
	int head[2] = {0x10F, 8};
	int next[3] = {1, 2, 3};
	s->soundKludge(head, 2);
	s->soundKludge(next, 3);
	EXPECT_FALSE(s->isSoundQueued(3));
	EXPECT_EQ(0, s->isSoundRunning(3));
	s->dropQueuedCommands();
}

// Sound 0 is the "no CD track" number: asking after it asks whether a CD
// track plays, and a hole a stopped sound left in the play queue is no
// sound of that number.
TEST(KlermSound, SoundZeroAsksAfterTheCDTrackNotTheQueuesHoles) {
	SoundGame g;
	ASSERT_TRUE(g.start({{5, 1, deviceSound({midiDeviceBlock("ADL ", tinySong(60))})}})) << g.t->lastError();
	g.useMusic(new RecordingMusic);
	Klerm::Sound *s = g.e->_sound;
	s->addSoundToQueue(5);
	s->stopSound(5);
	ASSERT_EQ(0, s->_cdTrackSound);
	EXPECT_EQ(0, s->isSoundRunning(0));
	EXPECT_FALSE(s->isSoundInUse(0));
	s->processSound();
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
			EXPECT_EQ(0xFFFFFFFFu, g.e->_res->roomOffset[Klerm::rtSound][i + 1]) << "case " << i;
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
	// A TOWS block is one effect instrument whatever its type byte says.
	std::vector<byte> towsTyped = tows.bytes();
	towsTyped[0x0D - 6] = 1;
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
		{deviceSound({midiDeviceBlock("TOWS", towsTyped)}), true},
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

namespace {

// The 95-byte set-up block of a converted channel, with the instrument's
// eleven bytes as nibbles (the inverted ones already inverted by the
// caller).
std::vector<byte> setupBlock(int ch, const std::vector<byte> &nibbleSource) {
	std::vector<byte> b = {0x00, 0xF0, 0x14, 0x7D, 0x00, (byte)ch, 0x00, 0x03, 0x00, 0x00, 0x07, 0x0F,
	                       0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0xF7, 0x00,
	                       0xF0, 0x41, 0x7D, 0x10, (byte)ch, 0x01};
	for (byte v : nibbleSource) {
		b.push_back(v >> 4);
		b.push_back(v & 0x0F);
	}
	b.resize(90, 0);
	b.push_back(0xF7);
	b.push_back(0x00);
	b.push_back((byte)(0xB0 + ch));
	b.push_back(0x07);
	b.push_back(0x64);
	return b;
}

std::vector<byte> midiHeader(const char *tag, uint32 size) {
	ByteWriter w;
	w.tag(tag).be32(size).tag("MDhd").be32(8).fill(0, 8).tag("MThd").be32(6).be16(0).be16(1).be16(480);
	w.tag("MTrk").be32(size);
	return w.bytes();
}

} // End of anonymous namespace

TEST(KlermSound, AdLibSongsBecomeLoopingMidiByteForByte) {
	// Instrument record: bytes 2..12 go into the message, 3 of them and two
	// more inverted.
	std::vector<byte> record(16);
	for (int i = 0; i < 16; i++)
		record[i] = (byte)(0x10 * i + i);
	const std::vector<byte> track = {0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x10, 0xFF, 0x2F, 0x00};
	struct Case {
		byte playOnce;
		int ticks;
		int gameId;
		uint32 tempo;
	};
	const Case cases[] = {
		{0, 100, Klerm::GID_MONKEY2, 1280000},
		{1, 100, Klerm::GID_INDY3, 1298942},
		// Speed 0 is taken as 1.
		{1, 0, Klerm::GID_MONKEY2, 128000000},
	};
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	for (const Case &c : cases) {
		ByteWriter in;
		in.u8(0).u8(0).u8(0x80).u8(c.ticks).u8(c.playOnce).fill(0, 5).u8(1);
		in.u8(3).fill(0, 7);  // instrument 0 on channel 3, the others unused
		in.raw(record).fill(0, 16 * 7).raw(track);
		g.e->_game.id = c.gameId;
		ASSERT_TRUE(g.e->convertAdToMidi(1, in.bytes().data(), (uint32)in.size()));
		const uint32 size = (uint32)in.size() + 837;
		std::vector<byte> want = midiHeader("ADL ", size);
		const std::vector<byte> tempo = {0x00, 0xFF, 0x51, 0x03, (byte)(c.tempo >> 16), (byte)(c.tempo >> 8),
		                                 (byte)c.tempo};
		want.insert(want.end(), tempo.begin(), tempo.end());
		const std::vector<byte> setup = setupBlock(2, {record[3], record[4], (byte)~record[5], (byte)~record[6],
		                                               record[7], record[8], record[9], (byte)~record[10],
		                                               (byte)~record[11], record[12], record[2]});
		want.insert(want.end(), setup.begin(), setup.end());
		want.push_back(0x81);
		want.push_back(0x20);
		if (c.playOnce) {
			want.insert(want.end(), track.begin(), track.end());
		} else {
			// The delta before the end stays; the end becomes the jump.
			want.insert(want.end(), track.begin(), track.begin() + 10);
			const std::vector<byte> jump = {0xF0, 0x13, 0x7D, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
			                                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0x00, 0xF7};
			want.insert(want.end(), jump.begin(), jump.end());
		}
		const std::vector<byte> end = {0x00, 0xFF, 0x2F, 0x00, 0x00};
		want.insert(want.end(), end.begin(), end.end());
		want.resize(size, 0);
		EXPECT_EQ(want, g.stored(1)) << "play once " << (int)c.playOnce << ", game " << c.gameId;
	}
}

TEST(KlermSound, AdLibEffectNotesLastTheirShorterEnvelope) {
	const std::vector<byte> env40 = {0x80, 0x40, 0x40, 0x44, 0x00};
	const std::vector<byte> env30 = {0x80, 0x20, 0x30, 0x33, 0x00};
	const std::vector<byte> env20 = {0x80, 0x10, 0x10, 0x22, 0x00};
	const std::vector<byte> unused = {0x00, 0x20, 0x30, 0x33, 0x00};
	struct Case {
		std::vector<byte> a, b;
		byte length;
	};
	const Case cases[] = {{env40, env30, 30}, {env20, env30, 20}, {unused, env30, 0}};
	// An instrument of frequency number 0x158 in block 3: shifted to 5504,
	// five octaves down to 172, and 11 more for that: note 60.
	const std::vector<byte> instrument = {0x58, 0x01 | (3 << 2), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	for (const Case &c : cases) {
		ByteWriter in;
		in.u8(0).u8(0).u8(1).raw(instrument).u8(2).raw(c.a).raw(c.b).u8(0x80).u8(0xFF);
		ASSERT_TRUE(g.e->convertAdToMidi(1, in.bytes().data(), (uint32)in.size()));
		std::vector<byte> got = g.stored(1);
		ASSERT_EQ(in.size() + 837, got.size());
		EXPECT_EQ("ASFX", std::string(got.begin(), got.begin() + 4));
		const size_t setup = 46 + 7;
		// The note: on at once, off after its length.
		const size_t on = setup + 95;
		EXPECT_EQ((std::vector<byte>{0x00, 0x90, 60, 63, c.length, 0x80, 60, 0x00, 0x00, 0xFF, 0x2F, 0x00, 0x00}),
		          std::vector<byte>(got.begin() + on, got.begin() + on + 13));
		// Envelope A's nibbles follow the instrument's: its flags, its map
		// entry, then the step pairs.
		if (c.a[0] & 0x80) {
			EXPECT_EQ((std::vector<byte>{0x08, 0x00, 0, 0, 0, (byte)(2 * (c.a[1] >> 4))}),
			          std::vector<byte>(got.begin() + setup + 52, got.begin() + setup + 58));
		}
		EXPECT_EQ(0, got[setup + 88]);
	}
}

TEST(KlermSound, AdLibDataBeyondItsLimitsIsWarnedAndKeptInside) {
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	// Twelve effect notes on one track: more than the planned room.
	ByteWriter many;
	many.u8(0).u8(0);
	for (int i = 0; i < 12; i++)
		many.u8(2).u8(0x80).u8(0x10).u8(0x10).u8(0x22).u8(0).u8(0x80).u8(0x10).u8(0x10).u8(0x22).u8(0);
	many.u8(0xFF);
	ASSERT_TRUE(g.e->convertAdToMidi(1, many.bytes().data(), (uint32)many.size()));
	std::vector<byte> got = g.stored(1);
	EXPECT_GT(got.size(), many.size() + 837);
	EXPECT_EQ(got.size(), READ_BE_UINT32(&got[4]));
	EXPECT_EQ((std::vector<byte>{0x00, 0xFF, 0x2F, 0x00, 0x00}), std::vector<byte>(got.end() - 5, got.end()));
	// Four tracks: the fourth is ignored.
	ByteWriter four;
	four.u8(0).u8(0);
	for (int t = 0; t < 4; t++)
		four.u8(2).u8(0x80).u8(0x10).u8(0x10).u8(0x22).u8(0).u8(0x80).u8(0x10).u8(0x10).u8(0x22).u8(0).u8(0x80);
	four.u8(0xFF);
	auto noteOnsOf = [&](int sound) {
		const std::vector<byte> out = g.stored(sound);
		int count = 0;
		for (size_t i = 53; i + 3 < out.size(); i++)
			if ((out[i] & 0xF0) == 0x90 && out[i + 2] == 63 && out[i - 1] == 0)
				count++;
		return count;
	};
	expectWarning([&] { ASSERT_TRUE(g.e->convertAdToMidi(2, four.bytes().data(), (uint32)four.size())); },
	              "a fourth effect track is ignored");
	EXPECT_EQ(3, noteOnsOf(2));
	// Three tracks and the end of the data: no fourth track to warn of.
	ByteWriter three;
	three.u8(0).u8(0);
	for (int t = 0; t < 3; t++)
		three.u8(2).u8(0x80).u8(0x10).u8(0x10).u8(0x22).u8(0).u8(0x80).u8(0x10).u8(0x10).u8(0x22).u8(0).u8(0x80);
	three.u8(0xFF);
	expectWarning([&] { ASSERT_TRUE(g.e->convertAdToMidi(6, three.bytes().data(), (uint32)three.size())); }, "");
	EXPECT_EQ(3, noteOnsOf(6));
	// Music without its instrument table is no resource.
	const byte cut[20] = {0, 0, 0x80, 1};
	EXPECT_FALSE(g.e->convertAdToMidi(3, cut, sizeof(cut)));
	// Nothing behind the two skipped bytes: an effect of no track, its
	// tempo and its end alone.
	const byte none[2] = {0, 0};
	ASSERT_TRUE(g.e->convertAdToMidi(4, none, sizeof(none)));
	got = g.stored(4);
	ASSERT_EQ(2u + 837, got.size());
	EXPECT_EQ("ASFX", std::string(got.begin(), got.begin() + 4));
	EXPECT_EQ((std::vector<byte>{0x00, 0xFF, 0x51, 0x03, 0x3D, 0xF0, 0x3C, 0x00, 0xFF, 0x2F, 0x00, 0x00}),
	          std::vector<byte>(got.begin() + 46, got.begin() + 58));
	EXPECT_FALSE(g.e->convertAdToMidi(5, none, 1));
}

TEST(KlermSound, Mac0MusicBecomesGeneralMidiByteForByte) {
	struct Note {
		uint16 duration;
		byte number, velocity;
	};
	auto channel = [](const char *instrument, const std::vector<Note> &notes, const char *end) {
		ByteWriter w;
		w.tag("Chan").be32(24 + 4 * (uint32)notes.size()).tag(instrument);
		for (const Note &n : notes)
			w.be16(n.duration).u8(n.number).u8(n.velocity);
		w.fill(0, 4).tag(end).fill(0, 4);
		return w.bytes();
	};
	for (const char *end : {"Done", "Loop"}) {
		ByteWriter data;
		data.fill(0, 28);
		data.raw(channel("MARI", {{10, 60, 100}, {5, 1, 0}, {10, 62, 50}}, "Done"));
		data.raw(channel("BASS", {{20, 50, 100}}, "Done"));
		data.raw(channel("HORN", {}, end));
		data.u8(0x09);
		SoundGame g;
		ASSERT_TRUE(g.start({{1, 1, baseSound("Mac0", data.bytes())}})) << g.t->lastError();
		std::vector<byte> got = g.stored(1);
		std::vector<byte> body = {0x00, 0xFF, 0x51, 0x03, 0x03, 0x79, 0x14, 0x00, 0xC0, 12,   0x00, 0xC1, 35,
		                          0x00, 0xC2, 60,   0x01, 0x90, 60,   127,  0x00, 0x91, 26, 127,  0x0A, 0x80,
		                          60,   127,  0x05, 0x90, 62,   63,   0x05, 0x81, 26,   127,  0x05, 0x80, 62, 63};
		if (std::string(end) == "Loop") {
			const std::vector<byte> jump = {0x00, 0xF0, 0x13, 0x7D, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
			                                0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0xF7};
			body.insert(body.end(), jump.begin(), jump.end());
		}
		const std::vector<byte> eot = {0x00, 0xFF, 0x2F, 0x00, 0x00};
		body.insert(body.end(), eot.begin(), eot.end());
		std::vector<byte> want = midiHeader("GMD ", 46 + (uint32)body.size());
		want.insert(want.end(), body.begin(), body.end());
		ASSERT_GE(got.size(), want.size()) << end;
		EXPECT_EQ(want, std::vector<byte>(got.begin(), got.begin() + want.size())) << end;
	}
}

TEST(KlermSound, Mac0MusicWithoutItsChannelsOrItsEndIsNoSound) {
	auto channel = [](const char *tag, uint32 length) {
		ByteWriter w;
		w.tag(tag).be32(length).tag("MARI").be16(10).u8(60).u8(100).fill(0, 4).tag("Done").fill(0, 4);
		return w.bytes();
	};
	struct Case {
		const char *what;
		std::vector<byte> data;
	};
	ByteWriter good, noEnd, noChan, longChan;
	good.fill(0, 28);
	noEnd.fill(0, 28);
	noChan.fill(0, 28);
	longChan.fill(0, 28);
	for (int i = 0; i < 3; i++) {
		good.raw(channel("Chan", 28));
		noEnd.raw(channel("Chan", 28));
		noChan.raw(channel(i == 1 ? "Chin" : "Chan", 28));
		longChan.raw(channel("Chan", i == 2 ? 5000 : 28));
	}
	good.u8(0x09);
	noChan.u8(0x09);
	longChan.u8(0x09);
	const Case cases[] = {{"no end byte", noEnd.bytes()}, {"a channel without its tag", noChan.bytes()},
	                      {"a channel past the resource", longChan.bytes()}};
	std::vector<Sound> sounds = {{1, 1, baseSound("Mac0", good.bytes())}};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
		sounds.push_back({(int)i + 2, 1, baseSound("Mac0", cases[i].data)});
	SoundGame g;
	ASSERT_TRUE(g.start(sounds)) << g.t->lastError();
	EXPECT_FALSE(g.stored(1).empty());
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
		EXPECT_TRUE(g.stored((int)i + 2).empty()) << cases[i].what;
}

TEST(KlermSound, AdLibEnvelopesBecomeNibblesAndALength) {
	struct Case {
		std::vector<byte> in;
		int length;
		std::vector<byte> out;  // the 18 bytes; empty: nothing written
	};
	const Case cases[] = {
		{{0x00, 0x40, 0x40, 0x44, 0}, -1, {}},
		// Map 0: levels + 39; steps 10 + 10 + 10 + 10.
		{{0x80, 0x45, 0x43, 0x44, 0}, 40, {8, 0, 0, 0, 0, 8, 2, 12, 0, 8, 2, 10, 0, 8, 0, 8, 1, 15}},
		// Map 7 is taken as map 0's entry; the levels are doubled + 31.
		{{0x87, 0x41, 0x40, 0x44, 0}, 40, {8, 0, 0, 0, 0, 8, 2, 1, 0, 8, 1, 15, 0, 8, 0, 8, 1, 15}},
		// Bit 6 lifts the third step's nibbles, not its length; bit 5 sets a
		// least length from the fifth byte: 2 * 118 + 8.
		{{0xE2, 0x00, 0x00, 0x00, 0x21}, 244, {10, 3, 0, 0, 0, 0, 1, 15, 0, 0, 1, 15, 8, 0, 0, 0, 1, 15}},
	};
	for (const Case &c : cases) {
		std::vector<byte> out(18, 0xAA);
		EXPECT_EQ(c.length, Klerm::convertAdEnvelope(out.data(), c.in.data())) << (int)c.in[0];
		if (c.out.empty())
			EXPECT_EQ(std::vector<byte>(18, 0xAA), out);
		else
			EXPECT_EQ(c.out, out) << (int)c.in[0];
	}
}

TEST(KlermSound, TheSoundCardVariableFollowsTheMusicType) {
	struct Case {
		int musicType;
		int gameId;
		int version;
		Common::Platform platform;
		int value;
	};
	const Case cases[] = {
		{MDT_NONE, Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 0},
		{MDT_PCSPK, Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 1},
		{MDT_ADLIB, Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 3},
		{MDT_MIDI, Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 3},
		{MDT_TOWNS, Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 3},
		{MDT_MIDI, Klerm::GID_MONKEY_VGA, 4, Common::kPlatformPC, 4},
		{MDT_MIDI, Klerm::GID_MONKEY_EGA, 4, Common::kPlatformPC, 4},
		{MDT_MIDI, Klerm::GID_LOOM, 3, Common::kPlatformPC, 4},
		{MDT_MIDI, Klerm::GID_LOOM, 3, Common::kPlatformFMTowns, 3},
		{MDT_MIDI, Klerm::GID_LOOM, 4, Common::kPlatformPC, 3},
	};
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	for (const Case &c : cases) {
		g.e->_musicType = c.musicType;
		g.e->_game.id = c.gameId;
		g.e->_game.version = c.version;
		g.e->_game.platform = c.platform;
		EXPECT_EQ(c.value, g.e->soundCardValue()) << "music type " << c.musicType << ", game " << c.gameId;
	}
}

namespace {

// A game whose voice file is written before it starts, and a talking actor
// outside the room, so that a line's end ends the speech.
struct TalkGame : SoundGame {
	bool start(const std::string &voiceName, const std::vector<byte> &voice) {
		t->dir.writeFile(voiceName, voice);
		if (!SoundGame::start({}))
			return false;
		e->VAR(e->VAR_TALK_ACTOR) = 1;
		e->_haveMsg = 1;
		e->_talkDelay = 0;
		return true;
	}
	// Mixes until the line is over, at most limit frames; the sound step
	// runs every 100 ms of sound.
	int speakFor(int limit) {
		int frames = 0;
		while (frames < limit && (e->_sound->_voiceFlags & Klerm::Sound::kSpeechPlaying)) {
			mix(2205);
			frames += 2205;
			e->_sound->processSound();
		}
		return frames;
	}
};

} // End of anonymous namespace

TEST(KlermSound, ASpokenLineSoundsUntilItEndsAndThenEndsTheSpeech) {
	VoiceFile voice;
	voice.add({5}, TestSupport::vocFile(sine(300, 11025, 1000), 11025));
	const VoiceLine line = voice.add({20, 40}, TestSupport::vocFile(sine(1000, 11025, 4410), 11025));
	TalkGame g;
	ASSERT_TRUE(g.start("monkey2.sou", voice.bytes)) << g.t->lastError();
	Klerm::Sound *s = g.e->_sound;
	s->queueTalkSound(line.offset, line.length, 2);
	EXPECT_EQ(0, s->_voiceFlags);
	s->processSound();
	EXPECT_EQ(Klerm::Sound::kSpeechPlaying, s->_voiceFlags);
	EXPECT_EQ((std::vector<uint16>{20, 40, 0xFFFF}), std::vector<uint16>(s->_mouthSyncTimes, s->_mouthSyncTimes + 3));
	std::vector<int16> out = left(g.mix(4410));
	EXPECT_GT(toneAmplitude(out, 1000, 22050, 0, 4000), 3000);
	EXPECT_LT(toneAmplitude(out, 300, 22050, 0, 4000), 1000);
	// 0.4 s of line: it ends with the samples, and the speech with it.
	const int frames = g.speakFor(22050);
	EXPECT_GE(frames, 4410);
	EXPECT_LE(frames, 4410 + 2 * 2205);
	EXPECT_EQ(0, s->_voiceFlags);
	EXPECT_EQ(0, g.e->_haveMsg);
}

TEST(KlermSound, TheMouthIsClosedBetweenEverySecondSyncTime) {
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	Klerm::Sound *s = g.e->_sound;
	const uint16 times[] = {20, 40, 0xFFFF};
	memcpy(s->_mouthSyncTimes, times, sizeof(times));
	struct Case {
		uint32 position;
		bool closed, ended;
	};
	const Case cases[] = {{0, false, false}, {20, false, false}, {30, true, false}, {40, true, false},
	                      {41, false, true}};
	for (const Case &c : cases) {
		EXPECT_EQ(c.closed, s->mouthClosedAt(c.position)) << c.position;
		EXPECT_EQ(c.ended, s->_mouthSyncEnded) << c.position;
	}
	// A line without times: the end mark stands first.
	s->_mouthSyncTimes[0] = 0xFFFF;
	EXPECT_FALSE(s->mouthClosedAt(0));
	EXPECT_TRUE(s->_mouthSyncEnded);
}

TEST(KlermSound, CompressedVoiceFilesPlayTheirLinesThroughTheirIndex) {
	struct Case {
		const char *name;
		const char *fixture;
	};
	const Case cases[] = {{"monkey2.so3", SOUND_FIXTURE_MP3}, {"monkey2.sog", SOUND_FIXTURE_OGG}};
	for (const Case &c : cases) {
		VoiceFile voice;
		const VoiceLine first = voice.add({7}, {});
		const VoiceLine line = voice.add({10, 30, 50}, {});
		const std::vector<byte> data = readSoundFixture(c.fixture);
		TalkGame g;
		ASSERT_TRUE(g.start(c.name, voice.compressed({{1, 2, 3}, data}))) << g.t->lastError();
		Klerm::Sound *s = g.e->_sound;
		s->queueTalkSound(line.offset, line.length, 2);
		s->processSound();
		EXPECT_EQ((std::vector<uint16>{10, 30, 50, 0xFFFF}),
		          std::vector<uint16>(s->_mouthSyncTimes, s->_mouthSyncTimes + 4))
			<< c.name;
		std::vector<int16> out = left(g.mix(11025));
		EXPECT_GT(toneAmplitude(out, 440, 22050, 4000, 4410), 3000) << c.name;
		EXPECT_GT(g.speakFor(5 * 22050), 22050) << c.name;
		EXPECT_EQ(0, s->_voiceFlags) << c.name;
		// A line the index does not hold plays nothing.
		s->queueTalkSound(first.offset + 1, 8, 2);
		s->processSound();
		EXPECT_EQ(0, s->_voiceFlags) << c.name;
	}
}

TEST(KlermSound, VoiceFileIndexAndLinesOutsideTheirLimitsPlayNothing) {
	// An index that says it is larger than the file: only whole entries in
	// the file are read; a line of compressed size 0 plays nothing.
	ByteWriter w;
	w.be32(0x7FFFFFF0).be32(0).be32(0).be32(0).be32(0);
	TalkGame g;
	ASSERT_TRUE(g.start("monkey2.so3", w.bytes())) << g.t->lastError();
	Klerm::Sound *s = g.e->_sound;
	s->queueTalkSound(0, 8, 2);
	s->processSound();
	EXPECT_FALSE(g.mixer->isSoundHandleActive(s->_talkHandle));

	// A plain line with more sync times than the table holds: 63 are kept.
	VoiceFile voice;
	std::vector<uint16> times;
	for (int i = 0; i < 80; i++)
		times.push_back((uint16)(10 * i + 10));
	const VoiceLine line = voice.add(times, TestSupport::vocFile(sine(1000, 11025, 2000), 11025));
	TalkGame plain;
	ASSERT_TRUE(plain.start("monkey2.sou", voice.bytes)) << plain.t->lastError();
	plain.e->_sound->queueTalkSound(line.offset, line.length, 2);
	plain.e->_sound->processSound();
	EXPECT_EQ(630, plain.e->_sound->_mouthSyncTimes[62]);
	EXPECT_EQ(0xFFFF, plain.e->_sound->_mouthSyncTimes[63]);
	// The samples still start behind all 80.
	std::vector<int16> out = left(plain.mix(2205));
	EXPECT_GT(toneAmplitude(out, 1000, 22050, 0, 2000), 3000);
}

TEST(KlermSound, ACDTrackPlaysFromItsFileAndTheMusicTimerCountsSixPerTick) {
	SoundGame g("monkey");
	g.t->dir.writeFile("track2.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	const byte start[3] = {0, 0, 0};
	const byte end[3] = {0, 1, 0};
	ASSERT_TRUE(g.start({{1, 1, cdTrackSound(2, 1, start, end)}}, "monkey")) << g.t->lastError();
	ASSERT_TRUE(g.e->_game.features & Klerm::GF_AUDIOTRACKS);
	Klerm::Sound *s = g.e->_sound;
	g.e->VAR(g.e->VAR_MUSIC_TIMER) = 55;
	s->addSoundToQueue(1);
	s->processSound();
	EXPECT_EQ(1, s->_cdTrackSound);
	EXPECT_EQ(1, s->isSoundRunning(1));
	EXPECT_EQ(2, AudioCD.getStatus().track);
	EXPECT_EQ(75, AudioCD.getStatus().duration);
	EXPECT_EQ(0, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	std::vector<int16> out = left(g.mix(11025));
	EXPECT_GT(toneAmplitude(out, 440, 22050, 2000, 4410), 3000);
	// Ten periods of 100.7 ms of timer ticks.
	g.t->system.tickTimers(1010);
	EXPECT_EQ(60, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	// Queued again while it plays: nothing new.
	s->addSoundToQueue(1);
	s->processSound();
	EXPECT_EQ(60, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	// Paused, the timer holds; resumed, it counts on.
	g.e->_roomResource = 1;
	s->pauseSounds(true);
	g.t->system.tickTimers(1010);
	EXPECT_EQ(60, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	s->pauseSounds(false);
	g.t->system.tickTimers(1010);
	EXPECT_EQ(120, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	// Stopping the sound stops the track and the timer; sound 0 never does.
	s->stopSound(0);
	EXPECT_EQ(1, s->_cdTrackSound);
	s->stopSound(1);
	EXPECT_EQ(0, s->_cdTrackSound);
	EXPECT_FALSE(AudioCD.isPlaying());
	g.t->system.tickTimers(1010);
	EXPECT_EQ(120, g.e->VAR(g.e->VAR_MUSIC_TIMER));
}

namespace {

// A small-header child block: its size with the header, two tag letters.
std::vector<byte> smallBlock(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.le32(6 + (uint32)data.size()).raw(tag, 2).raw(data);
	return w.bytes();
}

// AD music of one instrument on channel 1 whose track is one note.
std::vector<byte> adMusic() {
	ByteWriter w;
	w.u8(0).u8(0).u8(0x80).u8(100).u8(1).fill(0, 5).u8(1).u8(1).fill(0, 7).fill(0x11, 16).fill(0, 16 * 7);
	w.u8(0x00).u8(0x90).u8(0x3C).u8(0x40).u8(0x83).u8(0x60).u8(0x80).u8(0x3C).u8(0x00).u8(0x00).u8(0xFF).u8(0x2F).u8(0);
	return w.bytes();
}

} // End of anonymous namespace

TEST(KlermSound, SmallHeaderSoundsKeepTheBlockOfTheMusicDevice) {
	const std::vector<byte> wave = {1, 2, 3, 4, 5, 6, 7, 8};
	ByteWriter nested;
	nested.raw(smallBlock("WA", wave)).raw(smallBlock("AD", adMusic()));
	ByteWriter container;
	container.le32(6 + 6 + (uint32)nested.size()).tag("SO").raw(smallBlock("SO", nested.bytes()));
	ByteWriter roland;
	roland.le32(4 + 6).tag("RO").raw(std::vector<byte>{0xF0, 0x10, 0x90, 0x3C});
	// A child of size 0 ends the walk: the AD block behind it is not seen.
	ByteWriter stuck;
	stuck.le32(6 + 6 + (uint32)adMusic().size() + 6).tag("SO").le32(0).tag("XX").raw(smallBlock("AD", adMusic()));
	struct Case {
		std::vector<byte> file;
		int musicType;
		const char *stored;  // the first bytes; null: absent
	};
	const Case cases[] = {
		{container.bytes(), MDT_ADLIB, "ADL "},
		{container.bytes(), MDT_PCSPK, "\x0E\x00\x00\x00WA"},
		{container.bytes(), MDT_MIDI, nullptr},
		{roland.bytes(), MDT_MIDI, "RO\xF0\x10"},
		{stuck.bytes(), MDT_ADLIB, nullptr},
	};
	SoundGame g;
	ASSERT_TRUE(g.start({})) << g.t->lastError();
	Klerm::BaseKlermFile *gameFile = g.e->_fileHandle;
	const int features = g.e->_game.features;
	int n = 0;
	for (const Case &c : cases) {
		n++;
		g.t->dir.writeFile("sound.bin", c.file);
		Klerm::KlermFile f;
		ASSERT_TRUE(f.open(Common::String(g.t->dir.file("sound.bin").c_str())));
		g.e->_fileHandle = &f;
		g.e->_game.features = features | Klerm::GF_SMALL_HEADER;
		g.e->_musicType = c.musicType;
		const int stored = g.e->readSoundResourceSmallHeader(n);
		g.e->_fileHandle = gameFile;
		g.e->_game.features = features;
		EXPECT_EQ(c.stored ? 1 : 0, stored) << "case " << n;
		if (!c.stored) {
			EXPECT_EQ(0xFFFFFFFFu, g.e->_res->roomOffset[Klerm::rtSound][n]) << "case " << n;
			continue;
		}
		const byte *p = g.e->_res->dataAddress(Klerm::rtSound, n);
		ASSERT_TRUE(p) << "case " << n;
		const size_t len = c.musicType == MDT_PCSPK ? 6 : 4;
		EXPECT_EQ(std::string(c.stored, len), std::string((const char *)p, len)) << "case " << n;
	}
}

TEST(KlermSound, AMusicFileNamedOutsideTheGameIsRefused) {
	auto fmus = [](const std::string &name) {
		ByteWriter w;
		w.tag("HSHD").be32(8 + 4).fill(0, 4);
		w.tag("SDAT").be32(8 + (uint32)name.size()).raw(name.data(), name.size());
		return baseSound("FMUS", w.bytes());
	};
	SoundGame g;
	ByteWriter music;
	music.tag("MIDI").be32(16).fill(7, 8);
	g.t->dir.writeFile("song.dmu", music.bytes());
	ASSERT_TRUE(g.start({{1, 1, fmus("song.dmu  ")}, {2, 1, fmus("../song.dmu")}, {3, 1, fmus("sub/song.dmu")},
	                     {4, 1, fmus("sub\\song.dmu")}}))
		<< g.t->lastError();
	std::vector<byte> got = g.stored(1);
	ASSERT_EQ(16u, got.size());
	EXPECT_EQ("MIDI", std::string(got.begin(), got.begin() + 4));
	for (int sound = 2; sound <= 4; sound++)
		EXPECT_TRUE(g.stored(sound).empty()) << sound;
}

TEST(KlermSound, ATrackStartedWhilePausedRunsTheTimerAndASecondOneRestartsIt) {
	SoundGame g("monkey");
	ASSERT_TRUE(g.start({}, "monkey")) << g.t->lastError();
	Klerm::Sound *s = g.e->_sound;
	g.e->_roomResource = 1;
	s->pauseSounds(true);
	g.e->VAR(g.e->VAR_MUSIC_TIMER) = 33;
	AudioCD.stop();
	s->playCDTrack(2, 1, 0, 0);
	EXPECT_FALSE(AudioCD.isPlaying());
	EXPECT_EQ(0, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	g.t->system.tickTimers(1010);
	EXPECT_EQ(60, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	// A second track counts from 0 again, on one timer only.
	s->playCDTrack(3, 1, 0, 0);
	EXPECT_EQ(0, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	g.t->system.tickTimers(1010);
	EXPECT_EQ(60, g.e->VAR(g.e->VAR_MUSIC_TIMER));
	s->pauseSounds(false);
	s->stopCDTimer();
}

TEST(KlermSound, VoicedEffectsShareTheirChannelInTwoGamesAndOverlapElsewhere) {
	VoiceFile voice;
	const VoiceLine high = voice.add({5}, TestSupport::vocFile(sine(1000, 11025, 11025), 11025));
	const VoiceLine low = voice.add({7}, TestSupport::vocFile(sine(300, 11025, 11025), 11025));
	const VoiceLine speech = voice.add({20, 40}, TestSupport::vocFile(sine(600, 11025, 2000), 11025));
	const struct {
		int gameId;
		bool shared;
	} cases[] = {{Klerm::GID_SAMNMAX, true}, {Klerm::GID_TENTACLE, true}, {Klerm::GID_MONKEY2, false}};
	for (const auto &c : cases) {
		TalkGame g;
		ASSERT_TRUE(g.start("monkey2.sou", voice.bytes)) << g.t->lastError();
		g.e->_game.id = c.gameId;
		Klerm::Sound *s = g.e->_sound;
		s->queueTalkSound(high.offset, high.length, 1, 3);
		s->processSound();
		EXPECT_EQ(c.shared, g.mixer->isSoundIDActive(777777 + 3)) << c.gameId;
		// A second effect on the same channel.
		s->queueTalkSound(low.offset, low.length, 1, 3);
		s->processSound();
		std::vector<int16> out = left(g.mix(4410));
		EXPECT_GT(toneAmplitude(out, 300, 22050, 0, 4000), 3000) << c.gameId;
		if (c.shared)
			EXPECT_LT(toneAmplitude(out, 1000, 22050, 0, 4000), 1000) << c.gameId;
		else
			EXPECT_GT(toneAmplitude(out, 1000, 22050, 0, 4000), 3000) << c.gameId;

		// Both kinds in one frame: the effect first, then the speech,
		// whose times stay.
		g.mixer->stopAll();
		s->queueTalkSound(high.offset, high.length, 1, 4);
		s->queueTalkSound(speech.offset, speech.length, 2);
		s->processSound();
		EXPECT_EQ(Klerm::Sound::kEffectPlaying | Klerm::Sound::kSpeechPlaying, s->_voiceFlags) << c.gameId;
		EXPECT_EQ((std::vector<uint16>{20, 40, 0xFFFF}), std::vector<uint16>(s->_mouthSyncTimes, s->_mouthSyncTimes + 3));
		// Once no effect sounds, the effect's flag goes.
		g.mixer->stopAll();
		s->processSound();
		EXPECT_EQ(0, s->_voiceFlags & Klerm::Sound::kEffectPlaying) << c.gameId;
	}
}

TEST(KlermSound, EachBaseTagStoresItsOwnPartOfTheResource) {
	const std::vector<byte> song = tinySong(60);
	ByteWriter midiBase;
	midiBase.tag("MIDI").be32((uint32)song.size()).raw(song);
	// What follows the music block is not its.
	ByteWriter midiAndMore;
	midiAndMore.raw(midiBase.bytes()).tag("XTRA").be32(0);
	// A sample block and what follows it inside the outer block.
	ByteWriter digi;
	digi.tag("DIGI").be32(8).fill(0x11, 8).tag("XTRA").be32(4).fill(0x22, 4);
	ByteWriter hshd;
	hshd.tag("HSHD").be32(8).fill(0x33, 8);
	// A CD-track description: its first word, little-endian, is the size of
	// what follows the outer header.
	ByteWriter cd;
	cd.le32(12).fill(0x44, 8);
	ByteWriter odd;
	odd.tag("QQQQ").be32(4).fill(0, 4);

	struct Case {
		std::vector<byte> resource;
		int musicType;
		size_t from;  // where the stored bytes begin in the resource; npos: absent
		size_t length; // npos: to the end
	};
	const size_t absent = std::string::npos;
	const Case cases[] = {
		{block("SOUN", midiAndMore.bytes()), MDT_MIDI, 8, song.size() + 8},
		{block("SOUN", midiBase.bytes()), MDT_PCSPK, absent, 0},
		{block("SOUN", digi.bytes()), MDT_MIDI, 8, absent},
		{block("SOUN", hshd.bytes()), MDT_MIDI, 0, absent},
		{block("SOUN", cd.bytes()), MDT_MIDI, 0, absent},
		{block("SOUN", odd.bytes()), MDT_MIDI, absent, 0},
	};
	SoundGame g;
	std::vector<Sound> sounds;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
		sounds.push_back({(int)i + 1, 1, cases[i].resource});
	ASSERT_TRUE(g.start(sounds)) << g.t->lastError();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		g.e->_musicType = c.musicType;
		const std::vector<byte> got = g.stored((int)i + 1);
		if (c.from == absent) {
			EXPECT_TRUE(got.empty()) << "case " << i;
			EXPECT_EQ(0xFFFFFFFFu, g.e->_res->roomOffset[Klerm::rtSound][i + 1]) << "case " << i;
			continue;
		}
		const size_t end = c.length == absent ? c.resource.size() : c.from + c.length;
		EXPECT_EQ(std::vector<byte>(c.resource.begin() + c.from, c.resource.begin() + end), got) << "case " << i;
	}
}

TEST(KlermSound, TheVoiceFileIsTheGamesOwnBeforeTheSharedMonsterFile) {
	VoiceFile own, shared;
	const VoiceLine line = own.add({5}, TestSupport::vocFile(sine(300, 11025, 4410), 11025));
	const VoiceLine same = shared.add({5}, TestSupport::vocFile(sine(1000, 11025, 4410), 11025));
	ASSERT_EQ(line.offset, same.offset);
	for (bool ownFile : {true, false}) {
		TalkGame g;
		if (ownFile)
			g.t->dir.writeFile("monkey2.sou", own.bytes);
		ASSERT_TRUE(g.start("monster.sou", shared.bytes)) << g.t->lastError();
		g.e->_sound->queueTalkSound(line.offset, line.length, 2);
		g.e->_sound->processSound();
		const std::vector<int16> out = left(g.mix(4410));
		EXPECT_GT(toneAmplitude(out, ownFile ? 300 : 1000, 22050, 0, 4000), 3000) << ownFile;
		EXPECT_LT(toneAmplitude(out, ownFile ? 1000 : 300, 22050, 0, 4000), 1000) << ownFile;
	}
}

TEST(KlermSound, TheOlderMacintoshAndPCEngineGamesChooseTheirOwnWay) {
	// A sampled effect of the Macintosh version of one game: samples from
	// the offset at 8, their count at 0x0C, the period at 0x14, the volume
	// at 0x18, and 0 at 0x1A; any other value there makes it music.
	auto macSound = [](byte kind) {
		ByteWriter s;
		s.tag("DIGI").be32(0).be16(0x20).be16(0).be16(2000).fill(0, 6).be16(325).fill(0, 2).u8(40).u8(0).u8(kind);
		s.fill(0, 0x20 - 0x1B).raw(sine(1000, 11014, 2000));
		ByteWriter r;
		r.tag("SOUN").be32(8 + (uint32)s.size()).raw(s.bytes());
		return r.bytes();
	};
	struct Case {
		int gameId;
		Common::Platform platform;
		byte kind;
		bool mixer, music;
	};
	const Case cases[] = {
		{Klerm::GID_INDY3, Common::kPlatformMacintosh, 0, true, false},
		{Klerm::GID_INDY3, Common::kPlatformMacintosh, 1, false, true},
		{Klerm::GID_INDY3, Common::kPlatformPC, 0, false, true},
		{Klerm::GID_LOOM, Common::kPlatformMacintosh, 0, false, false},
		{Klerm::GID_LOOM, Common::kPlatformPCEngine, 0, false, false},
		{Klerm::GID_LOOM, Common::kPlatformPC, 0, false, true},
	};
	SoundGame g;
	ASSERT_TRUE(g.start({{1, 1, macSound(0)}, {2, 1, macSound(1)}})) << g.t->lastError();
	RecordingMusic *music = new RecordingMusic;
	g.useMusic(music);
	for (const Case &c : cases) {
		g.mixer->stopAll();
		music->started.clear();
		g.e->_game.id = c.gameId;
		g.e->_game.platform = c.platform;
		const int sound = c.kind ? 2 : 1;
		g.e->_sound->playSound(sound);
		EXPECT_EQ(c.mixer, g.mixer->isSoundIDActive(sound)) << c.gameId << " " << c.platform;
		EXPECT_EQ(c.music, music->started == std::vector<int>{sound}) << c.gameId << " " << c.platform;
	}
}
