#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/music.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace QueenFixture;
using Queen::MidiMusic;

namespace {

const size_t kDemoJasVersionOffset = 72104;

// The note each fixture song plays, so that the output tells the song.
byte songNote(int song) {
	return (byte)(20 + song % 100);
}

// A one-track MIDI file: program 5 and volume 100 on channel 0, then the
// song's note for a quarter note (50 ticks of 10 ms at the default tempo).
// With text, a one-letter text event comes first (the length's parity flips).
std::vector<byte> smfSong(int song, byte channel = 0, bool text = false) {
	ByteWriter t;
	if (text)
		t.u8(0).u8(0xFF).u8(0x01).u8(1).u8('x');
	t.u8(0).u8(0xC0 | channel).u8(5);
	t.u8(0).u8(0xB0 | channel).u8(7).u8(100);
	t.u8(0).u8(0x90 | channel).u8(songNote(song)).u8(100);
	t.u8(96).u8(0x80 | channel).u8(songNote(song)).u8(0);
	t.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(96);
	w.tag("MTrk").be32((uint32)t.size()).raw(t.bytes());
	return w.bytes();
}

// The song packed with a dictionary of 16-bit words. 'C' output starts with
// the song; 'c' output has one byte before it.
std::vector<byte> packSong(const std::vector<byte> &song, char kind) {
	std::vector<byte> out;
	if (kind == 'c')
		out.push_back(0x77);
	out.insert(out.end(), song.begin(), song.end());
	if (out.size() % 2)
		out.push_back(0);
	std::vector<uint16> dict;
	std::vector<byte> index;
	for (size_t i = 0; i < out.size(); i += 2) {
		const uint16 word = out[i] | (out[i + 1] << 8);
		size_t k = 0;
		while (k < dict.size() && dict[k] != word)
			++k;
		if (k == dict.size())
			dict.push_back(word);
		index.push_back((byte)k);
	}
	EXPECT_LE(dict.size(), 256u);
	ByteWriter w;
	w.u8(kind);
	for (int i = 0; i < 256; ++i)
		w.le16(i < (int)dict.size() ? dict[i] : 0xDEAD);
	w.raw(index);
	return w.bytes();
}

// The music file: the song count, then each song's offset split into a low
// and a high word (offset = low | high << 4), then the songs.
std::vector<byte> musicFile(const std::vector<std::vector<byte>> &songs) {
	ByteWriter w;
	w.le16((unsigned)songs.size());
	uint32 offset = 2 + 4 * (uint32)songs.size();
	for (const std::vector<byte> &s : songs) {
		// Split so that both words matter: low | high << 4 == offset.
		const uint32 high = offset >> 4;
		const uint32 low = offset & 0x0F;
		w.le16(low).le16(high);
		offset += (uint32)s.size();
	}
	for (const std::vector<byte> &s : songs)
		w.raw(s);
	return w.bytes();
}

std::vector<std::vector<byte>> plainSongs(int count) {
	std::vector<std::vector<byte>> songs;
	for (int i = 0; i < count; ++i)
		songs.push_back(smfSong(i));
	return songs;
}

// The loudest output sample of passes mixes of 200 ms at 22050 Hz.
int mixPeak(Audio::Mixer &mixer, int passes) {
	std::vector<int16> out(22050 / 5 * 2);
	int peak = 0;
	for (int pass = 0; pass < passes; ++pass) {
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
		for (int16 v : out)
			peak = std::max(peak, std::abs((int)v));
	}
	return peak;
}

class RecordingChannel : public MidiChannel {
public:
	RecordingChannel(MidiDriver *driver, byte number) : _driver(driver), _number(number) {}
	MidiDriver *getDriver() override { return _driver; }
	byte getNumber() override { return _number; }
	void release() override {}
	void send(uint32 b) override { messages.push_back(b); }
	void noteOff(byte note) override { send(0x80 | _number | note << 8); }
	void noteOn(byte note, byte velocity) override { send(0x90 | _number | note << 8 | velocity << 16); }
	void programChange(byte program) override { send(0xC0 | _number | program << 8); }
	void pitchBend(int16 bend) override {}
	void controlChange(byte control, byte value) override { send(0xB0 | _number | control << 8 | value << 16); }
	void setPitchBendRange(byte range) override {}
	void setCustomInstrument(uint32 type, const byte *instr) override {}

