#include "engines/saga/music.h"
#include "engines/saga/events.h"

#include "common/system.h"
#include "engines/saga/rscfile.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/saga/music_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/sound_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace SagaFixture;

namespace {

// Half a second: program 5, channel volume 100 and one 100 ms note.
const Bytes kXmidiEvents = [] {
	Bytes e = { 0xC0, 0x05, 0xB0, 0x07, 100 };
	const Bytes note = xmidiNote(0, 60, 100, 12);
	e.insert(e.end(), note.begin(), note.end());
	e.push_back(60);
	return e;
}();
const Bytes kSmfEvents = { 0x00, 0xC0, 0x05, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00 };

// The first game's floppy demo with songs in its game resources.
const int kSongOnce = 13;
const int kSongLooping = 10;
const int kSongSmf = 11;

class SagaMusicTest : public SagaEngineTest {
protected:
	void startWithSongs() {
		std::vector<Bytes> resources(kFirstFreeResource);
		resources[kSongOnce] = xmidiSongBytes(kXmidiEvents);
		resources[kSongLooping] = xmidiSongBytes(kXmidiEvents);
		resources[kSongSmf] = smfSongBytes(kSmfEvents, 96);
		resources[12] = { 1, 2 };
		resources[14] = Bytes(10, 'x');
		std::vector<GameFile> files = firstDemoFiles();
		files[0].bytes = resourceFileBytes(gameResources(0, resources), false);
		writeRelease(0, files);
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		replaceDriver();
	}
	// The program's drivers play on a device; the recording one takes the
	// place of the one init made from "music_driver".
	void replaceDriver() {
		delete engine->_music;
		delete engine->_driver;
		driver = new TimedRecordingMidiDriver();
		engine->_driver = driver;
		engine->_musicVolume = 10;
		engine->_music = new Saga::Music(engine, sagaSystem().getMixer(), driver, 10);
		music = engine->_music;
	}
	void run(uint32 ms) { sagaSystem().tickTimers(ms); }

