/*
 * Checks which module or effect each song number starts, how fanfares give way to the previous
 * song, and what reaches the mixer. The sound object under test records its own calls and, when
 * asked, passes them on to the real players. SetUp writes a game archive with tiny modules and one
 * sample, so playback can be tested without real music.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "sound/mixer.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace QueenFixture;

namespace {

// An Amiga sound object that records which effects and modules it starts
// and lets the test choose the room. With play set, the real players run
// too.
class RecordingAmigaSound : public Queen::AmigaSound {
public:
	RecordingAmigaSound(Audio::Mixer *mixer, Queen::Resource *resource, bool play)
		: Queen::AmigaSound(mixer, resource, nullptr, nullptr), _play(play) {}

	uint16 room = 1;
	std::vector<std::string> calls;

	// These two call the base class by name. They skip the recording overrides, so they add
	// nothing to the call list and play even when play is not set.
	void sound(const char *base) { Queen::AmigaSound::playSound(base); }
	void module(const char *base, int song) { Queen::AmigaSound::playModule(base, song); }

protected:
	uint16 currentRoom() const override { return room; }
	// The call is recorded before anything is played, so an effect whose data is missing still
	// appears in the list.
	void playSound(const char *base) override {
		calls.push_back(std::string("sfx ") + base);
		if (_play)
			Queen::AmigaSound::playSound(base);
	}
	void playModule(const char *base, int song) override {
		calls.push_back(std::string("module ") + base + " " + std::to_string(song));
		if (_play)
			Queen::AmigaSound::playModule(base, song);
	}

private:
	bool _play;
};

// The smallest song and instruments files the module player accepts: the
// tags and seven empty sections.
std::vector<byte> emptyModuleSong() {
	ByteWriter w;
	w.tag("RJP1").tag("SMOD");
	for (int i = 0; i < 7; ++i)
		w.be32(0);
	return w.bytes();
}

// Only the tag, with no sample data after it.
std::vector<byte> emptyInstruments() {
	ByteWriter w;
	w.tag("RJP1");
	return w.bytes();
}

class QueenAmigaSoundTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		_mixer.reset(new Audio::Mixer());
		_sys.setMixer(_mixer.get());

		// The archive is written in full before the resource object is created. BROKEN's song file
		// ends after its first tag, so the name is found but the module cannot be used.
		std::vector<Entry> entries = defaultEntries("aEM10");
		entries.push_back({ "JUNG.SNG", emptyModuleSong() });
		entries.push_back({ "JUNG.INS", emptyInstruments() });
		entries.push_back({ "HOTEL.SNG", emptyModuleSong() });
		entries.push_back({ "HOTEL.INS", emptyInstruments() });
		entries.push_back({ "BROKEN.SNG", { 'R', 'J', 'P', '1' } });
		entries.push_back({ "BROKEN.INS", emptyInstruments() });
		// 100 samples of -128, then 100 of +127, signed.
		std::vector<byte> amr(100, 0x80);
		amr.insert(amr.end(), 100, 0x7F);
		entries.push_back({ "88SSSSSS.AMR", amr });
		entries.push_back({ "EMPTY.AMR", {} });
		_game.writeRebuilt("aEM10", entries);
		_resource.reset(new Queen::Resource());
	}
	// The resource is released first, and the system forgets the mixer before the fixture destroys
	// it.
	void TearDown() override {
		_resource.reset();
		_sys.setMixer(nullptr);
		Common::File::resetDefaultDirectories();
	}

	// The mixer writes 16-bit stereo, so a frame is two samples or four bytes, and the left sample
	// of frame n is at index 2n.
	std::vector<int16> mix(size_t frames) {
		std::vector<int16> out(frames * 2);
		Audio::Mixer::mixCallback(_mixer.get(), (byte *)out.data(), (int)frames * 4);
		return out;
	}

	QueenGameDir _game;
	TestSystem _sys;
	std::unique_ptr<Audio::Mixer> _mixer;
	std::unique_ptr<Queen::Resource> _resource;
};

TEST_F(QueenAmigaSoundTest, SongsMapOntoModulesAndEffects) {
	struct Case {
		int16 song;
		const char *call;  // null: nothing starts
	} const cases[] = {
		{ 38, "module JUNG 2" },
		{ 3, "module JUNG 2" },
		{ 1, "module HOTEL 1" },
		{ 203, "module TITLE 1" },
		{ 88, "module TITLE 1" },
		{ 91, "module 'JUNGLE' 1" },
		{ 145, "sfx 55BSSSSS" },   // through song 140
		{ 25, "sfx 116BSSSS" },
		{ 83, "sfx 18SSSSSS" },
		{ 188, "sfx 1002SSSS" },
		{ 5, nullptr },            // an effect that plays nothing
		{ 14, nullptr },
		{ 100, nullptr },          // no module row
		{ 205, nullptr },
		{ 0, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.song);
		// A new object for every song, so that no module or fanfare from the case before affects
		// the result.
		RecordingAmigaSound s(_mixer.get(), _resource.get(), false);
		s.playSong(c.song);
		if (c.call)
			EXPECT_EQ(std::vector<std::string>{ c.call }, s.calls);
		else
			EXPECT_TRUE(s.calls.empty());
	}
}

TEST_F(QueenAmigaSoundTest, AFanfareReturnsToThePreviousSong) {
	RecordingAmigaSound s(_mixer.get(), _resource.get(), false);
	// Song 6 becomes the one to return to when song 36, a fanfare of 60 updates, replaces it.
	// After 59 updates nothing has started; the 60th plays song 6's module, BOB 1, and clears the
	// count.
	s.playSong(6);
	EXPECT_EQ(6, s.lastOverride());
	s.playSong(36);
	EXPECT_EQ(36, s.lastOverride());
	EXPECT_EQ(6, s.fanfareRestore());
	EXPECT_EQ(60, s.fanfareCount());
	s.calls.clear();
	for (int i = 0; i < 59; ++i)
		s.updateMusic();
	EXPECT_TRUE(s.calls.empty());
	s.updateMusic();
	EXPECT_EQ(std::vector<std::string>{ "module BOB 1" }, s.calls);
	EXPECT_EQ(0, s.fanfareCount());
	EXPECT_EQ(6, s.lastOverride());

	// Song 40 is a fanfare of 80 frames; stopping drops the return.
	s.playSong(40);
	EXPECT_EQ(80, s.fanfareCount());
	// Song -1 stops the music. It must also clear the remembered song, or the updates below would
	// start it again.
	s.playSong(-1);
	EXPECT_EQ(0, s.fanfareCount());
	EXPECT_EQ(0, s.fanfareRestore());
	s.calls.clear();
	for (int i = 0; i < 100; ++i)
		s.updateMusic();
	EXPECT_TRUE(s.calls.empty());
}

TEST_F(QueenAmigaSoundTest, RocketAndAzuraModulesKeepPlayingOverSongEffects) {
	for (int16 module : { 32, 53 }) {  // 53 becomes AZURA's 44
		SCOPED_TRACE(module);
		RecordingAmigaSound s(_mixer.get(), _resource.get(), false);
		s.playSong(module);
		s.calls.clear();
		// Song 25 plays an effect when nothing else is running, but here it must not even reach
		// playSound.
		s.playSong(25);
		EXPECT_TRUE(s.calls.empty());
		// A song with a module row still plays.
		s.playSong(3);
		EXPECT_EQ(std::vector<std::string>{ "module JUNG 2" }, s.calls);
	}
}

TEST_F(QueenAmigaSoundTest, ModulesPlayAsMusicAndAreNotRestarted) {
	RecordingAmigaSound s(_mixer.get(), _resource.get(), true);
	// Songs 38 and 3 both lead to JUNG 2, so the second request is dropped while the module plays.
	// Song 39 is started, and after stopSong the same number is accepted again.
	s.playSong(38);
	ASSERT_TRUE(s.isModuleActive());
	EXPECT_TRUE(_mixer->hasActiveChannelOfType(Audio::Music));
	s.playSong(3);  // the same module, still playing
	EXPECT_EQ(1u, s.calls.size());
	s.playSong(39);
	EXPECT_EQ(2u, s.calls.size());
	EXPECT_TRUE(s.isModuleActive());
	s.stopSong();
	EXPECT_FALSE(s.isModuleActive());
	// Stopped, the same song starts again.
	s.playSong(39);
	EXPECT_EQ(3u, s.calls.size());

	// Missing or damaged module files stop the music and play nothing.
	for (const char *name : { "FORT", "BROKEN" }) {
		SCOPED_TRACE(name);
		// A working module is started first, so that the failed one can be seen to stop it.
		s.module("HOTEL", 1);
		ASSERT_TRUE(s.isModuleActive());
		testing::internal::CaptureStderr();
		s.module(name, 1);
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(s.isModuleActive());
		EXPECT_FALSE(_mixer->hasActiveChannelOfType(Audio::Music));
	}
}

TEST_F(QueenAmigaSoundTest, EffectsAreSignedSamplesAndOnlyInRoom111) {
	RecordingAmigaSound s(_mixer.get(), _resource.get(), true);
	s.room = 110;
	s.playSfx(5);
	EXPECT_TRUE(s.calls.empty());
	EXPECT_FALSE(s.isSfxActive());

	s.room = 111;
	s.playSfx(0);
	EXPECT_EQ(std::vector<std::string>{ "sfx 88SSSSSS" }, s.calls);
	ASSERT_TRUE(s.isSfxActive());
	EXPECT_FALSE(s.isSpeechActive());

	// The effect's 200 samples last 400 frames. A fortieth of a second at 22050 Hz is 551 frames,
	// so this mix runs past its end. Frame 50 falls in the low half and frame 300 in the high one;
	// read as unsigned, both values would be close to silence.
	const std::vector<int16> out = mix(_sys.getOutputSampleRate() / 40);
	// 100 samples at 11025 Hz are 200 frames at 22050 Hz.
	EXPECT_LT(out[2 * 50], -8000);
	EXPECT_GT(out[2 * 300], 8000);
	// A further short mix gives the mixer the chance to drop the finished channel before the
	// effect is reported as over.
	mix(64);
	EXPECT_FALSE(s.isSfxActive());

	s.playSfx(1);
	s.stopSfx();
	EXPECT_FALSE(s.isSfxActive());
}

TEST_F(QueenAmigaSoundTest, EmptyOrMissingEffectsPlayNothing) {
	RecordingAmigaSound s(_mixer.get(), _resource.get(), true);
	// One name has an entry of no bytes and the other has none at all; neither may leave an active
	// channel.
	for (const char *name : { "EMPTY", "NONE" }) {
		SCOPED_TRACE(name);
		testing::internal::CaptureStderr();
		s.sound(name);
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(s.isSfxActive());
	}
}

} // namespace
