// The sprites of the HE 90 and HE 100 games through the plugin on the
// headless system, driven by their scripts: a group offsets, scales and
// clips its members, the members are drawn in priority order, a moved
// sprite leaves the room behind it, an auto-animated sprite advances every
// third frame, findSprite answers the script, and the HE 100 table draws
// the same scene as the HE 90 one.

#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"

#include <gtest/gtest.h>

#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100, kResult = 200;
const int kWidth = 640, kHeight = 480;
const int kTransparent = 5;
const int kFront = 1, kBack = 2, kAnimated = 3;
const int kImageA = 1, kImageB = 2, kImageAnim = 3;
const int kGroup = 1;
// The group: at (20, 10), x doubled, clipped at x 86 (included).
const int kGroupX = 20, kGroupY = 10, kClipRight = 86;
// The frame the back sprite moves away.
const int kMoveFrame = 4;
const int kLastFrame = 10;

// The two tables' numbers of what the scene needs.
struct Numbers {
	int version;
	byte setSprite, getSprite, setGroup;
	// setSpriteInfo's range, image, position, group, flags, priority, move,
	// auto-animation, speed; getSpriteInfo's state and findSprite.
	byte range, image, position, group, flag, priority, move, autoAnim, speed, state, find;
	// setSpriteGroupInfo's select, position, bounds, scale.
	byte gSelect, gPosition, gBounds, gScale;
	byte stop;
};
const Numbers kHE90 = {6, 0x26, 0x25, 0x28, 57, 63, 65, 37, 42, 43, 44, 82, 97, 52, 45, 57, 65, 67, 42, 0x65};
const Numbers kHE100 = {StackAssembler::kHE100, 0x79, 0xDB, 0x32, 0, 40, 6, 38, 60, 59, 49, 3, 4, 73, 33,
                        0, 6, 18, 60, 0x2B};

KlermTest::Picture spritePicture(int w, int h, unsigned seed, int base) {
	KlermTest::Picture p = KlermTest::detailedPicture(w, h, 8, seed);
	for (byte &c : p.pixels)
		c = (byte)(base + c % 60);
	for (int y = 0; y < h; y += 4)
		p.at((y * 3) % w, y) = kTransparent;
	return p;
}

// A game of the script with image A, the sprites' 8x8 picture.
template <class Rig>
KlermTest::Game gameWithImageA(Rig &g, StackAssembler &s) {
	KlermTest::Game game = g.game(s);
	game.images.push_back({kImageA, 1, KlermTest::WizImage(spritePicture(8, 8, 1, 16)).rle(kTransparent).bytes()});
	return game;
}

const Klerm::Sprite &spritesOf(Klerm::KlermEngine *e) {
	return *dynamic_cast<Klerm::KlermEngine_v90he *>(e)->_sprite;
}

// Selects one sprite (HE 90 takes one operand, HE 99 and 100 two).
void selectSprite(StackAssembler &s, const Numbers &n, int sprite, bool twoOperands = false) {
	if (twoOperands || n.version == StackAssembler::kHE100)
		s.push(sprite);
	s.push(sprite).byte_(n.setSprite).byte_(n.range);
}

void spriteOp(StackAssembler &s, const Numbers &n, byte sub, const std::vector<int> &operands) {
	for (int v : operands)
		s.push(v);
	s.byte_(n.setSprite).byte_(sub);
}

void groupOp(StackAssembler &s, const Numbers &n, byte sub, const std::vector<int> &operands) {
	for (int v : operands)
		s.push(v);
	s.byte_(n.setGroup).byte_(sub);
}

