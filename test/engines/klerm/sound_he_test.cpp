// The HE games' sound: eight channels over the real mixer, the sound code
// and its timers, priorities and queue order, music tracks of the music
// file, speech lines of the speech file, and the sizes and appending of
// sound resources.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/wav_writer.h"

#include <string>
#include <vector>

using namespace Klerm;
using KlermTest::heDigiSound;
using KlermTest::SoundCodeStep;

namespace {

// A loud square wave of n unsigned samples.
std::vector<byte> square(int n) {
	std::vector<byte> s(n);
	for (int i = 0; i < n; i++)
		s[i] = (i / 8) % 2 ? 0xF0 : 0x10;
	return s;
}

// The stereo frames of the output that carry sound, of the first frames.
int soundingFrames(HEImageRig &rig, int frames) {
	const std::vector<int16> out = rig.mix(frames);
	int last = 0;
	for (int i = 0; i < frames; i++)
		if (out[i * 2] != 0)
			last = i + 1;
	return last;
}

struct SoundRig : HEImageRig {
	explicit SoundRig(int heversion = 80) : HEImageRig(heversion) {
		useSoundVariables();
		e->_klermVars[211] = 1; // channels from 1 on are free for automatic choice
	}
	// Starts the sound on the channel now.
	void play(int sound, int channel, int offset = 0, int flags = 0) {
		this->sound->playHESound(sound, offset, channel, flags);
	}
	const SoundHE::Channel &channel(int n) const { return sound->_channels[n]; }
	void advance(uint32 ms) {
		system.advanceMillis(ms);
		sound->processSoundCode();
	}
};

} // namespace

TEST(KlermHESound, ADigiSoundPlaysAtItsRateAndItsChannelEndsWithIt) {
	SoundRig rig;
	rig.system.setOutputSampleRate(22050);
	rig.setSound(3, heDigiSound(square(1100), 11025, 7));
	rig.play(3, 2);
	EXPECT_EQ(3, rig.channel(2).sound);
	EXPECT_EQ(7, rig.channel(2).priority);
	EXPECT_EQ(1100 * 1000 / 11025, rig.channel(2).timer);
	EXPECT_EQ(3, rig.sound->isSoundRunning(3));
	EXPECT_EQ(3, rig.sound->isSoundRunning(10002));
	EXPECT_EQ(0, rig.sound->isSoundRunning(10008));
	// 1100 samples at 11025 Hz are 2200 frames at 22050 Hz.
	const int frames = soundingFrames(rig, 4000);
	EXPECT_NEAR(2200, frames, 30);
	rig.mix(16);
	EXPECT_EQ(0, rig.sound->isSoundRunning(3));
	// The record stays until its timer has run out.
	rig.advance(90);
	EXPECT_EQ(3, rig.channel(2).sound);
	rig.advance(20);
	EXPECT_EQ(0, rig.channel(2).sound);
}

TEST(KlermHESound, TheSoundCodeRunsEachStepOnceItsTimeHasPassed) {
	SoundRig rig;
	// Step at 1103 samples (about 100 ms): variable 3 = 7; at 2205: 3 += 5.
	std::vector<SoundCodeStep> code = {
	    {1103, {{32, 0, {3, 7}}}},
	    {2205, {{48, 0, {3, 5}}}},
	};
	rig.setSound(4, heDigiSound(square(20000), 11025, 0, code));
	rig.play(4, 1);
	EXPECT_EQ(1, rig.channel(1).hasCode);
	rig.advance(100); // 1102.5 samples: the step waits
	EXPECT_EQ(0, rig.channel(1).vars[3]);
	rig.advance(1);
	EXPECT_EQ(7, rig.channel(1).vars[3]);
	EXPECT_EQ(7, rig.sound->getSoundVar(4, 3));
	rig.advance(200);
	EXPECT_EQ(12, rig.channel(1).vars[3]);
	// The sound-code timer variable moves the code's clock.
	EXPECT_EQ(-1, rig.channel(1).codeOffset);
}

