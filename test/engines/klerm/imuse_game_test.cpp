// The MIDI music engine in a game made through the plugin: a song through
// AdLib and the real mixer, saved and loaded with the game, the state that
// comes back, the console's "imuse" command, and the rules of version 6.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "common/endian.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/sound.h"
#include "sound/audiocd.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/console_reply.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/sound_fixtures.h"
#include "test/support/tone_analysis.h"

#include <string>
#include <vector>

using namespace KlermTest;
using Klerm::CURRENT_VER;
using Klerm::IMuseInternal;

namespace {

// The AdLib driver's pitch of a note: F-number at its block.
double adlibHz(int note) {
	// The table holds F-numbers for twelve semitones and the shift picks the octave. Note 69 gives
	// s = 65: entry 5 is 143, octave 5 divides by 2^15, and 143 * 49716 / 32768 * 2 is about 434
	// Hz. Notes below 4 would index the table with a negative number.
	static const int rowStart[12] = {107, 114, 121, 128, 135, 143, 152, 161, 171, 181, 192, 203};
	const int s = note - 4;
	return rowStart[s % 12] * 49716.0 / (1 << (20 - s / 12)) * 2;
}

// Holds a game and what it borrows. The system gets plain pointers to the mixer and the save
// manager, which this struct owns, so the destructor has to take them back before the members go.
// Time in an AdLib song passes only through mixMono().
struct MusicGame {
	KlermTarget t;
	TempDir saves{"klermsaves"};
	DefaultSaveFileManager manager;
	std::unique_ptr<Audio::Mixer> mixer;
	Klerm::KlermEngine *e = nullptr;

	// The driver and the save path are set here so that they are in place before start() makes the
	// engine.
	explicit MusicGame(const char *driver = "adlib") {
		Common::ConfigManager::instance().set("music_driver", driver, Common::ConfigManager::kTransientDomain);
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	}
	// The engine ends first, while its mixer still exists; only then is the system's pointer to
	// the mixer cleared. When start() failed, e is null and there is no engine to end.
	~MusicGame() {
		if (e)
			t.driver.endEngine();
		t.system.setMixer(nullptr);
		t.system.setSavefileManager(nullptr);
	}
	// Builds a one-room game whose boot script loads the room and yields, then starts it. Returns
	// null on failure, so callers assert on the result before they use e.
	Klerm::KlermEngine *start(const std::vector<Sound> &sounds) {
		mixer.reset(new Audio::Mixer());
		mixer->setReady(true);
		t.system.setMixer(mixer.get());
		t.system.setSavefileManager(&manager);
		Assembler boot;
		boot.loadRoom(1).breakHere();
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 2));
		Game game;
		game.rooms.push_back(room);
		game.scripts.push_back({1, 1, boot.code()});
		// Sound numbers run from 0 to 9; the console test expects this count in its reply.
		game.numSounds = 10;
		game.sounds = sounds;
		t.write(game);
		e = t.start();
		return e;
	}
	// Pulls the given number of stereo frames through the mixer and returns the left channel. At
	// 22050 Hz, 11025 frames are half a second, one quarter note of the test songs.
	std::vector<int16> mixMono(int frames) {
		std::vector<int16> out(frames * 2);
		// The length is in bytes: two channels of two bytes make 4 per frame.
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), frames * 4);
		std::vector<int16> l;
		for (size_t i = 0; i < out.size(); i += 2)
			l.push_back(out[i]);
		return l;
	}
	// Queues the sound and works the queue at once, so the song has started on return without a
	// turn of the game loop.
	void play(int sound) {
		e->_sound->addSoundToQueue(sound);
		e->_sound->processSound();
	}
	IMuseInternal *imuse() { return static_cast<IMuseInternal *>(e->_imuse); }
};

} // End of anonymous namespace