	std::vector<uint32> messages;

private:
	MidiDriver *_driver;
	byte _number;
};

// A driver with eight melodic channels (1..8) and the percussion channel,
// that keeps its timer callback for the test to run.
class ChannelDriver : public MidiDriver {
public:
	ChannelDriver() {
		for (int i = 0; i < 16; ++i)
			channels.emplace_back(new RecordingChannel(this, (byte)i));
	}
	int open() override {
		++opens;
		return openResult;
	}
	void close() override { ++closes; }
	void send(uint32 b) override { direct.push_back(b); }
	void setTimerCallback(void *param, Common::TimerManager::TimerProc proc) override {
		timerParam = param;
		timerProc = proc;
	}
	uint32 getBaseTempo() override { return 10000; }
	MidiChannel *allocateChannel() override { return next <= 8 ? channels[next++].get() : nullptr; }
	MidiChannel *getPercussionChannel() override { return channels[9].get(); }

	void tick(int n = 1) {
		for (int i = 0; i < n; ++i)
			if (timerProc)
				timerProc(timerParam);
	}
	// Every message that reached a channel, in channel order.
	std::vector<uint32> all() const {
		std::vector<uint32> out;
		for (const auto &c : channels)
			out.insert(out.end(), c->messages.begin(), c->messages.end());
		return out;
	}
	std::vector<byte> notesOn() const {
		std::vector<byte> out;
		for (const auto &c : channels)
			for (uint32 m : c->messages)
				if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F))
					out.push_back((m >> 8) & 0x7F);
		return out;
	}
	void clear() {
		for (auto &c : channels)
			c->messages.clear();
		direct.clear();
	}

	std::vector<std::unique_ptr<RecordingChannel>> channels;
	std::vector<uint32> direct;
	int next = 1;
	int opens = 0, closes = 0, openResult = 0;
	void *timerParam = nullptr;
	Common::TimerManager::TimerProc timerProc = nullptr;
};

class QueenMusicTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
	}
	void TearDown() override {
		_music.reset();
		_resource.reset();
		Common::File::resetDefaultDirectories();
	}

	MidiMusic *load(const std::vector<byte> &music, const char *version = "PEM10") {
		std::vector<Entry> entries = defaultEntries(version);
		const bool demo = strcmp(version + 2, "100") == 0;
		if (demo)
			entries[0].data = jasFile(version, kDemoJasVersionOffset);
		if (!music.empty())
			entries.push_back({ demo ? "AQ8.RL" : "AQ.RL", music });
		_game.writeRebuilt(version, entries);
		_resource.reset(new Queen::Resource());
		_music.reset(new MidiMusic(&_driver, _resource.get()));
		_music->randomizer().setSeed(1234);
		return _music.get();
	}

	// Runs the timer until the music stops, at most limit ticks; the ticks run.
	int runUntilStopped(int limit) {
		int n = 0;
		while (_music->isPlaying() && n < limit) {
			_driver.tick();
			++n;
		}
		return n;
	}

	QueenGameDir _game;
	TestSystem _sys;
	ChannelDriver _driver;
	std::unique_ptr<Queen::Resource> _resource;
	std::unique_ptr<MidiMusic> _music;
};

TEST_F(QueenMusicTest, QueueRules) {
	MidiMusic *m = load(musicFile(plainSongs(90)));
	EXPECT_EQ(90, m->numSongs());
	struct Case {
		uint16 song;
		bool ok;
		uint16 stored;
	} const cases[] = {
		{ 87, true, 87 },
		{ 90, false, 0 },     // past the file
		{ 999, false, 0 },
		{ 1200, true, 1200 }, // a tune-list command
		{ 88, true, 62 },     // the same piece
		{ 89, true, 62 },
		{ 0, true, 0 },       // stored, but as an empty entry
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.song);
		m->queueClear();
		EXPECT_EQ(c.ok, m->queueSong(c.song));
		EXPECT_EQ(c.stored, m->queueEntry(0));
	}

	m->queueClear();
	for (int i = 0; i < MidiMusic::kQueueSize; ++i)
		EXPECT_TRUE(m->queueSong(1 + i));
	EXPECT_FALSE(m->queueSong(20));
	EXPECT_EQ(14, m->queueEntry(13));
	m->queueClear();
	EXPECT_EQ(1, m->lastSong());
	EXPECT_EQ(0, m->queueEntry(0));
}

