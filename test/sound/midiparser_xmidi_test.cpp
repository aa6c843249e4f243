/*
 * Builds small XMIDI files in memory, plays them through the parser from
 * MidiParser::createXMIDIParser() and checks the messages that reach a recording driver. A test
 * wraps its event bytes with withEnd and xmidi, passes the result to load, then advances time with
 * runParser, whose last argument is a number of timer calls of 10000 us. Messages pile up in the
 * driver across calls, so a test that counts from a certain point clears _messages first. Refusals
 * and damaged tracks are recognised by the text on stderr, which has to be captured before load
 * runs.
 */
#include "sound/midiparser.h"

#include "test/support/recording_midi_driver.h"
#include "test/support/xmidi_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<byte> Bytes;
typedef RecordingMidiDriver::Message Message;


Bytes chunk(const char *name, const Bytes &body) { return xmidiChunk(name, body); }

// gtest constructs this fixture anew for each test, so the parser, driver and data buffer share
// nothing between tests. Within one test they keep their state over several load calls.
class XmidiTest : public MidiParserFixture {
protected:
	XmidiTest() : MidiParserFixture(MidiParser::createXMIDIParser()) {}
};

// 500000 / 60 is 8333.33, cut to a whole number. After 200 ticks the lost fractions add up to
// about 67 us, far below the 10000 us window that the time checks allow.
const uint32 kTick = 8333;  // 60 ticks a quarter note at 500000

TEST_F(XmidiTest, NotesEndAfterTheirDurationsAsHangingNotes) {
	// Delta bytes 0x7F 0x49 sum to 200 ticks; note-ons carry durations.
	ASSERT_TRUE(load(xmidi({withEnd({
		0x90, 0x3C, 0x64, 0x60,              // tick 0, 96 ticks long
		0x7F, 0x49, 0x91, 0x40, 0x50, 0x0C,  // tick 200, 12 ticks long
		0x7F, 0x7F, 0x7F, 0x7F,              // a long rest before the end
	})})));
	// 300 calls cover 3000000 us, about 360 ticks. That is past the last expected note-off at tick
	// 212 but short of the end of the track, 508 ticks after the second note.
	runParser(*parser, driver, 300);

	std::vector<Message> ons = driver.withCommand(0x90);
	// 0x91 & 0xF0 is 0x90, so this selects the same messages as ons, on any channel. The size
	// check on it therefore also covers ons[0] and ons[1] below.
	std::vector<Message> ons1 = driver.withCommand(0x91 & 0xF0);
	std::vector<Message> offs = driver.withCommand(0x80);
	ASSERT_EQ(2u, ons1.size());
	EXPECT_EQ(0x90, ons[0].status());
	EXPECT_LT(ons[0].time, 10000u + 1);
	EXPECT_EQ(0x91, ons[1].status());
	EXPECT_GE(ons[1].time, 200 * kTick);
	EXPECT_LT(ons[1].time, 200 * kTick + 10000);

	// Each note-off within one timer tick of note time plus duration.
	std::vector<Message> firstOffs;
	// Offs from tick 250 on are left out, so that later releases cannot upset the count. The two
	// expected ones fall at ticks 96 and 212.
	for (const Message &m : offs)
		if (m.time < 250 * kTick)
			firstOffs.push_back(m);
	ASSERT_EQ(2u, firstOffs.size());
	EXPECT_EQ(0x80, firstOffs[0].status());
	EXPECT_EQ(0x3C, firstOffs[0].data1());
	EXPECT_NEAR((double)firstOffs[0].time, 96.0 * kTick, 10000);
	EXPECT_EQ(0x81, firstOffs[1].status());
	EXPECT_EQ(0x40, firstOffs[1].data1());
	EXPECT_NEAR((double)firstOffs[1].time, 212.0 * kTick, 10000);
}

