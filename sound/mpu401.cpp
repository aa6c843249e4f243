/*
 * Packs channel calls into MIDI short messages, with the status byte lowest, then the first and
 * second data bytes, and hands them to the owner's send(), which a concrete driver supplies. The
 * constructor binds each channel to its number, so the channels can be used at once. The stored
 * timer callback doubles as the key for removing it again.
 */
#include "sound/mpu401.h"

#include "common/system.h"
#include "common/timer.h"

MidiDriver *MidiChannel_MPU401::getDriver() {
	return _owner;
}

void MidiChannel_MPU401::init(MidiDriver_MPU401 *owner, byte channel) {
	_owner = owner;
	_channel = channel;
	_allocated = false;
}

bool MidiChannel_MPU401::allocate() {
	if (_allocated)
		return false;
	_allocated = true;
	return true;
}

void MidiChannel_MPU401::send(uint32 b) {
	// The low nibble of b is replaced, so a message built for another channel still goes out on
	// this one.
	_owner->send((b & 0xFFFFFFF0) | (_channel & 0x0F));
}

void MidiChannel_MPU401::noteOff(byte note) {
	_owner->send(0x80 | _channel | ((uint32)note << 8));
}

void MidiChannel_MPU401::noteOn(byte note, byte velocity) {
	_owner->send(0x90 | _channel | ((uint32)note << 8) | ((uint32)velocity << 16));
}

void MidiChannel_MPU401::programChange(byte program) {
	_owner->send(0xC0 | _channel | ((uint32)program << 8));
}

void MidiChannel_MPU401::pitchBend(int16 bend) {
	// Shifts the signed bend to 0..0x3FFF and splits it into 7-bit halves: bend 0 gives 0x2000,
	// sent as data bytes 0x00 and 0x40.
	const uint32 v = (uint32)(bend + 0x2000);
	_owner->send(0xE0 | _channel | ((v & 0x7F) << 8) | (((v >> 7) & 0x7F) << 16));
}

void MidiChannel_MPU401::controlChange(byte control, byte value) {
	_owner->send(0xB0 | _channel | ((uint32)control << 8) | ((uint32)value << 16));
}

void MidiChannel_MPU401::setPitchBendRange(byte range) {
	_owner->setPitchBendRange(_channel, range);
}

void MidiChannel_MPU401::setCustomInstrument(uint32 type, const byte *instr) {
	_owner->setCustomInstrument(_channel, type, instr);
}

MidiDriver_MPU401::MidiDriver_MPU401() : _timerProc(0), _channelMask(0xFFFF) {
	for (int i = 0; i < 16; ++i)
		_midiChannels[i].init(this, (byte)i);
}

void MidiDriver_MPU401::close() {
	// The callback goes first, so that it cannot start notes after the silencing messages.
	if (_timerProc) {
		g_system->getTimerManager()->removeTimerProc(_timerProc);
		_timerProc = 0;
	}
	for (int i = 0; i < 16; ++i)
		send(0x7BB0 | i);
}

uint32 MidiDriver_MPU401::property(int prop, uint32 param) {
	if (prop == PROP_CHANNEL_MASK) {
		_channelMask = (uint16)(param & 0xFFFF);
		return 1;
	}
	return 0;
}

void MidiDriver_MPU401::setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) {
	if (timerProc && _timerProc)
		return;
	if (_timerProc)
		g_system->getTimerManager()->removeTimerProc(_timerProc);
	_timerProc = timerProc;
	if (timerProc)
		g_system->getTimerManager()->installTimerProc(timerProc, 10000, timerParam);
}

MidiChannel *MidiDriver_MPU401::allocateChannel() {
	for (int i = 0; i < 16; ++i) {
		if (i == 9)
			continue;
		// The mask is tested first, because allocate() would mark a masked channel as taken.
		if ((_channelMask & (1 << i)) && _midiChannels[i].allocate())
			return &_midiChannels[i];
	}
	return 0;
}

MidiDriver *createNullMidiDriver() {
	return new MidiDriver_NULL();
}
