#include "sound/midiparser.h"

#include "test/support/recording_midi_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

typedef RecordingMidiDriver::Message Message;

// A parser of a toy format, so that the base's timing and bookkeeping can be
// driven event by event: records of five bytes (delta in ticks, status,
// param1, param2, note length in ticks); an exclusive (F0) or meta (FF,
// param1 the type) record has that many body bytes after it. Every
// end-of-track record (FF 2F) closes a track. 96 ticks a quarter note,
// 5208 us a tick.
class RecordParser : public MidiParser {
public:
	bool loadMusic(byte *data, uint32 size) override {
		unloadMusic();
		_numTracks = 0;
		bool trackStart = true;
		for (uint32 i = 0; i + 5 <= size; i += recordSize(data + i)) {
			if (trackStart)
				_tracks[_numTracks++] = data + i;
			trackStart = data[i + 1] == 0xFF && data[i + 2] == 0x2F;
		}
		_ppqn = 96;
		resetTracking();
		setTempo(500000);
		setTrack(0);
		return _numTracks > 0;
	}

	using MidiParser::activeNote;
	using MidiParser::allNotesOff;
	using MidiParser::hangingNote;

protected:
	static bool hasBody(const byte *record) { return record[1] == 0xF0 || record[1] == 0xFF; }
	static uint32 recordSize(const byte *record) { return 5 + (hasBody(record) ? record[4] : 0); }

	void parseNextEvent(EventInfo &info) override {
		byte *p = _position.playPos;
		info.start = p;
		info.delta = p[0];
		info.event = p[1];
		info.param1 = p[2];
		info.param2 = p[3];
		info.length = p[4];
		info.data = hasBody(p) ? p + 5 : 0;
		_position.playPos = p + recordSize(p);
	}
};

// A recording driver that runs hook after recording each short message.
class HookedDriver : public RecordingMidiDriver {
public:
	void send(uint32 b) override {
		RecordingMidiDriver::send(b);
		if (hook)
			hook(b);
	}
	std::function<void(uint32)> hook;
};

const std::vector<byte> kEnd = {200, 0xFF, 0x2F, 0, 0};

std::vector<byte> track(std::vector<byte> records) {
	records.insert(records.end(), kEnd.begin(), kEnd.end());
	return records;
}

class MidiParserBaseTest : public testing::Test {
protected:
	MidiParserBaseTest() {
		parser.setMidiDriver(&driver);
		parser.setTimerRate(10000);
	}
	void load(const std::vector<byte> &bytes) {
		data = bytes;
		ASSERT_TRUE(parser.loadMusic(data.data(), (uint32)data.size()));
		driver._messages.clear();
	}
	// The calls of onTimer (1 is the first) in which each note-off went out.
	std::vector<uint32> noteOffCalls() const {
		std::vector<uint32> calls;
		for (const Message &m : driver.withCommand(0x80))
			calls.push_back(m.time / 10000);
		return calls;
	}

	HookedDriver driver;  // outlives the parser, which silences it
	RecordParser parser;
	std::vector<byte> data;
};

TEST_F(MidiParserBaseTest, SameNoteHungAgainKeepsTheEarlierNoteOff) {
	// A 96-tick note at tick 0 hangs for 96 * 5208 - 10000 = 489968 us; the
	// same note again at tick 10 (52080 us, 7920 us before the end of the
	// sixth call) asks for length * 5208 - 7920 us.
	struct Case {
		byte secondLength;
		std::vector<uint32> offCalls;
	} cases[] = {
		// 96240 us, shorter than the 439968 left: the old note ends at once
		// and the new time counts from there.
		{20, {6, 16}},
		// Longer than what is left: dropped, the first note-off stays.
		{200, {50}},
	};
	for (const Case &c : cases) {
		load(track({0, 0x90, 60, 100, 96, 10, 0x90, 60, 100, c.secondLength}));
		runParser(parser, driver, 60);
		EXPECT_EQ(c.offCalls, noteOffCalls()) << (int)c.secondLength;
		for (const Message &m : driver.withCommand(0x80))
			EXPECT_EQ(60, m.data1());
		parser.unloadMusic();
		driver.now = 0;
	}
}

