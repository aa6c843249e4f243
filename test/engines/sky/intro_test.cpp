// The intro's schedule and its breaks on the headless system.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/intro.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "engines/sky/text.h"
#include "sound/mixer.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <sstream>
#include <string>

using namespace SkyFixture;

namespace {

// Writes a small game directory and builds the disk, compacts, screen, text and intro on it, the
// later objects taking raw pointers to the earlier ones. Time and input come from the test system,
// so a test can place a key press at a chosen millisecond of a run.
class SkyIntroTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		_system.setEventManager(nullptr);
		_system.setMixer(&_mixer);
		DataDisk d;
		// The only file added to this disk: the pictures, palettes and sequences of the lists fail
		// to load, and their warnings are what filesShown reads. The constant bytes give the voice
		// a level that can be measured.
		d.add(59500, Bytes(400, 0x90));
		writeGame(_dir, d, &_cpt);
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_screen.reset(new Sky::Screen(&_system, _disk.get(), _compacts.get()));
		_text.reset(new Sky::Text(_disk.get(), _compacts.get()));
		_intro.reset(new Sky::Intro(_disk.get(), _screen.get(), nullptr, nullptr, _text.get(), &_mixer, &_system));
	}
	// Destroys in the reverse order of building, because the intro, text and screen hold raw
	// pointers to the objects released after them.
	void TearDown() override {
		_intro.reset();
		_text.reset();
		_screen.reset();
		_compacts.reset();
		_disk.reset();
		// The mixer is declared after the system and so dies before it; without this the system
		// would be left with a pointer to a dead mixer.
		_system.setMixer(nullptr);
	}

	// A key or event at a given time of the run.
	void at(uint32 ms, const Common::Event &event) {
		// The time counts from this call, not from the start of the intro, so call it directly
		// before playIntro.
		const uint32 when = _system.getMillis() + ms;
		// The hook removes itself once it has pushed the event, so the event comes once. It takes
		// the system's delay hook, so a test with a hook of its own can't use this helper as well.
		_system.setDelayHook([this, when, event](uint) {
			if (_system.getMillis() >= when) {
				_system.pushEvent(event);
				_system.setDelayHook(nullptr);
			}
		});
	}

	TempGameDir _dir{ "sky-intro" };
	TestSystem _system{ 320, 200 };
	Audio::Mixer _mixer;
	CompactFile _cpt = minimalCompactFile();
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Screen> _screen;
	std::unique_ptr<Sky::Text> _text;
	std::unique_ptr<Sky::Intro> _intro;
};

TEST_F(SkyIntroTest, EscapeEndsTheIntroAndAQuitIsToldApart) {
	const uint32 start = _system.getMillis();
	// 3000 before the lists, 3000 of the first list, a fade, a fade up
	// and into the eight seconds.
	at(3000 + 3000 + 640 + 640 + 2000, TestSystem::keyDown(27, 27));
	EXPECT_FALSE(_intro->playIntro(true));
	EXPECT_FALSE(_intro->quitRequested());
	// The key is due at 3000 + 3000 + 640 + 640 + 2000 = 9280 ms. The upper limit leaves 120 ms
	// for the intro to notice it, far less than the rest of the eight seconds.
	const uint32 took = _system.getMillis() - start;
	EXPECT_GE(took, 9280u);
	EXPECT_LT(took, 9400u) << "at once, not at the end of the delay";

	_system.pushEvent(TestSystem::keyUp(27, 27));  // or the key repeats
	Sky::Intro second(_disk.get(), _screen.get(), nullptr, nullptr, _text.get(), &_mixer, &_system);
	at(500, TestSystem::simpleEvent(Common::kEventQuit));
	EXPECT_FALSE(second.playIntro(true));
	EXPECT_TRUE(second.quitRequested());
}

