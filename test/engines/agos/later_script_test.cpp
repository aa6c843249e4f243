// The handlers of Elvira 2 and Waxworks that later games keep, run from the
// games' own code over a small world: class loops, the two bit arrays,
// doors, object values, the item store and the text boxes.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/intern.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>

using namespace AGOSFixture;

namespace {

// Elvira 2's numbers; Waxworks keeps them below 184.
enum {
	opLet = 42, opDoClass = 72, opDefObj = 121, opSetDoorClosed = 145, opIfDoorOpen = 148, opStoreItem = 151,
	opGetItem = 152, opBSet = 153, opBNotZero = 156, opGetOValue = 157, opSetOValue = 158, opB2Set = 180,
	opB2NotZero = 183, opIsAt = 7, opSetLongText = 67, opBoxLongText = 186
};

// Room 2 with an open exit east (1) to room 3, whose west exit leads back;
// the lamp 4 in room 2 with values 7 (attribute 0) and 9 (attribute 2).
Database world(int type) {
	Database db(type);
	db.strings = { "", "long text" };
	db.item(2).properties = { db.room(0, { 0, 3 }) };
	db.item(3).properties = { db.room(0, { 0, 0, 0, 2 }) };
	db.place(4, 2);
	db.item(4).properties = { db.object(0x5, { 7, 9 }, 0) };
	return db;
}

class AgosLaterScriptTest : public ::testing::Test {
protected:
	AGOS::AGOSEngine *run(const AGOS::AGOSGameDescription *row, const Script &code) {
		resetEngineEnvironment();
		Database db = world(row->gameType);
		db.subroutines = { { 101, { Line(code) } } };
		_engine = makeEngine(&_system, row);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// Each line's last opcode sets variable 1 to 1; the conditions before it
// decide whether it runs.
TEST_F(AgosLaterScriptTest, ConditionsOfTheLaterHandlersReadTheirOwnState) {
	const int type = AGOS::kGameTypeElvira2;
	auto mark = [](Script s) { return s.op(opLet).byteArg(1).word(1).end(); };
	struct Case {
		const char *name;
		Script code;
		int expected;
	} cases[] = {
		// The two arrays are apart: bit 5 of the second leaves the first clear.
		{ "second array", mark(Script(type).op(opB2Set).byteArg(5).op(opB2NotZero).byteArg(5)), 1 },
		{ "first array untouched", mark(Script(type).op(opB2Set).byteArg(5).op(opBNotZero).byteArg(5)), 0 },
		{ "first array", mark(Script(type).op(opBSet).byteArg(5).op(opBNotZero).byteArg(5)), 1 },
		// Past the second array's 16 words nothing is stored.
		{ "past the second array", mark(Script(type).op(opB2Set).byteArg(250).op(opB2NotZero).byteArg(250)), 0 },
		{ "open door", mark(Script(type).op(opIfDoorOpen).item(2).byteArg(1)), 1 },
		{ "closed door", mark(Script(type).op(opSetDoorClosed).item(2).byteArg(1).op(opIfDoorOpen).item(2).byteArg(1)), 0 },
		// A class loop over any class (255) finds the lamp first. The loader
		// keeps a byte after 255, as after any variable's mark.
		{ "any class", mark(Script(type).op(opDoClass).item(2).byteArg(255).byteArg(0).word(1).op(opIsAt).itemValue(1)
			.item(2)), 1 },
		{ "one class", mark(Script(type).op(opDoClass).item(2).byteArg(3).word(1).op(opIsAt).itemValue(1).item(2)), 0 },
		// A slot past the store keeps nothing: the register stays empty.
		{ "store past its slots", mark(Script(type).op(opStoreItem).byteArg(60).item(4).op(opGetItem).byteArg(60).byteArg(1)
			.op(opIsAt).itemValue(1).item(2)), 0 },
		{ "store", mark(Script(type).op(opStoreItem).byteArg(3).item(4).op(opGetItem).byteArg(3).byteArg(1)
			.op(opIsAt).itemValue(1).item(2)), 1 },
	};
	for (Case &c : cases) {
		AGOS::AGOSEngine *e = run(elvira2Row(), c.code);
		EXPECT_EQ(c.expected, e->readVariable(1)) << c.name;
	}
	// The closed door is closed on both sides.
	AGOS::AGOSEngine *e = run(elvira2Row(), Script(type).op(opSetDoorClosed).item(2).byteArg(1).end());
	EXPECT_EQ(2u, e->exitStateOf(e->derefItem(2), 1));
	EXPECT_EQ(2u, e->exitStateOf(e->derefItem(3), 3));
}

TEST_F(AgosLaterScriptTest, ObjectValuesExistOnlyForTheirAttributes) {
	const int type = AGOS::kGameTypeElvira2;
	// Attribute 2 holds 9; attribute 1 is absent: it reads 0 and keeps nothing.
	AGOS::AGOSEngine *e = run(elvira2Row(), Script(type).op(opGetOValue).item(4).byteArg(2).byteArg(1)
		.op(opSetOValue).item(4).byteArg(1).word(33).op(opGetOValue).item(4).byteArg(1).byteArg(2)
		.op(opSetOValue).item(4).byteArg(0).word(44).op(opGetOValue).item(4).byteArg(0).byteArg(3).end());
	EXPECT_EQ(9, e->readVariable(1));
	EXPECT_EQ(0, e->readVariable(2));
	EXPECT_EQ(44, e->readVariable(3));
}

// Waxworks' long texts: without speech two operands, and a box past the
// game's ten is ignored, so the code after both still runs.
TEST_F(AgosLaterScriptTest, LongTextsPastTheBoxesAreIgnored) {
	const int type = AGOS::kGameTypeWaxworks;
	AGOS::AGOSEngine *e = run(waxworksRow(), Script(type).op(opSetLongText).byteArg(12).text(1)
		.op(opBoxLongText).byteArg(12).op(opLet).byteArg(1).word(5).end());
	EXPECT_EQ(5, e->readVariable(1));
}

// Simon 2 over its zone 1 in files of their own, its MIDI player on a
// recording driver with three songs, one note each (0x40, 0x42, 0x44).
class AgosSimon2ScriptTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		_row = *simon2Row();
		_row.features |= AGOS::kFeatureOldBundle;
		_driver.provideChannels = true;
	}