TEST_F(MidiParserBaseTest, TrackSelection) {
	std::vector<byte> two = track({0, 0x90, 60, 100, 0});
	std::vector<byte> second = track({0, 0x91, 62, 100, 0});
	two.insert(two.end(), second.begin(), second.end());
	load(two);
	runParser(parser, driver, 5);
	ASSERT_EQ(1u, driver.withCommand(0x90).size());
	EXPECT_EQ(9u, parser.getTick());  // 50000 us at 5208 us a tick

	// The active track: true, and it plays on from where it was.
	driver._messages.clear();
	EXPECT_TRUE(parser.setTrack(0));
	EXPECT_TRUE(driver._messages.empty());
	EXPECT_EQ(9u, parser.getTick());
	runParser(parser, driver, 1);
	EXPECT_TRUE(driver.withCommand(0x90).empty());

	EXPECT_FALSE(parser.setTrack(2));
	EXPECT_FALSE(parser.setTrack(-1));
	EXPECT_TRUE(driver._messages.empty());

	// Another track: the sounding note ends, every channel is silenced and
	// the new track starts at its beginning.
	EXPECT_TRUE(parser.setTrack(1));
	std::vector<Message> sent = driver.shortMessages();
	ASSERT_EQ(17u, sent.size());
	EXPECT_EQ(0x003C80u, sent[0].packed);
	for (int ch = 0; ch < 16; ch++)
		EXPECT_EQ(0x7BB0u | ch, sent[1 + ch].packed);
	EXPECT_EQ(0u, parser.getTick());
	runParser(parser, driver, 1);
	ASSERT_EQ(1u, driver.withCommand(0x90).size());
	EXPECT_EQ(0x643E91u, driver.withCommand(0x90)[0].packed);
}

TEST_F(MidiParserBaseTest, SilencingSendsEachSoundingNoteOnceThenEveryChannel) {
	load(track({}));
	parser.activeNote(16, 60, true);  // out of range: ignored
	parser.activeNote(0, 128, true);
	parser.activeNote(3, 64, true);
	parser.activeNote(1, 64, true);
	parser.activeNote(2, 10, true);
	parser.hangingNote(5, 70, 1000000);
	parser.hangingNote(6, 71, 1000000);
	parser.activeNote(6, 71, false);  // its note-off came: no longer hangs
	parser.activeNote(1, 64, false);
	parser.activeNote(1, 64, true);

	parser.allNotesOff();
	std::vector<uint32> expected = {
		0x0A82, 0x4081, 0x4083,  // sounding notes in note order, then channel order
		0x4685,                  // then the hanging ones
	};
	for (uint32 ch = 0; ch < 16; ch++)
		expected.push_back(0x7BB0 | ch);
	std::vector<uint32> sent;
	for (const Message &m : driver.shortMessages())
		sent.push_back(m.packed);
	EXPECT_EQ(expected, sent);

	// Nothing sounds any more: a second call only silences the channels.
	driver._messages.clear();
	parser.allNotesOff();
	ASSERT_EQ(16u, driver.shortMessages().size());
	EXPECT_EQ(0x7BB0u, driver.shortMessages()[0].packed);
	runParser(parser, driver, 200);
	EXPECT_TRUE(driver.withCommand(0x80).empty());
}

