// Which music and sound files a section plays: the intro plays those of
// section 0, and game section n those of section n + 1, as the logic's
// entering of a section loads them.

#include <gtest/gtest.h>

#include "sound/mixer.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/sky.h"
#include "engines/sky/sound.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

using namespace SkyFixture;

namespace {

const uint16 kFnEnterSection = 93;
const uint16 kFirstMidiFile = 60200, kFirstSoundFile = 60203;

// Program 5 on MIDI channel 2, then one note, then the end.
Bytes aNote(byte note) {
	return { 0, 0x82, 0, 0x92, 5, 0, note, 1, 0x81, 0x00, 0x91, 0 };
}

class SkySectionTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state = Sky::SystemState();
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
		_system.setMixer(&_mixer);
		// The files of section s: a note of 60 + s, effects at level 130 + 20 s.
		DataDisk d;
		for (int section = 0; section < 3; section++) {
			MusicPiece piece;
			piece.channels = { aNote((byte)(60 + section)) };
			d.add((uint16)(kFirstMidiFile + 4 * section), midiMusicFile({ piece }, { 0, 0x80 }));
			std::vector<SoundEffect> effects(30);
			for (SoundEffect &e : effects)
				e.samples = Bytes(2000, (byte)(130 + 20 * section));
			d.add((uint16)(kFirstSoundFile + 4 * section), soundSectionFile(effects, 29));
		}
		const CompactFile cpt = minimalCompactFile();
		writeGame(_dir, d, &cpt);
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		Sky::SkyEngine::_state.dataVersion = _disk->determineVersion();
		_compacts.reset(new Sky::CompactDatabase());
		_sound.reset(new Sky::Sound(&_mixer, _disk.get(), 255));
		_driver = new RecordingMidiDriver();
		_music.reset(new Sky::GmMusic(_driver, _disk.get()));
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get(), nullptr, nullptr, nullptr, _sound.get(), _music.get()));
	}
	void TearDown() override {
		_logic.reset();
		_music.reset();
		_sound.reset();
		_compacts.reset();
		_disk.reset();
		_system.setMixer(nullptr);
	}

	// The note piece 1 plays, and the level of effect 278 in room 25 (its
	// driver sound 15).
	int playedNote() {
		_driver->_messages.clear();
		_music->startMusic(1);
		for (int i = 0; i < 6; i++)
			Sky::MidiMusic::timerCall(_music.get());
		for (const auto &m : _driver->_messages)
			if (m.kind == RecordingMidiDriver::Message::kShort && m.status() == 0x92)
				return m.data1();
		return -1;
	}
	int effectLevel() {
		Sky::Logic::_scriptVariables[Sky::SCREEN] = 25;
		_sound->stopFx();
		_sound->startFx(278, 0);
		int16 buf[2 * 110];
		Audio::Mixer::mixCallback(&_mixer, (byte *)buf, sizeof(buf));
		return abs(buf[200]);
	}

	TempGameDir _dir{ "sky-section" };
	TestSystem _system{ 320, 200 };
	Audio::Mixer _mixer;
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Sound> _sound;
	RecordingMidiDriver *_driver = nullptr;
	std::unique_ptr<Sky::MusicBase> _music;
	std::unique_ptr<Sky::Logic> _logic;
};

TEST_F(SkySectionTest, TheIntroPlaysSectionZeroAndGameSectionsTheNextFiles) {
	// The intro loads section 0 itself.
	_music->switchSection(0);
	_sound->switchSection(0);
	EXPECT_EQ(60, playedNote());
	const int introLevel = effectLevel();
	EXPECT_GT(introLevel, 0);

	_logic->callMcodeByNumber(kFnEnterSection, 0, 0, 0);
	EXPECT_EQ(61, playedNote()) << "game section 0 plays the files of section 1";
	const int sectionZeroLevel = effectLevel();
	EXPECT_GT(sectionZeroLevel, 5 * introLevel) << "22 from the middle against 2";

	_logic->callMcodeByNumber(kFnEnterSection, 1, 0, 0);
	EXPECT_EQ(62, playedNote());
	EXPECT_GT(effectLevel(), sectionZeroLevel);
}

} // End of anonymous namespace