	Saga::SagaEngine *engine = nullptr;
	Saga::Music *music = nullptr;
	TimedRecordingMidiDriver *driver = nullptr;
};

TEST_F(SagaMusicTest, SongsPlayOnTheDriverWithTheirProgramsMappedForGeneralMidi) {
	startWithSongs();
	struct Case {
		const char *name;
		int song;
		bool nativeMT32;
		int program;
	} cases[] = {
		{ "XMIDI names MT-32 programs", kSongLooping, false, MidiDriver::mt32ToGm[5] },
		{ "a real MT-32 takes them as they are", kSongLooping, true, 5 },
		{ "a Standard MIDI File is General MIDI", kSongSmf, false, 5 },
	};
	for (const Case &c : cases) {
		replaceDriver();
		music->setNativeMT32(c.nativeMT32);
		music->play(c.song);
		run(300);
		EXPECT_TRUE(music->isPlaying()) << c.name;
		EXPECT_EQ(std::vector<int>({ c.program }), driver->programs()) << c.name;
		EXPECT_EQ(1, driver->noteOns()) << c.name;
	}
}

TEST_F(SagaMusicTest, DefaultFlagsPlayTracks13And19OnceAndLoopTheOthers) {
	startWithSongs();
	music->play(kSongLooping);
	run(2000);
	EXPECT_GE(driver->noteOns(), 3) << "a half-second song in two seconds";
	EXPECT_TRUE(music->isPlaying());

	replaceDriver();
	music->play(kSongOnce);
	run(2000);
	EXPECT_EQ(1, driver->noteOns());
	EXPECT_FALSE(music->isPlaying()) << "the end of the track ends it";

	replaceDriver();
	music->play(kSongLooping, Saga::kMusicNormal);
	run(2000);
	EXPECT_EQ(1, driver->noteOns()) << "flags given by the script win";
}

TEST_F(SagaMusicTest, TheSongThatPlaysIsNotStartedAgainButAStoppedOneIs) {
	startWithSongs();
	music->play(kSongLooping);
	run(200);
	music->play(kSongLooping);
	run(200);
	EXPECT_EQ(1u, driver->programs().size()) << "asking again does not restart it";

	music->player()->stopMusic();
	music->play(kSongLooping);
	run(100);
	EXPECT_EQ(2u, driver->programs().size());
}

TEST_F(SagaMusicTest, VolumesScaleChannelVolumesAndAllNotesOffStaysWithTheChannel) {
	startWithSongs();
	engine->_musicVolume = 4;
	music->play(kSongLooping);
	run(100);
	EXPECT_EQ(std::vector<int>({ 100 * 100 / 255 }), driver->controllerValues(7)) << "music volume 4 of 10";

	driver->_messages.clear();
	music->player()->setVolume(255);
	EXPECT_EQ(std::vector<int>({ 100 }), driver->controllerValues(7)) << "every used channel follows the master volume";

	driver->_messages.clear();
	music->player()->send(0x007BB0);
	music->player()->send(0x007BB5);
	ASSERT_EQ(1u, driver->shortMessages().size()) << "only the channel without an output takes it";
	EXPECT_EQ(0x7BB0u, driver->shortMessages()[0].packed & 0xFFF0);
}

TEST_F(SagaMusicTest, FadesRunInTenStepsAndStopAtTheVolumeAskedFor) {
	startWithSongs();
	Audio::Mixer *mixer = sagaSystem().getMixer();
	music->setVolume(-1, 1);
	EXPECT_EQ(255, mixer->getVolumeForSoundType(Audio::Music));
	EXPECT_EQ(255, music->player()->getVolume());

	music->setVolume(0, 1000);
	run(550);
	EXPECT_EQ(255 / 2, mixer->getVolumeForSoundType(Audio::Music)) << "five steps of ten";
	run(500);
	EXPECT_EQ(0, mixer->getVolumeForSoundType(Audio::Music));
	EXPECT_EQ(0, music->getVolume());

	music->setVolume(100, 1000);
	run(1100);
	EXPECT_EQ(100, mixer->getVolumeForSoundType(Audio::Music)) << "not twice what was asked";
	EXPECT_EQ(100, music->player()->getVolume());
	music->setVolume(30, 1000);
	run(300);
	music->setVolume(200, 1);
	run(1000);
	EXPECT_EQ(200, mixer->getVolumeForSoundType(Audio::Music)) << "an instant change ends the fade";
}

TEST_F(SagaMusicTest, AFadeStillRunningEndsWithTheMusic) {
	startWithSongs();
	Audio::Mixer *mixer = sagaSystem().getMixer();
	music->setVolume(0, 1000);
	run(300);
	const int volume = mixer->getVolumeForSoundType(Audio::Music);
	ASSERT_LT(volume, 255) << "the fade runs";
	delete engine->_music;
	engine->_music = nullptr;
	run(1000);
	EXPECT_EQ(volume, mixer->getVolumeForSoundType(Audio::Music)) << "no fade step after the module is gone";
}

// The loudest sample of `ms` milliseconds of the mixer's output.
int mixedPeak(uint32 ms) {
	Audio::Mixer *mixer = sagaSystem().getMixer();
	std::vector<int16> buffer(mixer->getOutputRate() * ms / 1000 * 2);
	Audio::Mixer::mixCallback(mixer, (byte *)buffer.data(), (int)(buffer.size() * 2));
	int peak = 0;
	for (int16 v : buffer)
		peak = std::max(peak, std::abs((int)v));
	return peak;
}

TEST_F(SagaMusicTest, StopEndsTheSong) {
	startWithSongs();
	music->play(kSongLooping);
	run(300);
	ASSERT_EQ(1, driver->noteOns());
	EXPECT_TRUE(music->isPlaying());

	music->stop();
	EXPECT_FALSE(music->isPlaying());
	const int notes = driver->noteOns();
	run(2000);
	EXPECT_EQ(notes, driver->noteOns());
	music->play(kSongLooping);
	run(100);
	EXPECT_EQ(notes + 1, driver->noteOns()) << "a stopped song starts again";
}

// Pausing and resuming leave the song as it goes: no note is let go and
// the song does not hold.
TEST_F(SagaMusicTest, TheModulesPauseAndResumeLeaveTheSongPlaying) {
	startWithSongs();
	music->play(kSongLooping);
	run(300);
	ASSERT_EQ(1, driver->noteOns());
	music->pause();
	EXPECT_TRUE(driver->controllerValues(123).empty()) << "no note is let go";
	run(2000);
	EXPECT_GE(driver->noteOns(), 4) << "the song goes on";
	music->resume();
	const int notes = driver->noteOns();
	run(1000);
	EXPECT_GT(driver->noteOns(), notes) << "and on after the resume";
}

TEST_F(SagaMusicTest, PauseLeavesAndStopEndsACompressedTrack) {
	_game.writeFile("track5.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	startWithSongs();
	Audio::Mixer *mixer = sagaSystem().getMixer();
	music->play(kSongOnce);
	EXPECT_GT(mixedPeak(200), 1000);

	music->pause();
	EXPECT_GT(mixedPeak(200), 1000) << "the track plays on";
	EXPECT_TRUE(music->isPlaying());
	music->resume();
	EXPECT_GT(mixedPeak(200), 1000);

	music->stop();
	EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::Music));
	EXPECT_FALSE(music->isPlaying());
}

