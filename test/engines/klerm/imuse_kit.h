#ifndef TEST_ENGINES_KLERM_IMUSE_KIT_H
#define TEST_ENGINES_KLERM_IMUSE_KIT_H

// The MIDI music engine on its own for benchmarks and fuzz harnesses: a
// device that hands out its 16 channels and counts what it is sent, and a
// sound table of hand-made blocks. Holds no GoogleTest.
//
//   KlermTest::ImuseBench rig(system);          // a TestSystem made first
//   rig.add(1, KlermTest::midiDeviceBlock("ROL ", song));
//   rig.engine->startSound(1);
//   rig.engine->on_timer(rig.device);          // one driver tick

#include "common/endian.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "sound/mididrv.h"

#include <map>
#include <vector>

class OSystem;

namespace KlermTest {

class CountingMidiDriver : public MidiDriver {
public:
	CountingMidiDriver() {
		for (int i = 0; i < 16; i++) {
			_channels[i].owner = this;
			_channels[i].number = (byte)i;
		}
	}
	int open() override { return 0; }
	void close() override {}
	void send(uint32) override { messages++; }
	void sysEx(const byte *, uint16) override { messages++; }
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	MidiChannel *allocateChannel() override {
		for (int i = 0; i < 16; i++) {
			if (i != 9 && !_channels[i].allocated) {
				_channels[i].allocated = true;
				return &_channels[i];
			}
		}
		return nullptr;
	}
	MidiChannel *getPercussionChannel() override { return &_channels[9]; }

	unsigned long messages = 0;

private:
	class Channel : public MidiChannel {
	public:
		CountingMidiDriver *owner = nullptr;
		byte number = 0;
		bool allocated = false;
		MidiDriver *getDriver() override { return owner; }
		byte getNumber() override { return number; }
		void release() override { allocated = false; }
		void send(uint32 b) override { owner->send(b); }
		void noteOff(byte) override { owner->messages++; }
		void noteOn(byte, byte) override { owner->messages++; }
		void programChange(byte) override { owner->messages++; }
		void pitchBend(int16) override { owner->messages++; }
		void controlChange(byte, byte) override { owner->messages++; }
		void setPitchBendRange(byte) override {}
		void setCustomInstrument(uint32, const byte *) override {}
	};
	Channel _channels[16];
};

// The engine over a counting device (the engine owns it) and a table of
// sounds laid out as the engine's store keeps them.
struct ImuseBench {
	// The device: a counting one unless another is given.
	CountingMidiDriver *device;
	Klerm::IMuseInternal *engine;
	std::map<int, std::vector<byte>> blocks;
	byte *table[64] = {};

	explicit ImuseBench(OSystem *system, int gameId = 10, MidiDriver *driver = nullptr)
		: device(driver ? nullptr : new CountingMidiDriver) {
		engine = static_cast<Klerm::IMuseInternal *>(
			Klerm::IMuse::create(system, driver ? driver : device, nullptr));
		engine->setBase(table, (int)(sizeof(table) / sizeof(table[0])));
		engine->addSysexHandler(0x7D, gameId == 12 ? &Klerm::sysexHandlerTriggers : &Klerm::sysexHandler);
		engine->property(Klerm::IMuse::PROP_GAME_ID, gameId);
		engine->setMusicVolume(255);
	}
	~ImuseBench() {
		engine->terminate();
		delete engine;
	}
	ImuseBench(const ImuseBench &) = delete;
	ImuseBench &operator=(const ImuseBench &) = delete;

	void add(int sound, const std::vector<byte> &data) {
		std::vector<byte> &b = blocks[sound];
		b.resize(4);
		WRITE_LE_UINT32(&b[0], (uint32)data.size());
		b.insert(b.end(), data.begin(), data.end());
		table[sound] = &b[0];
	}
};

} // End of namespace KlermTest

#endif
