/*
 * Checks the intros of both games, from the queue of scenes up to the picture and sound that come
 * out. SagaIntroTest writes a small release, starts its engine, empties the scene queue, then
 * calls the queueing methods directly and moves time on by hand with process(ms).
 * SagaWholeIntroTest writes releases with pictures, animations, voices and songs, and lets the
 * driver run the engine through a list of timed steps. There scenes and animations are told apart
 * by pixel colour, so the resources and the checks take their colours from the same helpers.
 */
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/music.h"
#include "engines/saga/interface.h"
#include "engines/saga/scene.h"
#include "engines/saga/sndres.h"

#include "sound/mixer.h"
#include "engines/saga/animation.h"
#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/music_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/voc_writer.h"
#include "test/support/wav_writer.h"

#include <string>
#include <vector>

using namespace SagaFixture;

namespace {

// The last of the nine descriptors that row 0 queues. Row 1 ends lower, at 1565, so the same room
// serves both.
const size_t kLastIntroScene = 1567;

template <typename T>
std::vector<T> toVector(const Common::List<T> &list) {
	std::vector<T> out;
	for (typename Common::List<T>::const_iterator i = list.begin(); i != list.end(); ++i)
		out.push_back(*i);
	return out;
}

class SagaIntroTest : public SagaEngineTest {
protected:
	// Leaves the scene queue empty after the start, so that a test counts only what it queues
	// itself. Without voices the voice file stays as gameFiles made it.
	void startGame(int row, std::vector<Bytes> voices = {}) {
		GameSpec game;
		game.row = row;
		// Room for the first game's intro scenes, which are looked for.
		game.resources[kLastIntroScene] = { 0 };
		game.module = idleModuleSpec();
		std::vector<GameFile> files = gameFiles(game);
		if (!voices.empty()) {
			// The files stand in the order of the description's entries: entry i tells what file i
			// is. The type is tested as a bit, since one file may have several uses.
			const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
			for (size_t i = 0; i < files.size(); ++i)
				if (entries[i].fileType & Saga::kFileTypeVoices)
					files[i].bytes = resourceFileBytes(voices, false);
		}
		writeRelease(row, files);
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		scene = engine->_scene;
		scene->clearSceneQueue();
	}
	// The height comes from the running engine, so the expected layout follows the fonts of the
	// release rather than fixed numbers.
	int fontHeight(int knownFont) { return engine->_font->glyphHeight(engine->_font->fontIdFor(knownFont)); }