TEST(KlermHESound, SoundCodeOperations) {
	struct Case {
		KlermTest::SoundCodeOp op;
		int before, other, want;
		int var; // the variable looked at
	};
	const Case cases[] = {
	    {{16, 0, {9}}, 0, 0, 9, 19},
	    {{32, 0, {2, 40}}, 1, 0, 40, 2},
	    {{48, 0, {2, 5}}, 10, 0, 15, 2},
	    {{56, 0, {2, 5}}, 10, 0, 5, 2},
	    {{64, 0, {2, 5}}, 10, 0, 50, 2},
	    {{80, 0, {2, 3}}, -10, 0, -3, 2},
	    {{80, 0, {2, 0}}, 10, 0, 0, 2},       // a divisor of 0 gives 0
	    {{96, 0, {2}}, 10, 0, 11, 2},
	    {{104, 0, {2}}, 10, 0, 9, 2},
	    {{48, 2, {2, 4}}, 10, 6, 16, 2},       // the value of variable 4
	    {{64, 0, {2, 65535}}, 0x10000, 0, -65536, 2}, // wraps
	    {{32, 0, {40, 7}}, 1, 0, 1, 2},        // variable 40 does not exist
	    {{48, 2, {2, 300}}, 10, 0, 10, 2},     // nor does 300: its value is 0
	};
	for (const Case &c : cases) {
		SoundRig rig;
		rig.setSound(5, heDigiSound(square(20000), 11025, 0, {{0, {c.op}}}));
		rig.play(5, 1);
		SoundHE::Channel &ch = rig.sound->_channels[1];
		ch.vars[2] = c.before;
		ch.vars[4] = c.other;
		rig.advance(1);
		EXPECT_EQ(c.want, ch.vars[c.var]) << c.op.op << " mode " << c.op.mode;
	}
}

TEST(KlermHESoundDeathTest, AnUnknownSoundCodeOpcodeStopsTheGame) {
	SoundRig rig;
	rig.setSound(5, heDigiSound(square(20000), 11025, 0, {{0, {{112, 0, {}}}}}));
	rig.play(5, 1);
	EXPECT_DEATH(rig.advance(1), "Illegal sound 5 opcode 112");
}

TEST(KlermHESound, VariablesOfASoundThatEndedInTheMixerButNotOnItsTimer) {
	SoundRig rig(90);
	rig.setSound(3, heDigiSound(square(110), 11025, 0, {{50000, {}}}));
	rig.play(3, 1);
	EXPECT_EQ(1, rig.sound->getSoundVar(3, 26)); // HE 90: whether it has code
	rig.mix(2000);
	rig.mix(16);
	// Ended in the mixer: reads give 0, writes still land.
	rig.sound->setSoundVar(3, 4, 8);
	EXPECT_EQ(0, rig.sound->getSoundVar(3, 4));
	EXPECT_EQ(8, rig.channel(1).vars[4]);
	EXPECT_EQ(0, rig.sound->getSoundVar(3, 26));
	// Once its timer ran out the channel is free and writes change nothing.
	rig.advance(20);
	EXPECT_EQ(0, rig.channel(1).sound);
	rig.sound->setSoundVar(3, 5, 8);
	EXPECT_EQ(0, rig.channel(1).vars[5]);
}

TEST(KlermHESound, PrioritiesSpeechAndOffsets) {
	SoundRig rig;
	rig.setSound(1, heDigiSound(square(20000), 11025, 0, {}, "TALK"));
	rig.setSound(2, heDigiSound(square(20000), 11025, 10));
	rig.setSound(3, heDigiSound(square(20000), 11025, 20));
	rig.setSound(4, heDigiSound(square(20000), 11025, 20));
	rig.play(3, 1);
	rig.play(2, 1); // lower: refused
	EXPECT_EQ(3, rig.channel(1).sound);
	rig.play(4, 1); // equal: replaces
	EXPECT_EQ(4, rig.channel(1).sound);
	rig.play(2, 2);
	rig.play(3, 2); // higher: replaces
	EXPECT_EQ(3, rig.channel(2).sound);
	rig.play(1, 3);
	rig.play(4, 3); // speech is never interrupted
	EXPECT_EQ(1, rig.channel(3).sound);
	// An offset beyond the samples plays from the start.
	rig.play(4, 4, 50000);
	EXPECT_EQ(20000 * 1000 / 11025, rig.channel(4).timer);
	rig.play(4, 5, 11025);
	EXPECT_EQ(8975 * 1000 / 11025, rig.channel(5).timer);
	// The override rate is for the next sound only.
	rig.sound->setOverrideFreq(22050);
	rig.play(2, 6);
	EXPECT_EQ(20000 * 1000 / 22050, rig.channel(6).timer);
	rig.play(2, 7);
	EXPECT_EQ(20000 * 1000 / 11025, rig.channel(7).timer);
	// A looping sound is not timed.
	rig.play(2, 7, 0, 1);
	EXPECT_EQ(0, rig.channel(7).timer);
}

