// The AdLib player: its frequency table, events and waits, and the data it
// refuses, played through the OPL emulator the way the mixer reads it.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/gob/gob.h"
#include "engines/gob/music.h"
#include "test/engines/gob/adl_writer.h"
#include "test/engines/gob/rig.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

class GobAdlibTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.system->setOutputSampleRate(22050);
		_adlib.reset(new Gob::Adlib(_rig.engine.get()));
	}
	void TearDown() override { _adlib.reset(); }

	void load(const AdlMusic &music) {
		_data = writeAdl(music);
		_adlib->loadData(_data.data(), (uint32)_data.size());
	}
	// The loudest of n samples.
	int peakOf(int n) {
		std::vector<int16> out(n);
		EXPECT_EQ(n, _adlib->readSamples(out.data(), n));
		int peak = 0;
		for (int16 s : out)
			peak = std::max(peak, abs(s));
		return peak;
	}

	GobFixture::Rig _rig;
	std::unique_ptr<Gob::Adlib> _adlib;
	Bytes _data;
};

TEST_F(GobAdlibTest, TheFrequencyTableHasItsRows) {
	const uint16 rows[3][12] = { { 343, 364, 385, 408, 433, 459, 486, 515, 546, 579, 614, 650 },
		                         { 353, 374, 397, 420, 445, 472, 500, 530, 562, 596, 631, 669 },
		                         { 363, 385, 408, 432, 458, 485, 514, 545, 578, 612, 649, 688 } };
	const int index[3] = { 0, 12, 24 };
	for (int r = 0; r < 3; r++)
		for (int c = 0; c < 12; c++)
			EXPECT_EQ(rows[r][c], _adlib->frequency(index[r], c)) << index[r] << "," << c;
}

TEST_F(GobAdlibTest, NotesSoundForTheirWaitAndTheMusicEnds) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	// A leading wait, a note on voice 0 for 100 units, a note off, 100
	// units of silence, the end.
	m.events = { 0x00, 0x90, 0x3C, 100, 0x80, 100, 0xFF };
	load(m);
	_adlib->startMusic();
	EXPECT_TRUE(_adlib->isPlaying());
	EXPECT_EQ(0, peakOf(10)); // the first read starts the run
	EXPECT_GT(peakOf(2000), 1000);
	peakOf(3000);
	EXPECT_FALSE(_adlib->isPlaying()); // played once
	EXPECT_EQ(0, peakOf(100));

	// Long waits take ten bits.
	m.events = { 0x00, 0x90, 0x3C, 0x83, 0xFF, 0xFF };
	load(m);
	_adlib->_repeat = -1;
	_adlib->startMusic();
	peakOf(10);
	peakOf(1023 * 22 - 100);
	EXPECT_TRUE(_adlib->isPlaying()); // still in the wait; it repeats for ever
}

TEST_F(GobAdlibTest, UnknownCommandsStopTheMusicOnceAndForGood) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	m.events = { 0x00, 0x90, 0x3C, 10, 0x52, 10, 0x90, 0x3C, 10, 0xFF };
	load(m);
	_adlib->_repeat = -1;
	_adlib->startMusic();
	testing::internal::CaptureStderr();
	peakOf(10);
	peakOf(5000);
	peakOf(5000);
	const std::string w = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, w.find("Unknown command in ADL, stopping playback: 50")) << w;
	EXPECT_EQ(w.find("Unknown command"), w.rfind("Unknown command")) << w;
	EXPECT_FALSE(_adlib->isPlaying());
}

TEST_F(GobAdlibTest, DataThatPromisesMoreThanItHoldsIsCut) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	m.countField = 200; // 201 instruments in 59 bytes
	m.events = { 0x00, 0xC0, 0x07, 0x05, 0x95, 0x3C };
	testing::internal::CaptureStderr();
	load(m);
	_adlib->startMusic();
	peakOf(10);
	peakOf(5000);
	const std::string w = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, w.find("instruments")) << w;
	EXPECT_FALSE(_adlib->isPlaying()); // the stream ran out
}

// The Macintosh release's music: a track file picked at random, which
// loops as the player was set, and is left alone while music plays.
TEST_F(GobAdlibTest, TracksPlayAFileThatLoopsAndWaitForTheMusicPlaying) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	m.events = { 0x00, 0x90, 0x3C, 20, 0x80, 20, 0xFF };
	for (int n = 2; n <= 6; n++)
		_rig.game->writeFile(("musmac" + std::to_string(n) + ".adl").c_str(), writeAdl(m));
	ASSERT_EQ(-1, _adlib->_repeat);
	_adlib->playTrack("mine");
	ASSERT_TRUE(_adlib->isPlaying());
	EXPECT_EQ(-1, _adlib->_repeat);
	for (int run = 0; run < 3; run++) {
		peakOf(10);
		EXPECT_GT(peakOf(3000), 1000) << run;
		peakOf(3000);
		EXPECT_TRUE(_adlib->isPlaying()) << run;
	}
	// Music from a sound slot plays the number of times it was given.
	_data = writeAdl(m);
	_adlib->loadData(_data.data(), (uint32)_data.size(), 5);
	_adlib->_repeat = 1;
	_adlib->startMusic();
	for (int run = 0; run < 2; run++) {
		peakOf(10);
		peakOf(6000);
	}
	EXPECT_FALSE(_adlib->isPlaying());
	EXPECT_EQ(0, _adlib->_repeat);
	// The next track keeps that count: once.
	_adlib->playTrack("nuit");
	EXPECT_EQ(0, _adlib->_repeat);
	EXPECT_TRUE(_adlib->isPlaying());
	EXPECT_EQ(-1, _adlib->slot());
	_adlib->loadData(_data.data(), (uint32)_data.size(), 5);
	_adlib->startMusic();
	_adlib->playTrack("mine");
	EXPECT_EQ(5, _adlib->slot());
}

} // End of anonymous namespace