TEST_F(QueenMusicTest, TuneListsFillTheQueueByTheirMode) {
	MidiMusic *m = load(musicFile(plainSongs(101)));
	struct Case {
		int16 tuneList;
		std::vector<uint16> queued;
		bool looping, randomLoop;
	} const cases[] = {
		{ 0, { 31 }, true, false },
		{ 5, { 6, 7, 8, 9, 10, 11, 12, 13 }, false, true },
		{ 12, { 33, 35, 55 }, false, true },
		{ 34, { 44 }, false, false },
		{ 31, { 68, 1999 }, false, false },
		{ 2, { 14, 15, 16, 17, 6, 7, 8, 9, 10, 11, 12, 13 }, false, true },
		{ 199, {}, true, false },
		{ 212, {}, false, false },  // past the table
		{ -1, {}, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tuneList);
		m->queueSong(3);
		testing::internal::CaptureStderr();
		m->queueTuneList(c.tuneList);
		testing::internal::GetCapturedStderr();
		std::vector<uint16> queued;
		for (int i = 0; i < MidiMusic::kQueueSize && m->queueEntry(i); ++i)
			queued.push_back(m->queueEntry(i));
		EXPECT_EQ(c.queued, queued);
		EXPECT_EQ(c.looping, m->looping());
		EXPECT_EQ(c.randomLoop, m->randomLoop());
		EXPECT_LT(m->queuePos(), std::max<int>(1, (int)c.queued.size()));
	}
}

TEST_F(QueenMusicTest, ASongReachesTheChannelsScaledAndMapped) {
	struct Case {
		bool nativeMT32;
		byte program;
	} const cases[] = {
		{ false, MidiDriver::mt32ToGm[5] },
		{ true, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.nativeMT32);
		_music.reset();
		_driver.clear();
		_driver.next = 1;
		MidiMusic *m = load(musicFile(plainSongs(10)));
		EXPECT_EQ(_music.get(), _driver.timerParam);
		m->setNativeMT32(c.nativeMT32);
		m->playSong(3);
		EXPECT_TRUE(m->isPlaying());
		EXPECT_EQ(3, m->currentSong());
		_driver.clear();
		_driver.tick(2);
		// Song channel 0 is the driver's first free channel.
		const std::vector<uint32> expected = {
			0xC0u | c.program << 8,
			0x07B0u | (100 * 192 / 255) << 16,
			0x90u | songNote(3) << 8 | 100 << 16,
		};
		EXPECT_EQ(expected, _driver.channels[1]->messages);
	}
}

TEST_F(QueenMusicTest, PlayOnceStopsAndLoopingRestarts) {
	MidiMusic *m = load(musicFile(plainSongs(101)));
	// Tune list 34 plays song 44 once.
	m->queueTuneList(34);
	m->playMusic();
	EXPECT_LT(runUntilStopped(200), 200);
	EXPECT_EQ(std::vector<byte>{ songNote(44) }, _driver.notesOn());

	// Tune list 0 loops song 31.
	_driver.clear();
	m->queueTuneList(0);
	m->playMusic();
	EXPECT_EQ(200, runUntilStopped(200));
	const std::vector<byte> notes = _driver.notesOn();
	ASSERT_GE(notes.size(), 3u);
	EXPECT_EQ(std::set<byte>{ songNote(31) }, std::set<byte>(notes.begin(), notes.end()));
	m->stopMusic();
	EXPECT_FALSE(m->isPlaying());
}

TEST_F(QueenMusicTest, QueueCommandsSwitchListsAndReplay) {
	MidiMusic *m = load(musicFile(plainSongs(101)));
	// 1017 switches to tune list 17 (song 27) when it is reached.
	m->queueClear();
	m->queueSong(5);
	m->queueSong(1017);
	m->playMusic();
	EXPECT_EQ(5, m->currentSong());
	for (int i = 0; i < 60 && m->currentSong() == 5; ++i)
		_driver.tick();
	EXPECT_EQ(27, m->currentSong());
	EXPECT_TRUE(m->isPlaying());
	EXPECT_EQ(27, m->queueEntry(0));
	EXPECT_TRUE(m->looping());

	// 1999 replays what played before the last clear.
	m->playSong(7);
	m->queueClear();
	m->queueSong(1999);
	m->playMusic();
	EXPECT_EQ(7, m->currentSong());
	EXPECT_EQ(7, m->queueEntry(0));
	EXPECT_TRUE(m->isPlaying());
}