TEST(KlermIMuseGame, AnAdLibSongSoundsItsFirstNoteAtItsPitch) {
	MusicGame g;
	// The two blocks hold different notes, so the pitch that is heard tells which block was
	// chosen.
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ROL ", adlibSineSong({81})),
	                                         midiDeviceBlock("ADL ", adlibSineSong({69, 76}))})}}))
		<< g.t.lastError();
	ASSERT_TRUE(g.e->_imuse);
	EXPECT_EQ(3, g.e->VAR(g.e->VAR_SOUNDCARD));
	g.play(1);
	// The stored resource begins with the chosen block's tag, not with the container that held
	// both blocks.
	const byte *stored = g.e->getResourceAddress(Klerm::rtSound, 1);
	ASSERT_TRUE(stored);
	EXPECT_EQ(0, memcmp(stored, "ADL ", 4));
	EXPECT_EQ(1, g.e->_sound->isSoundRunning(1));
	// 8820 frames are 0.4 s. The window measured starts at 0.1 s and lasts 0.2 s, well inside the
	// first note.
	std::vector<int16> first = g.mixMono(8820);
	// Note 69 for the first half second, then note 76.
	EXPECT_GT(toneAmplitude(first, adlibHz(69), 22050, 2205, 4410), 2000);
	// Note 81 is in the "ROL " block only. It lies an octave above 69, which a plain sine does not
	// sound as an overtone.
	EXPECT_LT(toneAmplitude(first, adlibHz(81), 22050, 2205, 4410), 500);
	// This covers 0.4 to 0.9 s of the song; the window from 0.6 to 0.8 s lies past the change of
	// note at 0.5 s.
	std::vector<int16> second = g.mixMono(11025);
	EXPECT_GT(toneAmplitude(second, adlibHz(76), 22050, 4410, 4410), 2000);
	// The console's panic ends it.
	g.t.system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	EXPECT_EQ("AAAIIIEEEEEE!\nShutting down all music tracks\n", consoleReply(g.e->getDebugger(), "imuse panic"));
	EXPECT_EQ(0, g.e->_sound->isSoundRunning(1));
	// A tenth of a second is mixed and dropped first, so that what is left of the note does not
	// count against the silence.
	g.mixMono(2205);
	EXPECT_EQ(0, peakLevel(g.mixMono(2205)));
}

TEST(KlermIMuseGame, TheConsoleStartsARandomSongOfTheGame) {
	MusicGame g;
	std::vector<Sound> sounds;
	for (int n = 1; n < 10; n++)
		sounds.push_back({n, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69}))})});
	ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
	g.t.system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	// The draw is random, so it is repeated; the bounds must hold for each of the twelve.
	for (int i = 0; i < 12; i++) {
		const std::string reply = consoleReply(g.e->getDebugger(), "imuse play random");
		int sound = 0;
		// The result is 1 only if the text before the number matches too, the count of 10
		// included.
		ASSERT_EQ(1, sscanf(reply.c_str(), "Selecting from 10 songs...\nAttempted to start music %d.", &sound)) << reply;
		// Sound 0 is no song: the draw is of 1 to 9.
		EXPECT_GE(sound, 1);
		EXPECT_LE(sound, 9);
		EXPECT_EQ(1, g.e->_imuse->getSoundStatus(sound));
		// Frees the player, so that the next draw's status comes from its own start.
		consoleReply(g.e->getDebugger(), "imuse stop all");
	}
	// 77 is within the range the message names, but past the game's ten sounds.
	EXPECT_EQ("Specify a music resource # from 1-255.\n", consoleReply(g.e->getDebugger(), "imuse play 77"));
}

