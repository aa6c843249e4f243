#include "sound/midiparser.h"

#include "test/support/recording_midi_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef RecordingMidiDriver::Message Message;

// A parser of a toy format, so that the base's timing and bookkeeping can be
// driven event by event: records of five bytes (delta in ticks, status,
// param1, param2, note length in ticks); every end-of-track record
// (FF 2F) closes a track. 96 ticks a quarter note, 5208 us a tick.
class RecordParser : public MidiParser {
public:
	bool loadMusic(byte *data, uint32 size) override {
		unloadMusic();
		_numTracks = 0;
		bool trackStart = true;
		for (uint32 i = 0; i + 5 <= size; i += 5) {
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
	void parseNextEvent(EventInfo &info) override {
		byte *p = _position.playPos;
		info.start = p;
		info.delta = p[0];
		info.event = p[1];
		info.param1 = p[2];
		info.param2 = p[3];
		info.length = p[4];
		info.data = 0;
		if (info.event == 0xFF)
			info.length = 0;
		_position.playPos = p + 5;
	}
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

	RecordingMidiDriver driver;  // outlives the parser, which silences it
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

} // namespace