// Asked for directly, the fixed random list starts with its first song; the
// order turns random from the second song on, and a queued command to the
// list (1002) starts anywhere in it.
TEST_F(QueenMusicTest, TheFixedRandomListStartsWithItsFirstSong) {
	MidiMusic *m = load(musicFile(plainSongs(101)));
	bool movedByCommand = false;
	for (uint32 seed = 1; seed <= 16; ++seed) {
		SCOPED_TRACE(seed);
		m->randomizer().setSeed(seed);
		m->queueTuneList(2);
		EXPECT_EQ(0, m->queuePos());
		m->playMusic();
		EXPECT_EQ(14, m->currentSong());
		EXPECT_TRUE(m->randomLoop());

		m->queueClear();
		m->queueSong(1002);
		m->playMusic();
		if (m->currentSong() != 14)
			movedByCommand = true;
	}
	EXPECT_TRUE(movedByCommand);
}

TEST_F(QueenMusicTest, PackedSongsPlayLikePlainOnes) {
	std::vector<std::vector<byte>> songs = plainSongs(4);
	songs[1] = packSong(smfSong(1), 'C');
	songs[2] = packSong(smfSong(2), 'c');
	// Both packings of songs of both parities.
	ASSERT_NE(smfSong(3).size() % 2, smfSong(3, 0, true).size() % 2);
	songs[3] = packSong(smfSong(3, 0, true), 'c');
	songs.push_back(packSong(smfSong(4, 0, true), 'C'));
	MidiMusic *m = load(musicFile(songs));
	// Song 0 cannot be queued: 0 marks an empty entry.
	for (int s = 1; s < 5; ++s) {
		SCOPED_TRACE(s);
		_driver.clear();
		m->playSong(s);
		ASSERT_TRUE(m->isPlaying());
		runUntilStopped(100);
		EXPECT_EQ(std::vector<byte>{ songNote(s) }, _driver.notesOn());
	}

	// One packed song follows another at the end of its track, inside the
	// timer's tick.
	_driver.clear();
	m->queueClear();
	m->queueSong(1);
	m->queueSong(2);
	m->playMusic();
	_driver.tick(200);
	const std::vector<byte> notes = _driver.notesOn();
	ASSERT_GE(notes.size(), 3u);
	EXPECT_EQ(songNote(1), notes[0]);
	EXPECT_EQ(songNote(2), notes[1]);
	EXPECT_TRUE(m->isPlaying());
}

