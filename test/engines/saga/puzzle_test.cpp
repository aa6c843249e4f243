#include "engines/saga/actor.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/puzzle.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"

#include <string>
#include <vector>

using namespace SagaFixture;
using namespace SagaFixture::Room;

namespace {

const uint16 kPuzzleActor = 0x20B0;
const size_t kPieceSprites = kSceneStrings + 1;
// The scene's speaker faces, 4 x 4 pixels each in colour kFaceColour + number:
// the onlookers are faces 9 to 11.
const int kSpeakerFaceCount = 12;
const byte kFaceColour = 100;
// Where the first game shows the right-hand face: beside the panel at y 148.
const Common::Point kRightFace(274 + 1, 148 + 4 + 1);
const int kPuzzleScene = 26;
const int kAfterPuzzleScene = 21;
// sfPuzzleWon in the first game.
const int kPuzzleWon = 68;

struct PieceGeometry {
	int targetX, targetY;
	int width, height;
	// A point inside the piece's outline, from its corner.
	int insideX, insideY;
};

// Each sprite as large as its outline.
const PieceGeometry kGeometry[Saga::kPuzzlePieces] = {
	{ 72, 46, 16, 63, 5, 31 }, { 72, 78, 40, 48, 12, 38 }, { 72, 46, 40, 47, 22, 12 }, { 104, 46, 40, 32, 18, 15 },
	{ 136, 62, 24, 47, 11, 22 }, { 96, 78, 48, 32, 24, 15 }, { 104, 94, 56, 32, 30, 20 }, { 152, 78, 32, 48, 15, 35 },
	{ 168, 46, 32, 63, 15, 31 }, { 184, 46, 48, 32, 24, 16 }, { 176, 78, 32, 48, 25, 30 }, { 208, 78, 32, 48, 7, 30 },
	{ 216, 46, 40, 48, 28, 20 }, { 136, 46, 48, 47, 23, 12 }, { 224, 94, 32, 32, 15, 15 },
};

class SagaPuzzleTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startPuzzle() {
		GameSpec game = roomGame();
		std::vector<uint16> scenes(27, (uint16)kDescriptor);
		scenes[0] = 0;
		game.resources[sceneTableResource(0)] = sceneTableBytes(scenes, false);
		std::vector<SpriteImageSpec> pieces;
		for (const PieceGeometry &g : kGeometry)
			pieces.push_back({ 0, 0, g.width, g.height, Bytes((size_t)g.width * g.height, 60) });
		game.resources[kPieceSprites] = spriteListBytes(pieces, false, false);
		std::vector<SpriteImageSpec> faces;
		for (int i = 0; i < kSpeakerFaceCount; ++i)
			faces.push_back({ 0, 0, 4, 4, Bytes(16, (byte)(kFaceColour + i)) });
		game.resources[kSpeakerFaces] = spriteListBytes(faces, false, false);
		game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground },
			{ (uint16)kMask, kTypeMask }, { (uint16)kActionMap, kTypeActionMap }, { (uint16)kEntryList, kTypeEntry },
			{ (uint16)kObjectMap, kTypeObjectMap }, { (uint16)kSceneStrings, kTypeStrings },
			{ (uint16)kSpeakerFaces, kTypeFaces } }, false);
		Saga::SagaEngine *engine = startGameIn(game, 1);
		if (!engine)
			return nullptr;
		// The first game's table gives the puzzle actor no sprites.
		engine->_actor->getActor(kPuzzleActor)->_spriteResource = (int32)kPieceSprites;
		engine->_scene->changeScene(kPuzzleScene, 0, Saga::kTransitionNoFade);
		return engine;
	}
	static Common::Point at(const Saga::Puzzle::PieceInfo &piece, int index) {
		return Common::Point(piece.curX + kGeometry[index].insideX, piece.curY + kGeometry[index].insideY);
	}
	// Picks the piece up and drops it with its centre at the point.
	static void move(Saga::Puzzle &puzzle, int index, const Common::Point &centre) {
		puzzle.handleClick(at(puzzle.piece(index), index));
		ASSERT_EQ(index, puzzle.heldPiece());
		puzzle.handleClick(centre);
	}
	static Common::Point targetCentre(int index) {
		const PieceGeometry &g = kGeometry[index];
		return Common::Point(g.targetX + g.width / 2, g.targetY + g.height / 2);
	}
};