TEST_F(XmidiTest, HangingNoteTimeCountsFromTheEndOfTheTick) {
	// At a timer rate of 10000 the 96-tick note-on at tick 0 hangs for
	// 96 * 8333 - 10000 us: its note-off goes out in the 80th following call.
	ASSERT_TRUE(load(xmidi({withEnd({0x90, 0x3C, 0x64, 0x60, 0x7F, 0x7F, 0x7F})})));
	runParser(*parser, driver, 1);
	int calls = 0;
	// The limit of 1000 calls ends the loop if no note-off comes, and the comparison below then
	// fails.
	while (driver.withCommand(0x80).empty() && calls < 1000) {
		runParser(*parser, driver, 1);
		++calls;
	}
	// 96 * 8333 - 10000 is 789968. Rounded up to whole calls of 10000 us that makes 79 calls after
	// the one that played the note.
	const uint32 hang = 96 * kTick - 10000;
	EXPECT_EQ((int)((hang + 9999) / 10000), calls);
}

TEST_F(XmidiTest, VelocityZeroIsANoteOff) {
	ASSERT_TRUE(load(xmidi({withEnd({0x92, 0x3C, 0x40, 0x00, 0x05, 0x92, 0x3C, 0x00, 0x00, 0x90, 0x3D, 0x00, 0x00})})));
	driver._messages.clear();  // the silencing that loading sends
	// Five calls reach 50000 us, just past tick 5 at 41665 us, where both velocity-zero events
	// lie. The channel is kept: 0x92 turns into 0x82 and 0x90 into 0x80.
	runParser(*parser, driver, 5);
	std::vector<Message> all = driver.shortMessages();
	ASSERT_GE(all.size(), 3u);
	EXPECT_EQ(0x92, all[0].status());
	EXPECT_EQ(0x82, all[1].status());
	EXPECT_EQ(0x3C, all[1].data1());
	EXPECT_EQ(0x80, all[2].status());
}

TEST_F(XmidiTest, DurationOfAVelocityZeroNoteOnIsNotTime) {
	// A note-off written as a note-on of velocity 0 still has its duration
	// field (here 96 ticks, then two bytes' worth); the next event follows at
	// once, and its own delta counts from there.
	ASSERT_TRUE(load(xmidi({withEnd({
		0x90, 0x3C, 0x40, 0x01,
		0x0A, 0x90, 0x3C, 0x00, 0x60,
		0x90, 0x3D, 0x40, 0x01,
		0x0A, 0x90, 0x3D, 0x00, 0x81, 0x00,
		0x0A, 0x90, 0x3E, 0x40, 0x01,
		0x7F, 0x7F,
	})})));
	driver._messages.clear();
	runParser(*parser, driver, 40);
	std::vector<Message> ons = driver.withCommand(0x90);
	ASSERT_EQ(3u, ons.size());
	// The three sounding notes lie at ticks 0, 10 and 30, and the release of the second at tick
	// 20. If the 96 ticks after the first release counted as time, the later notes would fall
	// beyond the 40 calls, which reach only tick 48.
	const uint32 due[] = {0, 10 * kTick, 30 * kTick};
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(0x3C + i, ons[i].data1()) << i;
		EXPECT_GE(ons[i].time, due[i]) << i;
		EXPECT_LE(ons[i].time, due[i] + 10000) << i;
	}
}

TEST_F(XmidiTest, TempoEventsAreRewrittenToTheFixedPace) {
	// 0x0F4240 is 1000000, half the fixed speed. If the parser obeyed it, the note at tick 60
	// would be due at about 1000000 us, beyond the 800000 us that 80 calls cover.
	ASSERT_TRUE(load(xmidi({withEnd({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x3C, 0x90, 0x30, 0x01, 0x01})})));
	runParser(*parser, driver, 80);
	// The note at tick 60 still plays at 60 * 8333 us.
	std::vector<Message> ons = driver.withCommand(0x90);
	ASSERT_EQ(1u, ons.size());
	EXPECT_GE(ons[0].time, 60 * kTick);
	EXPECT_LT(ons[0].time, 60 * kTick + 10000);
	// And the data itself now says 500000.
	const Bytes tempo = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
	// The search runs over the fixture's data buffer, so the new tempo has to be written there and
	// not just used for timing.
	EXPECT_NE(data.end(), std::search(data.begin(), data.end(), tempo.begin(), tempo.end()));
}