TEST(KlermHESound, ChannelsAreChosenAndCheckedAndStopped) {
	SoundRig rig;
	rig.setSound(2, heDigiSound(square(20000), 11025));
	rig.e->_klermVars[211] = 0;
	EXPECT_EQ(1, rig.sound->findFreeHEChannel());
	EXPECT_EQ(8, rig.e->_klermVars[211]);
	EXPECT_EQ(1, rig.sound->findFreeHEChannel());
	rig.e->_klermVars[211] = 3;
	rig.play(2, 3);
	EXPECT_EQ(4, rig.sound->findFreeHEChannel());
	// Channels beyond the eight are refused.
	rig.play(2, 8);
	rig.play(2, -5);
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(i == 3 ? 2 : 0, rig.channel(i).sound) << i;
	rig.sound->stopSound(10003);
	EXPECT_EQ(0, rig.channel(3).sound);
	rig.sound->stopSound(10009);
	// A zero rate plays nothing and is not timed.
	rig.setSound(6, heDigiSound(square(100), 0));
	rig.play(6, 2);
	EXPECT_EQ(6, rig.channel(2).sound);
	EXPECT_EQ(0, rig.channel(2).timer);
	// Damaged resources: no SDAT, a code block past the resource.
	std::vector<byte> noSdat = heDigiSound(square(100), 11025);
	memcpy(&noSdat[32], "XXXX", 4);
	rig.setSound(7, noSdat);
	rig.play(7, 4);
	EXPECT_EQ(0, rig.channel(4).sound);
	std::vector<byte> longCode = heDigiSound(square(100), 11025, 0, {{5, {}}});
	WRITE_BE_UINT32(&longCode[36], 0x7FFFFFFF);
	rig.setSound(8, longCode);
	rig.play(8, 4);
	EXPECT_EQ(0, rig.channel(4).sound);
}

TEST(KlermHESound, SoundsOfAFrameStartInTheOrderOfTheVersion) {
	struct Case {
		int heversion, remaining;
	};
	for (const Case &c : {Case{71, 2}, Case{72, 3}}) {
		SoundRig rig(c.heversion);
		rig.setSound(2, heDigiSound(square(20000), 11025));
		rig.setSound(3, heDigiSound(square(20000), 11025));
		rig.sound->addSoundToQueue(2, 0, 1, 0);
		rig.sound->addSoundToQueue(3, 0, 1, 0);
		EXPECT_EQ(3, rig.e->_klermVars[210]);
		rig.sound->processSoundQues();
		EXPECT_EQ(c.remaining, rig.channel(1).sound) << c.heversion;
	}
	// A sound already queued is not queued again unless flag 2 asks.
	SoundRig rig;
	rig.sound->addSoundToQueue2(2, 0, 1, 0);
	rig.sound->addSoundToQueue2(2, 0, 1, 0);
	EXPECT_EQ(1, rig.sound->playQueueLength());
	rig.sound->addSoundToQueue2(2, 0, 1, 2);
	EXPECT_EQ(2, rig.sound->playQueueLength());
}

TEST(KlermHESound, MusicTracksComeFromTheMusicFile) {
	for (int heversion : {72, 80}) {
		SoundRig rig(heversion);
		TempDir dir("hemusic");
		Common::File::addDefaultDirectory(dir.path().c_str());
		rig.e->_filenameGenMethod = kGenHEPCFile;
		rig.e->_filenamePattern = "game";
		const std::vector<byte> track = heDigiSound(square(5000), 11025, 3);
		std::vector<byte> file = KlermTest::heMusicFile({{30, square(10)}, {31, track}}, heversion);
		dir.writeFile("game.he4", std::string(file.begin(), file.end()));
		rig.sound->setupSound();
		EXPECT_EQ(2, rig.sound->_musicTrackCount);
		EXPECT_EQ((int)track.size(), rig.e->getSoundResourceSize(31));
		EXPECT_EQ(0, rig.e->getSoundResourceSize(32));
		rig.play(31, 2);
		EXPECT_EQ(31, rig.channel(2).sound);
		EXPECT_EQ(255, rig.channel(2).priority);
		EXPECT_GT(soundingFrames(rig, 1000), 900);
		rig.play(33, 3); // not in the file
		EXPECT_EQ(0, rig.channel(3).sound);
		Common::File::resetDefaultDirectories();
	}
}