	Saga::SagaEngine *engine = nullptr;
	Saga::Scene *scene = nullptr;
};

TEST_F(SagaIntroTest, TheFirstGamesIntroQueuesItsNineScenesThenTheFirstScene) {
	struct Case {
		int row;
		std::vector<int> descriptors;
	} cases[] = {
		{ 0, { 1538, 1542, 1545, 1548, 1551, 1556, 1560, 1564, 1567 } },
		{ 1, { 1536, 1540, 1543, 1546, 1549, 1554, 1558, 1562, 1565 } },  // the Macintosh numbering
	};
	ASSERT_EQ(Common::kPlatformMacintosh, Saga::description(1).desc.platform);
	// Each row needs an engine of its own, so every pass ends the one it started before the next
	// pass starts another.
	for (const Case &c : cases) {
		startGame(c.row);
		scene->queueFirstGameIntro();
		const std::vector<Saga::LoadSceneParams> queue = toVector(scene->sceneQueue());
		ASSERT_EQ(10u, queue.size());
		// The nine differ only in descriptor and transition. Entries 1 and 5 fade, which for row 0
		// are descriptors 1542 and 1556.
		for (size_t i = 0; i < 9; ++i) {
			EXPECT_EQ(c.descriptors[i], queue[i].sceneDescriptor) << c.row << " scene " << i;
			EXPECT_EQ(Saga::kLoadByResourceId, queue[i].loadFlag);
			EXPECT_NE(nullptr, queue[i].sceneProc);
			EXPECT_FALSE(queue[i].sceneSkipTarget);
			EXPECT_EQ(i == 1 || i == 5 ? Saga::kTransitionFade : Saga::kTransitionNoFade, queue[i].transitionType) << i;
			EXPECT_EQ(Saga::kNoChapterChange, queue[i].chapter);
		}
		// The tenth entry is the playable scene: it is named by scene number instead of resource
		// id, has no procedure, and is the target at which skipping stops.
		const Saga::LoadSceneParams &first = queue[9];
		EXPECT_EQ(engine->getStartSceneNumber(), first.sceneDescriptor);
		EXPECT_EQ(Saga::kLoadBySceneNumber, first.loadFlag);
		EXPECT_EQ(nullptr, first.sceneProc);
		EXPECT_TRUE(first.sceneSkipTarget);
		EXPECT_EQ(Saga::kTransitionFade, first.transitionType);
		EXPECT_EQ(-1, first.chapter);
		_driver.endEngine();
	}
}

TEST_F(SagaIntroTest, TheSecondGamesIntroIsThreeMoviesFromDescriptions) {
	startGame(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	scene->queueSecondGameIntro();
	EXPECT_EQ(Saga::kPanelVideo, engine->_interface->getMode()) << "the movies play in the video mode";
	const std::vector<Saga::LoadSceneParams> queue = toVector(scene->sceneQueue());
	ASSERT_EQ(4u, queue.size());
	// Every movie brings two resources, a background of type 2 and an animation of type 14, with
	// ids in pairs: 30 and 31, 32 and 33, 34 and 35.
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(Saga::kLoadByDescription, queue[i].loadFlag);
		ASSERT_NE(nullptr, queue[i].sceneDescription);
		ASSERT_EQ(2u, queue[i].sceneDescription->resourceListCount);
		EXPECT_EQ((uint32)(30 + 2 * i), queue[i].sceneDescription->resourceList[0].resourceId);
		EXPECT_EQ(2, queue[i].sceneDescription->resourceList[0].resourceType);
		EXPECT_EQ((uint32)(31 + 2 * i), queue[i].sceneDescription->resourceList[1].resourceId);
		EXPECT_EQ(14, queue[i].sceneDescription->resourceList[1].resourceType);
		EXPECT_NE(nullptr, queue[i].sceneProc);
	}
	EXPECT_EQ(-1, queue[3].sceneDescriptor);
	EXPECT_EQ(Saga::kLoadBySceneNumber, queue[3].loadFlag);
	EXPECT_TRUE(queue[3].sceneSkipTarget);
}

TEST_F(SagaIntroTest, NarrationLastsAsLongAsItsVoiceOr90MsACharacterWithout) {
	// Voice 0 lasts 500 ms; voice 1 is no sound, so its line is timed by its text.
	startGame(0, padded({ TestSupport::vocFile(Bytes(5000, 0x90), 10000), Bytes(20, 'x') }));
	const Saga::IntroDialogue lines[] = { { 0, "" }, { 1, "abcd" } };
	scene->queueIntroDialogue(nullptr, 2, lines);
	ASSERT_EQ(2u, scene->textList().size());
	EXPECT_EQ(170, scene->textList().front().rect.top) << "the narration's band";
	EXPECT_EQ(Saga::kKnownColorSubtitleTextColor, scene->textList().front().knownColor);

	// The steps add up: the first line shows at 0 and goes at 500 ms, the second shows at 550 and
	// goes at 550 + 360 = 910. Each end is checked 1 ms early as well, so a line that leaves too
	// soon fails too.
	Audio::Mixer *mixer = sagaSystem().getMixer();
	// Capturing starts before the first step because the warning about voice 1 may come at any
	// point until the check at the end.
	testing::internal::CaptureStderr();
	engine->_events->process(0);
	EXPECT_TRUE(scene->textList().front().display);
	EXPECT_TRUE(mixer->hasActiveChannelOfType(Audio::SFX)) << "the first line is spoken";
	engine->_events->process(499);
	EXPECT_EQ(2u, scene->textList().size());
	engine->_events->process(1);
	ASSERT_EQ(1u, scene->textList().size()) << "the first line goes with its voice";
	EXPECT_FALSE(scene->textList().front().display);
	engine->_events->process(50);
	EXPECT_TRUE(scene->textList().front().display) << "50 ms between two lines";
	engine->_events->process(359);
	EXPECT_EQ(1u, scene->textList().size());
	engine->_events->process(1);
	EXPECT_TRUE(scene->textList().empty()) << "four characters: 360 ms";
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Failed to load voice"));
}

TEST_F(SagaIntroTest, GermanNarrationSitsHigher) {
	// A negative row means that the table has no such release, and it must not reach startGame,
	// which uses the row as an index.
	const int german = rowOf(Saga::kGameTypeFirst, Common::DE_DEU);
	ASSERT_GE(german, 0);
	startGame(german);
	const Saga::IntroDialogue line[] = { { 0, "" } };
	scene->queueIntroDialogue(nullptr, 1, line);
	EXPECT_EQ(160, scene->textList().front().rect.top);
}

// Each cave speaks from the table of the game's language; the voices are
// the same in both.
TEST_F(SagaIntroTest, AGermanGameNarratesFromTheGermanTable) {
	struct Case {
		Common::Language language;
		const char *text;
	} cases[] = { { Common::EN_ANY, "english" }, { Common::DE_DEU, "deutsch" } };
	// The first argument picks the German table, the second the cave and the third the line, both
	// counted from 0: (1, 2) is the third line of the second cave. That is why the check below
	// looks at the last of three entries.
	Saga::Scene::setIntroDialogueText(false, 1, 2, "english");
	Saga::Scene::setIntroDialogueText(true, 1, 2, "deutsch");
	for (const Case &c : cases) {
		const int row = rowOf(Saga::kGameTypeFirst, c.language);
		ASSERT_GE(row, 0);
		startGame(row);
		// The procedure is called by hand with the begin code, which is when it queues its
		// narration; no scene has to be loaded for it.
		EXPECT_EQ(0, Saga::Scene::SC_introCave2Proc(Saga::kSceneProcBegin, scene));
		ASSERT_EQ(3u, scene->textList().size());
		EXPECT_STREQ(c.text, scene->textList().back().text) << c.text;
		_driver.endEngine();
	}
	// The texts are set through static calls, before an engine exists, and so outlast the engines.
	// They are replaced here to keep this test's words out of later ones.
	Saga::Scene::setIntroDialogueText(false, 1, 2, "");
	Saga::Scene::setIntroDialogueText(true, 1, 2, "");
}

TEST_F(SagaIntroTest, CreditsSpreadTheirLinesOverTheScreenAndLeaveOutOtherEditions) {
	startGame(0);
	// A credit names a language (-1 for any), a mask of editions, a type and its text. A line is
	// kept only if both language and edition fit, which here leaves the first, second and fifth.
	const Saga::IntroCredit credits[] = {
		{ -1, 0xFFFF, Saga::kCreditHeading, "" },
		{ -1, 0xFFFF, Saga::kCreditName, "" },
		{ Common::DE_DEU, 0xFFFF, Saga::kCreditName, "" },  // another language
		{ -1, 4, Saga::kCreditName, "" },                  // the Macintosh edition only
		{ -1, 1, Saga::kCreditName, "" },                  // the floppy edition, this one
	};
	scene->queueCredits(1000, 2000, 5, credits);
	const std::vector<Saga::TextListEntry> lines = toVector(scene->textList());
	ASSERT_EQ(3u, lines.size());
	const int heading = fontHeight(Saga::kKnownFontSmall), name = fontHeight(Saga::kKnownFontMedium);
	// A heading takes its font height plus 4, a name its height plus 2. With heights of 8 and 12,
	// for example, the block is 8 + 4 + 2 x 14 = 40 high, the spacing is (200 - 40) / 4 = 40, and
	// the lines stand at 80, 92 and 106. The division rounds down before the doubling, so 2 *
	// spacing can't be shortened to half of the free height.
	const int height = heading + 4 + 2 * (name + 2);
	const int spacing = (200 - height) / 4;
	EXPECT_EQ(2 * spacing, lines[0].point.y) << "a heading opens a paragraph";
	EXPECT_EQ(2 * spacing + heading + 4, lines[1].point.y);
	EXPECT_EQ(2 * spacing + heading + 4 + name + 2, lines[2].point.y);
	EXPECT_EQ(160, lines[0].point.x);
	EXPECT_EQ(Saga::kKnownFontSmall, lines[0].font);
	EXPECT_EQ(Saga::kKnownFontMedium, lines[1].font);

	// The lines were queued to show at 1000 ms for 2000 ms: hidden at 999, shown at 1000, gone at
	// 3000.
	engine->_events->process(999);
	EXPECT_FALSE(scene->textList().front().display);
	engine->_events->process(1);
	EXPECT_TRUE(scene->textList().front().display);
	engine->_events->process(2000);
	EXPECT_TRUE(scene->textList().empty());

	// The unknown type ends the process. EXPECT_DEATH runs the call in a child process, so the
	// engine of this test lives on.
	const Saga::IntroCredit bad[] = { { -1, 0xFFFF, 7, "" } };
	EXPECT_DEATH(scene->queueCredits(0, 0, 1, bad), "Unknown credit type");
}

TEST_F(SagaIntroTest, UnknownProcedureCodesOnlyWarn) {
	startGame(0);
	// The warnings are compared letter by letter with what the procedures print, spelling
	// included, so a change of wording has to be made in both places.
	struct Case { Saga::SceneProc proc; int code; const char *warning; } cases[] = {
		{ &Saga::Scene::SC_introLogoProc, 5, "Illegal scene procedure parameter" },
		{ &Saga::Scene::SC_introCave1Proc, 5, "Illegal scene procedure paramater" },
		{ &Saga::Scene::SC_introFairTentProc, Saga::kSceneProcEnd, "" },
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(0, c.proc(c.code, scene));
		const std::string err = testing::internal::GetCapturedStderr();
		// A case with a warning must find it in the output; a case without one demands that
		// nothing at all is printed.
		if (*c.warning)
			EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		else
			EXPECT_EQ("", err);
	}
	EXPECT_EQ(0, engine->_events->size()) << "none of them queued anything";
}

// The first game's floppy demo with its whole intro: each of the nine
// scenes a background of one colour of its own but the first cave, painted
// rock whose screen the test checks whole (and the logo's six
// animations, the valley's and the fair path's one), fourteen spoken
// narration lines, the intro's two songs and the first playable scene.
class SagaWholeIntroTest : public SagaEngineTest {
protected:
	static const int kWidth = 320, kSceneHeight = 137;
	// Scenes 0 to 9 get 20 to 110 and the logo's animations 200 to 205. The cave's pixels stay
	// within 60 to 161, so a value of 200 or more can only come from an animation.
	static byte sceneColor(int scene) { return (byte)(20 + scene * 10); }
	static byte logoColor(int anim) { return (byte)(200 + anim); }
	// The first cave is painted rock: bands of shaded stone with grain.
	static Bytes background(int scene) {
		if (scene != kCave)
			return Bytes((size_t)kWidth * kSceneHeight, sceneColor(scene));
		Bytes pixels;
		// The seed is fixed because the cave is made twice, once for the resource and once for the
		// expected screen, and both must agree in every pixel.
		uint32 seed = 77;
		for (int y = 0; y < kSceneHeight; ++y)
			for (int x = 0; x < kWidth; ++x) {
				seed = seed * 1103515245u + 12345u;
				// A band is 18 rows high and rises by one row every 12 columns: at x = 0 the
				// second band starts at y = 18, at x = 12 already at y = 17.
				const int band = (y + x / 12) / 18 % 3;
				pixels.push_back((byte)(60 + band * 40 + (x * 5 + y * 3) % 17 + (seed >> 16) % 6));
			}
		return pixels;
	}
	static const int kCave = 1;