TEST(KlermIMuseGame, ASavedSongGoesOnFromItsTickWithItsCDTrack) {
	MusicGame g;
	g.t.dir.writeFile("track5.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 71, 72, 74, 76, 77}))})}}))
		<< g.t.lastError();
	g.play(1);
	// 33075 frames are 1.5 s, three quarters of 0.5 s. Beats count from 1, so the song has just
	// entered the fourth.
	g.mixMono(22050 + 11025);  // into beat 4
	AudioCD.play(5, -1, 0, 0);
	ASSERT_TRUE(AudioCD.isPlaying());
	Klerm::Player *p = g.imuse()->findActivePlayer(1);
	ASSERT_TRUE(p);
	const int beat = p->getBeatIndex();
	EXPECT_EQ(4, beat);
	ASSERT_TRUE(g.e->saveState(2, false));

	// Something else plays, then the save comes back.
	g.e->_sound->stopAllSounds();
	AudioCD.stop();
	EXPECT_EQ(0, g.e->_imuse->getSoundStatus(1));
	ASSERT_TRUE(g.e->loadState(2, false));
	// The player is looked up again: the one found before the stop need not be the one the load
	// filled. Nothing was mixed in between, so its beat must be exactly the saved one.
	p = g.imuse()->findActivePlayer(1);
	ASSERT_TRUE(p);
	EXPECT_EQ(beat, p->getBeatIndex());
	EXPECT_TRUE(AudioCD.isPlaying());
	EXPECT_EQ(5, AudioCD.getStatus().track);
	// The note of the next beat sounds at its time: the song goes on.
	std::vector<int16> after = g.mixMono(22050);
	// The saved beat lasts for the first half second after the load, so note 76 is looked for from
	// frame 11025 on.
	EXPECT_GT(toneAmplitude(after, adlibHz(76), 22050, 11025, 4410), 1000);
	AudioCD.stop();
}

TEST(KlermIMuseGame, BrokenMusicStateFailsTheLoadAndTheGameGoesOn) {
	MusicGame g;
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 71, 72}))})}}))
		<< g.t.lastError();
	g.play(1);
	g.mixMono(2205);
	// The music state of a save, bytes written by the engine, then bent.
	Klerm::MemoryWriteStream out;
	{
		Klerm::Serializer s(0, &out, CURRENT_VER);
		// The same method saves and loads; the stream given to the serializer, second for writing
		// and first for reading, decides which.
		g.imuse()->save_or_load(&s, g.e);
	}
	std::vector<byte> state(out.data(), out.data() + out.size());
	struct Case {
		const char *what;
		size_t at;
		std::vector<byte> bytes;
	};
	// The engine record is 12 bytes and two tables of 8 words, then 64
	// queue entries of 16 bytes and 16 triggers of 21; the first player's
	// part-list word follows.
	const size_t players = 12 + 32 + 64 * 16 + 16 * 21;
	// The bytes are a little-endian word of 40.
	const Case cases[] = {
		{"a part list past the 32 parts", players, {40, 0}},
	};
	for (const Case &c : cases) {
		std::vector<byte> bent = state;
		ASSERT_LE(c.at + c.bytes.size(), bent.size());
		memcpy(&bent[c.at], c.bytes.data(), c.bytes.size());
		Common::MemoryReadStream in(bent.data(), (uint32)bent.size());
		Klerm::Serializer s(&in, 0, CURRENT_VER);
		EXPECT_EQ(-1, g.imuse()->save_or_load(&s, g.e)) << c.what;
		EXPECT_TRUE(s.failed()) << c.what;
		// A refused state leaves no song playing, rather than one loaded in part.
		EXPECT_EQ(0, g.e->_imuse->getSoundStatus(1)) << c.what;
	}
	// The state as written loads, and plays.
	Common::MemoryReadStream in(state.data(), (uint32)state.size());
	Klerm::Serializer s(&in, 0, CURRENT_VER);
	EXPECT_EQ(0, g.imuse()->save_or_load(&s, g.e));
	EXPECT_FALSE(s.failed());
	EXPECT_EQ(1, g.e->_imuse->getSoundStatus(1));
}

TEST(KlermIMuseGame, HeldNotesAreNotSentAgainAfterALoadButThePartsStateIs) {
	TestSystem system;
	// Indexed by sound number; only entry 1 is filled, further down.
	byte *table[4] = {};
	auto makeEngine = [&](TimedRecordingMidiDriver *midi) {
		IMuseInternal *e = static_cast<IMuseInternal *>(Klerm::IMuse::create(&system, midi, nullptr));
		e->setBase(table, (int)(sizeof(table) / sizeof(table[0])));
		e->addSysexHandler(0x7D, &Klerm::sysexHandler);
		e->setMusicVolume(255);
		return e;
	};
	// Quarter notes 60, 62, 64; program 9.
	std::vector<MidiEvent> events = {{0, {0xC0, 9}}, {0, {0xB0, 7, 90}}};
	for (byte n : {60, 62, 64}) {
		events.push_back({0, {0x90, n, 100}});
		events.push_back({480, {0x80, n, 0}});
	}
	std::vector<byte> block = midiDeviceBlock("ROL ", smfFile(events));
	// The engine expects a four-byte little-endian size before the block. The table points into
	// this vector, so it must outlive both engines and not be resized.
	std::vector<byte> stored(4 + block.size());
	WRITE_LE_UINT32(&stored[0], (uint32)block.size());
	memcpy(&stored[4], block.data(), block.size());
	table[1] = stored.data();

	TimedRecordingMidiDriver *first = new TimedRecordingMidiDriver;
	IMuseInternal *a = makeEngine(first);
	a->startSound(1);
	// 750 ms: note 62, which sounds from 500 to 1000 ms, is held when the state is saved.
	for (int i = 0; i < 75; i++)
		system.tickTimers(10);
	Klerm::MemoryWriteStream out;
	{
		Klerm::Serializer s(0, &out, CURRENT_VER);
		a->save_or_load(&s, nullptr);
	}
	// The first engine goes before the second is made, since tickTimers() would otherwise drive
	// both.
	a->terminate();
	delete a;

	TimedRecordingMidiDriver *second = new TimedRecordingMidiDriver;
	IMuseInternal *b = makeEngine(second);
	Common::MemoryReadStream in(out.data(), out.size());
	Klerm::Serializer s(&in, 0, CURRENT_VER);
	EXPECT_EQ(0, b->save_or_load(&s, nullptr));
	// The part sends its program (the MT-32's, as General MIDI has it) and
	// volume again, no note.
	EXPECT_EQ((std::vector<int>{MidiDriver::mt32ToGm[9]}), second->programs());
	EXPECT_FALSE(second->controllerValues(7).empty());
	EXPECT_EQ(0, second->noteOns());
	// This reaches 950 ms of the song, still inside note 62. The 40 ticks after it reach 1350 ms
	// and pass the start of note 64 at 1000 ms.
	for (int i = 0; i < 20; i++)
		system.tickTimers(10);
	EXPECT_EQ(0, second->noteOns());
	for (int i = 0; i < 40; i++)
		system.tickTimers(10);
	ASSERT_EQ(1, second->noteOns());
	EXPECT_EQ(64, second->withCommand(0x90).back().data1());
	// The driver belongs to the engine, so the recording is read before this.
	b->terminate();
	delete b;
}