TEST(KlermHESound, AMusicTrackPlaysByItsTagAsASoundResourceWould) {
	struct Case {
		const char *name;
		std::vector<byte> track;
		bool sounds;
	} cases[] = {
		{"DIGI", heDigiSound(square(5000), 11025, 3), true},
		{"RIFF", TestSupport::wavFileOfBytes(square(5000), 11025, 1, 8), true},
		{"WSOU", {}, true},
		{"a DIGI layout under a tag of no sound", heDigiSound(square(5000), 11025, 3, {}, "JUNK"), false},
	};
	ByteWriter wsou;
	wsou.tag("WSOU").be32(0).raw(TestSupport::wavFileOfBytes(square(5000), 11025, 1, 8));
	cases[2].track = wsou.bytes();
	for (const Case &c : cases) {
		SoundRig rig(80);
		TempDir dir("hemusic");
		Common::File::addDefaultDirectory(dir.path().c_str());
		rig.e->_filenameGenMethod = kGenHEPCFile;
		rig.e->_filenamePattern = "game";
		std::vector<byte> file = KlermTest::heMusicFile({{31, c.track}}, 80);
		dir.writeFile("game.he4", std::string(file.begin(), file.end()));
		rig.sound->setupSound();
		rig.play(31, 2);
		if (c.sounds)
			EXPECT_GT(soundingFrames(rig, 1000), 900) << c.name;
		else
			EXPECT_EQ(0, soundingFrames(rig, 1000)) << c.name;
		Common::File::resetDefaultDirectories();
	}
}

TEST(KlermHESound, ADamagedMusicDirectoryReadsOnlyWholeEntries) {
	SoundRig rig(80);
	TempDir dir("hemusic");
	Common::File::addDefaultDirectory(dir.path().c_str());
	rig.e->_filenameGenMethod = kGenHEPCFile;
	rig.e->_filenamePattern = "game";
	std::vector<byte> file = KlermTest::heMusicFile({{30, square(10)}}, 80);
	WRITE_LE_UINT32(&file[16], 5000000);
	WRITE_LE_UINT32(&file[56 + 4], 0x7FFFFF00); // the track's offset
	dir.writeFile("game.he4", std::string(file.begin(), file.end()));
	rig.sound->setupSound();
	EXPECT_EQ(1, rig.sound->_musicTrackCount);
	rig.play(30, 2);
	EXPECT_EQ(0, rig.channel(2).sound);
	Common::File::resetDefaultDirectories();
}

TEST(KlermHESound, SpeechLinesComeFromTheSpeechFileScrambledBeforeHE74) {
	for (int heversion : {73, 74}) {
		SoundRig rig(heversion);
		TempDir dir("hespeech");
		Common::File::addDefaultDirectory(dir.path().c_str());
		rig.e->_filenameGenMethod = kGenHEPCFile;
		rig.e->_filenamePattern = "game";
		KlermTest::HESpeechFile speech;
		speech.add(heDigiSound(square(300), 11025, 0, {}, "TALK"));
		const std::vector<byte> line = heDigiSound(square(2000), 11025, 0, {}, "TALK");
		const uint32 at = speech.add(line);
		const std::vector<byte> bytes = heversion < 74 ? speech.scrambled() : speech.bytes;
		dir.writeFile("game.he2", std::string(bytes.begin(), bytes.end()));
		rig.sound->setupSound();
		rig.e->_klermVars[213] = 4;
		rig.sound->startHETalkSound(at);
		const byte *p = rig.e->_res->dataAddress(rtSound, 1);
		ASSERT_NE(nullptr, p) << heversion;
		EXPECT_EQ(line, std::vector<byte>(p, p + rig.e->getResourceSize(rtSound, 1)));
		rig.sound->processSoundQues();
		EXPECT_EQ(1, rig.channel(4).sound);
		EXPECT_EQ(1, rig.sound->isSoundRunning(1));
		// A line past the file loads nothing.
		rig.sound->startHETalkSound(100000);
		EXPECT_EQ(nullptr, rig.e->_res->dataAddress(rtSound, 1));
		Common::File::resetDefaultDirectories();
	}
}

TEST(KlermHESound, SizesOfSoundResources) {
	SoundRig rig;
	rig.setSound(2, heDigiSound(square(321), 11025, 0, {{5, {}}}));
	rig.setSound(3, heDigiSound(square(77), 11025));
	rig.setSound(4, TestSupport::wavFileOfBytes(square(500), 11025, 1, 8));
	EXPECT_EQ(321, rig.e->getSoundResourceSize(2));
	EXPECT_EQ(77, rig.e->getSoundResourceSize(3));
	EXPECT_EQ(500, rig.e->getSoundResourceSize(4));
	EXPECT_EQ(0, rig.e->getSoundResourceSize(0));
}

// The size is the one the sample block gives, also where the resource holds
// fewer samples than that.
TEST(KlermHESound, ASoundsSizeIsWhatItsSampleBlockSays) {
	SoundRig rig;
	std::vector<byte> sound = heDigiSound(square(100), 11025);
	// The sample block's size field, behind the 8-byte header and the
	// 24-byte HSHD block.
	WRITE_BE_UINT32(&sound[36], 5000 + 8);
	rig.setSound(2, sound);
	EXPECT_EQ(5000, rig.e->getSoundResourceSize(2));
}

