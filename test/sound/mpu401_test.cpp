/*
 * Checks the MIDI port driver base class through a subclass that stores each packed message
 * instead of sending it, so expectations can compare exact 32-bit words. Channels are allocated
 * from the driver and write back through its send method, which is how their calls end up in the
 * recorded list. Timer tests advance a simulated clock by hand and count callbacks. The last test
 * puts the null driver through the same interface and lets its timer run a MIDI parser.
 */
#include "sound/mpu401.h"

#include "sound/midiparser.h"

#include "test/support/recording_midi_driver.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A port driver that records what the base sends.
class RecordingPort : public MidiDriver_MPU401 {
public:
	int open() override { return 0; }
	void send(uint32 b) override { sent.push_back(b); }
	void setCustomInstrument(byte channel, uint32 type, const byte *instr) override {
		instruments.push_back({channel, type});
	}
	std::vector<uint32> sent;
	std::vector<std::pair<int, uint32>> instruments;
};

// Nothing is released here, so the loop ends only when the driver returns null, and the driver is
// left with no free channel.
std::vector<int> allocateAll(MidiDriver &d) {
	std::vector<int> numbers;
	while (MidiChannel *c = d.allocateChannel())
		numbers.push_back(c->getNumber());
	return numbers;
}

TEST(Mpu401, ChannelAllocationUnderTheMask) {
	RecordingPort d;
	EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}), allocateAll(d));

	RecordingPort masked;
	// 0x03FE sets bits 1 to 9. Bit 9 is the percussion channel, which is not handed out, so 1 to 8
	// remain.
	EXPECT_EQ(1u, masked.property(MidiDriver::PROP_CHANNEL_MASK, 0x03FE));
	EXPECT_EQ(0u, masked.property(2, 1));
	EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), allocateAll(masked));

	// A released channel comes back before any higher one.
	RecordingPort again;
	again.property(MidiDriver::PROP_CHANNEL_MASK, 0x03FE);
	std::vector<MidiChannel *> got;
	for (int i = 0; i < 5; ++i)
		got.push_back(again.allocateChannel());
	// The five allocations gave channels 1 to 5, so index 3 is channel 4. Channel 5 is still held,
	// which makes 6 the next after 4.
	got[3]->release();  // channel 4
	EXPECT_EQ(4, again.allocateChannel()->getNumber());
	EXPECT_EQ(6, again.allocateChannel()->getNumber());

	// The percussion channel is 9 whatever the mask says.
	EXPECT_EQ(9, masked.getPercussionChannel()->getNumber());
	EXPECT_EQ(&masked, masked.getPercussionChannel()->getDriver());
}