TEST_F(XmidiTest, DirectoryWithThreeTracks) {
	ASSERT_TRUE(load(xmidi({
		withEnd({0x90, 0x30, 0x01, 0x01}),
		withEnd({0x90, 0x31, 0x01, 0x01}),
		withEnd({0x90, 0x32, 0x01, 0x01}),
	})));
	runParser(*parser, driver, 1);
	EXPECT_EQ(0x30, driver.withCommand(0x90).at(0).data1());
	EXPECT_TRUE(parser->setTrack(2));
	// Track numbers start at 0, so 3 is one past the last. The refused call must leave track 2
	// selected, as the note 0x32 below shows.
	EXPECT_FALSE(parser->setTrack(3));
	runParser(*parser, driver, 1);
	// Index 1, because the note of the first track is still recorded at index 0.
	EXPECT_EQ(0x32, driver.withCommand(0x90).at(1).data1());
}

TEST_F(XmidiTest, SingleTrackWithoutDirectory) {
	// The FORM here holds XMID directly, with no XDIR, INFO or CAT around it. The parser warns but
	// loads it as one track.
	Bytes inner = {'X', 'M', 'I', 'D'};
	appendBytes(inner, chunk("TIMB", {0x00, 0x00}));
	appendBytes(inner, chunk("EVNT", withEnd({0x90, 0x30, 0x01, 0x01})));
	testing::internal::CaptureStderr();
	ASSERT_TRUE(load(chunk("FORM", inner)));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("XMIDI doesn't have XDIR"));
	runParser(*parser, driver, 1);
	EXPECT_EQ(1u, driver.withCommand(0x90).size());
}

TEST_F(XmidiTest, InfoChunkLongerThanTwoStillLoads) {
	testing::internal::CaptureStderr();
	// The second argument of xmidi is the INFO body, with the track count low byte first. The two
	// extra bytes bring a warning, not a refusal.
	ASSERT_TRUE(load(xmidi({withEnd({})}, {1, 0, 0, 0})));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Chunk length 4 is greater than 2"));
}

TEST_F(XmidiTest, BadFilesAreRefused) {
	// With a two-byte INFO body the offsets are: XDIR at 8, INFO at 12, "CAT " at 22, the XMID of
	// the CAT at 30, the track's FORM at 34, its XMID at 42 and TIMB at 46. The edits below rely
	// on these, so a change in what xmidi writes would move them.
	Bytes badCat = xmidi({withEnd({})});
	badCat[22] = 'D';  // "CAT " becomes "DAT "
	Bytes badXmid = xmidi({withEnd({})});
	badXmid[30] = 'Y';
	Bytes badBlock = xmidi({withEnd({})});
	badBlock[46] = 'Q';  // "TIMB" becomes "QIMB"
	Bytes notXdir = xmidi({withEnd({})});
	notXdir[8] = 'Y';
	Bytes catPastEnd = xmidi({withEnd({})});
	// Cuts the file in the middle of the "CAT " name, which starts at 22.
	catPastEnd.resize(24);
	Bytes shortTracks = xmidi({withEnd({})}, {3, 0});
	Bytes count121 = xmidi({withEnd({})}, {121, 0});
	struct Case {
		const char *name;
		Bytes data;
		const char *warning;
	} cases[] = {
		{"INFO body of 1", xmidi({withEnd({})}, {1}), "Invalid chunk length 1 for 'INFO' block"},
		{"no INFO", xmidi({withEnd({})}, {}, false), "Didn't find a valid track count"},
		{"no CAT", badCat, "Expected 'CAT ' but found 'DAT '"},
		{"no XMID in CAT", badXmid, "Expected 'XMID' but found 'YMID'"},
		{"unknown block", badBlock, "Hit invalid block 'QIMB' while scanning for track locations"},
		{"not XDIR", notXdir, "Expected 'XDIR' but found 'YDIR'"},
		{"CAT past the end", catPastEnd, "past the end"},
		{"fewer tracks than counted", shortTracks, "ends after 1 of 3 tracks"},
		{"121 tracks", count121, "Can only handle 120 tracks but was handed 121"},
		{"not a FORM", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0}, ""},
		{"tiny", {'F', 'O'}, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(load(c.data));
		const std::string err = testing::internal::GetCapturedStderr();
		// An empty warning means that the file must be refused without any output.
		if (*c.warning)
			EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		else
			EXPECT_EQ("", err);
		// Playing after a refused load must do nothing. The driver is not cleared between cases,
		// so the check after the loop covers every one of them.
		runParser(*parser, driver, 2);
	}
	EXPECT_TRUE(driver.withCommand(0x90).empty());
}

