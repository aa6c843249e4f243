/*
 * Drives the script functions for timing, sound, music, voices and background animation and checks
 * what they leave in the engine, the mixer or a recording MIDI driver. Most tests build a small
 * release in memory, write it out, start the engine on it and then call functions by their table
 * numbers. Others run a script as a scene's entry point, because the sleeping, the speech or the
 * scene's own music needs the real game loop. A release has to be written, and any config value
 * set, before the engine starts. The engine and script pointers are shared by the helpers and must
 * be renewed after each start.
 */
#include "engines/saga/animation.h"
#include "engines/saga/music.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"

#include "sound/mixer.h"
#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/music_writer.h"
#include "common/config-manager.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/support/voc_writer.h"
#include "test/support/wav_writer.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/sound_fixtures.h"

using namespace SagaFixture;
using Saga::ScriptThread;

namespace {

// Function numbers of the two games' tables.
struct Functions {
	// The two tables below fill these fields by position, so a new field needs its number at the
	// same place in both; a swapped pair would still compile and call the wrong function.
	int wait, rand, enableEscape, checkUserInterrupt, playMusic, fadeMusic, playSound, playLoopedSound;
	int startBgdAnim, startBgdAnimSpeed, setBgdAnimSpeed, stopBgdAnim, finishBgdAnim, resumeBgdAnim, chainBgdAnim,
		getDeltaFrame;
};
const Functions kFirst = { 1, 75, 69, 44, 63, 76, 70, 71, 9, 26, 23, 10, 33, 51, 41, 72 };
// Six numbers lie four below the first game's: rand (75 and 71), enableEscape, fadeMusic,
// playSound, playLoopedSound and getDeltaFrame. The other ten are the same in both.
const Functions kSecond = { 1, 71, 65, 44, 63, 72, 66, 67, 9, 26, 23, 10, 33, 51, 41, 68 };
// These are used with one game each: kPuzzleWon and kPlayVoice with the first, the rest with the
// second. A number means nothing without its game, as 68 is kPuzzleWon here but getDeltaFrame in
// kSecond.
enum { kGetPoints = 95, kSetPoints = 99, kSetGlobalFlag = 96, kClearGlobalFlag = 97, kTestGlobalFlag = 98,
	kWaitFramesEsc = 102, kDemoIsInteractive = 93, kVstopFX = 90, kVstopLoopedFX = 91, kPuzzleWon = 68, kPlayVoice = 77, kSetChapterPoints = 74 };

class SagaMediaFunctionsTest : public SagaEngineTest {
protected:
	// Without code the game gets an idle module, which is enough when functions are called
	// directly. With code, "main" becomes entry point 0. The helper returns void because gtest's
	// ASSERT macros leave the function with a plain return.
	void startGame(int row, std::map<size_t, Bytes> resources = {}, const ScriptAssembler *code = nullptr) {
		GameSpec game;
		game.row = row;
		game.resources = resources;
		game.module = code ? moduleSpec(*code, { "main" }) : idleModuleSpec();
		writeRelease(row, gameFiles(game));
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		script = engine->_script;
	}
	int16 call(int number, std::vector<int16> args) {
		return callScriptFunction(engine, number, args, &lastThread);
	}
	static int secondGame() { return rowOf(Saga::kGameTypeSecond, Common::EN_ANY); }
	// Common variables are 16-bit with the low byte first, and the offset counts bytes. The cast
	// brings the sign back: bytes 0xFB, 0xFF read as -5.
	int16 commonVar(int offset) {
		const byte *at = script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}

