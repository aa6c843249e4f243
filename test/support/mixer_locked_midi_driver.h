#ifndef TEST_SUPPORT_MIXER_LOCKED_MIDI_DRIVER_H
#define TEST_SUPPORT_MIXER_LOCKED_MIDI_DRIVER_H

// A MIDI driver as the mixer plays an emulated one: the mixer runs the
// driver's timer with its own lock held, and closing the driver stops its
// mixer channel, which takes that lock. For tests that a music player
// ends without waiting for the mixer's lock while holding its own, which
// the timer waits for.
//
//   MixerLockedMidiDriver driver;
//   player.setDriver(&driver);
//   player.open();
//   endWhileMixing(driver, MixerLockedMidiDriver::kClosing, [&] { player.close(); });
//   // a player that closes the driver under its own lock hangs here

#include "test/support/recording_midi_driver.h"

#include <functional>
#include <future>
#include <mutex>
#include <thread>

class MixerLockedMidiDriver : public RecordingMidiDriver {
public:
	// When the mixer's thread runs the timer: once the timer is taken back
	// (set to none), or once the driver begins to close.
	enum Moment { kTimerTakenBack, kClosing };

	std::mutex mixerLock;
	void *timerParam = nullptr;
	Common::TimerManager::TimerProc timerProc = nullptr;

	void setTimerCallback(void *param, Common::TimerManager::TimerProc proc) override {
		if (proc) {
			timerParam = param;
			timerProc = proc;
		} else if (timerProc) {
			tell(kTimerTakenBack);
		}
	}
	void close() override {
		tell(kClosing);
		std::lock_guard<std::mutex> lock(mixerLock);
	}

	std::future<void> when(Moment moment) { return _moments[moment].get_future(); }

private:
	void tell(Moment moment) {
		if (!_told[moment]) {
			_told[moment] = true;
			_moments[moment].set_value();
		}
	}

	std::promise<void> _moments[2];
	bool _told[2] = {};
};

// Runs end() while the mixer's thread, inside the mixer's lock, runs the
// driver's timer at the moment given. The driver may be gone once end()
// returns; the timer is taken from it before.
inline void endWhileMixing(MixerLockedMidiDriver &driver, MixerLockedMidiDriver::Moment moment,
                           const std::function<void()> &end) {
	std::future<void> at = driver.when(moment);
	void *param = driver.timerParam;
	Common::TimerManager::TimerProc proc = driver.timerProc;
	std::mutex &mixerLock = driver.mixerLock;
	std::promise<void> mixing;
	std::thread mixer([&] {
		std::lock_guard<std::mutex> lock(mixerLock);
		mixing.set_value();
		at.wait();
		proc(param);
	});
	mixing.get_future().wait();
	end();
	mixer.join();
}

#endif
