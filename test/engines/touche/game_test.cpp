// The fixture game played through the plugin on the headless system.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/md5.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "sound/mididrv.h"
#include "engines/touche/detection.h"
#include "engines/touche/graphics.h"
#include "engines/touche/midi.h"
#include "engines/touche/touche.h"
#include "sound/mixer.h"
#include "test/engines/touche/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <memory>
#include <string>
#include <vector>

using namespace ToucheFixture;

namespace {

TestSystem &toucheSystem() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(640, 400);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

std::string md5Of(const Bytes &b, size_t n) {
	Common::md5_context ctx;
	Common::md5_init(&ctx);
	Common::md5_update(&ctx, b.data(), (uint32)std::min(n, b.size()));
	uint8 digest[16];
	Common::md5_final(&ctx, digest);
	char hex[33];
	for (int i = 0; i < 16; ++i)
		snprintf(hex + i * 2, 3, "%02x", digest[i]);
	return hex;
}

bool engineIdle(Touche::ToucheEngine *e) {
	if (e->_episodeNum == 0 || e->_newEpisodeNum != 0 || e->_talkListHead != e->_talkListEnd)
		return false;
	if (e->_leftButtonDown || e->_rightButtonDown)
		return false;
	const Touche::KeyChar &k = e->_keyCharsTable[e->_currentKeyCharNum];
	return k.anim != 1 && (k.flags & Touche::kScriptPaused) == 0;
}

class ToucheGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("touche");
		conf.setActiveDomain("touche");
		conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("gameid", "touche", Common::ConfigManager::kTransientDomain);
		conf.set("path", _game.path().c_str(), Common::ConfigManager::kTransientDomain);
		_system.setSavefileManager(&_saveManager);
		_system.setEventManager(nullptr);
		writeGame(fixtureGame());
	}
	void TearDown() override {
		_driver.endEngine();
		Touche::setTestDetectionRow(nullptr, 0, 0);
		_system.setSavefileManager(nullptr);
		Common::File::resetDefaultDirectories();
	}

	void writeGame(const FixtureGame &game) {
		_dataFile = dataFileBytes(game.data);
		_game.writeFile("touche.dat", _dataFile);
		for (const auto &s : game.speech)
			_game.writeFile(s.first, s.second);
	}

	Touche::ToucheEngine *start() {
		_engine = static_cast<Touche::ToucheEngine *>(_driver.start(Touche::registerPlugin, _game.path()));
		EXPECT_NE(nullptr, _engine) << _driver.lastError();
		Touche::ToucheEngine *e = _engine;
		_driver.setQuitAction([e] { e->_flagsTable[Touche::kFlagQuit] = 1; });
		_driver.setIdleCheck([e] { return engineIdle(e); }, 300);
		return e;
	}

	void play(std::vector<GameDriver::Step> steps) {
		const GameDriver::Result r = _driver.play(std::move(steps), 60000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	GameDriver::Step idle(std::function<void()> act) { return _driver.whenIdle(std::move(act)); }

	// The room's pixel as the screen shows it at the view's scroll position.
	void expectRoomOnScreen(int x, int y) {
		const int sx = _engine->_flagsTable[Touche::kFlagScrollX], sy = _engine->_flagsTable[Touche::kFlagScrollY];
		EXPECT_EQ(fixtureBackdropPixel(sx + x, sy + y), _system.screenPixel(x, y)) << "at " << x << "," << y;
	}

	TempGameDir _game{ "touche" };
	TempDir _saves{ "touche-saves" };
	DefaultSaveFileManager _saveManager;
	TestSystem &_system = toucheSystem();
	GameDriver _driver{ _system };
	Touche::ToucheEngine *_engine = nullptr;
	Bytes _dataFile;
};

TEST_F(ToucheGameTest, AnUnknownDataFileIsTheEnglishReleaseByItsName) {
	testing::internal::CaptureStdout();
	const GameList games = GameDriver::detect(Touche::registerPlugin, _game.path());
	const std::string out = testing::internal::GetCapturedStdout();
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("touche", games[0].gameid());
	EXPECT_EQ("touche", games[0]["preferredtarget"]);
	EXPECT_NE(std::string::npos, out.find("filename matching"));
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	EXPECT_EQ(Common::EN_ANY, e->_gameLanguage);
	EXPECT_EQ(142, Touche::fontGlyphCount());
}

TEST_F(ToucheGameTest, AFrenchReleaseTakesItsFontAndSetsFlag621AtEveryReset) {
	Touche::setTestDetectionRow(md5Of(_dataFile, 4096).c_str(), (int32)_dataFile.size(), Common::FR_FRA);
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	EXPECT_EQ(Common::FR_FRA, e->_gameLanguage);
	EXPECT_EQ(194, Touche::fontGlyphCount());
	e->_flagsTable[Touche::kFlagFrenchGame] = 0;
	e->resetGame();
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagFrenchGame]);
}