	AGOS::AGOSEngine *run(const VgaZoneFiles &zone, const Script &code) {
		_dir.writeFile("0011.VGA", scriptsFile(zone));
		_dir.writeFile("0012.VGA", imagesFile(zone));
		Database db(AGOS::kGameTypeSimon2);
		db.strings = { "" };
		db.item(2);
		db.subroutines = { { 101, { Line(code) } } };
		_engine = makeEngine(&_system, &_row);
		AGOS::MidiPlayer &midi = _engine->midi();
		midi.close();
		midi.setDriver(&_driver);
		EXPECT_EQ(0, midi.open());
		const std::vector<uint8_t> songs = multipleSmf({ smfSong(0x40, 2), smfSong(0x42, 3), smfSong(0x44, 4) });
		Common::MemoryReadStream music(songs.data(), (uint32)songs.size());
		EXPECT_TRUE(midi.loadMultipleSMF(music));
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	// The notes started after n timer steps of the player.
	std::vector<int> notesAfter(int steps) {
		for (int i = 0; i < steps; i++) {
			_driver.now += _driver.getBaseTempo();
			AGOS::MidiPlayer::onTimer(&_engine->midi());
		}
		std::vector<int> out;
		for (const RecordingMidiDriver::Message &m : _driver.withCommand(0x90))
			if ((m.packed >> 16) & 0x7F)
				out.push_back(m.data1() & 0x7F);
		return out;
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-simon2" };
	AGOS::AGOSGameDescription _row;
	RecordingMidiDriver _driver;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

enum { opSimon2Picture = 96, opSimon2Animate = 98, opPlayTune = 127, opWaitMark = 190, opSimon2Let = 42 };
enum { vcDelay = 12, vcPlaySeq = 69, vcJoinSeq = 70, vcSetMark = 73 };

// The tune opcode starts a track of the music that plays; a new music
// number only waits as the next music.
TEST_F(AgosSimon2ScriptTest, TheTuneOpcodePlaysATrackOfTheCurrentMusicOnly) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	AGOS::AGOSEngine *e = run(zone, Script(AGOS::kGameTypeSimon2).op(opPlayTune).word(0xFFFF).word(1).byteArg(0)
		.op(opPlayTune).word(7).word(2).byteArg(0).end());
	EXPECT_EQ(1, e->midi().currentTrack());
	EXPECT_EQ(7, e->nextMusic());
	EXPECT_EQ(std::vector<int>{ 0x42 }, notesAfter(200));
}

// A picture's script starts track 2 and queues track 0 behind it; the
// sprite it starts raises mark 3 after a tick, which ends the script's
// wait for it.
TEST_F(AgosSimon2ScriptTest, TheVgaScriptsSequenceTheMusicAndRaiseTheMarksTheScriptsAwait) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	VgaScript picture(AGOS::kGameTypeSimon2);
	picture.op(vcPlaySeq).word(2).word(0).op(vcJoinSeq).word(0).word(0);
	VgaScript sprite(AGOS::kGameTypeSimon2);
	sprite.op(vcDelay).byteArg(1).op(vcSetMark).byteArg(0).byteArg(3);
	zone.images = { { 101, 0, picture.end().bytes() } };
	zone.animations = { { 102, 0, sprite.end().bytes() } };
	Script code(AGOS::kGameTypeSimon2);
	code.op(opSimon2Picture).word(101).byteArg(4);
	code.op(opSimon2Animate).word(1).word(102).byteArg(4).word(0).word(0).word(0);
	code.op(opWaitMark).byteArg(3).op(opSimon2Let).byteArg(1).word(7);
	AGOS::AGOSEngine *e = run(zone, code.end());
	EXPECT_EQ(7, e->readVariable(1)) << "the wait ended";
	EXPECT_EQ(1 << 3, e->marks());
	EXPECT_EQ(2, e->midi().currentTrack());
	EXPECT_EQ((std::vector<int>{ 0x44, 0x40 }), notesAfter(400));
}

} // namespace
