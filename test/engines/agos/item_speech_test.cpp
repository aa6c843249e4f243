// Simon 1's speech handlers and the later games' kin of them: an item's
// spoken line and its numbered text (Simon 1, Simon 2, The Feeble Files),
// a speech message that stops the talking sprite.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"
#include "sound/mixer.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

enum {
	opScreenTextMsg = 162, opScreenTextPObj = 177,
	kText = 0x1, kNumber = 0x100, kSpeech = 0x200,
	// Where a numbered line's speech begins.
	kNumberedSpeech = 3550
};

// Simon 1 with the speech texts it prints kept, not drawn.
class TextKeepingSimon1 : public AGOS::AGOSEngine_Simon1 {
public:
	explicit TextKeepingSimon1(OSystem *system) : AGOS::AGOSEngine_Simon1(system) {}

	void printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width) override {
		texts.push_back(text);
		locations.push_back(vgaSpriteId);
	}

	std::vector<std::string> texts;
	std::vector<uint> locations;
};

class TextKeepingSimon2 : public AGOS::AGOSEngine_Simon2 {
public:
	explicit TextKeepingSimon2(OSystem *system) : AGOS::AGOSEngine_Simon2(system) {}
	void printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width) override {
		texts.push_back(text);
	}
	std::vector<std::string> texts;
};

class TextKeepingFeeble : public AGOS::AGOSEngine_Feeble {
public:
	explicit TextKeepingFeeble(OSystem *system) : AGOS::AGOSEngine_Feeble(system) {}
	void printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width) override {
		texts.push_back(text);
	}
	std::vector<std::string> texts;
};

class AgosItemSpeechTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		_system.setOutputSampleRate(22050);
		_system.setMixer(&_mixer);
	}
	void TearDown() override {
		_engine.reset();
		_mixer.stopAll();
		_system.setMixer(nullptr);
	}

	// Item 2 with the object property's values; subroutine 101 the code.
	template <class Engine = TextKeepingSimon1>
	Engine *start(int gameId, uint32_t mask, const std::vector<int> &params, const Script &code,
		const char *language = "en", bool subtitles = true, bool speechMuted = false) {
		resetEngineEnvironment(_dir.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("language", language);
		conf.set("subtitles", subtitles ? "true" : "false");
		conf.set("speech_mute", speechMuted ? "true" : "false");
		Engine *engine = new Engine(&_system);
		_engine.reset(engine);
		engine->setGameDescription(releaseRow(gameId, gameId == AGOS::kGameIdFeeble ? Common::kPlatformWindows : Common::kPlatformPC));
		if (engine->setUpGame() != 0)
			return nullptr;
		Database db(engine->getGameType());
		db.strings = { "", "text" };
		db.item(2).properties = { db.object(mask, params, 0) };
		db.subroutines = { { 101, { Line(code) } } };
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(engine->readGameDatabase(in)) << engine->dataFault().c_str();
		return engine;
	}

	void run() { _engine->runSubroutine(_engine->getSubroutineByID(101)); }

	// The voice file of the CD release: every line silent but `loud`.
	void writeVoices(unsigned loud, unsigned count, const char *name = "SIMON.wav") {
		const std::vector<uint8_t> silent = wavSound(std::vector<int16_t>(400, 0), 22050);
		const std::vector<uint8_t> tone = wavSound(std::vector<int16_t>(400, 12000), 22050);
		const uint32_t table = (count + 1) * 4;
		std::vector<uint32_t> entries(count + 1, table);
		entries[0] = 0;
		entries[loud] = table + (uint32_t)silent.size();
		std::vector<uint8_t> file = soundTable(entries, false);
		file.insert(file.end(), silent.begin(), silent.end());
		file.insert(file.end(), tone.begin(), tone.end());
		_dir.writeFile(name, file);
	}

	TestSystem _system;
	Audio::Mixer _mixer;
	TempGameDir _dir{ "agos-simon1-opcodes" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

Script pObj(unsigned location, int gameType = AGOS::kGameTypeSimon1) {
	Script s(gameType);
	s.op(opScreenTextPObj).byteArg(location).byteArg(3).item(2);
	return s.end();
}

// The CD release speaks an item's line: attribute 9 is its speech, else
// attribute 8 is its number among the numbered lines.
TEST_F(AgosItemSpeechTest, AnItemSpeaksItsOwnLineOrItsNumberedOne) {
	struct Case {
		const char *name;
		uint32_t mask;
		std::vector<int> params;
		unsigned loud;
		bool heard;
	} cases[] = {
		{ "its own line", kNumber | kSpeech, { 4, 9 }, 9, true },
		{ "its own line, not the numbered one", kNumber | kSpeech, { 4, 9 }, kNumberedSpeech + 4, false },
		{ "the numbered line", kNumber, { 4 }, kNumberedSpeech + 4, true },
		{ "no line", kText, { 1 }, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeVoices(c.loud, kNumberedSpeech + 8);
		// Location 101 (from 100 on) starts no talking sprite.
		TextKeepingSimon1 *e = start(AGOS::kGameIdSimon1Talkie, c.mask, c.params, pObj(101), "en", false);
		ASSERT_NE(nullptr, e);
		ASSERT_TRUE(e->sound()->hasVoiceFile());
		run();
		EXPECT_EQ(c.heard, mixPeak(_mixer, 200) > 1000);
		EXPECT_TRUE(e->texts.empty()) << "no subtitles";
		_engine.reset();
		_mixer.stopAll();
	}
}

// With subtitles an item's text is its string, its number before it when it
// has one; Hebrew reads the number's digits the other way round.
TEST_F(AgosItemSpeechTest, AnItemsTextCarriesItsNumberInTheGamesOrder) {
	struct Case {
		const char *name;
		const char *language;
		uint32_t mask;
		std::vector<int> params;
		bool subtitles;
		const char *text;  // null: nothing printed
	} cases[] = {
		{ "text", "en", kText, { 1 }, true, "text" },
		{ "numbered", "en", kText | kNumber, { 1, 12 }, true, "12text" },
		{ "Hebrew", "hb", kText | kNumber, { 1, 12 }, true, "21text" },
		{ "Hebrew, a round ten", "hb", kText | kNumber, { 1, 30 }, true, "03text" },
		{ "Hebrew, one digit", "hb", kText | kNumber, { 1, 7 }, true, "70text" },
		// Without speech the text shows whatever the setting says.
		{ "subtitles off, no speech", "en", kText | kNumber, { 1, 12 }, false, "12text" },
		{ "no text", "en", kNumber, { 12 }, true, nullptr },
		// A missing string still shows the number.
		{ "missing string", "en", kText | kNumber, { 40, 12 }, true, "12" },
		{ "missing string, no number", "en", kText, { 40 }, true, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TextKeepingSimon1 *e = start(AGOS::kGameIdSimon1Dos, c.mask, c.params, pObj(2), c.language, c.subtitles);
		ASSERT_NE(nullptr, e);
		run();
		if (c.text) {
			ASSERT_EQ(1u, e->texts.size());
			EXPECT_EQ(c.text, e->texts[0]);
			EXPECT_EQ(2u, e->locations[0]);
		} else {
			EXPECT_TRUE(e->texts.empty());
		}
		_engine.reset();
	}
}

// A speech message: the line is spoken, its text shown when there is no
// speech id or subtitles are on (never in the English CD release); text
// 0xFFFF is no text.
TEST_F(AgosItemSpeechTest, ASpeechMessageSpeaksAndShowsByTheSettings) {
	struct Case {
		const char *name;
		const char *language;
		unsigned textId, speech;
		bool heard, shown;
	} cases[] = {
		{ "French, subtitles", "fr", 1, 5, true, true },
		{ "English, speech only", "en", 1, 5, true, false },
		{ "no text", "fr", 0xFFFF, 5, true, false },
		{ "no speech id", "en", 1, 0, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeVoices(5, 8);
		Script s(AGOS::kGameTypeSimon1);
		s.op(opScreenTextMsg).byteArg(101).byteArg(3).text(c.textId).word(c.speech);
		TextKeepingSimon1 *e = start(AGOS::kGameIdSimon1Talkie, 0, {}, s.end(), c.language, true);
		ASSERT_NE(nullptr, e);
		run();
		EXPECT_EQ(c.heard, mixPeak(_mixer, 200) > 1000);
		EXPECT_EQ(c.shown ? 1u : 0u, e->texts.size());
		_engine.reset();
		_mixer.stopAll();
	}
}

// Simon 2's CD release stops the text sprite of the location (location + 2
// in zone 2) before a message without speech; the floppy release leaves it.

TEST_F(AgosItemSpeechTest, Simon2sCdReleaseStopsTheOldTextOfAMessageWithoutSpeech) {
	enum { vcDelay = 12, kTextSprite = 3 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	zone.animations = { { kTextSprite, 0, VgaScript(AGOS::kGameTypeSimon2).op(vcDelay).byteArg(200).end().bytes() } };
	_dir.writeFile("0021.VGA", scriptsFile(zone));
	_dir.writeFile("0022.VGA", imagesFile(zone));
	struct Case {
		int gameId;
		bool stopped;
	} cases[] = { { AGOS::kGameIdSimon2Talkie, true }, { AGOS::kGameIdSimon2, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		resetEngineEnvironment(_dir.path());
		Common::ConfigManager::instance().set("subtitles", "true");
		AGOS::AGOSGameDescription row = *releaseRow(c.gameId, Common::kPlatformPC);
		row.features |= AGOS::kFeatureOldBundle;
		std::unique_ptr<TextKeepingSimon2> e(new TextKeepingSimon2(&_system));
		e->setGameDescription(&row);
		ASSERT_EQ(0, e->setUpGame());
		Database db(AGOS::kGameTypeSimon2);
		db.strings = { "", "text" };
		db.item(2);
		Script s(AGOS::kGameTypeSimon2);
		s.op(opScreenTextMsg).byteArg(1).byteArg(3).text(1);
		if (c.gameId == AGOS::kGameIdSimon2Talkie)
			s.word(0);
		db.subroutines = { { 101, { Line(s.end()) } } };
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
		e->loadZone(2);
		e->animate(4, 2, kTextSprite, 0, 0, 0);
		e->processVgaEvents();
		auto running = [&] {
			for (const AGOS::VgaSprite *sp = e->vgaSprites(); sp->id; sp++)
				if (sp->id == kTextSprite && sp->zoneNum == 2)
					return true;
			return false;
		};
		ASSERT_TRUE(running());
		e->runSubroutine(e->getSubroutineByID(101));
		EXPECT_EQ(!c.stopped, running());
		EXPECT_EQ(1u, e->texts.size());
		EXPECT_EQ(0, e->lockWord() & 0x8000) << "the lock is given back";
	}
}

// Simon 2's CD release speaks an item's line only with speech on and only
// by attribute 9, which some values turn into a line by the number in
// attribute 8.
TEST_F(AgosItemSpeechTest, Simon2sItemsSpeakLinesChosenByTheirNumber) {
	struct Case {
		const char *name;
		uint32_t mask;
		std::vector<int> params;  // attribute 8, then 9
		unsigned loud;
		bool speechMuted, heard;
	} cases[] = {
		{ "its own line", kSpeech, { 50 }, 50, false, true },
		{ "116 counts on from 115", kNumber | kSpeech, { 4, 116 }, 119, false, true },
		{ "92 counts on from 98", kNumber | kSpeech, { 4, 92 }, 102, false, true },
		{ "99 is line 9", kNumber | kSpeech, { 4, 99 }, 9, false, true },
		{ "97 by the number: 12", kNumber | kSpeech, { 12, 97 }, 109, false, true },
		{ "97 by the number: 100", kNumber | kSpeech, { 100, 97 }, 51, false, true },
		{ "a number alone says nothing", kNumber, { 4 }, kNumberedSpeech + 4, false, false },
		{ "speech off", kSpeech, { 50 }, 50, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeVoices(c.loud, kNumberedSpeech + 8, "SIMON2.wav");
		// With subtitles on (not in Hebrew) a line plays without the talking sprite.
		TextKeepingSimon2 *e = start<TextKeepingSimon2>(AGOS::kGameIdSimon2Talkie, c.mask, c.params,
			pObj(101, AGOS::kGameTypeSimon2), "en", true, c.speechMuted);
		ASSERT_NE(nullptr, e);
		ASSERT_EQ(!c.speechMuted, e->speech());
		run();
		EXPECT_EQ(c.heard, mixPeak(_mixer, 200) > 1000);
		_engine.reset();
		_mixer.stopAll();
	}
}

// The Feeble Files shows an item's text with its number before it, but
// nothing when the string is missing, number or not.
TEST_F(AgosItemSpeechTest, TheFeebleFilesShowsAnItemsTextOnlyWhenItHasOne) {
	struct Case {
		const char *name;
		uint32_t mask;
		std::vector<int> params;
		const char *text;
	} cases[] = {
		{ "text", kText, { 1 }, "text" },
		{ "numbered", kText | kNumber, { 1, 12 }, "12text" },
		{ "missing string", kText | kNumber, { 40, 12 }, nullptr },
		{ "no text", kNumber, { 12 }, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TextKeepingFeeble *e = start<TextKeepingFeeble>(AGOS::kGameIdFeeble, c.mask, c.params,
			pObj(2, AGOS::kGameTypeFeeble), "en", true);
		ASSERT_NE(nullptr, e);
		ASSERT_TRUE(e->subtitles());
		run();
		if (c.text) {
			ASSERT_EQ(1u, e->texts.size());
			EXPECT_EQ(c.text, e->texts[0]);
		} else {
			EXPECT_TRUE(e->texts.empty());
		}
		_engine.reset();
	}
}

using AgosItemSpeechDeathTest = AgosItemSpeechTest;

TEST_F(AgosItemSpeechDeathTest, Simon2sLine97HasNoLineForOtherNumbers) {
	writeVoices(1, 8, "SIMON2.wav");
	TextKeepingSimon2 *e = start<TextKeepingSimon2>(AGOS::kGameIdSimon2Talkie, kNumber | kSpeech, { 13, 97 },
		pObj(101, AGOS::kGameTypeSimon2), "en", true);
	ASSERT_NE(nullptr, e);
	EXPECT_DEATH(run(), "os2_screenTextPObj: invalid case 13");
}

} // namespace