TEST_F(SagaPuzzleTest, PiecesSnapToTheGridAndTheLastOneSolvesThePuzzle) {
	Saga::SagaEngine *engine = startPuzzle();
	ASSERT_NE(nullptr, engine);
	Saga::Puzzle &puzzle = *engine->_puzzle;
	ASSERT_TRUE(puzzle.isActive()) << "scene 26 is the puzzle";
	EXPECT_EQ(Saga::kPanelConverse, engine->_interface->getMode());
	EXPECT_EQ(112, puzzle.piece(9).curX) << "laid out at its origin";
	EXPECT_EQ(51, puzzle.piece(1).curY) << "not a pixel below it";

	// Piece 9, half size (24, 16), dropped centred on (194, 61): 170 snaps
	// to 168 and 45 to 46, which is not its place (184, 46).
	move(puzzle, 9, Common::Point(194, 61));
	EXPECT_EQ(168, puzzle.piece(9).curX);
	EXPECT_EQ(46, puzzle.piece(9).curY);
	EXPECT_EQ(Saga::Puzzle::kPieceMoved, puzzle.piece(9).flags);
	EXPECT_EQ(-1, puzzle.heldPiece());
	// Outside the box it slides back to its origin.
	move(puzzle, 9, Common::Point(20, 130));
	EXPECT_EQ(112, puzzle.piece(9).curX);
	EXPECT_EQ(0, puzzle.piece(9).curY);
	EXPECT_EQ(0, puzzle.piece(9).flags);

	for (int i = 0; i < Saga::kPuzzlePieces; ++i) {
		SCOPED_TRACE(i);
		move(puzzle, i, targetCentre(i));
		EXPECT_EQ(kGeometry[i].targetX, puzzle.piece(i).curX);
		EXPECT_EQ(kGeometry[i].targetY, puzzle.piece(i).curY);
		if (i < Saga::kPuzzlePieces - 1) {
			EXPECT_TRUE(puzzle.isActive());
			EXPECT_EQ(Saga::Puzzle::kPieceFits | Saga::Puzzle::kPieceMoved, puzzle.piece(i).flags);
		}
	}
	EXPECT_FALSE(puzzle.isActive()) << "the last piece ends it";
	EXPECT_TRUE(puzzle.isSolved());
	EXPECT_EQ(kAfterPuzzleScene, engine->_scene->currentSceneNumber());
	EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
	EXPECT_EQ(1, callScriptFunction(engine, kPuzzleWon, {}));
}

TEST_F(SagaPuzzleTest, TheHintComesInGameTimeOnTheGameThreadAndAnswersARequest) {
	Saga::SagaEngine *engine = startPuzzle();
	ASSERT_NE(nullptr, engine);
	Saga::Puzzle &puzzle = *engine->_puzzle;
	ASSERT_TRUE(puzzle.isActive());
	EXPECT_EQ(1, engine->_interface->replyCount()) << "only \"I'll do this puzzle later.\"";
	puzzle.tick(29000);
	EXPECT_FALSE(engine->_actor->isSpeaking());
	puzzle.tick(1000);
	EXPECT_TRUE(engine->_actor->isSpeaking()) << "an onlooker offers help after 30 seconds";
	EXPECT_NE(0, puzzle.hintState());
	EXPECT_EQ(9, engine->_interface->rightPortrait()) << "the first onlooker's face beside the panel";

	engine->_interface->setRightPortrait(0);
	puzzle.handleReply(1);
	EXPECT_EQ(9, engine->_interface->rightPortrait()) << "the hint comes from the one who offered it";
	EXPECT_EQ(1, puzzle.hintCount());
	ASSERT_TRUE(engine->_actor->isSpeaking());
	EXPECT_STREQ("Check which pieces could fit in each corner first.", engine->_actor->speech().lines[0]);
	// A piece put in the wrong place is named once the corners are done.
	for (int i : { 1, 12, 14, 2 })
		move(puzzle, i, targetCentre(i));
	move(puzzle, 9, Common::Point(194, 61));
	puzzle.handleReply(1);
	EXPECT_STREQ("I think the hatchet is in the wrong place.", engine->_actor->speech().lines[0]);

	// The reply of the first line leaves the puzzle unsolved.
	puzzle.handleReply(0);
	EXPECT_FALSE(puzzle.isActive());
	EXPECT_FALSE(puzzle.isSolved());
	EXPECT_EQ(kAfterPuzzleScene, engine->_scene->currentSceneNumber());
}

// The onlooker's face shows beside the panel as the offer is spoken, not a
// frame later.
TEST_F(SagaPuzzleTest, AnOfferPaintsTheInterfaceWithTheOnlookersFace) {
	Saga::SagaEngine *engine = startPuzzle();
	ASSERT_NE(nullptr, engine);
	Saga::Surface &back = engine->_gfx->getBackBuffer();
	const Common::Rect panel(0, kSceneHeight, back.w, back.h);
	auto panelPixels = [&] {
		Bytes out;
		for (int y = panel.top; y < panel.bottom; ++y)
			for (int x = panel.left; x < panel.right; ++x)
				out.push_back(*(const byte *)back.getBasePtr(x, y));
		return out;
	};
	back.fillRect(panel, 0xEE);
	engine->_puzzle->tick(30000);
	EXPECT_EQ(kFaceColour + 9, *(const byte *)back.getBasePtr(kRightFace.x, kRightFace.y)) << "the first onlooker";
	const Bytes afterOffer = panelPixels();
	engine->_interface->redraw();
	const Bytes painted = panelPixels();
	ASSERT_NE(Bytes(painted.size(), 0xEE), painted) << "a redraw paints the panel";
	int differing = 0;
	for (size_t i = 0; i < painted.size(); ++i)
		differing += painted[i] != afterOffer[i];
	EXPECT_EQ(0, differing) << "the panel as a redraw paints it";
}