TEST_F(QueenMusicTest, DamagedMusicFilesPlayNothing) {
	std::vector<byte> good = musicFile(plainSongs(3));
	std::vector<byte> pastEnd = good;
	pastEnd[2 + 4 * 2] = 0xFF;  // song 2 starts far past the end
	pastEnd[2 + 4 * 2 + 3] = 0x7F;
	std::vector<byte> backwards = good;
	backwards[2 + 4 * 1] = 0;  // song 1 starts before the table
	backwards[2 + 4 * 1 + 2] = 0;
	std::vector<byte> tooManySongs = good;
	tooManySongs[0] = 0xFF;
	tooManySongs[1] = 0xFF;
	std::vector<std::vector<byte>> shortPack = plainSongs(3);
	shortPack[2] = { 'C', 1, 2, 3 };
	std::vector<std::vector<byte>> garbage = plainSongs(3);
	garbage[2] = std::vector<byte>(40, 0x42);

	struct Case {
		const char *what;
		std::vector<byte> file;
		uint16 song;
	} const cases[] = {
		{ "song past the end", pastEnd, 2 },
		{ "song before its neighbour", backwards, 0 },
		{ "count past the table", tooManySongs, 2 },
		{ "packed song too short", musicFile(shortPack), 2 },
		{ "not MIDI", musicFile(garbage), 2 },
		{ "one byte", { 3 }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		testing::internal::CaptureStderr();
		MidiMusic *m = load(c.file);
		m->playSong(c.song);
		_driver.tick(5);
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(m->isPlaying());
	}

	// Without a music file nothing can be queued.
	testing::internal::CaptureStderr();
	MidiMusic *m = load({});
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(0, m->numSongs());
	EXPECT_FALSE(m->queueSong(0 + 1));
	m->playMusic();
	EXPECT_FALSE(m->isPlaying());
}

TEST_F(QueenMusicTest, VolumeScalesEveryPlayingChannel) {
	MidiMusic *m = load(musicFile(plainSongs(5)));
	m->playSong(1);
	_driver.tick(2);
	_driver.clear();

	struct Case {
		int set;
		int volume;
		bool sends;
	} const cases[] = {
		{ 300, 255, true },
		{ 255, 255, false },  // unchanged: nothing is sent
		{ -4, 0, true },
		{ 102, 102, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.set);
		_driver.clear();
		m->setVolume(c.set);
		EXPECT_EQ(c.volume, m->getVolume());
		if (c.sends) {
			EXPECT_EQ(std::vector<uint32>{ 0x07B1u | (100 * c.volume / 255) << 16 }, _driver.channels[1]->messages);
		}
		// Channels the song never set keep their full volume, scaled.
		if (c.sends)
			EXPECT_EQ(std::vector<uint32>{ 0x07B2u | (127 * c.volume / 255) << 16 }, _driver.channels[2]->messages);
		else
			EXPECT_TRUE(_driver.channels[1]->messages.empty());
	}

	m->toggleVolume();
	EXPECT_EQ(51, m->getVolume());
	m->toggleVolume();
	EXPECT_EQ(102, m->getVolume());
}

TEST_F(QueenMusicTest, MessagesAreFilteredAndRouted) {
	load(musicFile(plainSongs(101)));
	// Song channel c goes to driver channel c + 1 (the first free one), the
	// percussion channel to the driver's.
	struct Case {
		const char *what;
		uint16 song;  // 0: none played yet, so no channel is allocated
		uint32 message;
		int channel;  // driver channel that receives it unchanged, -1 none
	} const cases[] = {
		{ "all notes off on a new channel", 0, 0x7BB2, 1 },
		{ "all notes off on a playing channel", 1, 0x7BB2, -1 },
		{ "channel 4 during song 27", 27, 0x403C94, -1 },
		{ "channel 4 during song 28", 28, 0x403C94, 5 },
		{ "channel 3 during song 90", 90, 0x403C93, -1 },
		{ "channel 3 during song 27", 27, 0x403C93, 4 },
		{ "channel 5 during song 38", 38, 0x403C95, -1 },
		{ "channel 5 during song 90", 90, 0x403C95, 6 },
		{ "percussion", 0, 0x403C99, 9 },
		{ "no channel left", 0, 0, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_music.reset();
		_driver.next = c.message ? 1 : 9;
		_music.reset(new MidiMusic(&_driver, _resource.get()));
		if (c.song) {
			_music->playSong(c.song);
			_music->stopMusic();
		}
		_driver.clear();
		_music->send(c.message ? c.message : 0x403C92);
		if (c.channel < 0) {
			EXPECT_TRUE(_driver.all().empty());
		} else {
			// A channel taken from the driver now (not by the song before)
			// first gets its volume at the master volume (192 of 255).
			const uint32 startVolume = 0xB0 | c.channel | 7 << 8 | (127 * 192 / 255) << 16;
			std::vector<uint32> expected = { c.message };
			if (!c.song)
				expected.insert(expected.begin(), startVolume);
			EXPECT_EQ(expected, _driver.channels[c.channel]->messages);
		}
	}

	// Pass-through sends to the driver itself, unchanged.
	_driver.clear();
	_music->setPassThrough(true);
	_music->send(0xC5C3);
	EXPECT_EQ(std::vector<uint32>{ 0xC5C3 }, _driver.direct);
	EXPECT_TRUE(_driver.all().empty());
}

TEST_F(QueenMusicTest, OpenAndCloseFollowTheDriver) {
	MidiMusic *m = load(musicFile(plainSongs(2)));
	EXPECT_EQ(1, _driver.opens);
	EXPECT_EQ(10000u, m->getBaseTempo());
	_music.reset();
	EXPECT_EQ(nullptr, _driver.timerProc);
	EXPECT_EQ(1, _driver.closes);

	// A driver that fails to open installs no timer.
	_driver.openResult = 4;
	load(musicFile(plainSongs(2)));
	EXPECT_EQ(nullptr, _driver.timerProc);

	MidiMusic alone(nullptr, _resource.get());
	EXPECT_EQ(255, alone.open());
	EXPECT_EQ(0u, alone.getBaseTempo());
}

// The timer thread plays while the game thread changes songs: the parser
// must never read a song buffer that was already freed.
TEST_F(QueenMusicTest, SongChangesDoNotPullTheBufferFromUnderTheTimer) {
	std::vector<std::vector<byte>> songs;
	for (int i = 0; i < 8; ++i)
		songs.push_back(packSong(smfSong(i), i % 2 ? 'c' : 'C'));
	MidiMusic *m = load(musicFile(songs));
	std::atomic<bool> done(false);
	std::thread timer([&] {
		while (!done)
			m->onTimer();
	});
	for (int i = 0; i < 300; ++i) {
		m->queueClear();
		m->queueSong(i % 8);
		m->queueSong((i + 3) % 8);
		m->playMusic();
		if (i % 7 == 0)
			m->stopMusic();
		m->setVolume(i % 256);
	}
	done = true;
	timer.join();
}

TEST_F(QueenMusicTest, TheDemoReadsItsOwnMusicFileAndTunes) {
	MidiMusic *m = load(musicFile(plainSongs(40)), "PE100");
	EXPECT_EQ(40, m->numSongs());
	// Demo tune list 1 is song 26; the full game's is 41.
	m->queueTuneList(1);
	EXPECT_EQ(25, m->queueEntry(0));
}

TEST_F(QueenMusicTest, PlaysThroughTheAdlibDriver) {
	Audio::Mixer mixer;
	_sys.setMixer(&mixer);
	{
		std::vector<Entry> entries = defaultEntries("PEM10");
		entries.push_back({ "AQ.RL", musicFile(plainSongs(4)) });
		_game.writeRebuilt("PEM10", entries);
		_resource.reset(new Queen::Resource());
		MidiDriver *adlib = MidiDriver::createMidi(MD_ADLIB);
		ASSERT_NE(nullptr, adlib);
		{
			MidiMusic music(adlib, _resource.get());
			music.playSong(2);
			EXPECT_GT(mixPeak(mixer, 5), 500);
			EXPECT_TRUE(music.isPlaying() || music.currentSong() == 2);
		}
		delete adlib;
	}
	_sys.setMixer(nullptr);
}

TEST_F(QueenMusicTest, TheSoundObjectPicksTheAdlibDriverAndPlaysASong) {
	Audio::Mixer mixer;
	_sys.setMixer(&mixer);
	std::vector<Entry> entries = defaultEntries("PEM10");
	entries.push_back({ "AQ.RL", musicFile(plainSongs(40)) });
	_game.writeRebuilt("PEM10", entries);
	_resource.reset(new Queen::Resource());

	struct Case {
		const char *setting;  // "native_mt32", null: unset
		bool nativeMT32;
	} const cases[] = {
		{ nullptr, false },
		{ "false", false },
		{ "true", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting ? c.setting : "unset");
		Common::ConfigManager::instance().loadConfigFile("/nonexistent/zz-queen-music.ini");
		if (c.setting)
			Common::ConfigManager::instance().set("native_mt32", Common::String(c.setting));
		Queen::SBSound sound(&mixer, _resource.get(), nullptr, nullptr);
		EXPECT_EQ(c.nativeMT32, sound.music()->hasNativeMT32());

		// Song 1 starts tune list 0, song 31 of the music file.
		sound.playSong(1);
		EXPECT_EQ(31, sound.music()->currentSong());
		EXPECT_GT(mixPeak(mixer, 3), 500);
		EXPECT_TRUE(sound.music()->isPlaying());
		sound.playSong(0);
		EXPECT_FALSE(sound.music()->isPlaying());
	}
	_resource.reset();
	_sys.setMixer(nullptr);
}

} // namespace