namespace {

// Loading music sets up all nine voices from the instruments in front of
// the event stream, even when the data lists fewer: the voices past the
// list take the bytes that follow, as long as the data holds them.
TEST_F(GobAdlibTest, LoadingMusicSetsUpAllNineVoicesFromTheData) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	// Enough bytes behind the one instrument for eight more.
	m.events = Bytes(9 * 56, 0x11);
	m.events.push_back(0xFF);
	const int oldLevel = gDebugLevel;
	const uint32 oldMask = gEngineDebugMask;
	gDebugLevel = 6;
	gEngineDebugMask = Gob::kDebugMusic;
	testing::internal::CaptureStdout();
	load(m);
	const std::string lines = testing::internal::GetCapturedStdout();
	gDebugLevel = oldLevel;
	gEngineDebugMask = oldMask;
	// The modulator's multiplier register of each voice: 0x20 + its operator.
	const char *registers[] = { "20", "21", "22", "28", "29", "2A", "30", "31", "32" };
	for (const char *reg : registers)
		EXPECT_NE(std::string::npos, lines.find(std::string("writeOPL(") + reg + ", ")) << reg;
}

} // End of anonymous namespace

namespace {

// Voices and instrument commands read any instrument the data holds, listed
// or not, and refuse one that would end past the data's last byte.
TEST_F(GobAdlibTest, InstrumentsAreReadAsFarAsTheDataGoesAndNoFurther) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	// Voice 1 takes instrument 2 (inside the data), voice 2 instrument 9
	// (past it), then the end; the padding makes the data end 8 bytes short
	// of instrument 3's end.
	m.events = { 0x00, 0xC1, 0x02, 0x00, 0xC2, 0x09, 0x00, 0xFF };
	m.events.resize(3 * 56 + 48 - 56, 0x11);
	const Bytes music = writeAdl(m);
	ASSERT_EQ(3u + 3 * 56 + 48, music.size());
	// A buffer of the data's exact size, so that a read past it is caught.
	std::unique_ptr<byte[]> exact(new byte[music.size()]);
	memcpy(exact.get(), music.data(), music.size());

	const int oldLevel = gDebugLevel;
	const uint32 oldMask = gEngineDebugMask;
	gDebugLevel = 6;
	gEngineDebugMask = Gob::kDebugMusic;
	testing::internal::CaptureStdout();
	_adlib->loadData(exact.get(), (uint32)music.size());
	const std::string loaded = testing::internal::GetCapturedStdout();
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	_adlib->startMusic();
	peakOf(10);
	peakOf(2000);
	const std::string played = testing::internal::GetCapturedStdout();
	const std::string warnings = testing::internal::GetCapturedStderr();
	gDebugLevel = oldLevel;
	gEngineDebugMask = oldMask;
	_adlib->unloadMusic();

	// The modulator's multiplier register of voices 0 to 3.
	struct Case {
		const char *reg;
		bool atLoad;
		bool inPlay;
	} cases[] = { { "20", true, false }, { "21", true, true }, { "22", true, false }, { "28", false, false } };
	for (const Case &c : cases) {
		const std::string write = std::string("writeOPL(") + c.reg + ", ";
		EXPECT_EQ(c.atLoad, loaded.find(write) != std::string::npos) << c.reg;
		EXPECT_EQ(c.inPlay, played.find(write) != std::string::npos) << c.reg;
	}
	EXPECT_NE(std::string::npos, warnings.find("instrument 9 for voice 2 does not exist")) << warnings;
}

} // End of anonymous namespace

namespace {

// The event stream starts behind every instrument the header counts: data
// that counts more instruments than it holds has no stream at all, and its
// bytes behind the instruments it does hold are never played as events.
TEST_F(GobAdlibTest, TheEventStreamStartsBehindEveryCountedInstrument) {
	AdlMusic m;
	m.instruments = { audibleInstrument() };
	m.countField = 1; // two instruments counted, one held
	// Where a second instrument would begin: a leading wait, a long note.
	m.events = { 0x00, 0x90, 0x3C, 0x83, 0xFF, 0xFF };
	testing::internal::CaptureStderr();
	load(m);
	_adlib->startMusic();
	EXPECT_EQ(0, peakOf(10));
	EXPECT_EQ(0, peakOf(4000)); // nothing sounds
	peakOf(100);
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(_adlib->isPlaying()); // the music ended at once
}

} // End of anonymous namespace