TEST(KlermIMuseGame, VersionSixGamesMuteTheirSpeechWhenAsked) {
	MusicGame g;
	ASSERT_TRUE(g.start({})) << g.t.lastError();
	Common::ConfigManager::instance().set("speech_mute", "true", Common::ConfigManager::kTransientDomain);
	for (int version : {5, 6}) {
		g.e->_game.version = version;
		// Cleared so that the line queued for version 5 cannot show up in the version 6 pass.
		g.e->_sound->_voiceFlags = 0;
		g.e->_sound->queueTalkSound(0, 8, 2);
		// Without a voice file a line that is queued warns and plays
		// nothing; a muted one is not queued at all.
		testing::internal::CaptureStderr();
		g.e->_sound->processSfxQueues();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(version == 5, err.find("SFX file is not open") != std::string::npos) << version;
	}
	g.e->_game.version = 5;
	Common::ConfigManager::instance().set("speech_mute", "false", Common::ConfigManager::kTransientDomain);
}

TEST(KlermIMuseGame, ANativeMT32GetsTheRolandSongAtItsTicks) {
	MusicGame g("null");
	std::vector<MidiEvent> rol = {{0, {0xC0, 5}}, {0, {0x90, 60, 100}}, {480, {0x80, 60, 0}},
	                              {0, {0x90, 64, 100}}, {480, {0x80, 64, 0}}};
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69})),
	                                         midiDeviceBlock("ROL ", smfFile(rol))})}}))
		<< g.t.lastError();
	// The device the set-up makes for the game, a recording one here, with
	// the settings the set-up gives it.
	TimedRecordingMidiDriver *midi = new TimedRecordingMidiDriver;
	g.e->_imuse->terminate();
	delete g.e->_imuse;
	g.e->_imuse = Klerm::IMuse::create(&g.t.system, midi, nullptr);
	// Both members name the same engine; the old pointer here would be left to a deleted object.
	g.e->_musicEngine = g.e->_imuse;
	g.e->_imuse->addSysexHandler(0x7D, &Klerm::sysexHandler);
	g.e->_imuse->property(Klerm::IMuse::PROP_GAME_ID, g.e->_game.id);
	g.e->_imuse->property(Klerm::IMuse::PROP_NATIVE_MT32, 1);
	g.e->_imuse->setBase(g.e->_res->address[Klerm::rtSound], g.e->_res->num[Klerm::rtSound]);
	g.e->_imuse->setMusicVolume(192);
	// These two are set before play(), so that the "ROL " block is taken from the sound and not
	// the "ADL " one.
	g.e->_musicType = MDT_MIDI;
	g.e->_nativeMT32 = 1;
	// Drops what the MT-32 set-up sent, so that the recording holds the song alone.
	midi->_messages.clear();
	g.play(1);
	const byte *stored = g.e->getResourceAddress(Klerm::rtSound, 1);
	ASSERT_TRUE(stored);
	EXPECT_EQ(0, memcmp(stored, "ROL ", 4));
	for (int i = 0; i < 110; i++) {
		// The clock is in microseconds and moves before the tick, so a message carries the end of
		// its tick. 110 ticks are 1.1 s, enough for both notes.
		midi->now += 10000;
		g.t.system.tickTimers(10);
	}
	std::vector<RecordingMidiDriver::Message> on = midi->withCommand(0x90);
	ASSERT_EQ(2u, on.size());
	EXPECT_EQ(60, on[0].data1());
	EXPECT_EQ(64, on[1].data1());
	// A beat apart: 500 ms, to the tick.
	EXPECT_NEAR(500000.0, (double)on[1].time - on[0].time, 10000);
	// The song's MT-32 program goes to the MT-32 as it is.
	EXPECT_EQ((std::vector<int>{5}), midi->programs());
	// The setting is shared by all instruments, so it is put back for the tests that follow.
	Klerm::Instrument::setNativeMT32(false);
}

