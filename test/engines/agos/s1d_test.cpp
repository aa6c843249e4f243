// The S1D songs of the PC Elvira games: deltas in little-endian groups,
// events without a delta after a low event byte, programs with their
// spare byte, the end of the song, and songs cut short.

#include <gtest/gtest.h>

#include "engines/agos/midiparser_s1d.h"
#include "test/support/recording_midi_driver.h"

#include <vector>

namespace {

std::vector<byte> song(const std::vector<byte> &events) {
	std::vector<byte> data = { 0xFC, 0, 0, 0 };
	data.reserve(events.size() + 4);
	data.insert(data.end(), events.begin(), events.end());
	return data;
}

TEST(AgosS1DTest, EventsComeAtTheirTicks) {
	// Delta 5, 0x19 = note on channel 9 (no delta after it), program 0x10 on
	// channel 3 with its spare byte, delta 81 01 = 129 ticks, note off, end.
	std::vector<byte> data = song({ 0x05, 0x19, 0x3C, 0x7F, 0xC3, 0x10, 0x55, 0x81, 0x01, 0x89, 0x3C, 0x00, 0xFC });
	RecordingMidiDriver driver;
	AGOS::MidiParser_S1D parser;
	parser.setMidiDriver(&driver);
	parser.setTimerRate(10000);
	ASSERT_TRUE(parser.loadMusic(data.data(), (uint32)data.size()));
	runParser(parser, driver, 150);
	const std::vector<RecordingMidiDriver::Message> on = driver.withCommand(0x90);
	const std::vector<RecordingMidiDriver::Message> program = driver.withCommand(0xC0);
	const std::vector<RecordingMidiDriver::Message> off = driver.withCommand(0x80);
	ASSERT_EQ(1u, on.size());
	EXPECT_EQ(0x99, on[0].status());
	EXPECT_EQ(0x3C, on[0].data1());
	EXPECT_EQ(0x7F, on[0].data2());
	ASSERT_EQ(1u, program.size());
	EXPECT_EQ(0xC3, program[0].status());
	EXPECT_EQ(0x10, program[0].data1());
	EXPECT_EQ(on[0].time, program[0].time);
	ASSERT_FALSE(off.empty());
	// 129 ticks of 666667 / 96 microseconds after the note came on.
	const double ms = (off[0].time - on[0].time) / 1000.0;
	EXPECT_NEAR(129 * 666.667 / 96, ms, 20);
	EXPECT_EQ(0x89, off[0].status());
}

TEST(AgosS1DTest, ASongCutShortEndsWithoutReadingPastIt) {
	const std::vector<std::vector<byte>> cases = {
		song({ 0x05, 0x99, 0x3C }),
		song({ 0x85, 0x81, 0x81, 0x81 }),
		song({ 0x00, 0xFF, 0x01, 0x7F }),
		song({}),
	};
	for (const std::vector<byte> &c : cases) {
		// The data sit alone in their buffer, so a read past them shows.
		std::vector<byte> data(c);
		RecordingMidiDriver driver;
		AGOS::MidiParser_S1D parser;
		parser.setMidiDriver(&driver);
		parser.setTimerRate(10000);
		ASSERT_TRUE(parser.loadMusic(data.data(), (uint32)data.size()));
		runParser(parser, driver, 50);
		EXPECT_TRUE(driver.withCommand(0x90).empty());
	}
}

} // namespace
