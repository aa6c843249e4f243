#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/scene.h"
#include "engines/saga/sndres.h"

#include "sound/mixer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/sound_writer.h"

#include <string>
#include <vector>

using namespace SagaFixture;

namespace {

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
	void startGame(int row, std::vector<Bytes> voices = {}) {
		GameSpec game;
		game.row = row;
		// Room for the first game's intro scenes, which are looked for.
		game.resources[kLastIntroScene] = { 0 };
		ScriptAssembler idle;
		idle.label("main").enter(0).op(Op::kReturnV);
		game.module = moduleSpec(idle, { "main" });
		std::vector<GameFile> files = gameFiles(game);
		if (!voices.empty()) {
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
	for (const Case &c : cases) {
		startGame(c.row);
		scene->queueFirstGameIntro();
		const std::vector<Saga::LoadSceneParams> queue = toVector(scene->sceneQueue());
		ASSERT_EQ(10u, queue.size());
		for (size_t i = 0; i < 9; ++i) {
			EXPECT_EQ(c.descriptors[i], queue[i].sceneDescriptor) << c.row << " scene " << i;
			EXPECT_EQ(Saga::kLoadByResourceId, queue[i].loadFlag);
			EXPECT_NE(nullptr, queue[i].sceneProc);
			EXPECT_FALSE(queue[i].sceneSkipTarget);
			EXPECT_EQ(i == 1 || i == 5 ? Saga::kTransitionFade : Saga::kTransitionNoFade, queue[i].transitionType) << i;
			EXPECT_EQ(Saga::kNoChapterChange, queue[i].chapter);
		}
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
	const std::vector<Saga::LoadSceneParams> queue = toVector(scene->sceneQueue());
	ASSERT_EQ(4u, queue.size());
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
	startGame(0, padded({ vocBytes(Bytes(5000, 0x90), 10000), Bytes(20, 'x') }));
	const Saga::IntroDialogue lines[] = { { 0, "" }, { 1, "abcd" } };
	scene->queueIntroDialogue(nullptr, 2, lines);
	ASSERT_EQ(2u, scene->textList().size());
	EXPECT_EQ(170, scene->textList().front().rect.top) << "the narration's band";
	EXPECT_EQ(Saga::kKnownColorSubtitleTextColor, scene->textList().front().knownColor);

	Audio::Mixer *mixer = sagaSystem().getMixer();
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
	const int german = rowOf(Saga::kGameTypeFirst, Common::DE_DEU);
	ASSERT_GE(german, 0);
	startGame(german);
	const Saga::IntroDialogue line[] = { { 0, "" } };
	scene->queueIntroDialogue(nullptr, 1, line);
	EXPECT_EQ(160, scene->textList().front().rect.top);
}

TEST_F(SagaIntroTest, CreditsSpreadTheirLinesOverTheScreenAndLeaveOutOtherEditions) {
	startGame(0);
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
	const int height = heading + 4 + 2 * (name + 2);
	const int spacing = (200 - height) / 4;
	EXPECT_EQ(2 * spacing, lines[0].point.y) << "a heading opens a paragraph";
	EXPECT_EQ(2 * spacing + heading + 4, lines[1].point.y);
	EXPECT_EQ(2 * spacing + heading + 4 + name + 2, lines[2].point.y);
	EXPECT_EQ(160, lines[0].point.x);
	EXPECT_EQ(Saga::kKnownFontSmall, lines[0].font);
	EXPECT_EQ(Saga::kKnownFontMedium, lines[1].font);

	engine->_events->process(999);
	EXPECT_FALSE(scene->textList().front().display);
	engine->_events->process(1);
	EXPECT_TRUE(scene->textList().front().display);
	engine->_events->process(2000);
	EXPECT_TRUE(scene->textList().empty());

	const Saga::IntroCredit bad[] = { { -1, 0xFFFF, 7, "" } };
	EXPECT_DEATH(scene->queueCredits(0, 0, 1, bad), "Unknown credit type");
}

TEST_F(SagaIntroTest, UnknownProcedureCodesOnlyWarn) {
	startGame(0);
	struct Case { Saga::SceneProc proc; int code; const char *warning; } cases[] = {
		{ &Saga::Scene::SC_introLogoProc, 5, "Illegal scene procedure parameter" },
		{ &Saga::Scene::SC_introCave1Proc, 5, "Illegal scene procedure paramater" },
		{ &Saga::Scene::SC_introFairTentProc, Saga::kSceneProcEnd, "" },
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(0, c.proc(c.code, scene));
		const std::string err = testing::internal::GetCapturedStderr();
		if (*c.warning)
			EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		else
			EXPECT_EQ("", err);
	}
	EXPECT_EQ(0, engine->_events->size()) << "none of them queued anything";
}

} // End of anonymous namespace
