#ifndef TEST_SUPPORT_RECORDING_MIDI_DRIVER_H
#define TEST_SUPPORT_RECORDING_MIDI_DRIVER_H

// A MidiDriver that records what it is sent, and a clock that runs a
// MidiParser's ticks by hand, for tests of the parsers and of code that
// drives MIDI.
//
//   RecordingMidiDriver driver;
//   parser->setMidiDriver(&driver);
//   parser->setTimerRate(10000);
//   runParser(*parser, driver, 100);   // 100 ticks = 1 s; each message
//                                      // carries the end of its tick

#include "common/system.h"
#include "sound/midiparser.h"
#include "sound/mididrv.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingMidiDriver : public MidiDriver {
public:
	struct Message {
		enum Kind { kShort, kSysEx, kMeta } kind;
		uint32 time;  // microseconds: the end of the tick that sent it
		uint32 packed;  // short messages
		byte metaType;
		std::vector<byte> data;  // sysEx and meta bodies

		byte status() const { return packed & 0xFF; }
		byte data1() const { return (packed >> 8) & 0xFF; }
		byte data2() const { return (packed >> 16) & 0xFF; }
	};

	int open() override { return 0; }
	void close() override {}
	void send(uint32 b) override { _messages.push_back(Message{Message::kShort, now, b, 0, {}}); }
	void sysEx(const byte *msg, uint16 length) override {
		_messages.push_back(Message{Message::kSysEx, now, 0, 0, std::vector<byte>(msg, msg + length)});
	}
	void metaEvent(byte type, byte *data, uint16 length) override {
		_messages.push_back(
			Message{Message::kMeta, now, 0, type, data ? std::vector<byte>(data, data + length) : std::vector<byte>()});
	}
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	// Without provideChannels the driver hands out no channels, as a driver
	// that only takes messages whole; with it, channels whose messages are
	// recorded too, with the channel's own number (9 the percussion one).
	MidiChannel *allocateChannel() override {
		for (int i = 0; provideChannels && i < 16; i++) {
			if (i != 9 && !_channels[i].allocated) {
				_channels[i].allocated = true;
				return &_channels[i];
			}
		}
		return nullptr;
	}
	MidiChannel *getPercussionChannel() override { return provideChannels ? &_channels[9] : nullptr; }

	// Short messages only, in order.
	std::vector<Message> shortMessages() const {
		std::vector<Message> out;
		for (const Message &m : _messages)
			if (m.kind == Message::kShort)
				out.push_back(m);
		return out;
	}
	// Short messages with this command nibble (0x80, 0x90, ...).
	std::vector<Message> withCommand(byte command) const {
		std::vector<Message> out;
		for (const Message &m : _messages)
			if (m.kind == Message::kShort && (m.status() & 0xF0) == command)
				out.push_back(m);
		return out;
	}

	// Note-ons that sound (velocity above 0).
	int noteOns() const {
		int n = 0;
		for (const Message &m : withCommand(0x90))
			n += m.data2() != 0;
		return n;
	}
	// The values sent to one controller (7: channel volume), in order.
	std::vector<int> controllerValues(byte controller) const {
		std::vector<int> out;
		for (const Message &m : withCommand(0xB0))
			if (m.data1() == controller)
				out.push_back(m.data2());
		return out;
	}
	std::vector<int> programs() const {
		std::vector<int> out;
		for (const Message &m : withCommand(0xC0))
			out.push_back(m.data1());
		return out;
	}

	std::vector<Message> _messages;
	uint32 now = 0;
	bool provideChannels = false;

private:
	class Channel : public MidiChannel {
	public:
		RecordingMidiDriver *owner = nullptr;
		byte number = 0;
		bool allocated = false;
		MidiDriver *getDriver() override { return owner; }
		byte getNumber() override { return number; }
		void release() override { allocated = false; }
		void send(uint32 b) override { owner->send((b & ~0x0Fu) | number); }
		void noteOff(byte note) override { send(0x80 | (note << 8)); }
		void noteOn(byte note, byte velocity) override { send(0x90 | (note << 8) | (velocity << 16)); }
		void programChange(byte program) override { send(0xC0 | (program << 8)); }
		void pitchBend(int16 bend) override { send(0xE0 | (((bend + 0x2000) & 0x7F) << 8) | ((((bend + 0x2000) >> 7) & 0x7F) << 16)); }
		void controlChange(byte control, byte value) override { send(0xB0 | (control << 8) | (value << 16)); }
		void setPitchBendRange(byte) override {}
		void setCustomInstrument(uint32, const byte *) override {}
	};

	struct ChannelSet {
		Channel channels[16];
		explicit ChannelSet(RecordingMidiDriver *owner) {
			for (int i = 0; i < 16; i++) {
				channels[i].owner = owner;
				channels[i].number = (byte)i;
			}
		}
		Channel &operator[](int i) { return channels[i]; }
	};

	ChannelSet _channels{ this };
};

// A recording driver with channels to hand out and its timer on the
// system's timer manager, as a device's driver has: the music plays as the
// system's timers are ticked.
class TimedRecordingMidiDriver : public RecordingMidiDriver {
public:
	TimedRecordingMidiDriver() { provideChannels = true; }
	~TimedRecordingMidiDriver() override { setTimerCallback(nullptr, nullptr); }
	void setTimerCallback(void *param, Common::TimerManager::TimerProc proc) override {
		Common::TimerManager *timer = g_system->getTimerManager();
		if (_proc)
			timer->removeTimerProc(_proc);
		_proc = proc;
		if (proc)
			timer->installTimerProc(proc, getBaseTempo(), param);
	}

private:
	Common::TimerManager::TimerProc _proc = nullptr;
};

// Calls onTimer ticks times; the driver's clock holds the end of each tick
// (the parser sends an event in the tick whose span holds its time).
inline void runParser(MidiParser &parser, RecordingMidiDriver &driver, int ticks, uint32 rate = 10000) {
	for (int i = 0; i < ticks; ++i) {
		driver.now += rate;
		parser.onTimer();
	}
}

// Runs action and checks what it wrote to standard error: a message that
// contains warning, or nothing at all when warning is empty.
inline void expectWarning(const std::function<void()> &action, const char *warning) {
	testing::internal::CaptureStderr();
	action();
	const std::string err = testing::internal::GetCapturedStderr();
	if (*warning)
		EXPECT_NE(std::string::npos, err.find(warning)) << err;
	else
		EXPECT_EQ("", err);
}

// Big-endian chunk lengths and byte appends for hand-built music files.
inline void appendBE32(std::vector<byte> &b, uint32 v) {
	for (int s = 24; s >= 0; s -= 8)
		b.push_back((v >> s) & 0xFF);
}

inline void appendBytes(std::vector<byte> &b, const std::vector<byte> &more) {
	b.insert(b.end(), more.begin(), more.end());
}

// A parser of one format on a recording driver at a 10 ms timer rate; load
// keeps the file alive (and writable) for the parser.
class MidiParserFixture : public testing::Test {
protected:
	explicit MidiParserFixture(MidiParser *p) : parser(p) {
		parser->setMidiDriver(&driver);
		parser->setTimerRate(10000);
	}
	bool load(const std::vector<byte> &b) {
		data = b;
		return parser->loadMusic(data.data(), (uint32)data.size());
	}

	RecordingMidiDriver driver;
	std::unique_ptr<MidiParser> parser;
	std::vector<byte> data;
};

#endif
