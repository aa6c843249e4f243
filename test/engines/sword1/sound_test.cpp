// Sound effects (the queue, delays, rooms, volumes, ambience) and speech
// (the cluster index, the packed samples, the lip-sync flags, bad data).

#include <gtest/gtest.h>

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/sound_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint32 kSample = 0x0C000007;  // effect 1's sample

Bytes loudSamples(int count, int16 value) {
	Bytes b;
	for (int i = 0; i < count; i++) {
		b.push_back((byte)(value & 0xFF));
		b.push_back((byte)(value >> 8));
	}
	return b;
}

class Sword1SoundTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Sound::restoreTables();
		memset(Logic::_scriptVars, 0, sizeof(Logic::_scriptVars));
		SwordEngine::_state.currentCd = 1;
		_system.getMixer()->stopAll();
	}
	void TearDown() override {
		_sound.reset();
		_res.reset();
		Sound::restoreTables();
	}

	Sound &load(const Bytes &speech = Bytes()) {
		ClusterSet set;
		set.resource(kSample) = waveBytes(loudSamples(2000, 12000), 16, 1);
		writeClusters(_game, set);
		if (!speech.empty())
			_game.writeFile("SPEECH1.CLU", speech);
		_res.reset(new ResMan("swordres.rif", false));
		_sound.reset(new Sound("", _system.getMixer(), _res.get()));
		return *_sound;
	}

	// Mixes a few milliseconds; the loudest left and right samples.
	void mix(int &left, int &right) {
		std::vector<int16> out(2 * 512, 0);
		Audio::Mixer::mixCallback(_system.getMixer(), (byte *)out.data(), (int)out.size() * 2);
		left = right = 0;
		for (size_t i = 0; i < out.size(); i += 2) {
			left = std::max(left, abs(out[i]));
			right = std::max(right, abs(out[i + 1]));
		}
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<Sound> _sound;
};