TEST(KlermHESoundDeathTest, TheNumberOfTheSoundsIsNoMusicTrack) {
	SoundRig rig;
	EXPECT_DEATH(rig.e->getSoundResourceSize(rig.e->_numSounds), "Illegal Glob type Sound \\(4\\) num 20");
}

// A sound without samples, or a number outside the sounds, stops with the
// check that failed.
TEST(KlermHESoundDeathTest, SoundsWithoutSamplesAreFatal) {
	SoundRig rig;
	KlermEngine_v80he *e = (KlermEngine_v80he *)rig.e.get();
	// A first sub-block and nothing behind it.
	const std::vector<byte> noSamples = {'D', 'I', 'G', 'I', 0, 0, 0, 24, 'H', 'S', 'H', 'D', 0, 0, 0, 16,
	                                     0, 0, 0, 0, 0, 0, 0, 0};
	rig.setSound(2, heDigiSound(std::vector<byte>(100, 0), 11025));
	rig.setSound(3, noSamples);
	EXPECT_DEATH(rig.e->getSoundResourceSize(3), "Assertion failed READ_BE_UINT32\\(ptr\\) == MKID_BE\\('SDAT'\\)");
	EXPECT_DEATH(e->appendSound(2, 3), "Assertion failed sdat2Ptr");
	EXPECT_DEATH(e->appendSound(3, 2), "Assertion failed sdat1Ptr");
	EXPECT_DEATH(e->appendSound(2, rig.e->_numSounds + 5), "Assertion failed snd2Ptr");
	EXPECT_DEATH(e->appendSound(rig.e->_numSounds + 5, 2), "Assertion failed snd1Ptr");
}

TEST(KlermHESound, AppendingFillsTheTargetsSamplesAsARing) {
	SoundRig rig;
	KlermEngine_v80he *e = (KlermEngine_v80he *)rig.e.get();
	rig.setSound(2, heDigiSound(std::vector<byte>(1000, 0), 11025));
	for (int i = 0; i < 3; i++)
		rig.setSound(3 + i, heDigiSound(std::vector<byte>(400, (byte)(10 + i)), 11025));
	const int positions[] = {400, 800, 200};
	for (int i = 0; i < 3; i++) {
		e->appendSound(2, 3 + i);
		EXPECT_EQ(positions[i], e->_sndPtrOffs) << i;
	}
	EXPECT_EQ(1200, e->_sndTmrOffs);
	const byte *p = rig.e->_res->dataAddress(rtSound, 2);
	const byte *samples = p + 8 + 24 + 8;
	EXPECT_EQ(12, samples[0]);
	EXPECT_EQ(12, samples[199]);
	EXPECT_EQ(10, samples[200]);
	EXPECT_EQ(11, samples[799]);
	EXPECT_EQ(12, samples[800]);
	e->appendSound(2, -1);
	EXPECT_EQ(0, e->_sndPtrOffs);
	// A sound longer than the whole ring keeps inside it.
	rig.setSound(6, heDigiSound(std::vector<byte>(5000, 9), 11025));
	e->appendSound(2, 6);
	EXPECT_EQ(9, samples[999]);
}

TEST(KlermHESound, AppendedCodeFollowsTheRunningCode) {
	SoundRig rig;
	KlermEngine_v80he *e = (KlermEngine_v80he *)rig.e.get();
	// The target's code has room for the appended steps behind its own.
	std::vector<SoundCodeStep> room = {{0, {{32, 0, {1, 1}}}}, {5000, {{0, 0, {}}, {0, 0, {}}, {0, 0, {}}}}};
	rig.setSound(2, heDigiSound(std::vector<byte>(1000, 0), 11025, 0, room));
	rig.setSound(3, heDigiSound(std::vector<byte>(400, 0), 11025, 0, {{100, {{32, 0, {2, 5}}}}}));
	rig.play(2, 1);
	rig.advance(1);
	EXPECT_EQ(1, rig.channel(1).vars[1]);
	e->appendSound(2, 3);
	// The waiting step moved to the front; the appended one follows it.
	EXPECT_EQ(40, rig.channel(1).codeOffset);
	rig.advance(12);
	EXPECT_EQ(0, rig.channel(1).vars[2]);
	rig.advance(500);
	EXPECT_EQ(5, rig.channel(1).vars[2]);
}