TEST(KlermIMuseGame, PausedSoundHoldsTheSongWhereItIs) {
	MusicGame g;
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 71, 72, 74}))})}}))
		<< g.t.lastError();
	g.e->_roomResource = 1;
	g.play(1);
	g.mixMono(11025);
	Klerm::Player *p = g.imuse()->findActivePlayer(1);
	ASSERT_TRUE(p);
	const int beat = p->getBeatIndex();
	g.e->_sound->pauseSounds(true);
	// Two seconds would be four beats if the song went on.
	g.mixMono(44100);
	EXPECT_EQ(beat, p->getBeatIndex());
	g.e->_sound->pauseSounds(false);
	std::vector<int16> after = g.mixMono(11025);
	EXPECT_GT(peakLevel(after), 1000);
	// Half a second after the pause is one beat: the paused time is not caught up.
	EXPECT_EQ(beat + 1, p->getBeatIndex());
}

TEST(KlermIMuseGame, AnEarlyMonkeySongEndsTheSongBeforeIt) {
	MusicGame g;
	ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 71, 72, 74}))})},
	                     {2, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({60, 62}))})}}))
		<< g.t.lastError();
	for (int id : {Klerm::GID_MONKEY2, Klerm::GID_MONKEY_VGA}) {
		g.e->_game.id = id;
		g.play(1);
		g.play(2);
		// Other games play both; the early versions of one game one song.
		EXPECT_EQ(id == Klerm::GID_MONKEY2 ? 1 : 0, g.e->_imuse->getSoundStatus(1)) << id;
		EXPECT_EQ(1, g.e->_imuse->getSoundStatus(2)) << id;
		// Both songs end here, so the second game id starts with none playing.
		g.e->_sound->stopAllSounds();
	}
	g.e->_game.id = Klerm::GID_MONKEY2;
}

// The player's music volume reaches the AdLib song: 0 is silence in the
// mixer's output (not the chip's quietest level), 192 is quieter than full
// and, for a plain sine, has no constant offset.
TEST(KlermIMuseGame, MusicVolumeZeroIsSilentAndLowerVolumesAreQuieter) {
	// Full volume comes first because its level is the measure for 192.
	struct Case {
		int volume;
	} cases[] = {{256}, {192}, {0}};
	double fullRms = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "music_volume " << c.volume);
		// Each volume gets a new game, since the setting is made before the engine starts.
		MusicGame g;
		Common::ConfigManager::instance().set("music_volume", c.volume, Common::ConfigManager::kTransientDomain);
		ASSERT_TRUE(g.start({{1, 1, deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 76}))})}}))
			<< g.t.lastError();
		g.play(1);
		const std::vector<int16> first = g.mixMono(8820);
		// The first 0.1 s is left out, so the note's onset does not weigh on the level.
		const double rms = rmsLevel(first, 2205, 6615);
		if (c.volume == 256) {
			fullRms = rms;
			EXPECT_GT(rms, 2000.0);
		} else if (c.volume == 192) {
			EXPECT_LT(rms, fullRms * 0.9);
			EXPECT_GT(rms, fullRms * 0.2);
			EXPECT_LT(fabs(meanLevel(first, 2205, 6615)), rms * 0.01);
		} else {
			EXPECT_EQ(0, peakLevel(first));
			// The second stretch runs into note 76, so a new note must stay silent too.
			EXPECT_EQ(0, peakLevel(g.mixMono(11025)));
		}
	}
	// The configuration outlives the game; a volume of 0 left here would silence later tests.
	Common::ConfigManager::instance().removeKey("music_volume", Common::ConfigManager::kTransientDomain);
}

TEST(KlermIMuseGame, ASaveKeepsTheCDTrackSoundAndTheMusicSound) {
	MusicGame g;
	ASSERT_TRUE(g.start({})) << g.t.lastError();
	Klerm::Sound *s = g.e->_sound;
	s->_cdTrackSound = 7;
	// A negative value too large for one byte shows that sign and width survive.
	s->_musicSound = -300;
	ASSERT_TRUE(g.e->saveState(3, false));
	// Cleared after the save, so the values checked below can only come from the load.
	s->_cdTrackSound = 0;
	s->_musicSound = 0;
	ASSERT_TRUE(g.e->loadState(3, false));
	EXPECT_EQ(7, g.e->_sound->_cdTrackSound);
	EXPECT_EQ(-300, g.e->_sound->_musicSound);
	AudioCD.stop();
}