	// Builds row 0's release around the nine descriptor ids and starts it. Returns null if the
	// engine doesn't start, which the caller has to check.
	Saga::SagaEngine *startIntro() {
		const int intro[] = { 1538, 1542, 1545, 1548, 1551, 1556, 1560, 1564, 1567 };
		const int startScene = Saga::description(0).startSceneNumber;
		GameSpec game;
		// Everything without a fixed id is numbered from here on, clear of the descriptors that
		// end at 1567.
		size_t next = 1600;
		Bytes palette(768);
		// In this grey palette colour i has the level i, so a pixel's number can be compared
		// directly with the level shown on screen.
		for (int i = 0; i < 256; ++i)
			palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (byte)i;
		// Stores a scene's image, animations and resource list under consecutive ids, then the
		// descriptor that points to the list. The logo with its six animations takes 1600 for the
		// image, 1601 to 1606 for the animations and 1607 for the list; the next scene starts at
		// 1608. Each resource is stored before next moves on, so its list entry carries the same
		// id.
		auto addScene = [&](size_t descriptorId, int scene, int animations) {
			std::vector<SceneResourceSpec> list;
			game.resources[next] = imageBytes(kWidth, kSceneHeight, palette, background(scene), false);
			list.push_back({ (uint16)next++, 2 });
			for (int a = 0; a < animations; ++a) {
				// Two frames: a bar of the animation's colour in the top row.
				AnimFrame f(false);
				// The bar starts at the top left corner, so pixel (0, 0) is enough to tell which
				// animation is showing.
				f.start(0, 0).fill(8, logoColor(a)).end();
				game.resources[next] = animationBytes(kWidth, kSceneHeight, { f.bytes, f.bytes }, 0, false);
				list.push_back({ (uint16)next++, (uint16)(14 + a) });
			}
			game.resources[next] = sceneResourceListBytes(list, false);
			SceneDescriptorSpec descriptor;
			descriptor.resourceList = (int16)next++;
			game.resources[descriptorId] = sceneDescriptorBytes(descriptor, false);
		};
		for (int i = 0; i < 9; ++i)
			addScene((size_t)intro[i], i, i == 0 ? 6 : (i == 5 || i == 7) ? 1 : 0);
		// The descriptor's id is taken before addScene hands out ids for the scene's own
		// resources; otherwise they would share one.
		const size_t firstScene = next++;
		addScene(firstScene, 9, 0);
		// The table is indexed by scene number, so it needs startScene + 1 entries for the last
		// one to be the playable scene.
		std::vector<uint16> table(startScene + 1, 0);
		table[startScene] = (uint16)firstScene;
		game.resources[sceneTableResource(0)] = sceneTableBytes(table, false);
		const Bytes song = xmidiSongBytes({ 0xC0, 0x05, 0x90, 60, 100, 12, 60 });
		game.resources[9] = song;
		game.resources[10] = song;
		game.module = idleModuleSpec();

		std::vector<GameFile> files = gameFiles(game);
		std::vector<Bytes> voices;
		for (int v = 0; v < 14; ++v)
			voices.push_back(TestSupport::vocFile(Bytes(2000, 0xA0), 10000));  // 200 ms each
		// The voices are the third file in row 0's list. The index holds for that row only, unlike
		// the search by type in startGame.
		files[2].bytes = resourceFileBytes(padded(voices), false);
		writeRelease(0, files);
		Saga::SagaEngine *engine = start();
		// The pointer is captured by value, since the action runs after this function has
		// returned.
		if (engine)
			_driver.setQuitAction([engine] { engine->_quit = true; });
		return engine;
	}
	// The screen as the player sees it: the colour of each pixel.
	static Bytes screenColours() {
		// Goes through the palette, at four bytes an entry of which three are colour, so a fade
		// still under way shows up even when the pixel numbers are already right.
		Bytes colours;
		for (int y = 0; y < sagaSystem().getHeight(); ++y)
			for (int x = 0; x < sagaSystem().getWidth(); ++x)
				for (int c = 0; c < 3; ++c)
					colours.push_back(sagaSystem().palette()[sagaSystem().screenPixel(x, y) * 4 + c]);
		return colours;
	}
	// The first cave in the grey palette the scenes bring, over the black
	// band where the interface will be.
	static Bytes caveAsShown() {
		const Bytes cave = background(kCave);
		// The cave is as wide as the screen, so pixel i of one is pixel i of the other. Rows 137
		// to 199 keep the zeros.
		Bytes colours((size_t)kWidth * 200 * 3, 0);
		for (size_t i = 0; i < cave.size(); ++i)
			colours[i * 3] = colours[i * 3 + 1] = colours[i * 3 + 2] = cave[i];
		return colours;
	}
	// 32-bit FNV-1a. The order of the bytes counts, so the right colours in the wrong places give
	// another sum.
	static uint32 checksum(const Bytes &bytes) {
		uint32 sum = 2166136261u;
		for (byte b : bytes)
			sum = (sum ^ b) * 16777619u;
		return sum;
	}
	// Counts within a half-open area: the right column and bottom row of the rectangle are left
	// out.
	static int pixelsOf(byte color, const Common::Rect &area) {
		int n = 0;
		for (int y = area.top; y < area.bottom; ++y)
			for (int x = area.left; x < area.right; ++x)
				n += sagaSystem().screenPixel(x, y) == color;
		return n;
	}
};

TEST_F(SagaWholeIntroTest, TheLogoPlaysThenTheCavesSpeakAndEscapeSkipsToTheFirstScene) {
	Saga::SagaEngine *engine = startIntro();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Scene &scene = *engine->_scene;
	// Looked at on every wait, but recorded only on a change, so an animation leaves one entry
	// however long it stays.
	std::vector<int> logoColors;
	_driver.setEveryWait([&] {
		if (scene.isSceneLoaded() && scene.currentSceneResourceId() == 1538) {
			const int c = sagaSystem().screenPixel(0, 0);
			if (logoColors.empty() || logoColors.back() != c)
				logoColors.push_back(c);
		}
	});
	// Starts at row 1 because the animations draw in row 0. The full count is 320 x 136 = 43520
	// pixels.
	const Common::Rect room(0, 1, kWidth, kSceneHeight);
	GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			EXPECT_EQ(1538, scene.currentSceneResourceId()) << "the logo first";
			EXPECT_TRUE(engine->_music->isPlaying()) << "with its music";
		}),
		_driver.when([&] { return scene.currentSceneResourceId() == 1542; }, [&] {
			std::vector<int> expected;
			for (int a = 0; a < 6; ++a)
				expected.push_back(logoColor(a));
			// The background's 20 is recorded too whenever no bar covers the corner; only the
			// values from 200 up are compared.
			std::vector<int> shown;
			for (int c : logoColors)
				if (c >= 200)
					shown.push_back(c);
			EXPECT_EQ(expected, shown) << "the six linked animations, each in turn";
			// Starts the peak afresh, so that the loudness checked in the cave owes nothing to the
			// logo's music.
			_driver.resetPeak();
		}).within(5000),
		_driver.after(1500, [&] {
			EXPECT_EQ(1542, scene.currentSceneResourceId());
			EXPECT_EQ(checksum(caveAsShown()), checksum(screenColours())) << "the first cave, its fade over";
			EXPECT_GT(_driver.peak(), 1000) << "the narration is spoken";
		}),
		_driver.when([&] { return scene.currentSceneResourceId() == 1545; }, [&] {}).within(5000),
		_driver.after(500, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.after(1500, [&] {
			EXPECT_TRUE(scene.isSceneLoaded());
			EXPECT_EQ(Saga::description(0).startSceneNumber, scene.currentSceneNumber()) << "Escape skips the intro";
			EXPECT_EQ(kWidth * (kSceneHeight - 1), pixelsOf(sceneColor(9), room));
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The second game's three movie scenes, each a background of its own
// colour and a two-frame animation, and its intro's song.
TEST_F(SagaWholeIntroTest, TheSecondGamesMoviesFadeIntoOneAnother) {
	// The full release: its demo carries no music.
	int row = -1;
	// Stops at the first row that fits; row stays -1 if none does.
	for (int r = 0; r < Saga::descriptionCount() && row < 0; ++r) {
		const Saga::SagaGameDescription &d = Saga::description(r);
		if (d.gameType == Saga::kGameTypeSecond && d.desc.language == Common::EN_ANY &&
			!(d.desc.flags & Common::kDetectionEntryDemo))
			row = r;
	}
	ASSERT_GE(row, 0);
	const int width = 640, height = 304;
	GameSpec game;
	game.row = row;
	Bytes palette(768);
	for (int i = 0; i < 256; ++i)
		palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (byte)i;
	// The ids are the pairs that the intro's descriptions ask for, 30 and 31 up to 34 and 35. The
	// backgrounds are stored bottom row first.
	for (int movie = 0; movie < 3; ++movie) {
		game.resources[30 + 2 * movie] =
			imageBytes(width, height, palette, Bytes((size_t)width * height, sceneColor(movie)), false, true);
		AnimFrame f(true);
		f.start(0, 0).fill(8, logoColor(movie)).end();
		game.resources[31 + 2 * movie] = animationBytes(width, height, { f.bytes, f.bytes, f.bytes }, 0, false);
	}
	game.module = idleModuleSpec();
	std::vector<GameFile> files = gameFiles(game);
	const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
	// Only the music file is replaced. The empty first entry puts the song at index 1.
	for (size_t i = 0; i < files.size(); ++i)
		if (entries[i].fileType == Saga::kFileTypeMidiMusic)
			// Five seconds long.
			files[i].bytes = resourceFileBytes(padded({ {}, xmidiSongBytes({ 0xC0, 0x05, 0x90, 60, 100, 12, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F }) }), false);
	writeRelease(row, files);
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	_driver.setQuitAction([engine] { engine->_quit = true; });
	// The point lies well below the bars in the top row, so it shows the background alone.
	auto showing = [&](int movie) { return sagaSystem().screenPixel(100, 100) == sceneColor(movie); };
	// The pixel number stays the same through a fade and only the palette moves. Movie 1 has
	// colour 30: fully shown its level is 30, and below 15 it is more than half faded.
	auto paletteLevel = [&](int movie) { return sagaSystem().palette()[sceneColor(movie) * 4]; };

	// The second movie is checked 1500 ms after it appears and again at 1500 + 8300 = 9800 ms,
	// inside the fade that starts at 9 s and before the third movie takes over.
	GameDriver::Result r = _driver.play({
		_driver.when([&] { return showing(0); }, [&] {}).within(1000),
		// The first movie's animation plays its two steps at 80 ms and ends the scene.
		_driver.when([&] { return showing(1); }, [&] {}).within(3000),
		_driver.after(1500, [&] { EXPECT_EQ(sceneColor(1), paletteLevel(1)) << "faded in from black"; }),
		_driver.after(8300, [&] { EXPECT_LT(paletteLevel(1), sceneColor(1) / 2) << "fading out from 9 s on"; }),
		_driver.when([&] { return showing(2); }, [&] {}).within(3000),
		_driver.after(1500, [&] {
			EXPECT_EQ(sceneColor(2), paletteLevel(2));
			EXPECT_TRUE(engine->_music->isPlaying()) << "the last movie's song";
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