// Both sounds' code blocks are looked up by the engine's block search, which
// reports each search on the resource channel.
TEST(KlermHESound, AppendingLooksUpTheCodeBlocksByTheBlockSearch) {
	SoundRig rig;
	KlermEngine_v80he *e = (KlermEngine_v80he *)rig.e.get();
	std::vector<SoundCodeStep> room = {{0, {{32, 0, {1, 1}}}}, {5000, {{0, 0, {}}, {0, 0, {}}, {0, 0, {}}}}};
	rig.setSound(2, heDigiSound(std::vector<byte>(1000, 0), 11025, 0, room));
	rig.setSound(3, heDigiSound(std::vector<byte>(400, 0), 11025, 0, {{100, {{32, 0, {2, 5}}}}}));
	ASSERT_TRUE(Common::disableEngineDebugLevel("RESOURCE"));
	Common::enableEngineDebugLevel("RESOURCE");
	const int level = gDebugLevel;
	gDebugLevel = 0;
	testing::internal::CaptureStdout();
	e->appendSound(2, 3);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	Common::disableEngineDebugLevel("RESOURCE");
	size_t searches = 0;
	for (size_t at = out.find("heFindResource(SBNG"); at != std::string::npos; at = out.find("heFindResource(SBNG", at + 1))
		searches++;
	EXPECT_EQ(2u, searches) << out;
}