StackAssembler sceneScript(const Numbers &n) {
	StackAssembler s(n.version);
	s.setVar(kVarTimerNext, 4).loadRoom(1);
	groupOp(s, n, n.gSelect, {kGroup});
	groupOp(s, n, n.gPosition, {kGroupX, kGroupY});
	groupOp(s, n, n.gBounds, {0, 0, kClipRight, 479});
	groupOp(s, n, n.gScale, {2, 0});
	const struct {
		int sprite, image, x, y, priority;
	} members[] = {{kFront, kImageA, 30, 40, 5}, {kBack, kImageB, 32, 46, -1}};
	for (const auto &m : members) {
		selectSprite(s, n, m.sprite);
		spriteOp(s, n, n.image, {m.image});
		spriteOp(s, n, n.position, {m.x, m.y});
		spriteOp(s, n, n.group, {kGroup});
		spriteOp(s, n, n.priority, {m.priority});
		spriteOp(s, n, n.flag, {1, 2});
	}
	selectSprite(s, n, kAnimated);
	spriteOp(s, n, n.image, {kImageAnim});
	spriteOp(s, n, n.position, {400, 300});
	spriteOp(s, n, n.flag, {1, 2});
	spriteOp(s, n, n.autoAnim, {1});
	spriteOp(s, n, n.speed, {3});
	const size_t top = s.here();
	s.breakHere().incVar(kFrames);
	// The animated sprite's state of each frame.
	s.push(kAnimated).byte_(n.getSprite).byte_(n.state).writeVar(kResult);
	s.pushVar(kFrames).push(kMoveFrame).op(KlermTest::kEq);
	const StackAssembler::Label skip = s.jumpUnless();
	selectSprite(s, n, kBack);
	spriteOp(s, n, n.move, {300, 200});
	s.bind(skip);
	s.jumpTo(top);
	return s;
}

struct Scene {
	KlermTest::Picture room = KlermTest::detailedPicture(kWidth, kHeight, 4, 9);
	KlermTest::Picture a = spritePicture(16, 12, 3, 16);
	KlermTest::Picture b = spritePicture(20, 14, 4, 100);
	std::vector<KlermTest::Picture> states = {spritePicture(10, 10, 5, 170), spritePicture(10, 10, 6, 170),
	                                          spritePicture(10, 10, 7, 170)};

	KlermTest::Game game(StackGame &g, const Numbers &n) const {
		KlermTest::Game game = g.game(sceneScript(n));
		KlermTest::Room r = KlermTest::pictureRoom(1, room);
		r.entryCode = r.exitCode = {n.stop};
		game.rooms.clear();
		game.rooms.push_back(r);
		game.images.push_back({kImageA, 1, KlermTest::WizImage(a).rle(kTransparent).bytes()});
		game.images.push_back({kImageB, 1, KlermTest::WizImage(b).rle(kTransparent).bytes()});
		std::vector<std::vector<byte>> awiz;
		for (const KlermTest::Picture &p : states)
			awiz.push_back(KlermTest::WizImage(p).rle(kTransparent).bytes());
		game.images.push_back({kImageAnim, 1, KlermTest::multImage(awiz)});
		game.numArray = 40;
		return game;
	}
};

// The screen the scene must show: the back sprite, then the front one
// over it, both placed by the group and cut at its right edge.
std::vector<byte> expectedScreen(const Scene &sc, bool backMoved, int animState) {
	std::vector<byte> want = sc.room.pixels;
	const int clipR = kClipRight + 1;
	if (!backMoved)
		KlermTest::referenceDraw(want, kWidth, kHeight, sc.b, 2 * 32 + kGroupX, 46 + kGroupY, 0, 0, 0, clipR,
		                         kHeight, kTransparent);
	KlermTest::referenceDraw(want, kWidth, kHeight, sc.a, 2 * 30 + kGroupX, 40 + kGroupY, 0, 0, 0, clipR, kHeight,
	                         kTransparent);
	KlermTest::referenceDraw(want, kWidth, kHeight, sc.states[animState], 400, 300, 0, 0, 0, kWidth, kHeight,
	                         kTransparent);
	return want;
}

int wrongPixels(StackGame &g, const std::vector<byte> &want) {
	int wrong = 0;
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++) {
			wrong += g.t.system.screenPixel(x, y) != want[y * kWidth + x];
		}
	return wrong;
}

std::vector<byte> screen(StackGame &g) {
	std::vector<byte> s(kWidth * kHeight);
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++)
			s[y * kWidth + x] = g.t.system.screenPixel(x, y);
	return s;
}

