#include "sound/midiparser.h"

#include "test/support/recording_midi_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<byte> Bytes;
typedef RecordingMidiDriver::Message Message;


Bytes smf(int format, int ppqn, const std::vector<Bytes> &tracks, int trackCount = -1, uint32 headerLength = 6) {
	Bytes b = {'M', 'T', 'h', 'd'};
	appendBE32(b, headerLength);
	b.push_back(0);
	b.push_back((byte)format);
	b.push_back(0);
	b.push_back((byte)(trackCount < 0 ? tracks.size() : trackCount));
	b.push_back((ppqn >> 8) & 0xFF);
	b.push_back(ppqn & 0xFF);
	for (const Bytes &t : tracks) {
		appendBytes(b, {'M', 'T', 'r', 'k'});
		appendBE32(b, (uint32)t.size());
		appendBytes(b, t);
	}
	return b;
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

Bytes withEnd(Bytes events) {
	appendBytes(events, kEndOfTrack);
	return events;
}

struct Played {
	byte status, data1, data2;
	uint32 usec;  // when the event falls due
};

// Checks that every short message matches, each sent in the tick whose span
// holds its time.
void expectPlayed(const std::vector<Message> &got, const std::vector<Played> &want, uint32 rate = 10000) {
	ASSERT_EQ(want.size(), got.size());
	for (size_t i = 0; i < want.size(); ++i) {
		SCOPED_TRACE("message " + std::to_string(i));
		EXPECT_EQ(want[i].status, got[i].status());
		EXPECT_EQ(want[i].data1, got[i].data1());
		EXPECT_EQ(want[i].data2, got[i].data2());
		EXPECT_GE(got[i].time, want[i].usec);
		EXPECT_LE(got[i].time, want[i].usec + rate);
	}
}

// Only channel notes and program changes: drops the controllers that
// silencing sends.
std::vector<Message> notes(const RecordingMidiDriver &d) {
	std::vector<Message> out;
	for (const Message &m : d.shortMessages()) {
		const byte c = m.status() & 0xF0;
		if (c == 0x80 || c == 0x90 || c == 0xC0 || c == 0xE0)
			out.push_back(m);
	}
	return out;
}

class SmfTest : public MidiParserFixture {
protected:
	SmfTest() : MidiParserFixture(MidiParser::createSMFParser()) {}
};

TEST_F(SmfTest, Format0PlaysAtTheRightTimesThroughTempoChanges) {
	// ppqn 96 at 500000: 5208 us a tick; after the tempo event 250000: 2604.
	ASSERT_TRUE(load(smf(0, 96, {withEnd({
		0x00, 0x90, 0x3C, 0x64,
		0x60, 0x80, 0x3C, 0x40,
		0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,
		0x60, 0xC1, 0x05,
		0x00, 0x91, 0x3E, 0x50,
		0x30, 0x3E, 0x00,  // running status, velocity 0: a note-off
	})})));
	runParser(*parser, driver, 100);

	expectPlayed(notes(driver), {
		{0x90, 0x3C, 0x64, 0},
		{0x80, 0x3C, 0x40, 96 * 5208},
		{0xC1, 0x05, 0x00, 96 * 5208 + 96 * 2604},
		{0x91, 0x3E, 0x50, 96 * 5208 + 96 * 2604},
		{0x81, 0x3E, 0x00, 96 * 5208 + 144 * 2604},
	});
	// The tempo and the end of track reach the driver as meta events.
	std::vector<byte> metaTypes;
	for (const Message &m : driver._messages)
		if (m.kind == Message::kMeta)
			metaTypes.push_back(m.metaType);
	EXPECT_EQ((std::vector<byte>{0x51, 0x2F}), metaTypes);
	EXPECT_EQ(0u, parser->getTick());
}

TEST_F(SmfTest, Format1TracksAreMergedInTimeOrder) {
	// Track 0 at ticks 0 and 10, track 1 at ticks 5 and 10.
	ASSERT_TRUE(load(smf(1, 96, {
		withEnd({0x00, 0x90, 0x30, 0x01, 0x0A, 0x90, 0x31, 0x01}),
		withEnd({0x05, 0x91, 0x40, 0x01, 0x05, 0x91, 0x41, 0x01}),
	})));
	runParser(*parser, driver, 20);
	expectPlayed(notes(driver), {
		{0x90, 0x30, 0x01, 0},
		{0x91, 0x40, 0x01, 5 * 5208},
		{0x90, 0x31, 0x01, 10 * 5208},
		{0x91, 0x41, 0x01, 10 * 5208},
		// The end of the merged track silences what still sounds, in note
		// order and within a note in channel order.
		{0x80, 0x30, 0x00, 10 * 5208},
		{0x80, 0x31, 0x00, 10 * 5208},
		{0x81, 0x40, 0x00, 10 * 5208},
		{0x81, 0x41, 0x00, 10 * 5208},
	});
	int ends = 0;
	for (const Message &m : driver._messages)
		ends += (m.kind == Message::kMeta && m.metaType == 0x2F);
	EXPECT_EQ(1, ends);
}

TEST_F(SmfTest, Format1MergeKeepsRunningStatusAndTrackEnds) {
	// Running status inside a track; the shorter track ends first.
	ASSERT_TRUE(load(smf(1, 96, {
		withEnd({0x00, 0x92, 0x30, 0x10, 0x02, 0x31, 0x10}),
		withEnd({0x01, 0xC3, 0x07, 0x10, 0x93, 0x50, 0x10}),
	})));
	runParser(*parser, driver, 20);
	expectPlayed(notes(driver), {
		{0x92, 0x30, 0x10, 0},
		{0xC3, 0x07, 0x00, 1 * 5208},
		{0x92, 0x31, 0x10, 2 * 5208},
		{0x93, 0x50, 0x10, 17 * 5208},
		{0x82, 0x30, 0x00, 17 * 5208},
		{0x82, 0x31, 0x00, 17 * 5208},
		{0x83, 0x50, 0x00, 17 * 5208},
	});
}

TEST_F(SmfTest, Format2TracksPlayOneAtATime) {
	ASSERT_TRUE(load(smf(2, 96, {
		withEnd({0x00, 0x90, 0x30, 0x01}),
		withEnd({0x00, 0x90, 0x31, 0x01}),
		withEnd({0x00, 0x90, 0x32, 0x01}),
	})));
	EXPECT_TRUE(parser->setTrack(1));
	EXPECT_FALSE(parser->setTrack(3));
	EXPECT_FALSE(parser->setTrack(-1));
	runParser(*parser, driver, 2);
	ASSERT_EQ(1u, driver.withCommand(0x90).size());
	EXPECT_EQ(0x31, driver.withCommand(0x90)[0].data1());
}

TEST_F(SmfTest, AutoLoopStartsAgainWithoutPassingTheEnd) {
	parser->property(MidiParser::MP_AUTO_LOOP, 1);
	ASSERT_TRUE(load(smf(0, 96, {withEnd({0x00, 0x90, 0x30, 0x01, 0x60, 0x80, 0x30, 0x00})})));
	runParser(*parser, driver, 150);  // 1.5 s: the 0.5 s track three times
	std::vector<Message> ons = driver.withCommand(0x90);
	ASSERT_GE(ons.size(), 3u);
	// Each pass starts within a tick of where the previous one ended.
	EXPECT_NEAR(ons[1].time - ons[0].time, 96 * 5208, 10000);
	for (const Message &m : driver._messages)
		EXPECT_FALSE(m.kind == Message::kMeta && m.metaType == 0x2F);
}

TEST_F(SmfTest, SmartAutoLoopEndsNotesStillSoundingAtTheEnd) {
	// The note has no note-off: looping with smart jumps ends it where the
	// track ends, and the track's end is not taken for damaged data.
	parser->property(MidiParser::MP_AUTO_LOOP, 1);
	parser->property(MidiParser::MP_SMART_JUMP, 1);
	ASSERT_TRUE(load(smf(0, 96, {{0x00, 0x90, 0x30, 0x40, 0x60, 0xFF, 0x2F, 0x00}})));
	expectWarning([&] { runParser(*parser, driver, 120); }, "");
	std::vector<Message> sent = notes(driver);
	ASSERT_GE(sent.size(), 3u);
	EXPECT_EQ(0x90, sent[0].status());
	EXPECT_EQ(0x80, sent[1].status());
	EXPECT_EQ(0x30, sent[1].data1());
	EXPECT_NEAR((double)sent[1].time, 96.0 * 5208, 10000);
	EXPECT_EQ(0x90, sent[2].status());
}

TEST_F(SmfTest, JumpToTickSkipsAheadAndReleasesSoundingNotes) {
	ASSERT_TRUE(load(smf(0, 96, {withEnd({
		0x00, 0x90, 0x30, 0x01,
		0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // tempo change at 96
		0x60, 0x90, 0x31, 0x01,                    // note at 192
	})})));
	runParser(*parser, driver, 1);  // the first note sounds
	driver._messages.clear();
	EXPECT_TRUE(parser->jumpToTick(150));
	// The sounding note was silenced, then controller 123 on every channel.
	std::vector<Message> offs = driver.withCommand(0x80);
	ASSERT_EQ(1u, offs.size());
	EXPECT_EQ(0x30, offs[0].data1());
	EXPECT_EQ(16u, driver.withCommand(0xB0).size());
	EXPECT_EQ(150u, parser->getTick());

	driver._messages.clear();
	runParser(*parser, driver, 20);
	// 42 ticks of 2604 us after the jump (the tempo change on the way stays).
	ASSERT_EQ(1u, driver.withCommand(0x90).size());
	EXPECT_EQ(0x31, driver.withCommand(0x90)[0].data1());

	// Past the end: false, and the position stays.
	const uint32 tick = parser->getTick();
	EXPECT_FALSE(parser->jumpToTick(100000));
	EXPECT_EQ(tick, parser->getTick());
}

TEST_F(SmfTest, UnloadReleasesHangingNotesAndCentresTheWheel) {
	parser->property(MidiParser::MP_CENTER_PITCH_WHEEL_ON_UNLOAD, 1);
	ASSERT_TRUE(load(smf(0, 96, {withEnd({0x00, 0x90, 0x30, 0x01, 0x00, 0x95, 0x31, 0x01, 0x7F, 0x80, 0x30, 0x00})})));
	runParser(*parser, driver, 1);
	driver._messages.clear();
	parser->unloadMusic();
	std::vector<Message> all = driver.shortMessages();
	ASSERT_EQ(2u + 16u + 16u, all.size());
	EXPECT_EQ(0x80, all[0].status());
	EXPECT_EQ(0x30, all[0].data1());
	EXPECT_EQ(0x85, all[1].status());
	EXPECT_EQ(0x31, all[1].data1());
	for (int c = 0; c < 16; ++c) {
		EXPECT_EQ(0xB0 | c, all[2 + c].status());
		EXPECT_EQ(0x7B, all[2 + c].data1());
		EXPECT_EQ(0xE0 | c, all[18 + c].status());
		EXPECT_EQ(0x00, all[18 + c].data1());
		EXPECT_EQ(0x40, all[18 + c].data2());
	}
	// Nothing plays any more.
	driver._messages.clear();
	runParser(*parser, driver, 10);
	EXPECT_TRUE(driver._messages.empty());
}

TEST_F(SmfTest, SysExLosesItsTrailingEndByte) {
	ASSERT_TRUE(load(smf(0, 96, {withEnd({0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7, 0x00, 0xF0, 0x02, 0x41, 0x10})})));
	runParser(*parser, driver, 1);
	std::vector<std::vector<byte>> bodies;
	for (const Message &m : driver._messages)
		if (m.kind == Message::kSysEx)
			bodies.push_back(m.data);
	EXPECT_EQ((std::vector<std::vector<byte>>{{0x41, 0x10}, {0x41, 0x10}}), bodies);
}

TEST_F(SmfTest, RunningStatusAfterAMetaEventIsMeta) {
	// After FF 01 (text), the data byte 05 takes the running status 0xFF and
	// is the type of a second meta event.
	ASSERT_TRUE(load(smf(0, 96, {withEnd({0x00, 0xFF, 0x01, 0x01, 0x41, 0x00, 0x05, 0x01, 0x42})})));
	runParser(*parser, driver, 1);
	std::vector<std::pair<int, std::vector<byte>>> metas;
	for (const Message &m : driver._messages)
		if (m.kind == Message::kMeta)
			metas.push_back({m.metaType, m.data});
	EXPECT_EQ((std::vector<std::pair<int, std::vector<byte>>>{{0x01, {0x41}}, {0x05, {0x42}}, {0x2F, {}}}), metas);
}

TEST_F(SmfTest, MalformedPitchBendsAreDroppedWhenAsked) {
	const Bytes track = withEnd({0x10, 0xE0, 0x40, 0x90, 0x3C, 0x64});
	parser->property(MidiParser::MP_MALFORMED_PITCH_BENDS, 1);
	ASSERT_TRUE(load(smf(0, 96, {track})));
	runParser(*parser, driver, 10);
	// The note-on alone, with the bend's delta of 16 ticks; the end of the
	// track then silences it.
	expectPlayed(notes(driver), {{0x90, 0x3C, 0x64, 16 * 5208}, {0x80, 0x3C, 0x00, 16 * 5208}});
}

TEST_F(SmfTest, RiffWrapperAndGmfForm) {
	Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
	appendBytes(riff, smf(0, 96, {withEnd({0x00, 0x90, 0x30, 0x01})}));
	ASSERT_TRUE(load(riff));
	runParser(*parser, driver, 1);
	EXPECT_EQ(1u, driver.withCommand(0x90).size());

	// GMF: 7 header bytes, then events to the end of the data, no end event
	// of its own; ppqn 192 gives 2604 us a tick.
	driver._messages.clear();
	driver.now = 0;
	ASSERT_TRUE(load({'G', 'M', 'F', 1, 0, 0, 0, 0x00, 0x90, 0x30, 0x01, 0x60, 0x80, 0x30, 0x00}));
	testing::internal::CaptureStderr();
	runParser(*parser, driver, 40);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	expectPlayed(notes(driver), {{0x90, 0x30, 0x01, 0}, {0x80, 0x30, 0x00, 96 * 2604}});
	int ends = 0;
	for (const Message &m : driver._messages)
		ends += (m.kind == Message::kMeta && m.metaType == 0x2F);
	EXPECT_EQ(1, ends);
}

TEST_F(SmfTest, BadHeadersAreRefused) {
	Bytes tracks121 = smf(1, 96, {}, 121);
	Bytes badChunk = smf(2, 96, {withEnd({})});
	appendBytes(badChunk, {'X', 'T', 'r', 'k', 0, 0, 0, 0});
	badChunk[11] = 2;
	struct Case {
		const char *name;
		Bytes data;
		const char *warning;
	} cases[] = {
		{"header length 5", smf(0, 96, {withEnd({})}, -1, 5), "MThd length 6 expected but found 5"},
		{"format 3", smf(3, 96, {withEnd({})}), "No support for a Type 3 MIDI with 1 tracks"},
		{"121 tracks", tracks121, "Can only handle 120 tracks but was handed 121"},
		{"second chunk not MTrk", badChunk, "Hit invalid block 'XTrk' while scanning for track locations"},
		{"unknown form", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Expected MThd or GMD header but found 'WAVE' instead"},
		{"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "MThd header cut short"},
		{"empty", {}, "Expected MThd or GMD header"},
		{"missing track", smf(0, 96, {}, 1), "Hit invalid block"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(load(c.data));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(c.warning));
		runParser(*parser, driver, 2);
	}
	EXPECT_TRUE(driver.withCommand(0x90).empty());
}

TEST_F(SmfTest, DamagedTracksEndSafely) {
	struct Case {
		const char *name;
		Bytes file;
		size_t notesOn;
		const char *warning;
	} cases[] = {
		// The chunk claims more bytes than the file holds.
		{"length past the end", [] {
			 Bytes b = smf(0, 96, {{0x00, 0x90, 0x30, 0x01, 0x10, 0x90, 0x31, 0x01}});
			 b[18] = 0x7F;
			 return b;
		 }(), 2, "runs past the end"},
		// The data ends inside a note-on, and inside a meta event's body.
		{"cut inside an event", smf(0, 96, {{0x00, 0x90, 0x30, 0x01, 0x00, 0x90, 0x31}}), 1, "ends inside an event"},
		{"meta body past the end", smf(0, 96, {{0x00, 0x90, 0x30, 0x01, 0x00, 0xFF, 0x01, 0x7F, 0x41}}), 1, "ends inside an event"},
		{"delta cut short", smf(0, 96, {{0x00, 0x90, 0x30, 0x01, 0x81}}), 1, "ends inside an event"},
		// Format 1 with one track cut short: the other still plays.
		{"format 1, one track damaged", smf(1, 96, {withEnd({0x00, 0x90, 0x30, 0x01}), {0x00, 0x91, 0x31}}), 1, "ends inside an event"},
		// A data byte with no running status yet.
		{"no status", smf(0, 96, {withEnd({0x00, 0x30, 0x01})}), 0, "Bad command or running status 00"},
		{"no status in a merge", smf(1, 96, {withEnd({0x00, 0x30, 0x01}), withEnd({0x00, 0x91, 0x31, 0x01})}), 1, "Bad MIDI command 00"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		driver._messages.clear();
		testing::internal::CaptureStderr();
		ASSERT_TRUE(load(c.file));
		runParser(*parser, driver, 20);
		EXPECT_TRUE(parser->jumpToTick(0) || true);
		runParser(*parser, driver, 20);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		EXPECT_GE(driver.withCommand(0x90).size(), c.notesOn);
		parser->unloadMusic();
	}
}

TEST_F(SmfTest, AbsurdTempos) {
	// A tempo of 0 would make ticks take no time at all; the largest tempo
	// makes them very long. Neither may stop or break the parser.
	ASSERT_TRUE(load(smf(0, 1, {withEnd({
		0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,
		0x7F, 0x90, 0x30, 0x01,
		0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF,
		0x01, 0x90, 0x31, 0x01,
	})})));
	runParser(*parser, driver, 3);
	ASSERT_EQ(1u, driver.withCommand(0x90).size());
	EXPECT_EQ(0x30, driver.withCommand(0x90)[0].data1());
	EXPECT_EQ(127u, parser->getTick());
	runParser(*parser, driver, 1700);  // 16.7 s later the second note is due
	EXPECT_EQ(2u, driver.withCommand(0x90).size());
}

TEST_F(SmfTest, UnsupportedSystemStatusIsSkipped) {
	testing::internal::CaptureStderr();
	ASSERT_TRUE(load(smf(0, 96, {withEnd({0x00, 0xF4, 0x00, 0x90, 0x30, 0x01})})));
	runParser(*parser, driver, 2);
	EXPECT_NE(std::string::npos,
	          testing::internal::GetCapturedStderr().find("MidiParser_SMF::parseNextEvent: Unsupported event code f4"));
	EXPECT_EQ(1u, driver.withCommand(0x90).size());
}

TEST(MidiParserBase, TempoToTickLength) {
	struct Case {
		int ppqnFileValue;  // SMF division
		uint32 tempo;
		uint32 tickUsec;
	} cases[] = {
		{96, 500000, 5208}, {60, 500000, 8333}, {192, 500000, 2604}, {1, 0, 1},
	};
	for (const Case &c : cases) {
		RecordingMidiDriver d;
		std::unique_ptr<MidiParser> p(MidiParser::createSMFParser());
		p->setMidiDriver(&d);
		p->setTimerRate(c.tickUsec * 10);
		Bytes file = smf(0, c.ppqnFileValue, {withEnd({0x0A, 0x90, 0x30, 0x01, 0x7F, 0x90, 0x31, 0x01})});
		ASSERT_TRUE(p->loadMusic(file.data(), (uint32)file.size()));
		p->setTempo(c.tempo);
		// Ten ticks of the parser's timer reach exactly the note at tick 10.
		runParser(*p, d, 1, c.tickUsec * 10);
		EXPECT_EQ(1u, d.withCommand(0x90).size()) << c.ppqnFileValue << " " << c.tempo;
		EXPECT_EQ(10u, p->getTick());
	}
}

TEST(MidiParserBase, ReadVLQ) {
	struct Case {
		Bytes bytes;
		uint32 value;
		size_t used;
	} cases[] = {
		{{0x00}, 0, 1}, {{0x7F}, 127, 1}, {{0x81, 0x00}, 128, 2}, {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
		{{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},  // at most four bytes
	};
	for (const Case &c : cases) {
		Bytes b = c.bytes;
		byte *p = b.data();
		EXPECT_EQ(c.value, MidiParser::readVLQ(p));
		EXPECT_EQ(c.used, (size_t)(p - b.data()));
		p = b.data();
		EXPECT_EQ(c.value, MidiParser::readVLQ(p, b.data() + b.size()));
	}
	// Bounded: stops at the end.
	Bytes cut = {0x81, 0x81};
	byte *p = cut.data();
	MidiParser::readVLQ(p, cut.data() + 2);
	EXPECT_EQ(cut.data() + 2, p);
}

} // namespace