// The files an intro shows, in order, as the warnings of its missing
// pictures (S), palettes (P) and sequences (Q) tell them.
std::vector<std::string> filesShown(const std::string &warnings) {
	struct Kind {
		const char *text, *letter;
	};
	// Each text ends right before the file number, so atoi can read on from there: a showScreen
	// warning for 60112 becomes "S60112". Lines with none of these texts are dropped.
	const Kind kinds[] = { { "Screen::showScreen: can't load file nr. ", "S" },
	                       { "Screen::paletteFadeUp: Can't load palette #", "P" },
	                       { "Screen::playSequence: can't load file nr. ", "Q" } };
	std::vector<std::string> out;
	std::istringstream lines(warnings);
	std::string line;
	while (std::getline(lines, line)) {
		for (const Kind &k : kinds) {
			const size_t at = line.find(k.text);
			if (at != std::string::npos)
				out.push_back(k.letter + std::to_string(atoi(line.c_str() + at + strlen(k.text))));
		}
	}
	return out;
}

TEST_F(SkyIntroTest, TheFloppyAndCdListsShowTheirFilesInOrder) {
	const std::vector<std::string> first = { "S60112", "P60113", "S60114", "P60115" };
	std::vector<std::string> floppy = first;
	for (const char *f : { "S60081", "P60080", "Q60082", "Q60083", "Q60084", "Q60085", "Q60086", "Q60087", "S60088",
	                       "Q60089", "S60090", "Q60091", "S60093", "P60092", "Q60094", "S60096", "P60095", "Q60097",
	                       "Q60098" })
		floppy.push_back(f);
	std::vector<std::string> cd = first;
	for (const char *f : { "S59502", "P59501", "Q59503", "S60096", "P60095", "Q60097", "Q60098" })
		cd.push_back(f);
	// The mixer plays the voice on while the intro waits for it.
	int16 mixed[2 * 220];
	// 1 << 20 is more than the size of any 16-bit sample, so it means "not measured yet"; if no
	// voice ever plays, the check for less than 300 fails.
	int voiceStart = 1 << 20, voiceLater = 0;
	_system.setDelayHook([&](uint) {
		// Asked before mixing, so that the first buffer measured is the one in which the voice
		// begins.
		const bool voice = _mixer.isSoundIDActive(Sky::Intro::kVoiceId);
		Audio::Mixer::mixCallback(&_mixer, (byte *)mixed, sizeof(mixed));
		// The buffer holds 220 stereo frames; index 0 is the left sample of frame 0 and index 400
		// that of frame 200.
		if (voice && voiceStart == 1 << 20) {
			voiceStart = abs(mixed[0]);
			voiceLater = abs(mixed[2 * 200]);
		}
	});
	testing::internal::CaptureStderr();
	EXPECT_TRUE(_intro->playIntro(true)) << "run to its end";
	EXPECT_EQ(floppy, filesShown(testing::internal::GetCapturedStderr())) << "the floppy list";

	Sky::Intro cdIntro(_disk.get(), _screen.get(), nullptr, nullptr, _text.get(), &_mixer, &_system);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(cdIntro.playIntro(false));
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_EQ(cd, filesShown(warnings)) << "the CD list's opening and closing";
	EXPECT_NE(std::string::npos, warnings.find("background sound is missing"));
	// The hook refers to local variables of this test, while the system lives on into TearDown.
	_system.setDelayHook(nullptr);
	EXPECT_LT(voiceStart, 300) << "the voice file's header plays as silence";
	EXPECT_GT(voiceLater, 2000) << "then its samples";
}

TEST_F(SkyIntroTest, TheScheduleIsAbsolute) {
	EXPECT_TRUE(_intro->delayOrSkip(100));
	const uint32 t = _system.getMillis();
	// The next two delays are due at t + 50 and t + 100, both already past at t + 300. The delay
	// of 400 is then due at t + 500, so only 200 ms are waited.
	_system.advanceMillis(300);  // work that took longer than the next delays
	EXPECT_TRUE(_intro->delayOrSkip(50));
	EXPECT_TRUE(_intro->delayOrSkip(50));
	EXPECT_EQ(t + 300, _system.getMillis()) << "late: no waiting";
	EXPECT_TRUE(_intro->delayOrSkip(400));
	EXPECT_EQ(t + 400 + 100, _system.getMillis()) << "back on the schedule";
}

} // End of anonymous namespace