TEST_F(MidiParserBaseTest, JumpSkipsOrFiresTheEventsOnTheWay) {
	const std::vector<byte> music = track({
		0, 0xB0, 7, 100, 0,
		5, 0xF0, 0, 0, 3, 0x41, 0x10, 0xF7,
		0, 0xFF, 0x51, 0, 3, 0x03, 0xD0, 0x90,  // 250000 us a quarter: 2604 us a tick
		5, 0x90, 60, 100, 0,
		10, 0x91, 62, 100, 0,
	});
	for (bool fire : {false, true}) {
		load(music);
		ASSERT_TRUE(parser.jumpToTick(12, fire));
		EXPECT_EQ(12u, parser.getTick());
		std::vector<Message> sent = driver._messages;
		std::vector<Message> skipped(sent.begin(), sent.end() - 16);
		// Whatever was sent on the way, every channel is silenced after.
		ASSERT_GE(sent.size(), 16u);
		for (int ch = 0; ch < 16; ch++)
			EXPECT_EQ(0x7BB0u | ch, sent[sent.size() - 16 + ch].packed);
		if (fire) {
			ASSERT_EQ(4u, skipped.size());
			EXPECT_EQ(0x6407B0u, skipped[0].packed);
			EXPECT_EQ(Message::kSysEx, skipped[1].kind);
			EXPECT_EQ((std::vector<byte>{0x41, 0x10}), skipped[1].data);
			EXPECT_EQ(Message::kMeta, skipped[2].kind);
			EXPECT_EQ(0x51, skipped[2].metaType);
			EXPECT_EQ(0x643C90u, skipped[3].packed);
		} else {
			EXPECT_TRUE(skipped.empty());
		}

		// Play time stands at tick 12 with the tempo met on the way: the
		// note at tick 20 is 8 * 2604 us ahead, in the third call.
		driver._messages.clear();
		runParser(parser, driver, 2);
		EXPECT_TRUE(driver.withCommand(0x90).empty()) << fire;
		runParser(parser, driver, 1);
		ASSERT_EQ(1u, driver.withCommand(0x90).size()) << fire;
		EXPECT_EQ(0x643E91u, driver.withCommand(0x90)[0].packed);
		parser.unloadMusic();
	}
}

TEST_F(MidiParserBaseTest, JumpOrUnloadFromInsideADriverCallEndsTheTick) {
	// Controller 0x77 makes the driver act on the parser in the middle of a
	// tick whose span holds three events.
	load(track({0, 0x90, 60, 100, 0, 0, 0xB0, 0x77, 0, 0, 0, 0x90, 61, 100, 0}));
	driver.hook = [this](uint32 b) {
		if (b == 0x77B0)
			parser.jumpToTick(0);
	};
	for (int call = 0; call < 3; call++) {
		driver._messages.clear();
		runParser(parser, driver, 1);
		// Each tick starts the track again and stops at the jump.
		std::vector<Message> ons = driver.withCommand(0x90);
		ASSERT_EQ(1u, ons.size()) << call;
		EXPECT_EQ(60, ons[0].data1()) << call;
	}

	driver.hook = [this](uint32 b) {
		if (b == 0x77B0)
			parser.unloadMusic();
	};
	driver._messages.clear();
	runParser(parser, driver, 5);
	EXPECT_EQ(1u, driver.withCommand(0x90).size());
	EXPECT_EQ(0u, parser.getTick());
}

TEST_F(MidiParserBaseTest, SmartTrackChangeLetsSoundingNotesEndOnTheirOwnNoteOff) {
	// Note 60 sounds from tick 0; its note-off is due at tick 50 (260400 us).
	std::vector<byte> two = track({0, 0x90, 60, 100, 0, 50, 0x80, 60, 0, 0});
	std::vector<byte> second = track({0, 0xC1, 5, 0, 0});
	two.insert(two.end(), second.begin(), second.end());
	struct Case {
		bool smartJump;
		std::vector<uint32> offCalls;  // counted from the track change
	} cases[] = {
		{false, {0}},
		{true, {27}},
	};
	for (const Case &c : cases) {
		parser.property(MidiParser::MP_SMART_JUMP, c.smartJump);
		load(two);
		runParser(parser, driver, 2);
		driver._messages.clear();
		driver.now = 0;
		ASSERT_TRUE(parser.setTrack(1));
		runParser(parser, driver, 40);
		EXPECT_EQ(c.offCalls, noteOffCalls()) << c.smartJump;
		EXPECT_EQ(1u, driver.programs().size());
		parser.unloadMusic();
	}
}

} // namespace