TEST_F(SagaMusicTest, BadSongsStopTheGameWithTheirTextsAndMissingOnesAreSilent) {
	startWithSongs();
	EXPECT_DEATH(music->play(12), "Music::play\\(\\) wrong music resource size");
	EXPECT_DEATH(music->play(14), "Music::play\\(\\) wrong music resource");
	expectWarning([&] { music->play(5000); }, "Music::play() music resource 5000 is not in");
	EXPECT_FALSE(music->isPlaying());
}

TEST_F(SagaMusicTest, ACompressedTrackReplacesTheSong) {
	const Bytes ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	_game.writeFile("track5.ogg", ogg);
	startWithSongs();
	music->play(kSongOnce);
	run(200);
	Audio::Mixer *mixer = sagaSystem().getMixer();
	EXPECT_TRUE(mixer->hasActiveChannelOfType(Audio::Music));
	EXPECT_TRUE(driver->_messages.empty()) << "the song is not played as well";
	EXPECT_TRUE(music->isPlaying());
}

Bytes samplesBytes(const std::vector<int16> &samples, bool bigEndian) {
	Bytes b;
	for (int16 v : samples) {
		b.push_back(bigEndian ? (byte)(v >> 8) : (byte)v);
		b.push_back(bigEndian ? (byte)v : (byte)(v >> 8));
	}
	return b;
}

class SagaDigitalMusicTest : public SagaMusicTest {
protected:
	// The release in `row` with these resources in its digital music file.
	void startWithTracks(int row, const std::vector<Bytes> &tracks) {
		ASSERT_GE(row, 0);
		std::vector<GameFile> files = filesOfRow(row);
		const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
		const bool bigEndian = (Saga::description(row).features & Saga::kGameFeatureBigEndianData) != 0;
		for (size_t i = 0; i < files.size(); ++i)
			if (entries[i].fileType == Saga::kFileTypeDigitalMusic)
				files[i].bytes = resourceFileBytes(tracks, bigEndian);
		writeRelease(row, files);
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		replaceDriver();
		context = engine->_resource->findContext(Saga::kFileTypeDigitalMusic);
		ASSERT_NE(nullptr, context);
	}
	std::vector<int16> read(uint32 resource, bool looping, uint32 loopStart, int count, int chunk = 1000) {
		Saga::RAWInputStream stream(engine, context, resource, looping, loopStart);
		std::vector<int16> out;
		std::vector<int16> buffer(chunk);
		while ((int)out.size() < count && !stream.endOfData()) {
			const int got = stream.readSamples(buffer.data(), std::min(chunk, count - (int)out.size()));
			out.insert(out.end(), buffer.begin(), buffer.begin() + got);
		}
		return out;
	}

	Saga::ResourceContext *context = nullptr;
};