TEST_F(Sword1SoundTest, ASpotEffectStartsAfterItsDelayOnlyInItsRoom) {
	Sound &sound = load();
	Audio::Mixer *mixer = _system.getMixer();
	struct Case {
		uint32 room;
		bool plays;
	} cases[] = { { 45, true }, { 44, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		Logic::_scriptVars[SV_ROOM] = c.room;
		ASSERT_TRUE(sound.queueFx(1));
		EXPECT_FALSE(sound.queueFx(1)) << "queued once only";
		for (int frame = 1; frame < 8; frame++) {
			sound.update();
			EXPECT_FALSE(mixer->isSoundIDActive(1)) << frame;
		}
		sound.update();
		EXPECT_EQ(c.plays, mixer->isSoundIDActive(1));
		if (c.plays) {
			// 4 and 2 of 16 at 192: left 30, right 15, so volume 22 and
			// balance -7, which the mixer turns into 22 and 20 of 256.
			int left, right;
			mix(left, right);
			EXPECT_NEAR(12000 * 22 / 256, left, 8);
			EXPECT_NEAR(12000 * 20 / 256, right, 8);
		}
		sound.closeRoom();
		EXPECT_EQ(0, sound.queueLength());
		EXPECT_FALSE(mixer->isSoundIDActive(1));
	}
}

TEST_F(Sword1SoundTest, ALoopEffectRepeatsUntilStoppedOrTheRoomIsLeft) {
	Sound &sound = load();
	Audio::Mixer *mixer = _system.getMixer();
	Sound::fxEntry(2).sampleId = kSample;  // 2000 samples: 0.18 s
	Logic::_scriptVars[SV_ROOM] = 1;
	for (bool leaveTheRoom : { false, true }) {
		SCOPED_TRACE(leaveTheRoom);
		ASSERT_TRUE(sound.queueFx(2));
		sound.update();
		ASSERT_TRUE(mixer->isSoundIDActive(2));
		for (int i = 0; i < 20; i++) {
			int left, right;
			mix(left, right);
			sound.update();
		}
		EXPECT_TRUE(mixer->isSoundIDActive(2)) << "still playing past the sample's end";
		EXPECT_EQ(1, sound.queueLength());
		if (leaveTheRoom)
			sound.closeRoom();
		else
			sound.fnStopFx(2);
		EXPECT_FALSE(mixer->isSoundIDActive(2));
		EXPECT_EQ(0, sound.queueLength());
	}
}

TEST_F(Sword1SoundTest, TheQueueHoldsThirtyTwoEffectsAndEffectsWithoutARowPlayNothing) {
	Sound &sound = load();
	for (uint32 fx = 10; fx < 43; fx++) {
		Sound::fxEntry(fx) = Sound::fxEntry(1);
		Sound::fxEntry(fx).delay = 100;
	}
	for (uint32 fx = 10; fx < 42; fx++)
		EXPECT_TRUE(sound.queueFx(fx)) << fx;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(sound.queueFx(42));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Sound queue overflow"));
	sound.closeRoom();
	EXPECT_FALSE(sound.queueFx(200)) << "no row";
	EXPECT_EQ(0, sound.queueLength());
}

TEST_F(Sword1SoundTest, ARoomsRandomAmbienceQueuesItself) {
	Sound &sound = load();
	Sound::fxEntry(3).sampleId = kSample;
	Sound::fxEntry(3).delay = 0;  // a chance of one in one
	Logic::_scriptVars[SV_ROOM] = 1;
	sound.update();
	EXPECT_EQ(1, sound.queueLength()) << "effect 3 of room 1; its others have no rows or are no random ones";
	Logic::_scriptVars[SV_ROOM] = 2;
	sound.closeRoom();
	sound.update();
	EXPECT_EQ(0, sound.queueLength()) << "room 2 has no ambience";
}

// The built-in lists give effects 1 to 3 their samples and rooms 1, 6 and
// 19 their ambience; every other effect the scripts ask for is silent, and
// of the rooms' ambience only room 1's has a sample behind it.
TEST_F(Sword1SoundTest, OnlyTheFewEffectsOfTheBuiltInListMakeASound) {
	Sound &sound = load();
	std::vector<uint32> playable;
	for (uint32 fx = 0; fx < FX_LIST_SIZE; fx++) {
		if (Sound::fxEntry(fx).sampleId)
			playable.push_back(fx);
		else
			EXPECT_FALSE(sound.queueFx(fx)) << fx;
	}
	EXPECT_EQ(std::vector<uint32>({ 1, 2, 3 }), playable);
	EXPECT_EQ(0, sound.queueLength());

	std::vector<uint32> ambient, audible;
	for (uint32 room = 0; room < TOTAL_ROOMS_FX; room++) {
		const uint16 *fx = Sound::roomFx(room);
		if (!fx[0])
			continue;
		ambient.push_back(room);
		bool sounds = false;
		for (int i = 0; i < TOTAL_FX_PER_ROOM && fx[i]; i++)
			sounds = sounds || Sound::fxEntry(fx[i]).sampleId;
		if (sounds)
			audible.push_back(room);
	}
	EXPECT_EQ(std::vector<uint32>({ 1, 6, 19 }), ambient);
	EXPECT_EQ(std::vector<uint32>({ 1 }), audible);
}

TEST_F(Sword1SoundTest, SpeechIsUnpackedWithItsLipSyncFlags) {
	// Line 0 of section 1: ten blocks of 918 samples, the odd ones loud.
	std::vector<int16> line;
	for (int block = 0; block < 10; block++)
		for (int i = 0; i < 918; i++)
			line.push_back(block % 2 ? (int16)((i % 2) ? 3000 : -3000) : (int16)7);
	SpeechCluster cluster;
	cluster.sections.resize(2);
	cluster.sections[1] = { line, {} };
	Sound &sound = load(speechClusterBytes(cluster));
	sound.openRoom();
	ASSERT_TRUE(sound.voiceFileOpen());
	ASSERT_TRUE(sound.startSpeech(1, 0));
	EXPECT_FALSE(sound.voiceFinished());
	// Block 0 is skipped: flags for blocks 1 to 9.
	const uint8 expected[] = { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 };
	for (uint8 flag : expected)
		EXPECT_EQ(flag, sound.mouthOpenNow());
	sound.stopSpeech();
	EXPECT_TRUE(sound.voiceFinished());
	EXPECT_FALSE(sound.startSpeech(1, 1)) << "a line without a voice";
	EXPECT_FALSE(sound.startSpeech(1, 7)) << "a line past the index";
	EXPECT_FALSE(sound.startSpeech(9, 0)) << "a section past the index";
}

TEST_F(Sword1SoundTest, StoppingTheVoiceLeavesEffectOneAloneAndTheOtherWayRound) {
	// Speech and effect 1 share the mixer's id 1.
	SpeechCluster cluster;
	cluster.sections.resize(2);
	cluster.sections[1] = { std::vector<int16>(20000, 1000), {} };
	Sound &sound = load(speechClusterBytes(cluster));
	sound.openRoom();
	Audio::Mixer *mixer = _system.getMixer();
	Logic::_scriptVars[SV_ROOM] = 45;
	auto startBoth = [&] {
		ASSERT_TRUE(sound.queueFx(1));
		for (int frame = 0; frame < 8; frame++)
			sound.update();
		ASSERT_EQ(1, sound.queueLength());
		ASSERT_TRUE(sound.startSpeech(1, 0));
		ASSERT_FALSE(sound.voiceFinished());
	};
	startBoth();
	sound.stopSpeech();
	EXPECT_TRUE(sound.voiceFinished());
	EXPECT_TRUE(mixer->isSoundIDActive(1)) << "the effect plays on";
	sound.update();
	EXPECT_EQ(1, sound.queueLength());
	sound.closeRoom();

	startBoth();
	sound.fnStopFx(1);
	EXPECT_EQ(0, sound.queueLength());
	EXPECT_FALSE(sound.voiceFinished()) << "the voice speaks on";
	sound.stopSpeech();
	EXPECT_FALSE(mixer->isSoundIDActive(1));

	// The voice first: the effect still plays beside it.
	ASSERT_TRUE(sound.startSpeech(1, 0));
	ASSERT_TRUE(sound.queueFx(1));
	for (int frame = 0; frame < 9; frame++)
		sound.update();
	EXPECT_EQ(1, sound.queueLength()) << "the effect plays";
	EXPECT_FALSE(sound.voiceFinished());
	sound.stopSpeech();
	sound.update();
	EXPECT_EQ(1, sound.queueLength()) << "and plays on";
	sound.closeRoom();
}

TEST_F(Sword1SoundTest, ALineThatClaimsMoreThanItHoldsMovesTheMouthOnlyWhereItSpeaks) {
	// Three whole blocks (the second loud), then 100 loud samples: the
	// fourth block, partly unpacked, is loud too. The rest the header
	// claims is silence.
	std::vector<int16> spoken;
	for (int block = 0; block < 3; block++)
		for (int i = 0; i < 918; i++)
			spoken.push_back(block == 1 ? (int16)((i % 2) ? 3000 : -3000) : (int16)7);
	for (int i = 0; i < 100; i++)
		spoken.push_back((int16)((i % 2) ? 3000 : -3000));
	struct Case {
		const char *what;
		uint32 claimedSamples;
		uint32 sizeInIndexPastTheLine;
		bool tooLongForTheTable;
	} cases[] = {
		{ "as long as it is", (uint32)spoken.size(), 0, false },
		{ "twenty blocks", 20 * 918, 0, false },
		{ "as many blocks as the table holds", 480 * 918, 0, false },
		{ "more blocks than the table holds", 500 * 918 + 5, 0, true },
		{ "twenty blocks, its size past the file's end", 20 * 918, 1 << 20, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes line = speechLineBytes(spoken);
		ASSERT_EQ(0, memcmp(line.data() + 36, "data", 4));
		WRITE_LE_UINT32(line.data() + 40, c.claimedSamples * 2);
		ByteWriter cluster;
		cluster.le32(16).le32(8).le32(0).le32((uint32)line.size() + c.sizeInIndexPastTheLine).raw(line);
		Sound &sound = load(cluster.bytes());
		sound.openRoom();
		testing::internal::CaptureStderr();
		ASSERT_TRUE(sound.startSpeech(0, 0));
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.tooLongForTheTable, warnings.find("Wave vol tab too small") != std::string::npos) << warnings;
		// Block 0 is skipped: the flags start with block 1.
		const uint32 blocks = c.claimedSamples / 918;
		for (uint32 b = 1; b <= 480; b++)
			EXPECT_EQ(b < blocks && (b == 1 || b == 3) ? 1 : 0, sound.mouthOpenNow()) << "block " << b;
		EXPECT_EQ(0, sound.mouthOpenNow()) << "past the table";
		sound.stopSpeech();
	}
}

TEST_F(Sword1SoundTest, PackedSpeechRepeatsAndCopiesWords) {
	// A run of three 0x1234, then two words copied, the rest missing.
	Bytes packed = { 0xFD, 0xFF, 0x34, 0x12, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00 };
	Bytes file;
	ByteWriter header;
	header.tag("RIFF").le32(0).tag("WAVE").tag("data").le32(8 * 2);
	file = header.bytes();
	file.insert(file.end(), packed.begin(), packed.end());
	// A cluster whose index is one word; the line lies after it.
	ByteWriter cluster;
	cluster.le32(4).raw(file);
	Sound &sound = load(cluster.bytes());
	sound.openRoom();
	uint32 size = 0;
	int16 *samples = sound.uncompressSpeech(4, (uint32)file.size(), &size);
	ASSERT_NE(nullptr, samples);
	EXPECT_EQ(16u, size);
	const int16 expected[] = { 0x1234, 0x1234, 0x1234, 1, 2, 0, 0, 0 };
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(expected[i], samples[i]) << i;
	free(samples);
}

TEST_F(Sword1SoundTest, BadSpeechIsNoVoiceOrAClearError) {
	Bytes noTag = speechLineBytes({ 1, 2, 3 });
	memcpy(noTag.data() + 36, "dota", 4);
	// The index: section 0's line table at word 2 (offset 0, the size).
	ByteWriter fixed;
	fixed.le32(16).le32(8).le32(0).le32((uint32)noTag.size()).raw(noTag);
	Sound &sound = load(fixed.bytes());
	sound.openRoom();
	testing::internal::CaptureStderr();
	EXPECT_FALSE(sound.startSpeech(0, 0)) << "no samples: the subtitle shows instead";
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("DATA tag not found"));

	ByteWriter oddHeader;
	oddHeader.le32(6).le32(0);
	EXPECT_DEATH({
		Sound &s = load(oddHeader.bytes());
		s.openRoom();
	}, "Unexpected cow header size 6");
}