TEST(KlermHESoundGame, AStartedHE80GamePlaysItsSoundCodeSpeechAndMusicThroughTheMixer) {
	// "freddi2" (HE 80) from its files: a sound of the game with its sound
	// code, a line of the speech file and a track of the music file, played
	// in its frames with the real mixer.
	StackGame g("freddi2");
	Audio::Mixer mixer;
	mixer.setReady(true);
	g.t.system.setMixer(&mixer);
	g.t.system.setOutputSampleRate(11025);
	KlermTest::StackAssembler boot;
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	KlermTest::Game game = g.game(boot);
	game.heversion = 80;
	game.numSounds = 4;
	// Variable 3 = 9 at 2205 samples: 200 ms after the start.
	game.sounds.push_back({2, 1, heDigiSound(square(22050), 11025, 5, {{2205, {{32, 0, {3, 9}}}}})});
	KlermTest::HESpeechFile speech;
	const uint32 line = speech.add(heDigiSound(square(1100), 11025, 0, {}, "TALK"));
	g.t.dir.writeFile("freddi2.he2", speech.bytes);
	g.t.dir.writeFile("freddi2.he4", KlermTest::heMusicFile({{20, heDigiSound(square(4000), 11025)}}, 80));
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	SoundHE *sound = dynamic_cast<SoundHE *>(g.e->_sound);
	ASSERT_NE(nullptr, sound);
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	int varAt150 = -1, varAt300 = -1;
	bool speechPlayed = false, speechEnded = false, musicPlayed = false;
	uint32 start = 0;
	GameDriver::Result r = g.t.driver.play({
	    g.t.driver.afterFrames(1, [&] {
		    sound->addSoundToQueue(2, 0, 2, 0);
		    start = g.t.system.getMillis();
	    }),
	    g.t.driver.when([&] { return g.t.system.getMillis() - start >= 150; },
	                    [&] { varAt150 = sound->getSoundVar(2, 3); }),
	    g.t.driver.when([&] { return g.t.system.getMillis() - start >= 300; },
	                    [&] {
		                    varAt300 = sound->getSoundVar(2, 3);
		                    g.t.driver.resetPeak();
		                    sound->startHETalkSound(line);
		                    g.e->_haveMsg = 0xFF;
	                    }),
	    g.t.driver.afterFrames(2, [&] { speechPlayed = sound->isSoundRunning(1) != 0; }),
	    g.t.driver.when([&] { return g.e->_haveMsg == 3 || sound->channelOf(1) == -1; },
	                    [&] { speechEnded = true; }),
	    g.t.driver.afterFrames(1, [&] { sound->playHESound(20, 0, 3, 0); }),
	    g.t.driver.afterFrames(2, [&] { musicPlayed = sound->isSoundRunning(20) != 0; }),
	    g.t.driver.afterFrames(1, [&] { g.e->quitGame(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, varAt150);
	EXPECT_EQ(9, varAt300);
	EXPECT_TRUE(speechPlayed);
	EXPECT_TRUE(speechEnded);
	EXPECT_TRUE(musicPlayed);
	EXPECT_GT(g.t.driver.peak(), 1000);
	g.t.driver.endEngine();
	g.t.system.setMixer(nullptr);
}

TEST(KlermHESoundGame, AnHE61GamesMidiPlaysThroughIMuse) {
	StackGame g("fbear");
	Common::ConfigManager::instance().set("music_driver", "adlib", Common::ConfigManager::kTransientDomain);
	Audio::Mixer mixer;
	mixer.setReady(true);
	g.t.system.setMixer(&mixer);
	KlermTest::StackAssembler boot;
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	KlermTest::Game game = g.game(boot);
	game.heversion = 61;
	game.sounds.push_back({2, 1, KlermTest::baseSound("MIDI", KlermTest::adlibSineSong({69, 72}))});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	ASSERT_NE(nullptr, g.e->_imuse);
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	bool running = false;
	GameDriver::Result r = g.t.driver.play({
	    g.t.driver.afterFrames(1, [&] {
		    g.e->_sound->addSoundToQueue(2, 0, 0, 0);
		    g.t.driver.resetPeak();
	    }),
	    g.t.driver.afterFrames(20, [&] { running = g.e->_musicEngine->getSoundStatus(2) != 0; }),
	    g.t.driver.afterFrames(1, [&] { g.e->quitGame(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(running);
	EXPECT_EQ(2, g.e->_sound->_musicSound);
	EXPECT_GT(g.t.driver.peak(), 500);
	g.t.driver.endEngine();
	g.t.system.setMixer(nullptr);
}

TEST(KlermHESound, TheSpeechFileNameFollowsTheVersionAndPlatform) {
	// Only HE 60 and 61 on the Macintosh, and HE 70 on, name the speech
	// file as the other game files; the rest use the base name and "tlk".
	const struct {
		int heversion;
		Common::Platform platform;
		const char *name;
		const char *other;
	} cases[] = {
		{60, Common::kPlatformPC, "game.tlk", "game.he2"},
		{61, Common::kPlatformMacintosh, "game.he2", "game.tlk"},
		{62, Common::kPlatformMacintosh, "game.tlk", "game.he2"},
		{72, Common::kPlatformPC, "game.he2", "game.tlk"},
	};
	for (const auto &c : cases) {
		for (bool right : {true, false}) {
			SoundRig rig(c.heversion);
			rig.e->_game.platform = c.platform;
			TempDir dir("hespeechname");
			Common::File::addDefaultDirectory(dir.path().c_str());
			rig.e->_filenameGenMethod = kGenHEPCFile;
			rig.e->_filenamePattern = "game";
			KlermTest::HESpeechFile speech;
			const uint32 at = speech.add(heDigiSound(square(500), 11025, 0, {}, "TALK"));
			const std::vector<byte> bytes = speech.scrambled();
			dir.writeFile(right ? c.name : c.other, std::string(bytes.begin(), bytes.end()));
			rig.sound->setupSound();
			rig.sound->startHETalkSound(at);
			EXPECT_EQ(right, rig.e->_res->dataAddress(rtSound, 1) != nullptr)
			    << "HE " << c.heversion << " " << (right ? c.name : c.other);
			Common::File::resetDefaultDirectories();
		}
	}
}

TEST(KlermHESound, ImmediateLoopingAndCurrentSoundsAndStoppedChannels) {
	// HE 60s: -2 is channel 0's sound and -1 the current music.
	{
		SoundRig rig(62);
		rig.setSound(3, heDigiSound(square(20000), 11025));
		ByteWriter raw;
		raw.tag("MRAW").be32(0).fill(0, 22 - 8).le16(11025).fill(0, 32 - 24).tag("SDAT").be32(8 + 2000);
		std::vector<byte> mraw = raw.bytes();
		const std::vector<byte> samples = square(2000);
		mraw.insert(mraw.end(), samples.begin(), samples.end());
		rig.setSound(4, mraw);
		// Flag 16 starts the sound at once, without the frame's queue.
		rig.sound->addSoundToQueue(3, 0, 0, 16);
		EXPECT_EQ(3, rig.channel(0).sound);
		EXPECT_EQ(0, rig.sound->playQueueLength());
		EXPECT_EQ(3, rig.sound->isSoundRunning(-2));
		rig.play(4, 1);
		EXPECT_EQ(4, rig.sound->_musicSound);
		EXPECT_EQ(4, rig.sound->isSoundRunning(-1));
		rig.sound->stopSound(-1);
		EXPECT_EQ(0, rig.sound->isSoundRunning(4));
		rig.sound->stopSound(-2);
		EXPECT_EQ(0, rig.channel(0).sound);
		EXPECT_EQ(0, rig.sound->isSoundRunning(3));
	}
	// HE 70 on: stopping a channel drops what is queued for it, and a
	// looping sound is never timed out.
	SoundRig rig(80);
	rig.setSound(2, heDigiSound(square(20000), 11025));
	rig.setSound(3, heDigiSound(square(20000), 11025));
	rig.play(2, 5, 0, 1);
	EXPECT_EQ(0, rig.channel(5).timer);
	rig.sound->addSoundToQueue2(3, 0, 5, 0);
	rig.sound->addSoundToQueue2(3, 0, 6, 2);
	rig.sound->stopSound(10005);
	EXPECT_EQ(0, rig.channel(5).sound);
	rig.sound->processSoundQues();
	EXPECT_EQ(0, rig.channel(5).sound);
	EXPECT_EQ(3, rig.channel(6).sound);
	// A WSOU resource is a WAV file behind 8 bytes of its own.
	ByteWriter wsou;
	wsou.tag("WSOU").be32(0).raw(TestSupport::wavFileOfBytes(square(4000), 11025, 1, 8));
	rig.setSound(7, wsou.bytes());
	rig.play(7, 3);
	EXPECT_EQ(7, rig.sound->isSoundRunning(10003));
	EXPECT_GT(soundingFrames(rig, 2000), 1000);
}

TEST(KlermHESound, ThePositionAndTheCodeFlagOfAPlayingSound) {
	for (int heversion : {80, 90}) {
		SoundRig rig(heversion);
		rig.setSound(4, heDigiSound(square(20000), 11025, 0, {{5, {}}}));
		rig.setSound(5, heDigiSound(square(20000), 11025));
		rig.play(4, 1);
		rig.play(5, 2);
		rig.advance(100);
		// Samples at 11025 Hz since the start.
		EXPECT_EQ(1102, rig.sound->getSoundPosition(4)) << heversion;
		EXPECT_EQ(1, rig.sound->getSoundCodeValue(4)) << heversion;
		EXPECT_EQ(0, rig.sound->getSoundCodeValue(5)) << heversion;
		EXPECT_EQ(0, rig.sound->getSoundPosition(6)) << heversion;
		if (heversion >= 90) {
			EXPECT_EQ(1, rig.sound->getSoundVar(4, 26));
		}
		// Ended in the mixer: no position, no code.
		rig.mixer->stopAll();
		EXPECT_EQ(0, rig.sound->getSoundPosition(4)) << heversion;
		EXPECT_EQ(0, rig.sound->getSoundCodeValue(4)) << heversion;
	}
}

TEST(KlermHESound, StoppingTheSpeechEndsTheMessageFromHE70On) {
	struct Case {
		int heversion;
		bool byChannel;
		bool ends;
	};
	const Case cases[] = {{62, false, false}, {72, false, true}, {72, true, true}, {80, true, true}};
	for (const Case &c : cases) {
		SoundRig rig(c.heversion);
		rig.setSound(1, heDigiSound(square(20000), 11025, 0, {}, "TALK"));
		rig.play(1, 2);
		ASSERT_EQ(1, rig.channel(2).sound);
		rig.e->_haveMsg = 1;
		rig.e->_talkDelay = 50;
		if (c.byChannel)
			rig.sound->stopSound(10002);
		else
			rig.sound->stopSound(1);
		EXPECT_EQ(0, rig.channel(2).sound) << c.heversion;
		EXPECT_EQ(c.ends ? 3 : 1, rig.e->_haveMsg) << c.heversion << " " << c.byChannel;
		EXPECT_EQ(c.ends ? 0 : 50, rig.e->_talkDelay) << c.heversion << " " << c.byChannel;
	}
}

TEST(KlermHESound, RawMusicWithNoSamplesStillTakesOverTheCurrentMusic) {
	// Raw music ends the music before it and becomes the current one, even
	// when its sample block is empty.
	auto rawMusic = [](int samples) {
		ByteWriter raw;
		raw.tag("MRAW").be32(0).fill(0, 22 - 8).le16(11025).fill(0, 32 - 24).tag("SDAT").be32(8 + samples);
		std::vector<byte> mraw = raw.bytes();
		const std::vector<byte> body = square(samples);
		mraw.insert(mraw.end(), body.begin(), body.end());
		return mraw;
	};
	SoundRig rig(80);
	rig.setSound(4, rawMusic(4000));
	rig.setSound(5, rawMusic(0));
	rig.play(4, 1);
	ASSERT_EQ(4, rig.sound->_musicSound);
	ASSERT_EQ(4, rig.sound->isSoundRunning(4));
	rig.play(5, 1);
	EXPECT_EQ(5, rig.sound->_musicSound);
	EXPECT_EQ(0, rig.sound->isSoundRunning(4));
}