TEST_F(ToucheGameTest, TheStartEpisodeSetsUpItsRoomAndTheClickedWalkScrollsTheViewAndScalesThePlayer) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	Touche::KeyChar &player = e->_keyCharsTable[0];
	int sizeAtStart = 0, scaledSize = 0;
	play({
		idle([&] {
			EXPECT_EQ(90, e->_episodeNum);
			EXPECT_EQ(kFixtureStartX, player.xPos);
			EXPECT_EQ(0, e->_flagsTable[Touche::kFlagScrollX]);
			expectRoomOnScreen(5, 5);
			expectRoomOnScreen(600, 340);
			sizeAtStart = player.drawnRect.height();
			_driver.click(639, 300);
		}),
		idle([&] {
			EXPECT_EQ(639, player.xPos);
			EXPECT_EQ(159, e->_flagsTable[Touche::kFlagScrollX]);
			expectRoomOnScreen(10, 10);
			// Room x 1000 lies on walk 1, towards the far point.
			_driver.click(1000 - 159, 300);
		}),
		idle([&] {
			EXPECT_EQ(1000, player.xPos);
			EXPECT_EQ(80 + 80 * 100 / 400, player.zPos);
			scaledSize = player.drawnRect.height();
			EXPECT_EQ(1000 - 480, e->_flagsTable[Touche::kFlagScrollX]);
			expectRoomOnScreen(3, 3);
		}),
		_driver.quitWhenIdle(),
	});
	EXPECT_EQ(40, sizeAtStart);
	EXPECT_GT(scaledSize, 0);
	EXPECT_LT(scaledSize, sizeAtStart);
}

TEST_F(ToucheGameTest, ASpeechLinePlaysItsVoiceAndShowsItsText) {
	Common::ConfigManager::instance().set("subtitles", true);
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	bool textShown = false;
	_driver.setEveryWait([&] {
		if (e->_talkTextShown)
			textShown = true;
	});
	play({
		idle([&] {
			_driver.resetPeak();
			EXPECT_TRUE(e->restartKeyCharScriptOnAction(5, kFixtureThingItem, 0));
		}),
		_driver.when([&] { return e->_speechActive; }, [] {}).within(3000),
		idle([&] {
			EXPECT_GT(_driver.peak(), 1000);
			EXPECT_TRUE(textShown);
			// 't' goes through text only, voice only and both.
			EXPECT_EQ(2, e->_speechTextMode);
			_driver.key('t', 't');
		}),
		_driver.after(1500, [&] {
			EXPECT_EQ(0, e->_speechTextMode);
			_driver.key('t', 't');
		}),
		_driver.after(1500, [&] { EXPECT_EQ(1, e->_speechTextMode); }),
		_driver.quitWhenIdle(),
	});
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	EXPECT_EQ("false", conf.get("speech_mute"));
	EXPECT_EQ("false", conf.get("subtitles"));
}

TEST_F(ToucheGameTest, TheOptionsPanelSavesSlot3AndLoadsItBack) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	play({
		idle([&] {
			e->_keyCharsTable[0].money = 17;
			_driver.key(Common::KEYCODE_F5);
		}),
		_driver.after(200, [&] { _driver.click(460, 160); }),   // save list
		_driver.after(200, [&] { _driver.click(200, 120 + 16 * 3 + 4); }),  // row 3
		_driver.after(200, [&] { _driver.type("abc"); }),
		_driver.after(400, [&] { _driver.click(460, 220); }),   // save
		idle([&] {
			e->_keyCharsTable[0].money = 2;
			EXPECT_TRUE(e->restoreGameState(3));
			EXPECT_EQ(17, e->_keyCharsTable[0].money);
		}),
		_driver.quitWhenIdle(),
	});
	Common::InSaveFile *in = _saveManager.openForLoading("touche.3");
	ASSERT_NE(nullptr, in);
	std::vector<byte> bytes(1 << 16);
	bytes.resize(in->read(bytes.data(), bytes.size()));
	delete in;
	ASSERT_GT(bytes.size(), 40u);
	EXPECT_EQ(6, bytes[0]);
	EXPECT_EQ(0, bytes[1] | bytes[2] | bytes[3]);
	EXPECT_EQ("abc", std::string((const char *)&bytes[4]));
	const size_t n = bytes.size();
	EXPECT_EQ(0xAA, bytes[n - 4]);
	EXPECT_EQ(0x55, bytes[n - 3]);
	EXPECT_EQ(0xAA, bytes[n - 2]);
	EXPECT_EQ(0x55, bytes[n - 1]);
}

TEST_F(ToucheGameTest, AnOldOrDamagedSaveIsRefusedAndTheGameGoesOn) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	play({
		idle([&] {
			ASSERT_TRUE(e->storeGameState(4, "good"));
			e->_keyCharsTable[0].money = 99;
			// Version 5.
			Common::OutSaveFile *out = _saveManager.openForSaving("touche.5");
			out->writeUint32LE(5);
			out->write("old", 4);
			out->finalize();
			delete out;
			expectWarning([&] { EXPECT_FALSE(e->restoreGameState(5)); }, "Unsupported gamestate version 5 (index 5)");
			// A good save with its end mark damaged.
			Common::InSaveFile *in = _saveManager.openForLoading("touche.4");
			std::vector<byte> bytes(1 << 16);
			bytes.resize(in->read(bytes.data(), bytes.size()));
			delete in;
			bytes[bytes.size() - 1] ^= 0xFF;
			out = _saveManager.openForSaving("touche.6");
			out->write(bytes.data(), bytes.size());
			out->finalize();
			delete out;
			EXPECT_FALSE(e->restoreGameState(6));
			EXPECT_EQ(99, e->_keyCharsTable[0].money);
			EXPECT_EQ(0, e->_flagsTable[Touche::kFlagQuit]);
			// Long target names keep their slots apart.
			EXPECT_EQ("touche.12", std::string(e->makeGameStateFileName(12, false).c_str()));
		}),
		_driver.quitWhenIdle(),
	});
}