// The first hint asked for already answers the pieces in place: the corner
// pieces 1 or 12 raise it a level, then piece 14, then more than three fitting.
TEST_F(SagaPuzzleTest, TheFirstHintFollowsThePiecesAlreadyInPlace) {
	struct Case {
		std::vector<int> fitting;
		int level;
		const char *hint;
	} cases[] = {
		{ {}, 0, "Check which pieces could fit in each corner first." },
		{ { 14 }, 0, "Check which pieces could fit in each corner first." },
		{ { 12 }, 1, "Check which corner has the least number of pieces that can fit and start from there." },
		{ { 1, 14 }, 2, "Check each new corner and any new side for pieces that fit." },
		{ { 12, 14, 3, 9 }, 3, "I don't see anything out of place." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.hint);
		Saga::SagaEngine *engine = startPuzzle();
		ASSERT_NE(nullptr, engine);
		Saga::Puzzle &puzzle = *engine->_puzzle;
		for (int i : c.fitting)
			move(puzzle, i, targetCentre(i));
		puzzle.handleReply(1);
		EXPECT_EQ(c.level + 1, puzzle.hintCount()) << "the level given, and one hint more";
		ASSERT_TRUE(engine->_actor->isSpeaking());
		EXPECT_STREQ(c.hint, engine->_actor->speech().lines[0]);
		_driver.endEngine();
	}
}

TEST_F(SagaPuzzleTest, AClickInTheRoomPicksAPieceAndThePointerCarriesIt) {
	Saga::SagaEngine *engine = startPuzzle();
	ASSERT_NE(nullptr, engine);
	Saga::Puzzle &puzzle = *engine->_puzzle;
	const Common::Point grip = at(puzzle.piece(3), 3);
	const GameDriver::Result r = _driver.play({
		_driver.after(50, [&] { _driver.click(grip.x, grip.y); }),
		_driver.after(50, [&] {
			EXPECT_EQ(3, puzzle.heldPiece());
			EXPECT_STREQ("wood clamp", engine->_interface->statusText());
			_driver.moveMouse(150, 100);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(150 - 20, puzzle.piece(3).curX) << "the piece follows the pointer";
			_driver.moveMouse(150, 140);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(100 - 16, puzzle.piece(3).curY) << "but not below the room";
			_driver.key('x', 'x');
		}),
		_driver.after(50, [&] {
			EXPECT_FALSE(puzzle.isActive()) << "x leaves the puzzle";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The piece put down last lies on top: a click where two overlap takes it.
TEST_F(SagaPuzzleTest, AClickOnOverlappingPiecesTakesTheTopOne) {
	Saga::SagaEngine *engine = startPuzzle();
	ASSERT_NE(nullptr, engine);
	Saga::Puzzle &puzzle = *engine->_puzzle;
	move(puzzle, 14, targetCentre(14));
	// Piece 9 goes over it, pushed back to fit the box's right side.
	move(puzzle, 9, targetCentre(14));
	ASSERT_EQ(208, puzzle.piece(9).curX);
	ASSERT_EQ(94, puzzle.piece(9).curY);
	const Common::Point both(240, 100);
	puzzle.handleClick(both);
	EXPECT_EQ(9, puzzle.heldPiece());
	puzzle.handleClick(Common::Point(20, 130));
	ASSERT_EQ(-1, puzzle.heldPiece());
	puzzle.handleClick(both);
	EXPECT_EQ(14, puzzle.heldPiece()) << "with piece 9 back at its place, the one under it";
}

// "No, thank you" silences the offer and the next one comes a minute later.
TEST_F(SagaPuzzleTest, DecliningTheHintPutsTheNextOfferAMinuteOff) {
	Saga::SagaEngine *engine = startPuzzle();
	ASSERT_NE(nullptr, engine);
	Saga::Puzzle &puzzle = *engine->_puzzle;
	puzzle.tick(30000);
	ASSERT_TRUE(engine->_actor->isSpeaking());
	puzzle.handleReply(2);
	EXPECT_EQ(0, engine->_actor->speech().timeLeft) << "the offer is cut short";
	EXPECT_EQ(0, puzzle.hintState());
	EXPECT_EQ(1, engine->_interface->replyCount());
	puzzle.tick(59000);
	EXPECT_STREQ("Hey, Fox! Would you like a hint?", engine->_actor->speech().lines[0]);
	puzzle.tick(1000);
	EXPECT_STREQ("Would you like some help?", engine->_actor->speech().lines[0]) << "the next offer in turn";
}

} // End of anonymous namespace