TEST_F(XmidiTest, DamagedEventsEndTheTrack) {
	struct Case {
		const char *name;
		Bytes events;
		size_t notes;
	} cases[] = {
		{"note-on without its duration", {0x90, 0x30, 0x01, 0x01, 0x90, 0x31, 0x01}, 1},
		{"note-on cut after the status", {0x90, 0x30, 0x01, 0x01, 0x90}, 1},
		{"meta length past the end", {0x90, 0x30, 0x01, 0x01, 0xFF, 0x01, 0x7F, 0x00}, 1},
		{"no end-of-track event", {0x90, 0x30, 0x01, 0x01, 0x05}, 1},
		{"only delta bytes", {0x10, 0x10, 0x10}, 0},
		{"empty", {}, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		driver._messages.clear();
		testing::internal::CaptureStderr();
		ASSERT_TRUE(load(xmidi({c.events})));
		runParser(*parser, driver, 30);
		// The jump goes back into the damaged track after the first run. Notes may sound again
		// because of it, so c.notes is a lower limit, while note-ons and note-offs must still
		// balance exactly.
		parser->jumpToTick(1);
		runParser(*parser, driver, 30);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("ends inside an event")) << err;
		EXPECT_GE(driver.withCommand(0x90).size(), c.notes);
		// Whatever sounded was released when the track ended.
		EXPECT_EQ(driver.withCommand(0x90).size(), driver.withCommand(0x80).size());
	}
}

TEST_F(XmidiTest, UnsupportedSystemStatusIsSkipped) {
	testing::internal::CaptureStderr();
	ASSERT_TRUE(load(xmidi({withEnd({0xF4, 0x90, 0x30, 0x01, 0x01})})));
	runParser(*parser, driver, 2);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("MidiParser_XMIDI::parseNextEvent: Unsupported event code f4")) << err;
	// The byte after the status starts the next event.
	EXPECT_EQ(1u, driver.withCommand(0x90).size());
}

TEST_F(XmidiTest, PolyphonyLimitOfHangingNotes) {
	// 33 notes start at tick 0 and last 127 ticks each, one more than the parser can keep as
	// hanging notes. The extra note is still sent to the driver.
	Bytes events;
	for (int n = 0; n < 33; ++n)
		appendBytes(events, {0x90, (byte)(0x20 + n), 0x40, 0x7F});
	appendBytes(events, {0x7F, 0x7F});
	ASSERT_TRUE(load(xmidi({withEnd(events)})));
	testing::internal::CaptureStderr();
	runParser(*parser, driver, 1);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("MidiParser::hangingNote(): Exceeded polyphony"));
	EXPECT_EQ(33u, driver.withCommand(0x90).size());
	// 150 more calls reach about tick 181: past the releases at tick 127 but before the track ends
	// at tick 254, so the count holds just the timed note-offs.
	runParser(*parser, driver, 150);
	// The 33rd note got no note-off from the parser.
	EXPECT_EQ(32u, driver.withCommand(0x80).size());
}

TEST_F(XmidiTest, SmartJumpLetsSoundingNotesEndOnTime) {
	parser->property(MidiParser::MP_SMART_JUMP, 1);
	// The note lasts 60 ticks, about 500000 us, which the 70 calls after the jump cover. The 508
	// ticks of rest keep the end of the track from releasing it first.
	ASSERT_TRUE(load(xmidi({withEnd({0x90, 0x30, 0x40, 0x3C, 0x7F, 0x7F, 0x7F, 0x7F})})));
	runParser(*parser, driver, 1);
	driver._messages.clear();
	// Hanging notes keep their timers across a jump...
	EXPECT_TRUE(parser->jumpToTick(2));
	EXPECT_TRUE(driver.withCommand(0x80).empty());
	runParser(*parser, driver, 70);
	ASSERT_EQ(1u, driver.withCommand(0x80).size());
}

} // namespace