	// script is borrowed from engine. Tests that call start() themselves must set both, or call()
	// and commonVar() would work on the engine of an earlier pass.
	Saga::SagaEngine *engine = nullptr;
	Saga::Script *script = nullptr;
	ScriptThread *lastThread = nullptr;
};

TEST_F(SagaMediaFunctionsTest, AWaitSleepsItsTicksUnlessSpeechIsSkipped) {
	using namespace Op;
	ScriptAssembler code;
	// The length of the wait comes from common variable 40, so one script serves every case. The 5
	// stored in variable 32 marks that the thread got past the wait.
	code.label("main").enter(0).constint(0).var(kGetInt, Saga::kAddressCommon, 40).ccall(kCcallV, 1, kFirst.wait)
		.constint(5).var(kPutIntV, Saga::kAddressCommon, 32).op(kReturnV);
	startGame(0, {}, &code);
	// 72 ticks make a second, and fractions of a millisecond are dropped: 1 tick is 1000 / 72 =
	// 13. A millis of 0 means the thread must not sleep at all, either because speech is being
	// skipped or because the count is negative.
	struct Case { int16 ticks; bool skipping; uint32 millis; } cases[] = {
		{ 72, false, 1000 }, { 1, false, 13 }, { 72, true, 0 }, { -5, false, 0 },
	};
	for (const Case &c : cases) {
		// The mark from the previous case has to go, or the "still asleep" check would see its 5.
		script->commonBuffer()[32] = 0;
		script->commonBuffer()[40] = (byte)c.ticks;
		script->commonBuffer()[41] = (byte)(c.ticks >> 8);
		script->_skipSpeech = c.skipping;
		script->createThread(0, 0);
		// With no time passing, this takes the new thread as far as its wait. The sleep is then
		// measured from here to the millisecond: for 72 ticks, 999 must leave it asleep and 1 more
		// must wake it.
		script->scheduleThreads(0);
		if (c.millis) {
			script->scheduleThreads(c.millis - 1);
			EXPECT_EQ(0, commonVar(32)) << c.ticks << " ticks: still asleep";
			script->scheduleThreads(1);
		} else {
			script->scheduleThreads(0);
		}
		EXPECT_EQ(5, commonVar(32)) << c.ticks << " ticks";
	}
}

TEST_F(SagaMediaFunctionsTest, RandomNumbersEscapeAndInterrupts) {
	startGame(0);
	for (int i = 0; i < 20; ++i) {
		// The argument is the number of possible results, not the largest one: 1 leaves just 0,
		// and 5 gives 0 to 4.
		EXPECT_EQ(0, call(kFirst.rand, { 1 }));
		EXPECT_EQ(0, call(kFirst.rand, { 0 })) << "an empty range";
		const int16 r = call(kFirst.rand, { 5 });
		EXPECT_TRUE(r >= 0 && r < 5) << r;
	}

	script->_skipSpeech = true;
	EXPECT_EQ(1, call(kFirst.checkUserInterrupt, {}));
	// Allowing escape leaves a skip already under way alone, while forbidding it also cancels the
	// skip. That is why the interrupt check answers 1 before and 0 after.
	call(kFirst.enableEscape, { 1 });
	EXPECT_TRUE(script->_skipAllowed);
	EXPECT_TRUE(script->_skipSpeech);
	call(kFirst.enableEscape, { 0 });
	EXPECT_FALSE(script->_skipAllowed);
	EXPECT_FALSE(script->_skipSpeech);
	EXPECT_EQ(0, call(kFirst.checkUserInterrupt, {}));
	EXPECT_EQ(0, call(kPuzzleWon, {})) << "no puzzle solved";
}

TEST_F(SagaMediaFunctionsTest, TheSecondGamesPointsAndFlags) {
	startGame(secondGame());
	call(kSetPoints, { 3, 77 });
	EXPECT_EQ(77, call(kGetPoints, { 3 }));
	// Chapter 8 is one past the end. Reading it back as 0 would not show a stray write, so the
	// loop below also checks all eight slots.
	call(kSetPoints, { 8, 55 });
	EXPECT_EQ(0, call(kGetPoints, { 8 })) << "there are eight chapters";
	EXPECT_EQ(0, call(kGetPoints, { -1 }));
	for (int chapter = 0; chapter < 8; ++chapter)
		EXPECT_EQ(chapter == 3 ? 77 : 0, engine->_chapterPoints[chapter]);

	engine->_scene->setChapterNumber(2);
	call(kSetChapterPoints, { 3, 4 });
	EXPECT_EQ(3, engine->_chapterPoints[2]);
	// The barometer is points * 256 / maximum, here 3 * 256 / 4 = 192. The points go to the
	// current chapter, 2, set just above.
	EXPECT_EQ(192, engine->_barometer) << "3 of 4 on a scale of 256";
	// A maximum of 0 must give 0 instead of a division by zero.
	call(kSetChapterPoints, { 5, 0 });
	EXPECT_EQ(0, engine->_barometer);
	engine->_chapterPoints[2] = 0;

	// Flags are the bits of one 32-bit word, so 31 is the last. On processors that wrap the shift
	// count, an unchecked 32 would set bit 0, which the next line would notice.
	call(kSetGlobalFlag, { 32 });
	EXPECT_EQ(0u, engine->_globalFlags);
	call(kSetGlobalFlag, { 31 });
	call(kSetGlobalFlag, { 0 });
	// Bit 31 is 0x80000000 and bit 0 is 1.
	EXPECT_EQ(0x80000001u, engine->_globalFlags);
	EXPECT_EQ(1, call(kTestGlobalFlag, { 31 }));
	EXPECT_EQ(0, call(kTestGlobalFlag, { 30 }));
	EXPECT_EQ(0, call(kTestGlobalFlag, { 33 }));
	call(kClearGlobalFlag, { 31 });
	call(kClearGlobalFlag, { 40 });
	EXPECT_EQ(1u, engine->_globalFlags);

	engine->_framesEsc = 3;
	EXPECT_EQ(3, call(kWaitFramesEsc, {}));
	EXPECT_EQ(0, call(kDemoIsInteractive, {}));
}

TEST_F(SagaMediaFunctionsTest, BackgroundAnimationsAreStartedTimedAndChained) {
	AnimFrame f(false);
	f.start(0, 0).fill(2, 7).end();
	// Three identical frames are enough, since only the slot's counters and states are checked,
	// not the picture.
	const Bytes anim = animationBytes(4, 2, { f.bytes, f.bytes, f.bytes }, 0, false);
	startGame(0);
	Saga::Anim &a = *engine->_anim;
	a.load(0, anim.data(), anim.size());
	a.load(1, anim.data(), anim.size());

	call(kFirst.startBgdAnim, { 0, 5 });
	EXPECT_EQ(5, a.slot(0)->stepsWanted);
	// Without a speed of its own the animation gets 24 ticks a step: 24 * 1000 / 72 = 333.
	EXPECT_EQ(333, a.slot(0)->stepDelay) << "24 ticks";
	EXPECT_EQ(Saga::kAnimStatePlaying, a.slot(0)->state);
	EXPECT_EQ(1, call(kFirst.getDeltaFrame, { 0 })) << "the first frame is shown";

	call(kFirst.setBgdAnimSpeed, { 0, 36 });
	EXPECT_EQ(500, a.slot(0)->stepDelay);
	// Finishing and stopping differ: the first leaves the slot in a stopping state, the second
	// pauses it at once.
	call(kFirst.finishBgdAnim, { 0 });
	EXPECT_EQ(Saga::kAnimStateStopping, a.slot(0)->state);
	call(kFirst.stopBgdAnim, { 0 });
	EXPECT_EQ(Saga::kAnimStatePause, a.slot(0)->state);
	call(kFirst.resumeBgdAnim, { 0, 2 });
	// Resuming adds to the steps still wanted: 5 from the start plus 2.
	EXPECT_EQ(7, a.slot(0)->stepsWanted);
	EXPECT_EQ(Saga::kAnimStatePlaying, a.slot(0)->state);

	call(kFirst.startBgdAnimSpeed, { 1, 4, 72 });
	EXPECT_EQ(1000, a.slot(1)->stepDelay);
	// Slot 1 was playing at 1000 ms a step. Chaining pauses it, gives it 9 steps and slot 0's 500
	// ms, not the 2000 ms that 144 ticks would make.
	call(kFirst.chainBgdAnim, { 0, 1, 9, 144 });
	EXPECT_EQ(1, a.slot(0)->nextId);
	EXPECT_EQ(9, a.slot(1)->stepsWanted);
	EXPECT_EQ(Saga::kAnimStatePause, a.slot(1)->state) << "the follower waits for its turn";
	EXPECT_EQ(500, a.slot(1)->stepDelay) << "chaining hands on the first one's pace";
	// This closes the chain into a ring, 0 to 1 and back to 0. The 3 steps are not taken over, so
	// slot 0 keeps its 7.
	call(kFirst.chainBgdAnim, { 1, 0, 3, -1 });
	EXPECT_EQ(0, a.slot(1)->nextId);
	EXPECT_EQ(7, a.slot(0)->stepsWanted) << "a negative speed only links";

	// gtest runs the call in a child process, so the error ends that process and not the test run.
	EXPECT_DEATH(call(kFirst.stopBgdAnim, { 5 }), "validateAnimationId: animId=5 unassigned");
}

TEST_F(SagaMediaFunctionsTest, EffectsPlayByTheirTableNumberAndOthersStopThem) {
	// The floppy table's effect 0 is resource 14; the CD releases keep it 14 lower.
	const int cdRow = [] {
		// The CD row is searched for by its features, so the test doesn't depend on its place in
		// the table. If there is none, the -1 fails the assertion below before it can be used as
		// an index.
		for (int row = 0; row < Saga::descriptionCount(); ++row) {
			const Saga::SagaGameDescription &d = Saga::description(row);
			if (d.gameType == Saga::kGameTypeFirst && (d.features & Saga::kGameFeatureSpeechForTexts) &&
				d.desc.platform == Common::kPlatformPC && d.desc.files[3].fileType == Saga::kFileTypeVoices)
				return row;
		}
		return -1;
	}();
	ASSERT_GE(cdRow, 0);
	Audio::Mixer *mixer = sagaSystem().getMixer();
	for (int row : { 0, cdRow }) {
		// Only the resource that effect 0 names holds a sound.
		std::vector<Bytes> effects = padded({});
		// The floppy sound is a VOC file that carries its own rate; the CD one is bare sample
		// data.
		effects[row == 0 ? 14 : 0] = row == 0 ? TestSupport::vocFile(Bytes(4000, 0xC0), 22050) : Bytes(4000, 0xC0);
		GameSpec game;
		game.row = row;
		game.module = idleModuleSpec();
		std::vector<GameFile> files = gameFiles(game);
		// The files are in the order of the description's entries, so one index serves both lists.
		// The file type is a set of bits, hence the test with &.
		const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
		for (size_t i = 0; i < files.size(); ++i)
			if (entries[i].fileType & Saga::kFileTypeEffects)
				files[i].bytes = resourceFileBytes(effects, false);
		writeRelease(row, files);
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		script = engine->_script;

		// -1 and 63 stand for numbers outside the effect table, one on each side.
		struct Case { int function; int16 effect; bool sounds; } cases[] = {
			{ kFirst.playSound, 0, true },
			{ kFirst.playLoopedSound, 0, true },
			{ kFirst.playSound, -1, false },
			{ kFirst.playLoopedSound, 63, false },
		};
		for (const Case &c : cases) {
			// Alone, then over a looping effect, which the numbers that are
			// not in the table stop.
			mixer->stopAll();
			call(c.function, { c.effect });
			EXPECT_EQ(c.sounds, mixer->hasActiveChannelOfType(Audio::SFX)) << "row " << row << " effect " << c.effect;
			// In silence a number outside the table could pass by doing nothing. Over a running
			// loop it must actively stop the sound.
			call(kFirst.playLoopedSound, { 0 });
			call(c.function, { c.effect });
			EXPECT_EQ(c.sounds, mixer->hasActiveChannelOfType(Audio::SFX)) << "row " << row << " effect " << c.effect;
			mixer->stopAll();
		}
		_driver.endEngine();
	}

	startGame(secondGame());
	for (int function : { kVstopFX, kVstopLoopedFX }) {
		Saga::SoundBuffer buffer = { 22050, 8, false, false, (byte *)malloc(4000), 4000, false };
		memset(buffer.buffer, 0xC0, 4000);
		// The buffer loops, so the silence checked below can only come from the function called
		// and not from the sound running out.
		engine->_sound->playSound(buffer, 64, true);
		ASSERT_TRUE(mixer->hasActiveChannelOfType(Audio::SFX));
		call(function, {});
		EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::SFX)) << function;
	}
}