TEST(Mpu401, ChannelsPackTheirMessages) {
	RecordingPort d;
	MidiChannel *c5 = nullptr;
	for (int i = 0; i <= 5; ++i)
		c5 = d.allocateChannel();
	ASSERT_EQ(5, c5->getNumber());

	c5->send(0x00403C9F);  // channel bits 0x0F become 5
	c5->noteOn(60, 100);
	c5->noteOff(60);
	c5->programChange(7);
	c5->controlChange(7, 90);
	// The signed bend is offset by 8192 and split into two 7-bit halves, low half first: -8192
	// gives 00 00, 0 gives 00 40 and 8191 gives 7F 7F.
	c5->pitchBend(-8192);
	c5->pitchBend(0);
	c5->pitchBend(8191);
	c5->setVolume(33);
	c5->allNotesOff();
	// The status is the lowest byte, followed by the data bytes: noteOn(60, 100) is 0x95, 0x3C,
	// 0x64, hence 0x00643C95.
	EXPECT_EQ((std::vector<uint32>{0x00403C95, 0x00643C95, 0x00003C85, 0x000007C5, 0x005A07B5, 0x000000E5,
	                               0x004000E5, 0x007F7FE5, 0x002107B5, 0x00007BB5}),
	          d.sent);

	d.sent.clear();
	c5->setPitchBendRange(2);
	ASSERT_EQ(6u, d.sent.size());
	// The third message is controller 6, data entry, carrying the range of 2 semitones.
	EXPECT_EQ(0x0002'06B5u, d.sent[2]);
	const byte instr[4] = {1, 2, 3, 4};
	c5->setCustomInstrument(0x41444C20, instr);
	ASSERT_EQ(1u, d.instruments.size());
	EXPECT_EQ(5, d.instruments[0].first);
}

TEST(Mpu401, CloseSilencesAllSixteenChannels) {
	TestSystem system;
	RecordingPort d;
	d.close();
	ASSERT_EQ(16u, d.sent.size());
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ((uint32)(0x7BB0 | i), d.sent[i]);
	d.close();
	EXPECT_EQ(32u, d.sent.size());
}

int g_firstCalls = 0, g_secondCalls = 0;
void firstProc(void *param) {
	++g_firstCalls;
	EXPECT_EQ((void *)&g_firstCalls, param);
}
void secondProc(void *) {
	++g_secondCalls;
}

TEST(Mpu401, TimerCallbackEveryTenMilliseconds) {
	TestSystem system;
	g_firstCalls = g_secondCalls = 0;
	{
		RecordingPort d;
		EXPECT_EQ(10000u, d.getBaseTempo());
		d.setTimerCallback(&g_firstCalls, firstProc);
		// The first call may wait up to one period after installation.
		system.tickTimers(100);
		EXPECT_NEAR(10, g_firstCalls, 1);
		const int first = g_firstCalls;

		// A second callback while one is installed changes nothing.
		d.setTimerCallback(nullptr, secondProc);
		// The timer's phase is settled by now, so 30 ms must give exactly three more calls,
		// without the tolerance used above.
		system.tickTimers(30);
		EXPECT_EQ(first + 3, g_firstCalls);
		EXPECT_EQ(0, g_secondCalls);

		// Null first, then the new one takes over.
		d.setTimerCallback(nullptr, nullptr);
		d.setTimerCallback(nullptr, secondProc);
		system.tickTimers(100);
		EXPECT_EQ(first + 3, g_firstCalls);
		EXPECT_NEAR(10, g_secondCalls, 1);
		const int second = g_secondCalls;

		// Closing removes it.
		d.close();
		system.tickTimers(50);
		EXPECT_EQ(second, g_secondCalls);
	}
}

TEST(NullDriver, TakesEverythingSilently) {
	TestSystem system;
	std::unique_ptr<MidiDriver> d(createNullMidiDriver());
	EXPECT_EQ(0, d->open());
	MidiChannel *c = d->allocateChannel();
	ASSERT_TRUE(c != nullptr);
	c->noteOn(60, 100);
	c->pitchBend(100);
	c->setPitchBendRange(12);
	d->send(0x00643C90);
	const byte body[3] = {0x41, 0x10, 0x42};
	d->sysEx(body, 3);
	d->metaEvent(0x51, nullptr, 0);
	d->setCustomInstrument(0, 0, body);
	EXPECT_EQ(0u, d->property(99, 1));

	// A parser driven by its 10 ms callback runs at the normal pace.
	std::vector<byte> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
	                          'M', 'T', 'r', 'k', 0, 0, 0, 12,
	                          0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
	// At 96 ticks a beat and the default 500 ms beat, the note ends after 500 ms: 200 ms falls
	// inside it, 600 ms beyond the end.
	std::unique_ptr<MidiParser> parser(MidiParser::createSMFParser());
	parser->setMidiDriver(d.get());
	parser->setTimerRate(d->getBaseTempo());
	ASSERT_TRUE(parser->loadMusic(file.data(), (uint32)file.size()));
	d->setTimerCallback(parser.get(), [](void *p) { ((MidiParser *)p)->onTimer(); });
	system.tickTimers(200);
	EXPECT_GT(parser->getTick(), 0u);
	system.tickTimers(400);
	EXPECT_EQ(0u, parser->getTick());  // ended
	d->close();
	d->close();
}

} // namespace