// The scene frame by frame: each screen as the sprites must show it, and
// the animated sprite's state of each frame; the screens, to compare.
std::vector<std::vector<byte>> playScene(const char *gameid, const Numbers &n, std::vector<int> *states) {
	const Scene sc;
	StackGame g(gameid);
	g.start(sc.game(g, n));
	std::vector<std::vector<byte>> screens;
	if (!g.e) {
		ADD_FAILURE() << g.t.lastError();
		return screens;
	}
	std::vector<GameDriver::Step> steps;
	for (int f = 1; f <= kLastFrame; f++)
		steps.push_back(g.t.driver.when([&g, f] { return g.var(kFrames) >= f; }, [&, f] {
			const int state = g.var(kResult);
			states->push_back(state);
			// From the frame after the room's first one (which the room's
			// entry redraws as a whole).
			if (f >= 2) {
				EXPECT_EQ(0, wrongPixels(g, expectedScreen(sc, f >= kMoveFrame, state)))
				    << gameid << " frame " << f << " state " << state;
				screens.push_back(screen(g));
			}
			if (f == kLastFrame)
				g.e->quitGame();
		}));
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play(steps, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	return screens;
}

// An auto-animated sprite of speed 3 shows each state three frames.
void expectEveryThirdFrame(const std::vector<int> &states) {
	ASSERT_EQ((size_t)kLastFrame, states.size());
	std::vector<int> runs(1, 1);
	for (size_t i = 1; i < states.size(); i++) {
		if (states[i] == states[i - 1]) {
			runs.back()++;
			continue;
		}
		EXPECT_EQ((states[i - 1] + 1) % 3, states[i]) << "frame " << i + 1;
		runs.push_back(1);
	}
	ASSERT_GE(runs.size(), 3u);
	for (size_t i = 1; i + 1 < runs.size(); i++)
		EXPECT_EQ(3, runs[i]) << "run " << i;
}

} // End of anonymous namespace

TEST(KlermHE90Sprites, AGroupPlacesAndClipsItsMembersInPriorityOrder) {
	std::vector<int> states;
	playScene("spyfox", kHE90, &states);
	expectEveryThirdFrame(states);
}

TEST(KlermHE90Sprites, TheHE100TableDrawsTheSameScene) {
	std::vector<int> states90, states100;
	const std::vector<std::vector<byte>> he90 = playScene("spyfox", kHE90, &states90);
	const std::vector<std::vector<byte>> he100 = playScene("pjgames", kHE100, &states100);
	EXPECT_EQ(states90, states100);
	ASSERT_EQ(he90.size(), he100.size());
	for (size_t i = 0; i < he90.size(); i++)
		EXPECT_TRUE(he90[i] == he100[i]) << "frame " << i + 2;
}