TEST_F(Sword1SoundTest, PackedWordsAtAnOddByteWarnWithTheFailedConditionAndGiveNoVoice) {
	// One stray byte before the tag puts the packed words at byte 13.
	ByteWriter line;
	line.tag("RIFF").raw(Bytes{ 0 }).tag("data").le32(4).le16(2).le16(7).le16(9);
	ByteWriter cluster;
	cluster.le32(4).raw(line.bytes());
	Sound &sound = load(cluster.bytes());
	sound.openRoom();
	uint32 size = 1;
	testing::internal::CaptureStderr();
	int16 *samples = sound.uncompressSpeech(4, (uint32)line.bytes().size(), &size);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(nullptr, samples);
	EXPECT_EQ(0u, size);
	EXPECT_NE(std::string::npos, err.find("Assertion failed !(headerPos & 1) (engines/sword1/sound, ")) << err;
	free(samples);
}

// A cluster of one line (section 0, line 0) whose sample lies at offset, as
// the index gives it.
Bytes oneLineCluster(const Bytes &sample, uint32 offset) {
	ByteWriter cluster;
	cluster.le32(16).le32(8).le32(offset).le32((uint32)sample.size()).raw(sample);
	return cluster.bytes();
}

TEST_F(Sword1SoundTest, TheSpeechClusterIsTakenInTheOrderOfItsKinds) {
	const Bytes mp3 = readSoundFixture(SOUND_FIXTURE_MP3);
	const Bytes ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	const Bytes plain = oneLineCluster(speechLineBytes(std::vector<int16>(3000, 500)), 0);
	struct Case {
		const char *what;
		std::vector<std::pair<const char *, Bytes>> files;
		const char *message;
		bool mouthAlwaysOpen;
	} cases[] = {
		// The compressed kinds give the file position itself.
		{ "Vorbis before MP3", { { "SPEECH1.CLV", oneLineCluster(ogg, 16) }, { "SPEECH1.CL3", oneLineCluster(mp3, 16) } },
		  "Using Vorbis compressed Speech Cluster", true },
		{ "MP3 before the plain cluster", { { "SPEECH1.CL3", oneLineCluster(mp3, 16) }, { "SPEECH1.CLU", plain } },
		  "Using MP3 compressed Speech Cluster", true },
		{ "the plain cluster of no CD", { { "speech.clu", plain } }, "Using uncompressed Speech Cluster", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TempGameDir game("sword1");
		resetEngineEnvironment(game.path());
		for (const auto &file : c.files)
			game.writeFile(file.first, file.second);
		Sound sound("", _system.getMixer(), nullptr);
		const int oldLevel = gDebugLevel;
		gDebugLevel = 1;
		testing::internal::CaptureStdout();
		sound.openRoom();
		const std::string messages = testing::internal::GetCapturedStdout();
		gDebugLevel = oldLevel;
		EXPECT_NE(std::string::npos, messages.find(c.message)) << messages;
		ASSERT_TRUE(sound.startSpeech(0, 0));
		EXPECT_FALSE(sound.voiceFinished());
		bool allOpen = true;
		for (int i = 0; i < 480; i++)
			allOpen = allOpen && sound.mouthOpenNow() == 1;
		EXPECT_EQ(c.mouthAlwaysOpen, allOpen);
		sound.stopSpeech();
	}
}

TEST_F(Sword1SoundTest, TheOldClusterCountsItsSamplesFromTheDataTagAndSilencesTheFirstTwo) {
	// In "cows.mad" the packed words start at the data tag's end, on the
	// size words themselves.
	struct Case {
		const char *what;
		std::vector<uint16> afterTag;  // the words from the data position on
		uint32 samples;
		std::vector<int16> expected;
	} cases[] = {
		// 1, then the byte count in two halves (low at +2, high at +6):
		// "copy 1" takes the low half, "copy 1" the high one, then a run.
		{ "a size in halves", { 1, 12, 1, 0, 0xFFFC, 0x0777 }, 6, { 0, 0, 0x777, 0x777, 0x777, 0x777 } },
		// Otherwise the 32-bit count at +2: "copy 2" takes it, then a run.
		{ "a size in one", { 2, 10, 0, 0xFFFD, 0x0123 }, 5, { 0, 0, 0x123, 0x123, 0x123 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ByteWriter line;
		line.tag("RIFF").le32(0).tag("WAVE").tag("data");
		for (uint16 w : c.afterTag)
			line.le16(w);
		ByteWriter cluster;
		cluster.le32(4).raw(line.bytes());
		TempGameDir game("sword1");
		resetEngineEnvironment(game.path());
		game.writeFile("cows.mad", cluster.bytes());
		Sound sound("", _system.getMixer(), nullptr);
		sound.openRoom();
		ASSERT_TRUE(sound.voiceFileOpen());
		uint32 size = 0;
		int16 *samples = sound.uncompressSpeech(4, (uint32)line.bytes().size(), &size);
		ASSERT_NE(nullptr, samples);
		EXPECT_EQ(2 * c.samples, size);
		EXPECT_EQ(c.expected, std::vector<int16>(samples, samples + c.samples));
		free(samples);
	}
}

} // End of anonymous namespace