TEST_F(SagaMediaFunctionsTest, MusicPlaysTracksFromResource9AndFadesOut) {
	std::map<size_t, Bytes> resources;
	// The pair 0xC0, 0x05 selects program 5, the value the recording driver is later asked for.
	// The song also strikes a single note.
	const Bytes song = xmidiSongBytes({ 0xC0, 0x05, 0x90, 60, 100, 12, 60 });
	// Track n is resource 9 + n: track 1 is resource 10 and track 8 is resource 17.
	resources[10] = song;
	resources[17] = song;
	startGame(0, resources);
	TimedRecordingMidiDriver *driver = new TimedRecordingMidiDriver();
	// The player goes before the driver it was built on. The new pair is left in the engine's
	// fields, and the test doesn't delete it.
	delete engine->_music;
	delete engine->_driver;
	engine->_driver = driver;
	engine->_musicVolume = 10;
	engine->_music = new Saga::Music(engine, sagaSystem().getMixer(), driver, 10);
	Audio::Mixer *mixer = sagaSystem().getMixer();

	call(kFirst.playMusic, { 1 });
	// No game loop runs here, so the song and the fade move on only when the timers are ticked by
	// hand.
	sagaSystem().tickTimers(100);
	EXPECT_EQ(std::vector<int>({ MidiDriver::mt32ToGm[5] }), driver->programs()) << "resource 10";
	EXPECT_EQ(255, mixer->getVolumeForSoundType(Audio::Music));

	call(kFirst.fadeMusic, {});
	sagaSystem().tickTimers(1100);
	EXPECT_EQ(0, mixer->getVolumeForSoundType(Audio::Music)) << "faded out in a second";

	// programs() lists everything recorded so far, so the log is emptied before each new
	// expectation.
	driver->_messages.clear();
	engine->_music->setNativeMT32(true);
	call(kFirst.playMusic, { 8 });
	sagaSystem().tickTimers(100);
	EXPECT_EQ(std::vector<int>({ 5 }), driver->programs()) << "resource 17, unmapped for a real MT-32";
	EXPECT_EQ(255, mixer->getVolumeForSoundType(Audio::Music)) << "a new track plays at full volume";

	// The song must still be playing here, or the stop by track 26 would prove nothing.
	ASSERT_TRUE(engine->_music->isPlaying());
	driver->_messages.clear();
	call(kFirst.playMusic, { 26 });
	EXPECT_FALSE(engine->_music->isPlaying()) << "track 26 stops the music";
	call(kFirst.playMusic, { -1 });
	sagaSystem().tickTimers(1000);
	EXPECT_TRUE(driver->programs().empty()) << "past the last track nothing new plays";
	EXPECT_EQ(0, driver->noteOns());
}