// findSprite from the scripts: HE 90 tests the drawn pixel; HE 98 takes a
// type, HE 99 and every HE 100 game a class list and a type, and with a nonzero type the bounds
// decide, their right and bottom edges included.
TEST(KlermHE90Sprites, TheScriptsFindTheSpriteUnderAPoint) {
	const KlermTest::Picture pic = spritePicture(16, 12, 3, 16);
	const int x0 = 100, y0 = 80;
	// A hole of the picture, and its opaque neighbour.
	int hx = -1, hy = -1;
	for (int y = 0; y < pic.height && hx < 0; y++)
		for (int x = 0; x + 1 < pic.width; x++)
			if (pic.at(x, y) == kTransparent && pic.at(x + 1, y) != kTransparent) {
				hx = x;
				hy = y;
				break;
			}
	ASSERT_GE(hx, 0);
	// HE 90 passes no type, HE 98 a type, HE 99 a type and classes.
	const struct {
		const char *gameid;
		int px, py, type;
		int want;
	} rows[] = {
		{"spyfox", x0 + hx + 1, y0 + hy, -1, kFront},
		{"spyfox", x0 + hx, y0 + hy, -1, 0},
		{"mustard", x0 + hx, y0 + hy, 0, 0},
		{"mustard", x0 + hx, y0 + hy, 1, kFront},
		{"mustard", x0 + pic.width, y0 + pic.height, 1, kFront},
		{"mustard", x0 + pic.width + 1, y0, 1, 0},
		{"puttrace", x0 + pic.width, y0, 1, kFront},
		{"puttrace", x0 + hx, y0 + hy, 0, 0},
		{"pjgames", x0 + hx, y0 + hy, 0, 0},
		{"pjgames", x0 + pic.width, y0 + pic.height, 1, kFront},
	};
	for (const auto &row : rows) {
		const bool he100 = std::string(row.gameid) == "pjgames";
		const Numbers &n = he100 ? kHE100 : kHE90;
		StackAssembler s(n.version);
		s.setVar(kVarTimerNext, 4).loadRoom(1);
		const bool he99 = std::string(row.gameid) == "mustard";
		selectSprite(s, n, kFront, he99);
		spriteOp(s, n, n.image, {kImageA});
		spriteOp(s, n, n.position, {x0, y0});
		spriteOp(s, n, n.flag, {1, 2});
		const size_t top = s.here();
		s.breakHere().incVar(kFrames);
		// HE 99 and HE 100 pop an (empty) class list, then the type, the
		// group, y and x.
		s.push(row.px).push(row.py).push(0);
		if (row.type >= 0)
			s.push(row.type);
		if (he99 || he100)
			s.list({});
		s.byte_(n.getSprite).byte_(n.find).writeVar(kResult);
		s.jumpTo(top);
		StackGame g(row.gameid);
		KlermTest::Game game = g.game(s);
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(kWidth, kHeight, 4, 9));
		r.entryCode = r.exitCode = {n.stop};
		game.rooms.clear();
		game.rooms.push_back(r);
		game.images.push_back({kImageA, 1, KlermTest::WizImage(pic).rle(kTransparent).bytes()});
		g.start(game);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		EXPECT_EQ("", g.playUntil(kFrames, 3, [&] {
			EXPECT_EQ(row.want, g.var(kResult)) << row.gameid << " at " << row.px << ", " << row.py << " type "
			                                    << row.type;
		}));
	}
}

// HE 100 always takes two operands for the range, in either order.
TEST(KlermHE90Sprites, AnHE100RangeOfTwoOperands) {
	StackAssembler s(StackAssembler::kHE100);
	s.push(7).push(3).byte_(kHE100.setSprite).byte_(kHE100.range);
	spriteOp(s, kHE100, kHE100.image, {kImageA});
	s.stopObjectCode();
	StackGame g("pjgames");
	KlermTest::Game game = gameWithImageA(g, s);
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	const Klerm::Sprite &sp = spritesOf(g.e);
	for (int i = 1; i <= 9; i++)
		EXPECT_EQ(i >= 3 && i <= 7 ? kImageA : 0, sp.sprite(i).image) << "sprite " << i;
}

