// Cost of the rate converters and of a mix pass, per output frame at
// 44100 Hz, for 11025 and 22050 Hz input and 1, 8 and 16 channels:
//   bench_sound_mixer --benchmark_min_time=0.2

#include "common/system.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "sound/rate.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

const uint kOutputRate = 44100;
const uint kFramesPerPass = 1024;

// Just enough of a platform for the mixer: a rate, a clock, mutexes.
class BenchSystem : public OSystem {
public:
	BenchSystem() : _previous(g_system) { g_system = this; }
	~BenchSystem() { g_system = _previous; }

	const GraphicsMode *getSupportedGraphicsModes() const { return kModes; }
	int getDefaultGraphicsMode() const { return 0; }
	bool setGraphicsMode(int mode) { return mode == 0; }
	int getGraphicsMode() const { return 0; }
	void initSize(uint width, uint height) {}
	int16 getHeight() { return 200; }
	int16 getWidth() { return 320; }
	void setPalette(const byte *colors, uint start, uint num) {}
	void grabPalette(byte *colors, uint start, uint num) {}
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) {}
	bool grabScreen(Graphics::Surface *surf) { return false; }
	void updateScreen() {}
	void setShakePos(int shakeOffset) {}
	void showOverlay() {}
	void hideOverlay() {}
	void clearOverlay() {}
	void grabOverlay(OverlayColor *buf, int pitch) {}
	void copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) {}
	bool showMouse(bool visible) { return false; }
	void warpMouse(int x, int y) {}
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor,
	                    int cursorTargetScale) {}
	bool pollEvent(Common::Event &event) { return false; }
	uint32 getMillis() { return ++_millis; }
	void delayMillis(uint msecs) {}
	Common::TimerManager *getTimerManager() { return 0; }
	MutexRef createMutex() { return (MutexRef) new std::recursive_mutex(); }
	void lockMutex(MutexRef mutex) { ((std::recursive_mutex *)mutex)->lock(); }
	void unlockMutex(MutexRef mutex) { ((std::recursive_mutex *)mutex)->unlock(); }
	void deleteMutex(MutexRef mutex) { delete (std::recursive_mutex *)mutex; }
	Audio::Mixer *getMixer() { return 0; }
	int getOutputSampleRate() const { return (int)kOutputRate; }
	void quit() {}
	Common::SaveFileManager *getSavefileManager() { return 0; }

private:
	static const GraphicsMode kModes[2];
	OSystem *_previous;
	uint32 _millis = 1;
};

const OSystem::GraphicsMode BenchSystem::kModes[2] = {{"1x", "Normal", 0}, {0, 0, 0}};

// Two seconds of a 16-bit sine, looped for ever by the stream.
const std::vector<byte> &sineBuffer(bool stereo) {
	static std::vector<byte> buffers[2];
	std::vector<byte> &buf = buffers[stereo];
	if (buf.empty()) {
		const int channels = stereo ? 2 : 1;
		for (int i = 0; i < 44100 * channels; i++) {
			int16 v = (int16)(12000 * sin(i * 0.0627));
			buf.push_back((byte)(v >> 8));
			buf.push_back((byte)(v & 0xFF));
		}
	}
	return buf;
}

Audio::AudioStream *loopingSine(uint rate, bool stereo) {
	const std::vector<byte> &buf = sineBuffer(stereo);
	return Audio::makeLinearInputStream(buf.data(), (uint32)buf.size(), (int)rate,
	                                    Audio::Bits16 | Audio::Loop | (stereo ? Audio::Stereo : 0));
}

void reportPerFrame(benchmark::State &state, uint framesPerIteration) {
	state.SetItemsProcessed((int64_t)state.iterations() * framesPerIteration);
	// Seconds per frame, shown with its SI prefix ("130n" is 130 ns).
	state.counters["per_frame"] = benchmark::Counter(
		(double)framesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: input rate, stereo, unity gain.
void BM_RateConverter(benchmark::State &state) {
	const uint rate = (uint)state.range(0);
	const bool stereo = state.range(1) != 0;
	const uint16 volume = state.range(2) ? 256 : 200;
	std::unique_ptr<Audio::AudioStream> input(loopingSine(rate, stereo));
	std::unique_ptr<Audio::RateConverter> conv(Audio::makeRateConverter(rate, kOutputRate, stereo));
	std::vector<int16> out(kFramesPerPass * 2);
	for (auto _ : state) {
		conv->flow(*input, out.data(), kFramesPerPass, volume, volume);
		benchmark::DoNotOptimize(out.data());
	}
	reportPerFrame(state, kFramesPerPass);
}
BENCHMARK(BM_RateConverter)
	->ArgsProduct({{11025, 22050, 44100}, {0, 1}, {1}})
	->Args({22050, 0, 0})
	->Args({11025, 1, 0});

// Args: channels, input rate.
void BM_MixerPass(benchmark::State &state) {
	BenchSystem system;
	Audio::Mixer mixer;
	const int channels = (int)state.range(0);
	const uint rate = (uint)state.range(1);
	for (int i = 0; i < channels; i++)
		mixer.playInputStream(Audio::SFX, 0, loopingSine(rate, i % 2 == 1), -1, 200, (int8)(i * 7 - 50));
	std::vector<int16> out(kFramesPerPass * 2);
	for (auto _ : state) {
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)(kFramesPerPass * 4));
		benchmark::DoNotOptimize(out.data());
	}
	reportPerFrame(state, kFramesPerPass);
}
BENCHMARK(BM_MixerPass)->ArgsProduct({{1, 8, 16}, {11025, 22050}});

} // End of anonymous namespace