TEST_F(SagaDigitalMusicTest, TracksStreamFromTheFileAndLoopFromTheirLoopStart) {
	std::vector<int16> ramp(6000);
	for (size_t i = 0; i < ramp.size(); ++i)
		ramp[i] = (int16)(i * 5 - 9000);
	startWithTracks(digitalMusicRow(false), {
		samplesBytes({ 1, 2, 3 }, false), samplesBytes(ramp, false), {}, { 1, 0, 2, 0, 9 },
	});
	struct Case {
		const char *name;
		uint32 resource;
		bool looping;
		uint32 loopStart;
		std::vector<int16> expected;
	} cases[] = {
		{ "once", 0, false, 0, { 1, 2, 3 } },
		{ "looping from its second sample", 0, true, 2, { 1, 2, 3, 2, 3, 2, 3 } },
		{ "a loop start past the end loops from the start", 0, true, 6, { 1, 2, 3, 1, 2, 3, 1 } },
		{ "longer than one block", 1, false, 0, ramp },
		{ "an empty looping track ends", 2, true, 0, {} },
		{ "an odd last byte is left out", 3, true, 0, { 1, 2, 1, 2, 1 } },
	};
	for (const Case &c : cases) {
		const int want = c.looping ? (int)c.expected.size() : 100000;
		EXPECT_EQ(c.expected, read(c.resource, c.looping, c.loopStart, want)) << c.name;
	}
	std::vector<int16> twice = ramp;
	twice.insert(twice.end(), ramp.begin(), ramp.end());
	EXPECT_EQ(twice, read(1, true, 0, 12000, 700)) << "a loop across block ends";

	EXPECT_DEATH(read(4, false, 0, 1), "Resource::getResourceData\\(\\) wrong resourceId 4");
}

TEST_F(SagaDigitalMusicTest, TheMusicModulePlaysTracks9To34FromTheDigitalFile) {
	// Track 26 loops from byte 74908 on: its opening plays once.
	std::vector<int16> opening(74908 / 2, 1000);
	std::vector<Bytes> tracks(26);
	tracks[0] = samplesBytes({ 5, 6 }, false);
	tracks[17] = samplesBytes(opening, false);
	Bytes loop = samplesBytes({ 7, 8 }, false);
	tracks[17].insert(tracks[17].end(), loop.begin(), loop.end());
	startWithTracks(digitalMusicRow(false), tracks);

	music->play(9);
	EXPECT_TRUE(sagaSystem().getMixer()->hasActiveChannelOfType(Audio::Music));
	EXPECT_TRUE(music->isPlaying());
	EXPECT_TRUE(driver->_messages.empty());

	std::vector<int16> expected = opening;
	for (int i = 0; i < 3; ++i)
		expected.insert(expected.end(), { 7, 8 });
	EXPECT_EQ(expected, read(17, true, 74908, (int)expected.size()));
}

TEST_F(SagaDigitalMusicTest, MacintoshTracksAreBigEndian) {
	startWithTracks(digitalMusicRow(true), { samplesBytes({ 0x1234, -2 }, true) });
	EXPECT_EQ(std::vector<int16>({ 0x1234, -2 }), read(0, false, 0, 10));
}

} // End of anonymous namespace

namespace {

TEST_F(SagaMusicTest, EveryMusicEventEndsTheSongAndAPlayEventStartsItsOwn) {
	startWithSongs();
	auto musicEvent = [&](int op) {
		Saga::Event event;
		event.type = Saga::kEvTOneshot;
		event.code = Saga::kMusicEvent;
		event.op = op;
		event.param = kSongLooping;
		engine->_events->queueEvent(event);
		engine->_events->process(0);
		run(100);
	};
	musicEvent(Saga::kEventPlay);
	ASSERT_TRUE(music->isPlaying());
	musicEvent(Saga::kEventPlay);
	EXPECT_EQ(2u, driver->programs().size()) << "the event starts the song anew";
	musicEvent(Saga::kEventFrame);
	EXPECT_FALSE(music->isPlaying()) << "an event of another operation only stops it";
}

} // End of anonymous namespace