// A saved HE 99 game keeps its sprites, groups, palette slots and the
// scripts' selections; a save whose palette slot the game lacks fails
// the load and the game goes on as it was.
TEST(KlermHE90Sprites, SavedSpritesGroupsAndPalettesLoadBack) {
	StackAssembler s;
	s.push(kFront).push(kFront).byte_(kHE90.setSprite).byte_(kHE90.range);
	spriteOp(s, kHE90, kHE90.image, {kImageA});
	spriteOp(s, kHE90, kHE90.position, {123, 45});
	spriteOp(s, kHE90, kHE90.group, {kGroup});
	spriteOp(s, kHE90, kHE90.flag, {1, 2});
	groupOp(s, kHE90, kHE90.gSelect, {kGroup});
	groupOp(s, kHE90, kHE90.gPosition, {7, 8});
	s.push(2).byte_(0x9E).byte_(57);
	s.push(30).push(30).push(11).push(22).push(33).byte_(0x9E).byte_(66);
	s.stopObjectCode();
	SavingGame g("mustard");
	KlermTest::Game game = gameWithImageA(g, s);
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	Klerm::KlermEngine_v99he *e = dynamic_cast<Klerm::KlermEngine_v99he *>(g.e);
	ASSERT_NE(nullptr, e);
	ASSERT_TRUE(e->saveState(1, false));

	Klerm::Sprite &sp = *e->_sprite;
	sp.resetTables(false);
	e->setHEPaletteColor(2, 30, 0, 0, 0);
	e->_hePaletteNum = 0;
	e->_curSpriteFirst = e->_curSpriteLast = e->_curSpriteGroup = 0;
	ASSERT_TRUE(e->loadState(1, false));
	EXPECT_EQ(kImageA, sp.sprite(kFront).image);
	EXPECT_EQ(123, sp.sprite(kFront).x);
	EXPECT_EQ(45, sp.sprite(kFront).y);
	EXPECT_EQ(kGroup, sp.sprite(kFront).group);
	EXPECT_EQ(7, sp.group(kGroup).x);
	EXPECT_EQ(8, sp.group(kGroup).y);
	EXPECT_EQ(11, e->getHEPaletteColorComponent(2, 30, 0));
	EXPECT_EQ(33, e->getHEPaletteColorComponent(2, 30, 2));
	EXPECT_EQ(2, e->_hePaletteNum);
	EXPECT_EQ(kFront, e->_curSpriteFirst);
	EXPECT_EQ(kGroup, e->_curSpriteGroup);

	// A slot beyond the game's palettes.
	e->_hePaletteNum = 99;
	ASSERT_TRUE(e->saveState(2, false));
	e->_hePaletteNum = 1;
	sp.setSpritePosition(kFront, 1, 2);
	EXPECT_FALSE(e->loadState(2, false));
	EXPECT_EQ(1, e->_hePaletteNum);
	EXPECT_EQ(1, sp.sprite(kFront).x);
}

// The overlap opcode's sprite tests: bounds without the group (6), with
// it (8), moved by a list's dx, dy, and against a rectangle of the script
// whose right and bottom edges are outside (7).
TEST(KlermHE90Sprites, TheOverlapTestsOfSprites) {
	const struct {
		int type;
		std::vector<int> a, b;
		int want;
	} rows[] = {
		{6, {kFront}, {kBack}, 1},
		{8, {kFront}, {kBack}, 0},
		{6, {kFront, 50, 0}, {kBack}, 0},
		{6, {kFront}, {kBack, 290, 0}, 0},
		{8, {kFront, 300, 0}, {kBack}, 1},
		{7, {0, 0, 101, 101}, {kFront}, 1},
		{7, {0, 0, 100, 100}, {kFront}, 0},
		{9, {400, 100, 420, 110}, {kBack}, 1},
	};
	StackAssembler s;
	s.setVar(kVarTimerNext, 4).loadRoom(1);
	groupOp(s, kHE90, kHE90.gSelect, {kGroup});
	groupOp(s, kHE90, kHE90.gPosition, {300, 0});
	const struct {
		int sprite, x, y, group;
	} sprites[] = {{kFront, 100, 100, 0}, {kBack, 110, 105, kGroup}};
	for (const auto &sd : sprites) {
		selectSprite(s, kHE90, sd.sprite);
		spriteOp(s, kHE90, kHE90.image, {kImageA});
		spriteOp(s, kHE90, kHE90.position, {sd.x, sd.y});
		spriteOp(s, kHE90, kHE90.group, {sd.group});
		spriteOp(s, kHE90, kHE90.flag, {1, 2});
	}
	const size_t top = s.here();
	s.breakHere().incVar(kFrames);
	int var = kResult;
	for (const auto &row : rows) {
		s.push(row.type);
		s.list(row.b).list(row.a);
		s.byte_(0x35).writeVar(var++);
	}
	s.jumpTo(top);
	StackGame g("spyfox");
	KlermTest::Game game = g.game(s);
	KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(kWidth, kHeight, 4, 9));
	r.entryCode = r.exitCode = {0x65};
	game.rooms.clear();
	game.rooms.push_back(r);
	game.images.push_back({kImageA, 1, KlermTest::WizImage(spritePicture(16, 12, 3, 16)).rle(kTransparent).bytes()});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	EXPECT_EQ("", g.playUntil(kFrames, 2, [&] {
		for (size_t i = 0; i < ARRAYSIZE(rows); i++)
			EXPECT_EQ(rows[i].want, g.var(kResult + (int)i)) << "row " << i << " type " << rows[i].type;
	}));
}