TEST_F(SagaMediaFunctionsTest, TheSecondGamesSongMinusOneStopsTheSong) {
	const Bytes ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	_game.writeFile("track5.ogg", ogg);
	startGame(secondGame());
	Saga::Music *music = engine->_music;
	Audio::Mixer *mixer = sagaSystem().getMixer();
	music->_songTable = (uint32 *)malloc(sizeof(uint32));
	// Song numbers go through this table. Its entries count from zero and the track files from
	// one, so song 0 gives 4 and plays track5.ogg.
	music->_songTable[0] = 4;  // the compressed track 5
	music->_songTableLen = 1;

	call(kSecond.playMusic, { 0, 1 });
	ASSERT_TRUE(mixer->hasActiveChannelOfType(Audio::Music));
	call(kSecond.playMusic, { -1, 0 });
	EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::Music));
	EXPECT_FALSE(music->isPlaying());
}

TEST_F(SagaMediaFunctionsTest, TheFirstGamesScriptVoicesLieFrom3713On) {
	GameSpec game;
	game.module = idleModuleSpec();
	std::vector<GameFile> files = gameFiles(game);
	// The last index is 3713, which voice 1 plays. This file also holds the effects, so effect 0
	// shares it at resource 14.
	std::vector<Bytes> voices(3714);
	voices[3713] = TestSupport::vocFile(Bytes(4000, 0xC0), 10000);
	voices[14] = voices[3713];  // effect 0
	files[2].bytes = resourceFileBytes(voices, false);
	writeRelease(0, files);
	engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	script = engine->_script;
	Audio::Mixer *mixer = sagaSystem().getMixer();

	expectWarning([&] { call(kPlayVoice, { 1 }); }, "sfPlayVoice(1)");
	EXPECT_TRUE(mixer->hasActiveChannelOfType(Audio::SFX));
	// Voices and effects both count as SFX in the mixer, so stopSpeech is used to tell them apart:
	// what still sounds after it is the looping effect.
	call(kFirst.playLoopedSound, { 0 });
	engine->_sound->stopSpeech();
	ASSERT_TRUE(mixer->hasActiveChannelOfType(Audio::SFX));
	// Voice 1 now plays over the loop, and voice 0 is to silence the loop but not the voice. Sound
	// before stopSpeech and none after it shows both.
	call(kPlayVoice, { 1 });
	call(kPlayVoice, { 0 });
	EXPECT_TRUE(mixer->hasActiveChannelOfType(Audio::SFX)) << "the voice goes on";
	engine->_sound->stopSpeech();
	EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::SFX)) << "voice 0 stopped the effects";
}