// A driver that hands out channels and records what reaches them.
class ChannelRecorder : public MidiDriver {
public:
	class Channel : public MidiChannel {
	public:
		Channel(ChannelRecorder *d, byte n) : _driver(d), _number(n) {}
		MidiDriver *getDriver() override { return _driver; }
		byte getNumber() override { return _number; }
		void release() override {}
		void send(uint32 b) override { _driver->sent.push_back((b & 0xFFFFFFF0) | _number); }
		void noteOff(byte) override {}
		void noteOn(byte, byte) override {}
		void programChange(byte) override {}
		void pitchBend(int16) override {}
		void controlChange(byte control, byte value) override { send(0xB0 | (control << 8) | (value << 16)); }
		void setPitchBendRange(byte) override {}
		void setCustomInstrument(uint32, const byte *) override {}

	private:
		ChannelRecorder *_driver;
		byte _number;
	};

	ChannelRecorder() {
		for (int i = 0; i < 16; ++i)
			_channels.emplace_back(new Channel(this, i));
	}
	int open() override { return 0; }
	void close() override {}
	void send(uint32 b) override { sent.push_back(b); }
	void setTimerCallback(void *param, Common::TimerManager::TimerProc proc) override {
		timerParam = param;
		timerProc = proc;
	}
	uint32 getBaseTempo() override { return 10000; }
	MidiChannel *allocateChannel() override { return _next < 16 ? _channels[_next++].get() : nullptr; }
	MidiChannel *getPercussionChannel() override { return _channels[9].get(); }
	void tick(int n) {
		for (int i = 0; i < n; ++i)
			if (timerProc)
				timerProc(timerParam);
	}
	std::vector<uint32> sent;
	void *timerParam = nullptr;
	Common::TimerManager::TimerProc timerProc = nullptr;

private:
	std::vector<std::unique_ptr<Channel>> _channels;
	int _next = 0;
};

TEST(ToucheMusic, TheSongLoopsAtThePlayersVolume) {
	TestSystem &sys = toucheSystem();
	(void)sys;
	ChannelRecorder driver;
	Touche::MidiPlayer player(&driver);
	const Bytes song = smfSong(20);
	struct Case { int volume; int channelLevel; } cases[] = { { 255, 100 }, { 128, 50 }, { 0, 0 } };
	for (const Case &c : cases) {
		driver.sent.clear();
		player.setMusicVolume(c.volume);
		Common::MemoryReadStream stream(song.data(), song.size());
		player.startSong(&stream, song.size(), true);
		driver.tick(200);
		int noteOns = 0, levels = 0;
		for (uint32 m : driver.sent) {
			if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F))
				++noteOns;
			if ((m & 0xFFF0) == 0x07B0) {
				EXPECT_EQ(c.channelLevel, (int)((m >> 16) & 0x7F)) << "volume " << c.volume;
				++levels;
			}
		}
		EXPECT_GT(noteOns, 1) << "the song loops";
		EXPECT_GT(levels, 0);
		EXPECT_TRUE(player.isPlaying());
	}
	struct VolumeCase { int start, diff, result; } changes[] = { { 250, 16, 255 }, { 10, -16, 0 }, { 100, 16, 116 } };
	for (const VolumeCase &v : changes) {
		player.setMusicVolume(v.start);
		player.changeMusicVolume(v.diff);
		EXPECT_EQ(v.result, player.getMusicVolume());
	}
	player.stopSong();
	EXPECT_FALSE(player.isPlaying());
}

TEST_F(ToucheGameTest, TheQuitQuestionTakesTheLanguagesYesLetter) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	struct Case { int language; int ascii; bool yes; } cases[] = {
		{ Common::DE_DEU, 'j', true }, { Common::DE_DEU, 'y', false }, { Common::ES_ESP, 'S', true },
		{ Common::FR_FRA, 'o', true }, { Common::FR_FRA, 'y', false }, { Common::EN_ANY, 'y', true },
		{ Common::IT_ITA, 'Y', true }, { Common::EN_ANY, 'n', false }
	};
	e->res_openArchive();
	e->res_allocateBuffers();
	for (const Case &c : cases) {
		e->_gameLanguage = c.language;
		_system.pushEvent(TestSystem::keyDown(c.ascii, c.ascii));
		EXPECT_EQ(c.yes, e->displayQuitDialog()) << "language " << c.language << " key " << (char)c.ascii;
	}
	e->res_freeBuffers();
	e->res_closeArchive();
}

} // End of anonymous namespace