// The range of the HE 90 table takes one operand up to the HE 98 games
// and two, in either order, from the later HE 98 releases on: a second
// value pushed stays on the stack for the one-operand games.
TEST(KlermHE90Sprites, TheRangeTakesTwoOperandsFromTheLaterHE98Releases) {
	const int kSentinel = 77;
	const struct {
		const char *gameid;
		uint32 features;
		bool two;
	} cases[] = {
	    {"spyfox", 0, false}, {"puttrace", 0, false}, {"puttrace", 0x4000, true}, {"mustard", 0, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.gameid) + (c.features ? " 98.5" : ""));
		StackAssembler s;
		s.push(kSentinel).push(5).push(2).byte_(kHE90.setSprite).byte_(kHE90.range);
		spriteOp(s, kHE90, kHE90.image, {kImageA});
		s.writeVar(kResult).stopObjectCode();
		StackGame g(c.gameid);
		KlermTest::Game game = gameWithImageA(g, s);
		g.start(game);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		g.e->_game.features |= c.features;
		g.e->runBootscript();
		const Klerm::Sprite &sp = spritesOf(g.e);
		for (int i = 1; i <= 6; i++) {
			const bool inRange = c.two ? i >= 2 && i <= 5 : i == 2;
			EXPECT_EQ(inRange ? kImageA : 0, sp.sprite(i).image) << "sprite " << i;
		}
		EXPECT_EQ(c.two ? kSentinel : 5, g.var(kResult));
	}
}

// A range from 0 acts on sprites 1 to its end, but its class lists do
// nothing; a class list applies its last pushed class first, so a 0 pushed
// last clears the classes before the others are set. The getters of
// sprite 0 answer 0, and 1 where the games divide by the answer.
TEST(KlermHE90Sprites, TheRangeFromZeroClassListsAndTheGettersOfSpriteZero) {
	const byte kClasses = 125;
	const int kBit3 = 1 << 2, kBit5 = 1 << 4;
	StackAssembler s;
	s.push(0).push(3).byte_(kHE90.setSprite).byte_(kHE90.range);
	spriteOp(s, kHE90, kHE90.image, {kImageA});
	s.list({0x85}).byte_(kHE90.setSprite).byte_(kClasses);
	s.push(1).push(2).byte_(kHE90.setSprite).byte_(kHE90.range);
	s.list({0x85}).byte_(kHE90.setSprite).byte_(kClasses);
	s.push(2).push(2).byte_(kHE90.setSprite).byte_(kHE90.range);
	s.list({0x83, 0}).byte_(kHE90.setSprite).byte_(kClasses);
	const struct {
		byte sub;
		int want;
	} getters[] = {{68, 1}, {97, 1}, {30, 0}, {36, 0}, {43, 0}, {63, 0}, {82, 0}, {92, 0}};
	for (size_t i = 0; i < ARRAYSIZE(getters); i++)
		s.push(0).byte_(kHE90.getSprite).byte_(getters[i].sub).writeVar(kResult + (int)i);
	s.stopObjectCode();
	StackGame g("mustard");
	KlermTest::Game game = gameWithImageA(g, s);
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	const Klerm::Sprite &sp = spritesOf(g.e);
	for (int i = 0; i <= 4; i++)
		EXPECT_EQ(i >= 1 && i <= 3 ? kImageA : 0, sp.sprite(i).image) << "sprite " << i;
	EXPECT_EQ(kBit5, sp.sprite(1).classFlags);
	EXPECT_EQ(kBit3, sp.sprite(2).classFlags);
	EXPECT_EQ(0, sp.sprite(3).classFlags);
	for (size_t i = 0; i < ARRAYSIZE(getters); i++)
		EXPECT_EQ(getters[i].want, g.var(kResult + (int)i)) << "sub-opcode " << (int)getters[i].sub;
}