// Through the plugin: scene 1's entry script starts track 1 and effect 0,
// sleeps 72 ticks and then stores 9 in common variable 34.
// A game whose scene `scene` is a plain background with the code's entry
// point "start" as its entry script.
GameSpec entryScriptGame(const ScriptAssembler &code, int row, int scene) {
	// The three numbers follow on from kFirstFreeResource. The pause key test counts on this
	// order: it reuses the list at + 1 and puts its own descriptor at + 3.
	enum : size_t { kDescriptor = kFirstFreeResource, kList, kBackground };
	GameSpec game;
	game.row = row;
	game.module = moduleSpec(code, { "none", "start" });
	// The table reaches just up to the wanted scene, with 0 for the others: scene 32 needs 33
	// entries.
	std::vector<uint16> scenes((size_t)scene + 1, 0);
	scenes[scene] = (uint16)kDescriptor;
	game.resources[sceneTableResource(row)] = sceneTableBytes(scenes, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kList;
	// This is an index into the module's entry points above, where 1 is "start".
	descriptor.startScript = 1;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	game.resources[kList] = sceneResourceListBytes({ { (uint16)kBackground, 2 } }, false);
	game.resources[kBackground] = imageBytes(320, 137, Bytes(768, 60), Bytes(320 * 137, 3), false);
	return game;
}

TEST_F(SagaMediaFunctionsTest, AnEntryScriptPlaysMusicAndAnEffectAndSleepsASecond) {
	using namespace Op;
	for (bool nativeMT32 : { false, true }) {
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		// The scene has no music of its own: its stop comes after the entry
		// script's first slice, so the script waits a tick before it plays.
		code.label("start").enter(0)
			.constint(1).ccall(kCcallV, 1, kFirst.wait)
			.constint(1).ccall(kCcallV, 1, kFirst.playMusic)
			.constint(0).ccall(kCcallV, 1, kFirst.playSound)
			.constint(72).ccall(kCcallV, 1, kFirst.wait)
			.constint(9).var(kPutIntV, Saga::kAddressCommon, 34).op(kReturnV);
		GameSpec game = entryScriptGame(code, 0, 1);
		game.resources[10] = xmidiSongBytes({ 0xC0, 0x05, 0x90, 60, 100, 12, 60 });
		std::vector<GameFile> files = gameFiles(game);
		std::vector<Bytes> effects = padded({});
		effects[14] = TestSupport::vocFile(Bytes(20000, 0xF0), 10000);  // two seconds
		files[2].bytes = resourceFileBytes(effects, false);
		writeRelease(0, files);
		// Both settings have to be in place before start().
		Common::ConfigManager::instance().set("start_scene", 1);
		Common::ConfigManager::instance().set("native_mt32", nativeMT32);
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		script = engine->_script;
		// The swap comes before play() runs the game loop, so the recording driver is there when
		// the entry script starts its track.
		TimedRecordingMidiDriver *driver = new TimedRecordingMidiDriver();
		delete engine->_music;
		delete engine->_driver;
		engine->_driver = driver;
		engine->_music = new Saga::Music(engine, sagaSystem().getMixer(), driver, engine->_musicVolume);
		engine->_music->setNativeMT32(nativeMT32);
		_driver.setQuitAction([this] { engine->_quit = true; });

		// The time is taken when the scene has loaded. The script then waits 1 tick and 72 ticks,
		// about 1013 ms, and the upper bound of 1150 leaves room for whole frames.
		uint32 sceneStart = 0;
		GameDriver::Result r = _driver.play({
			_driver.when([&] { return engine->_scene->isSceneLoaded(); }, [&] { sceneStart = sagaSystem().getMillis(); }),
			_driver.after(200, [&] {
				EXPECT_EQ(std::vector<int>({ nativeMT32 ? 5 : MidiDriver::mt32ToGm[5] }), driver->programs());
				EXPECT_GT(_driver.peak(), 8000) << "the effect plays";
			}),
			_driver.when([&] { return commonVar(34) == 9; }, [&] {
				const uint32 slept = sagaSystem().getMillis() - sceneStart;
				EXPECT_GE(slept, 1000u);
				EXPECT_LT(slept, 1150u);
			}).within(3000),
			_driver.after(10, [&] { _driver.quit(); }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
		_driver.endEngine();
	}
}

// Scene 1 plays resource 10 as its music, scene 2 has none.
TEST_F(SagaMediaFunctionsTest, ThePauseKeyLeavesTheMusicPlayingAndASceneWithoutMusicEndsIt) {
	using namespace Op;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
	code.label("start").enter(0).op(kReturnV);
	GameSpec game = entryScriptGame(code, 0, 2);
	// The first number after the three taken by entryScriptGame.
	const size_t kMusicScene = kFirstFreeResource + 3;
	// This replaces the table made by entryScriptGame: scene 1 is now the one with music, and
	// scene 2 keeps the plain descriptor.
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kMusicScene, (uint16)kFirstFreeResource }, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)(kFirstFreeResource + 1);
	descriptor.music = 10;
	game.resources[kMusicScene] = sceneDescriptorBytes(descriptor, false);
	game.resources[10] = xmidiSongBytes({ 0xC0, 0x05, 0x90, 60, 100, 12, 60 });
	writeRelease(0, gameFiles(game));
	Common::ConfigManager::instance().set("start_scene", 1);
	engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	TimedRecordingMidiDriver *driver = new TimedRecordingMidiDriver();
	delete engine->_music;
	delete engine->_driver;
	engine->_driver = driver;
	engine->_music = new Saga::Music(engine, sagaSystem().getMixer(), driver, engine->_musicVolume);
	Saga::Music *music = engine->_music;
	_driver.setQuitAction([this] { engine->_quit = true; });

	const int kPauseKey = 19;
	// Holds the count at the last checkpoint. The song has one note, so a rising count means that
	// it is being repeated.
	int notes = 0;
	GameDriver::Result r = _driver.play({
		_driver.when([&] { return driver->noteOns() > 0; }, [&] { _driver.key(kPauseKey); }).within(1000),
		_driver.after(100, [&] {
			ASSERT_TRUE(engine->_render->getFlags() & Saga::RF_RENDERPAUSE);
			notes = driver->noteOns();
		}),
		_driver.after(1000, [&] {
			EXPECT_GT(driver->noteOns(), notes) << "the song goes on while the game is paused";
			EXPECT_TRUE(music->isPlaying());
			notes = driver->noteOns();
			_driver.key(kPauseKey);
		}),
		_driver.after(1000, [&] {
			ASSERT_FALSE(engine->_render->getFlags() & Saga::RF_RENDERPAUSE);
			EXPECT_GT(driver->noteOns(), notes) << "and after it";
			engine->_scene->changeScene(2, 0, Saga::kTransitionNoFade);
		}),
		_driver.after(200, [&] {
			EXPECT_EQ(2, engine->_scene->currentSceneNumber());
			EXPECT_FALSE(music->isPlaying()) << "a scene without music stops it";
			// Counted after the stop, so that a single further note in the next second would fail
			// the test.
			notes = driver->noteOns();
		}),
		_driver.after(1000, [&] {
			EXPECT_EQ(notes, driver->noteOns());
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	_driver.endEngine();
}

// The English floppy release has no voice table: in scene 32 only, strings
// 288 to 417 speak voice string - 231.
TEST_F(SagaMediaFunctionsTest, TheEnglishFloppyVoicesOnlyTheLinesOfScene32) {
	using namespace Op;
	const int floppy = 19;
	// Guards the fixed row number: if the table shifts, the test stops here instead of trying
	// another release.
	ASSERT_EQ(1, Saga::description(floppy).gameNumber);
	struct Case {
		int row, scene;
		int16 string;
		// A voice of -1 means the line is not spoken. The cases take both ends of the range, 288 -
		// 231 = 57 and 417 - 231 = 186, and the strings just outside it.
		int voice;
	} cases[] = {
		{ floppy, 32, 288, 57 }, { floppy, 32, 300, 69 }, { floppy, 32, 417, 186 },
		{ floppy, 32, 287, -1 }, { floppy, 32, 418, -1 }, { floppy, 31, 300, -1 },
		{ 0, 32, 300, -1 },  // other releases look the string up in their voice table
	};
	for (const Case &c : cases) {
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		code.label("start").enter(0).constint(c.string).speak(1, 1, 2).op(kReturnV);
		GameSpec game = entryScriptGame(code, c.row, c.scene);
		// 420 strings, so that 418, the highest number used, exists as well.
		game.moduleStrings.assign(420, "line");
		writeRelease(c.row, gameFiles(game));
		Common::ConfigManager::instance().set("start_scene", c.scene);
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		_driver.setQuitAction([this] { engine->_quit = true; });

		// The chosen voice is read from the engine's debug output, which needs the level raised.
		// The old level is put back so that later tests are not affected.
		const int debugLevel = gDebugLevel;
		gDebugLevel = 2;
		testing::internal::CaptureStdout();
		GameDriver::Result r = _driver.play({
			_driver.when([&] { return engine->_scene->isSceneLoaded(); }, [] {}),
			_driver.after(200, [&] { _driver.quit(); }),
		});
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = debugLevel;
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(c.scene, engine->_scene->currentSceneNumber());
		// The closing bracket belongs to the match: without it, voice 6 would also be found in
		// voice 69.
		const std::string said = "(1 lines, voice " + std::to_string(c.voice) + ")";
		EXPECT_NE(std::string::npos, out.find(said)) << "row " << c.row << " scene " << c.scene << " string " << c.string;
		_driver.endEngine();
	}
}

} // End of anonymous namespace
