// The shared opcode table of versions 3 to 5 carries the faults of single
// releases and the operand forms of the earlier versions. Their games cannot
// be played yet, so each case runs the builder's version-5 game under that
// release's identity (game, version, platform), in the room and the script
// the quirk belongs to, and looks at what the opcode did.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/savefile.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kResult = 120, kSecond = 121;
// Scripts from this number on are local to their room.
const int kFirstLocalScript = 200;

struct Release {
	int id;
	int version;
	Common::Platform platform;
};

const Release kIndy3Towns = {Klerm::GID_INDY3, 5, Common::kPlatformFMTowns};
const Release kIndy3Mac = {Klerm::GID_INDY3, 5, Common::kPlatformMacintosh};
const Release kIndy3Pc = {Klerm::GID_INDY3, 5, Common::kPlatformPC};
const Release kLoom4 = {Klerm::GID_LOOM, 4, Common::kPlatformPC};
const Release kLoomPce = {Klerm::GID_LOOM, 4, Common::kPlatformPCEngine};
const Release kZakTowns = {Klerm::GID_ZAK, 5, Common::kPlatformFMTowns};
const Release kMonkey2 = {Klerm::GID_MONKEY2, 5, Common::kPlatformPC};
const Release kVersion4 = {Klerm::GID_MONKEY2, 4, Common::kPlatformPC};
const Release kVersion3 = {Klerm::GID_MONKEY2, 3, Common::kPlatformPC};
const Release kVersion7 = {Klerm::GID_MONKEY2, 7, Common::kPlatformPC};
const Release kFt = {Klerm::GID_FT, 7, Common::kPlatformPC};
const Release kTentacle = {Klerm::GID_TENTACLE, 6, Common::kPlatformPC};

// The engine names its variables by a byte, 0xFF meaning none: two numbers
// below it that neither the scripts here nor version 5 use.
const byte kSpareVariable = 250;

struct QuirkGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	// Script `script` (local to `room` from 200 on) holds `code`; the boot
	// script enters the room and starts it.
	void start(const Release &release, int room, int script, const Assembler &code) {
		Assembler boot;
		boot.initCharset(1).loadRoom(room).startScript(script);
		size_t idle = boot.here();
		boot.breakHere().jumpTo(idle);
		Assembler body = code;
		body.stopObjectCode();
		KlermTest::Game game;
		game.numRooms = numRooms;
		game.numGlobalObjects = 200;
		game.numScripts = kFirstLocalScript;
		game.rooms.push_back({1, {}});
		if (room != 1)
			game.rooms.push_back(KlermTest::pictureRoom(room, KlermTest::Picture(320, 128)));
		else
			game.rooms.back() = KlermTest::pictureRoom(1, KlermTest::Picture(320, 128));
		if (script >= kFirstLocalScript) {
			std::vector<byte> local = {(byte)script};
			local.insert(local.end(), body.code().begin(), body.code().end());
			game.rooms.back().blocks.push_back(KlermTest::block("LSCR", local));
		} else {
			game.scripts.push_back({script, 1, body.code()});
		}
		for (const KlermTest::Script &more : moreScripts)
			game.scripts.push_back(more);
		game.rooms.back().objects = objects;
		game.rooms.back().boxes = boxes;
		game.scripts.push_back({1, 1, boot.code()});
		game.charsets.push_back(KlermTest::simpleFont("CIahmos."));
		game.objectVersion = release.version;
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		// Everything is read under the builder's names before the engine
		// takes the other release's identity, which names its files apart.
		e->getResourceAddress(Klerm::rtScript, 1);
		if (script < kFirstLocalScript)
			e->getResourceAddress(Klerm::rtScript, script);
		e->getResourceAddress(Klerm::rtRoom, room);
		e->getResourceAddress(Klerm::rtCharset, 1);
		e->_game.id = release.id;
		e->_game.version = release.version;
		e->_game.platform = release.platform;
		// The room change of the later versions sets the camera's vertical
		// limits, which this engine's numbering lacks: two spare numbers.
		// Their camera starts at the screen's middle, where the reset of a
		// game of their own version would have put it.
		if (release.version >= 7) {
			e->camera._cur.x = e->camera._dest.x = e->camera._previous.x = e->_screenWidth / 2;
			e->camera._cur.y = e->camera._dest.y = e->camera._previous.y = e->_screenHeight / 2;
			e->VAR_CAMERA_MIN_Y = kSpareVariable;
			e->VAR_CAMERA_MAX_Y = kSpareVariable + 1;
		}
	}

	int var(int n) const { return e->_klermVars[n]; }

	// The rooms the index counts.
	int numRooms = 72;
	// Global scripts besides the one of the case, and the objects of its
	// room.
	std::vector<KlermTest::Script> moreScripts;
	std::vector<KlermTest::Object> objects;
	std::vector<KlermTest::Box> boxes;
};

// An object of 16 x 24 pixels at (x, 32) with a picture of its own.
KlermTest::Object pictureObject(int number, int x, int seed) {
	KlermTest::Object o;
	o.number = number;
	o.x = x;
	o.y = 32;
	o.width = 16;
	o.height = 24;
	o.images = {KlermTest::detailedPicture(16, 24, 4, seed)};
	return o;
}

// Starts game as the release id and plays its boot script's first two
// frames; null when the game does not start.
Klerm::KlermEngine *startAs(KlermTarget &t, const KlermTest::Game &game, int id) {
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	if (!e)
		return nullptr;
	e->getResourceAddress(Klerm::rtScript, 1);
	e->getResourceAddress(Klerm::rtRoom, 1);
	e->_game.id = id;
	e->runBootscript();
	for (int i = 0; i < 2; i++)
		e->runFrame(1);
	return e;
}

// o5_lessOrEqual on a variable and the word 0xFF00, with the jump over a
// move of 1 into kSecond.
Assembler lessOrEqualFF00() {
	Assembler a;
	a.move(kResult, 5).raw({0x38, kResult, 0, 0x00, 0xFF, 5, 0}).move(kSecond, 1);
	return a;
}

TEST(KlermReleaseQuirks, TheSharedOpcodesKeepTheFaultsOfSingleReleases) {
	struct Case {
		const char *what;
		Release release;
		int room, script;
		Assembler code;
		std::function<void(QuirkGame &)> check;
	};
	std::vector<Case> cases;
	cases.push_back({"FM-TOWNS indy3: script 200 in room 70 always jumps", kIndy3Towns, 70, 200, lessOrEqualFF00(),
	                 [](QuirkGame &g) { EXPECT_EQ(0, g.var(kSecond)); }});
	cases.push_back({"FM-TOWNS indy3: another script compares", kIndy3Towns, 70, 201, lessOrEqualFF00(),
	                 [](QuirkGame &g) { EXPECT_EQ(1, g.var(kSecond)); }});
	cases.push_back({"PC indy3: script 200 compares", kIndy3Pc, 70, 200, lessOrEqualFF00(),
	                 [](QuirkGame &g) { EXPECT_EQ(1, g.var(kSecond)); }});

	// add 130 to local 0, then copy it out.
	Assembler add130;
	add130.raw({0x5A, 0x00, 0x40, 130, 0}).moveVar(kResult, 0x4000);
	cases.push_back({"loom 4: script 210 in room 20 adds the meant position", kLoom4, 20, 210, add130,
	                 [](QuirkGame &g) { EXPECT_EQ(170, g.var(kResult)); }});
	cases.push_back({"loom 4: another room adds as written", kLoom4, 21, 210, add130,
	                 [](QuirkGame &g) { EXPECT_EQ(130, g.var(kResult)); }});

	Assembler range;
	range.setVarRange(110, {1});
	cases.push_back({"Macintosh indy3: a variable range lays out the inventory", kIndy3Mac, 1, 5, range,
	                 [](QuirkGame &g) {
		                 EXPECT_EQ(168, g.var(70));
		                 EXPECT_EQ(192, g.var(81));
	                 }});
	cases.push_back({"PC indy3: a variable range is only that", kIndy3Pc, 1, 5, range,
	                 [](QuirkGame &g) { EXPECT_EQ(0, g.var(70)); }});

	// o5_wait without a sub-opcode, then a move.
	cases.push_back({"PC indy3: the wait for a message has no sub-opcode", kIndy3Pc, 1, 5,
	                 Assembler().raw({0xAE}).move(kResult, 1), [](QuirkGame &g) { EXPECT_EQ(1, g.var(kResult)); }});

	// actorOps 17 (scale) with one byte, then the list's end.
	cases.push_back({"version 4: one scale for both directions", kVersion4, 1, 5,
	                 Assembler().raw({0x13, 1, 0x11, 100, 0xFF}).move(kResult, 1), [](QuirkGame &g) {
		                 const Klerm::Actor *a = g.e->derefActor(1, "test");
		                 EXPECT_EQ(100, a->_scaleH);
		                 EXPECT_EQ(100, a->_scaleV);
		                 EXPECT_EQ(1, g.var(kResult));
	                 }});

	// putActor 1 at (50, 60), then getActorX and getActorY with a byte.
	Assembler position;
	position.putActorInRoom(1, 36).putActor(1, 50, 60).raw({0x43, kResult, 0, 1}).raw({0x23, kSecond, 0, 1});
	cases.push_back({"PC indy3: positions of a byte actor, one row up in room 36", kIndy3Pc, 36, 5, position,
	                 [](QuirkGame &g) {
		                 EXPECT_EQ(50, g.var(kResult));
		                 EXPECT_EQ(59, g.var(kSecond));
	                 }});

	// verbOps: a new verb at (100, 50); where it stands.
	auto verbAt = [](int verb, int left, int top) {
		return [=](QuirkGame &g) {
			const int slot = g.e->getVerbSlot(verb, 0);
			ASSERT_NE(0, slot);
			EXPECT_EQ(left, g.e->_verbs[slot].rect.left);
			EXPECT_EQ(top, g.e->_verbs[slot].rect.top);
		};
	};
	cases.push_back({"Macintosh indy3: verb 107 moves left and down", kIndy3Mac, 1, 5,
	                 Assembler().newVerb(107, 100, 50, "I"), verbAt(107, 46, 66)});
	cases.push_back({"loom 4: verb 93 moves up", kLoom4, 1, 5, Assembler().newVerb(93, 100, 50, "I"), verbAt(93, 100, 46)});
	cases.push_back({"monkey2: verb 107 stays", kMonkey2, 1, 5, Assembler().newVerb(107, 100, 50, "I"),
	                 verbAt(107, 100, 50)});

	cases.push_back({"loom: Chaos is spelt right", kLoom4, 1, 5, Assembler().print(255, "I am Choas."),
	                 [](QuirkGame &g) {
		                 // The line is broken into words for the screen.
		                 const std::string printed = (const char *)g.e->_charsetBuffer;
		                 EXPECT_NE(std::string::npos, printed.find("Chaos.")) << printed;
	                 }});

	// cursorCommand 14 with two bytes.
	cases.push_back({"version 3: the charset colours take two values", kVersion3, 1, 5,
	                 Assembler().raw({0x2C, 0x0E, 5, 6}).move(kResult, 1),
	                 [](QuirkGame &g) { EXPECT_EQ(1, g.var(kResult)); }});

	// print for nobody at (10, 20): "a".
	const std::vector<byte> printAt = {0x14, 0xFF, 0x00, 10, 0, 20, 0, 0x0F, 'a', 0};
	cases.push_back({"version 3: the next line starts where this one was put", kVersion3, 1, 5,
	                 Assembler().raw(printAt), [](QuirkGame &g) {
		                 EXPECT_EQ(10, g.e->_textSlots[0]._default.xpos);
		                 EXPECT_EQ(20, g.e->_textSlots[0]._default.ypos);
	                 }});
	cases.push_back({"version 5: the place of a line is its own", kMonkey2, 1, 5, Assembler().raw(printAt),
	                 [](QuirkGame &g) { EXPECT_NE(10, g.e->_textSlots[0]._default.xpos); }});

	// roomOps: two operands, then sub-opcode 5 (shake on).
	cases.push_back({"version 3: the shake reads two operands before its sub-opcode", kVersion3, 1, 5,
	                 Assembler().raw({0x33, 1, 0, 2, 0, 0x05}).move(kResult, 1), [](QuirkGame &g) {
		                 EXPECT_TRUE(g.e->_shakeEnabled);
		                 EXPECT_EQ(1, g.var(kResult));
	                 }});

	// resourceRoutines 2: load sound 3, which the builder's game lacks.
	cases.push_back({"PC-Engine loom: the sound operations do nothing", kLoomPce, 1, 5,
	                 Assembler().raw({0x0C, 0x02, 3}).move(kResult, 1), [](QuirkGame &g) {
		                 EXPECT_EQ(1, g.var(kResult));
		                 EXPECT_FALSE(g.e->_res->isResourceLoaded(Klerm::rtSound, 3));
	                 }});

	for (Case &c : cases) {
		SCOPED_TRACE(c.what);
		QuirkGame g;
		g.start(c.release, c.room, c.script, c.code);
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		c.check(g);
	}
}

TEST(KlermReleaseQuirks, TheFmTownsZakNeverLetsAResourceExpire) {
	QuirkGame g;
	g.start(kZakTowns, 1, 5, Assembler().raw({0x0C, 0x05, 3}));
	ASSERT_TRUE(g.e);
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "o5_resourceRoutines 5 should not occur in Zak256");
}

// In indy3 o5_getActorScale waits for an actor to stand still and reads no
// result variable.
TEST(KlermReleaseQuirks, Indy3WaitsForAnActorWhereOthersReadItsScale) {
	Assembler walkThenWait;
	walkThenWait.putActorInRoom(1, 1).putActor(1, 20, 100).walkActorTo(1, 300, 100).raw({0x3B, 1}).move(kResult, 1);
	QuirkGame g;
	g.start(kIndy3Pc, 1, 5, walkThenWait);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	Klerm::Actor *a = g.e->derefActor(1, "test");
	ASSERT_NE(0, a->_walkState);
	for (int i = 0; i < 3; i++)
		g.e->runFrame(1);
	EXPECT_EQ(0, g.var(kResult)) << "still waiting while the actor walks";
	a->stopActorMoving();
	g.e->runFrame(1);
	EXPECT_EQ(1, g.var(kResult));
}

// Sentences from version 7 on: one about an object and itself, or the one
// just queued again, is not queued; ft picks its sentence script by whether
// an actor takes part.
TEST(KlermReleaseQuirks, SentencesOfTheLaterVersions) {
	const int kVerb = 110, kObject = 111, kSame = 112;
	Assembler sentences;
	sentences.move(kVerb, 3).move(kObject, 20).move(kSame, 20);
	sentences.doSentenceVars(kVerb, kObject).doSentenceVars(kVerb, kObject);
	// objectA and objectB both 20 (doSentence with three variables).
	sentences.raw({0x19 | 0xE0, kVerb, 0, kObject, 0, kSame, 0});
	struct Case {
		const char *what;
		Release release;
		int queued;
	};
	const Case cases[] = {{"version 5 queues them all", kMonkey2, 3}, {"version 7 queues one", kVersion7, 1}};
	for (const Case &c : cases) {
		QuirkGame g;
		g.start(c.release, 1, 5, sentences);
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		EXPECT_EQ(c.queued, g.e->_sentenceNum) << c.what;
	}

	const int kVarSentenceScript = 33;
	QuirkGame ft;
	ft.moreScripts = {{103, 1, Assembler().move(kResult, 103).stopObjectCode().code()},
	                  {28, 1, Assembler().move(kResult, 28).stopObjectCode().code()}};
	// Two objects, neither of them an actor (actor 0 counts as one).
	ft.start(kFt, 1, 5,
	         Assembler().move(kVarSentenceScript, 103).move(kVerb, 3).move(kObject, 100).move(kSame, 101).raw(
	             {0x19 | 0xE0, kVerb, 0, kObject, 0, kSame, 0}));
	ASSERT_TRUE(ft.e);
	ft.e->runBootscript();
	ft.e->runNextSentence();
	EXPECT_EQ(28, ft.var(kResult)) << "a sentence without an actor goes to ft's other script";
}

// From HE version 71 the input script also gets the mouse's room position.
TEST(KlermReleaseQuirks, TheLaterHeGamesGiveTheInputScriptTheMouse) {
	const int kVarVerbScript = 32, kVarVirtMouseX = 20, kVarVirtMouseY = 21;
	for (int heversion : {0, 71}) {
		QuirkGame g;
		g.moreScripts = {{6, 1, Assembler().moveVar(kResult, 0x4000 | 3).moveVar(kSecond, 0x4000 | 4).stopObjectCode().code()}};
		g.start(kMonkey2, 1, 5, Assembler().move(kVarVerbScript, 6));
		ASSERT_TRUE(g.e);
		g.e->_game.heversion = heversion;
		g.e->runBootscript();
		g.e->_klermVars[kVarVirtMouseX] = 123;
		g.e->_klermVars[kVarVirtMouseY] = 45;
		g.e->runInputScript(2, 0, 1);
		EXPECT_EQ(heversion ? 123 : 0, g.var(kResult)) << heversion;
		EXPECT_EQ(heversion ? 45 : 0, g.var(kSecond)) << heversion;
	}
}

// In tentacle's room 26 object 182 loses the untouchable class once bit
// variable 69 is set.
TEST(KlermReleaseQuirks, TentaclesRoom26FreesItsObject) {
	struct Case {
		int room;
		bool bit;
		bool untouchable;
	};
	const Case cases[] = {{26, true, false}, {26, false, true}, {25, true, true}};
	for (const Case &c : cases) {
		Assembler code;
		code.raw({0x5D, 182, 0, 0x01, 32 | 0x80, 0, 0xFF});  // setClass 182: class 32 on
		code.move(0x8000 | 69, c.bit ? 1 : 0).loadRoom(c.room);
		QuirkGame g;
		g.start(kTentacle, c.room, 5, code);
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		EXPECT_EQ(c.untouchable, g.e->getClass(182, 32)) << "room " << c.room << ", bit " << c.bit;
	}
}

// samnmax (class 22) and ft (class 31) draw the first mask plane of such an
// object into every plane; other games keep each plane's own.
TEST(KlermReleaseQuirks, TwoGamesMaskObjectsOfOneClassOnEveryPlane) {
	const int kLamp = 5, kStrip = 8, kRow = 40;
	struct Case {
		const char *what;
		int id;
		int objectClass;
		byte planeTwo;
	};
	const Case cases[] = {
		{"samnmax, class 22", Klerm::GID_SAMNMAX, 22, 0xFF},
		{"samnmax, another class", Klerm::GID_SAMNMAX, 21, 0},
		{"ft, class 31", Klerm::GID_FT, 31, 0xFF},
		{"monkey2, class 22", Klerm::GID_MONKEY2, 22, 0},
	};
	for (const Case &c : cases) {
		KlermTest::Object lamp = pictureObject(kLamp, kStrip * 8, 9);
		KlermTest::MaskPlane solid(16, 24);
		for (byte &b : solid.bits)
			b = 0xFF;
		lamp.planes = {solid};
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5));
		r.planes = {KlermTest::MaskPlane(320, 128), KlermTest::MaskPlane(320, 128)};
		r.objects = {lamp};
		Assembler boot;
		boot.loadRoom(1).raw({0x5D, kLamp, 0, 0x01, (byte)(c.objectClass | 0x80), 0, 0xFF}).setState(kLamp, 1);
		size_t idle = boot.here();
		boot.breakHere().jumpTo(idle);
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		KlermTarget t;
		Klerm::KlermEngine *e = startAs(t, game, c.id);
		ASSERT_TRUE(e) << t.lastError();
		ASSERT_EQ(3, e->_gdi->_numZBuffer) << c.what;
		const byte *planeOne = e->_gdi->getMaskBuffer(kStrip, kRow, 1);
		const byte *planeTwo = e->_gdi->getMaskBuffer(kStrip, kRow, 2);
		ASSERT_TRUE(planeOne && planeTwo) << c.what;
		EXPECT_EQ(0xFF, *planeOne) << c.what;
		EXPECT_EQ(c.planeTwo, *planeTwo) << c.what;
	}
}

// Of two objects in one place the earlier record is drawn over the later,
// except in samnmax, which draws them the other way round.
TEST(KlermReleaseQuirks, SamnmaxDrawsItsObjectsTheOtherWayRound) {
	const int kMainTop = 16;
	struct Case {
		int id;
		int shown;  // the object whose picture is seen
	};
	const Case cases[] = {{Klerm::GID_MONKEY2, 5}, {Klerm::GID_SAMNMAX, 6}};
	for (const Case &c : cases) {
		std::vector<KlermTest::Object> objects;
		for (int number : {5, 6}) {
			KlermTest::Object o = pictureObject(number, 64, number);
			for (byte &p : o.images[0].pixels)
				p += 16 * number;
			objects.push_back(o);
		}
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5));
		r.objects = objects;
		Assembler boot;
		boot.loadRoom(1).setState(5, 1).setState(6, 1);
		size_t idle = boot.here();
		boot.breakHere().jumpTo(idle);
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		KlermTarget t;
		Klerm::KlermEngine *e = startAs(t, game, c.id);
		ASSERT_TRUE(e) << t.lastError();
		const KlermTest::Picture &want = objects[c.shown - 5].images[0];
		int wrong = 0;
		for (int y = 0; y < 24; y++)
			for (int x = 0; x < 16; x++)
				wrong += t.system.screenPixel(64 + x, kMainTop + 32 + y) != want.at(x, y);
		EXPECT_EQ(0, wrong) << "game " << c.id << " shows object " << c.shown;
	}
}

// Ending code that still owns a cutscene: from version 6 fatal for object
// code too, in its own words; in version 5 stopped as the object.
TEST(KlermReleaseQuirks, EndingObjectCodeInACutsceneByVersion) {
	struct Case {
		Release release;
		const char *message;
	};
	const Release version6 = {Klerm::GID_MONKEY2, 6, Common::kPlatformPC};
	const Case cases[] = {{kMonkey2, "Object 20 stopped with active cutscene/override"},
	                      {version6, "Object 20 ending with active cutscene/override \\(1\\)"}};
	for (const Case &c : cases) {
		KlermTest::Object lamp = pictureObject(20, 64, 3);
		lamp.verbs = {{3, Assembler().cutscene().stopObjectCode().code()}};
		QuirkGame g;
		g.objects = {lamp};
		g.start(c.release, 1, 5, Assembler().move(kResult, 20).move(kSecond, 3).startObjectVars(kResult, kSecond));
		ASSERT_TRUE(g.e);
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.release.version;
	}
}

// Versions 1 and 2 start global script 5 after each room's entry code.
TEST(KlermReleaseQuirks, TheOldestRoomsRunScript5AfterTheirEntry) {
	for (const Release &release : {kMonkey2, Release{Klerm::GID_MONKEY2, 2, Common::kPlatformPC}}) {
		QuirkGame g;
		g.moreScripts = {{5, 1, Assembler().increment(kSecond).stopObjectCode().code()}};
		g.start(release, 1, 6, Assembler().loadRoom(1));
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		// The boot script's room change and the script's: once each.
		EXPECT_EQ(release.version == 2 ? 2 : 0, g.var(kSecond)) << release.version;
	}
}

// The small-header games wait at the sound opcode while a sentence is
// queued; the others read its arguments.
TEST(KlermReleaseQuirks, TheSmallHeaderGamesWaitForTheSentenceAtTheSoundOpcode) {
	const int kVerb = 110, kObject = 111;
	QuirkGame g;
	g.moreScripts = {{7, 1, Assembler().raw({0x4C}).move(kResult, 1).stopObjectCode().code()}};
	const int kVarSentenceScript = 33;
	g.start(kVersion4, 1, 5,
	        Assembler().move(kVarSentenceScript, 9).move(kVerb, 3).move(kObject, 20).doSentenceVars(kVerb, kObject));
	ASSERT_TRUE(g.e);
	g.e->getResourceAddress(Klerm::rtScript, 7);
	g.e->runBootscript();
	// The room is entered in the builder's format; the script runs after.
	g.e->_game.features |= Klerm::GF_SMALL_HEADER;
	g.e->runScript(7, false, false, 0);
	EXPECT_EQ(0, g.var(kResult)) << "waits while the sentence is queued";
	g.e->_sentenceNum = 0;
	g.e->runAllScripts();
	EXPECT_EQ(1, g.var(kResult));
}

// The small-header games' forms of the object, class, box and colour
// opcodes. The room is entered in the builder's format; the opcodes then
// run under the small-header feature.
TEST(KlermReleaseQuirks, TheSmallHeaderFormsOfTheObjectAndRoomOpcodes) {
	const int kLamp = 20, kActor = 2;
	struct Case {
		const char *what;
		Release release;
		Assembler code;
		std::function<void(QuirkGame &)> check;
	};
	auto lamp = [](QuirkGame &g) -> const Klerm::ObjectData & { return g.e->_objs[g.e->getObjectIndex(kLamp)]; };
	std::vector<Case> cases;
	// drawObject: object, x and y words, no sub-opcode.
	cases.push_back({"drawing an object takes its position", kVersion4, Assembler().raw({0x05, kLamp, 0, 10, 0, 5, 0}),
	                 [&](QuirkGame &g) {
		                 EXPECT_EQ(80, lamp(g).x);
		                 EXPECT_EQ(40, lamp(g).y);
		                 EXPECT_EQ(16, lamp(g).walkX);  // moved with it, from 0
		                 EXPECT_EQ(1, g.e->getState(kLamp));
	                 }});
	// pickupObject draws in version 4.
	cases.push_back({"picking up draws the object before version 5", kVersion4,
	                 Assembler().raw({0x25, kLamp, 0, 12, 0, 6, 0}), [&](QuirkGame &g) {
		                 EXPECT_EQ(96, lamp(g).x);
		                 EXPECT_EQ(Klerm::WIO_ROOM, g.e->whereIsObject(kLamp));
	                 }});
	// getObjectState is a jump over a move when the state is not 0.
	cases.push_back({"the state query is a jump", kVersion4,
	                 Assembler().raw({0x0F, kLamp, 0, 0, 5, 0}).move(kResult, 1),
	                 [](QuirkGame &g) { EXPECT_EQ(1, g.var(kResult)); }});
	// setClass with class value 0 on an actor.
	cases.push_back({"clearing an actor's classes clears their effects", kVersion4,
	                 Assembler().raw({0x5D, kActor, 0, 0x01, 0, 0, 0xFF}), [](QuirkGame &g) {
		                 const Klerm::Actor *a = g.e->derefActor(kActor, "test");
		                 EXPECT_EQ(0, a->_forcedZPlane);
		                 EXPECT_FALSE(a->_ignoreBoxes);
	                 }});
	// matrixOps of version 3: a box and its flags.
	cases.push_back({"version 3 sets box flags without a sub-opcode", kVersion3, Assembler().raw({0x30, 1, 0x40}),
	                 [](QuirkGame &g) { EXPECT_EQ(0x40, g.e->getBoxFlags(1)); }});
	// actorOps: 0x02 is the ignored operation of one operand, 0x06 the
	// walk animation (4 later), 0x14 the "ignore boxes" (20 also later).
	cases.push_back({"the actor operations have their own numbers", kVersion4,
	                 Assembler().raw({0x13, kActor, 0x02, 9, 0x06, 7, 0x14, 0xFF}).move(kResult, 1), [](QuirkGame &g) {
		                 const Klerm::Actor *a = g.e->derefActor(kActor, "test");
		                 EXPECT_EQ(7, a->_walkAnim);
		                 EXPECT_TRUE(a->_ignoreBoxes);
		                 EXPECT_EQ(1, g.var(kResult));
	                 }});
	// roomOps 4: shadow colour 9 becomes 7.
	cases.push_back({"a room colour goes into the shadow table", kVersion4, Assembler().raw({0x33, 0x04, 7, 0, 9, 0}),
	                 [](QuirkGame &g) {
		                 ASSERT_TRUE(g.e->_shadowPalette);
		                 EXPECT_EQ(7, g.e->_shadowPalette[9]);
	                 }});
	for (Case &c : cases) {
		SCOPED_TRACE(c.what);
		Assembler body = c.code;
		QuirkGame g;
		g.moreScripts = {{7, 1, body.stopObjectCode().code()}};
		g.objects = {pictureObject(kLamp, 64, 3)};
		g.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 40, 319, 127)};
		g.start(c.release, 1, 5, Assembler().move(kResult, 0));
		ASSERT_TRUE(g.e);
		g.e->getResourceAddress(Klerm::rtScript, 7);
		g.e->runBootscript();
		Klerm::Actor *a = g.e->derefActor(kActor, "test");
		a->_forcedZPlane = 3;
		a->_ignoreBoxes = true;
		g.e->_game.features |= Klerm::GF_SMALL_HEADER;
		g.e->runScript(7, false, false, 0);
		c.check(g);
	}
}

// Version 3 writes the two operands of the room operations before their
// sub-opcode (the PC-Engine release after it); before version 5 entering a
// room with the ego places it at the object, facing away from it.
TEST(KlermReleaseQuirks, TheVersion3And4FormsOfTheRoomOpcodes) {
	const Release loomPce3 = {Klerm::GID_LOOM, 3, Common::kPlatformPCEngine};
	struct Case {
		const char *what;
		Release release;
		Assembler code;
	};
	const Case cases[] = {
		{"version 3: operands first", kVersion3, Assembler().raw({0x33, 1, 0, 2, 0, 0x05}).move(kResult, 1)},
		{"PC-Engine version 3: the operation's own", loomPce3, Assembler().raw({0x33, 0x05}).move(kResult, 1)},
	};
	for (const Case &c : cases) {
		QuirkGame g;
		g.start(c.release, 1, 5, c.code);
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		EXPECT_EQ(1, g.var(kResult)) << c.what;
		EXPECT_TRUE(g.e->_shakeEnabled) << c.what;
	}

	const int kDoor = 20, kNowhere = 21;
	for (const Release &release : {kVersion4, kMonkey2}) {
		KlermTest::Object door = pictureObject(kDoor, 64, 3);
		door.walkX = 70;
		door.walkY = 100;
		QuirkGame g;
		g.objects = {door};
		// The ego stands elsewhere; loadRoomWithEgo (door, room 1, no walk).
		g.start(release, 1, 5,
		        Assembler().move(1, 1).putActorInRoom(1, 1).putActor(1, 200, 90).raw(
		            {0x24, kDoor, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		const Klerm::Actor *ego = g.e->derefActor(1, "test");
		EXPECT_EQ(70, ego->_position.x) << release.version;
		EXPECT_EQ(100, ego->_position.y) << release.version;
		EXPECT_EQ(90, ego->_direction) << release.version;  // the door faces left (270)
		EXPECT_EQ(0, ego->_walkState) << release.version;
	}
	QuirkGame g;
	g.start(kVersion4, 1, 5, Assembler().move(1, 1).raw({0x24, kNowhere, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
	ASSERT_TRUE(g.e);
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "o5_loadRoomWithEgo: Object 21 is not in room 1");
}

// The save and load queries of version 3 scripts, and the strings that the
// scripts of versions 3 and 4 keep beside the saved games: the slots' names
// and indy3's IQ points in "<target>.iq". Script 7 holds the case's code;
// it runs after slot 1 has been saved as "Ab@c{".
struct SavingQuirkGame : QuirkGame {
	TempDir saves{"klermquirksaves"};
	DefaultSaveFileManager manager;

	void run(const Release &release, const Assembler &code, const std::function<void(QuirkGame &)> &before = nullptr) {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		t.system.setSavefileManager(&manager);
		moreScripts = {{7, 1, Assembler(code).stopObjectCode().code()}};
		start(release, 1, 5, Assembler().move(kResult, 0));
		ASSERT_TRUE(e);
		e->getResourceAddress(Klerm::rtScript, 7);
		e->runBootscript();
		e->requestSave(1, "Ab@c{");
		e->runFrame(1);
		if (before)
			before(*this);
		e->runScript(7, false, false, 0);
	}
	~SavingQuirkGame() { t.system.setSavefileManager(nullptr); }

	std::string string(int n) const {
		const byte *text = e->getResourceAddress(Klerm::rtString, n);
		return text ? std::string((const char *)text) : "(none)";
	}
};

TEST(KlermReleaseQuirks, Version3ScriptsAskAboutTheSavedGames) {
	// o5_saveLoadGame in o5_getAnimCounter's place: R, then the operation
	// and the slot.
	Assembler queries;
	queries.raw({0x22, 110, 0, 0x00}).raw({0x22, 111, 0, 0x20}).raw({0x22, 112, 0, 0x80});
	queries.raw({0x22, 113, 0, 0xC1}).raw({0x22, 114, 0, 0xC2}).raw({0x22, 115, 0, 0x42});
	SavingQuirkGame g;
	g.run(kVersion3, queries);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(100, g.var(110)) << "the number of slots";
	EXPECT_EQ(1, g.var(111));
	EXPECT_EQ(2, g.var(112)) << "scripts do not save";
	EXPECT_EQ(6, g.var(113)) << "slot 1 is saved";
	EXPECT_EQ(7, g.var(114)) << "slot 2 is free";
	EXPECT_EQ(5, g.var(115)) << "loading a slot that is not there fails";
}

TEST(KlermReleaseQuirks, Version4ScriptsKeepSaveNamesAndIQPointsInStrings) {
	// o5_stringOps 5: a string of n zero bytes.
	auto newString = [](Assembler &a, int n, int size) { a.raw({0x27, 0x05, (byte)n, (byte)size}); };
	Assembler names;
	newString(names, 30, 10);
	newString(names, 31, 10);
	// loadVars: a file name, then strings 30 to 31 from the slots' names.
	names.raw({0xA7, 0x00, 0x03, 'f', '.', 'x', 0, 0x02, 30, 31, 0x04}).move(kResult, 1);
	SavingQuirkGame g;
	g.run(kVersion4, names);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(1, g.var(kResult));
	EXPECT_EQ("Ab_c_", g.string(30)) << "characters the fonts lack become underscores";
	EXPECT_EQ("", g.string(31)) << "slot 2 has no save";
}

// A string of one byte has room for no character of a slot's name, but
// still for the end of the text: it is emptied, not left as it was.
TEST(KlermReleaseQuirks, AOneByteStringGivenASaveNameIsEmptied) {
	Assembler names;
	// o5_stringOps 5: string 30 of one byte; o5_stringOps 3: it holds 'X'.
	names.raw({0x27, 0x05, 30, 1}).raw({0x27, 0x03, 30, 0, 'X'});
	names.raw({0xA7, 0x00, 0x02, 30, 30, 0x04}).move(kResult, 1);
	SavingQuirkGame g;
	g.run(kVersion4, names);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(1, g.var(kResult));
	const byte *text = g.e->getResourceAddress(Klerm::rtString, 30);
	ASSERT_TRUE(text);
	ASSERT_EQ(1u, g.e->getResourceSize(Klerm::rtString, 30));
	EXPECT_EQ(0, text[0]) << "slot 1's name leaves only the end of the text";
}

// indy3 saves its episode's points (string 7) and loads them as the
// series' (string 9), whole.
TEST(KlermReleaseQuirks, Indy3KeepsItsIQPointsBesideTheSavedGames) {
	auto newString = [](Assembler &a, int n, int size) { a.raw({0x27, 0x05, (byte)n, (byte)size}); };
	const Release indy3Version4 = {Klerm::GID_INDY3, 4, Common::kPlatformPC};
	Assembler points;
	newString(points, 9, 6);
	points.raw({0xA7, 0x01, 0x02, 7, 7, 0x00}).raw({0xA7, 0x00, 0x02, 9, 9, 0x00});
	SavingQuirkGame indy;
	indy.run(indy3Version4, points, [](QuirkGame &q) {
		byte *seven = q.e->_res->createResource(Klerm::rtString, 7, 6);
		memcpy(seven, "IQ 42", 6);
	});
	ASSERT_TRUE(indy.e);
	EXPECT_EQ("IQ 42", indy.string(9));
	const Common::String name = indy.e->iqPointsFileName();
	EXPECT_TRUE(name.hasSuffix(".iq")) << name.c_str();
	Common::InSaveFile *in = indy.manager.openForLoading(name.c_str());
	ASSERT_TRUE(in);
	EXPECT_EQ(6u, in->size());
	delete in;
}

// The old room effect 4 of the version 3 FM-TOWNS releases puts the room's
// background back on the screen at once; elsewhere it is a room effect.
TEST(KlermReleaseQuirks, TheFmTownsOldRoomEffectShowsTheBackgroundAgain) {
	const int kMainTop = 16;
	const Release towns3 = {Klerm::GID_ZAK, 3, Common::kPlatformFMTowns};
	for (const Release &release : {towns3, kVersion3}) {
		QuirkGame g;
		g.moreScripts = {{7, 1, Assembler().raw({0x5C, 0x03, 4, 0}).stopObjectCode().code()}};
		g.start(release, 1, 5, Assembler());
		ASSERT_TRUE(g.e);
		g.e->getResourceAddress(Klerm::rtScript, 7);
		g.e->runBootscript();
		g.e->runFrame(1);
		// Something drawn over the room and shown.
		Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
		for (int y = 10; y < 20; y++)
			memset(vs.getPixels(40, y), 77, 30);
		g.e->markRectAsDirty(Klerm::kMainVirtScreen, 40, 70, 10, 20);
		g.e->updateDirtyScreen(Klerm::kMainVirtScreen);
		ASSERT_EQ(77, g.t.system.screenPixel(50, kMainTop + 15));
		g.e->runScript(7, false, false, 0);
		const bool towns = release.platform == Common::kPlatformFMTowns;
		EXPECT_EQ(towns ? 0 : 77, g.t.system.screenPixel(50, kMainTop + 15)) << release.platform;
		EXPECT_EQ(towns ? 0 : 4, g.e->_roomExitEffect) << release.platform;
	}
}

// The Macintosh indy3 shows its inventory in verbs 101 to 106, scrolled by
// verbs 107 and 108 two items at a time; a click on an item's verb is a
// click on that item.
TEST(KlermReleaseQuirks, TheMacintoshIndy3ShowsItsInventoryInVerbs) {
	const int kVarVerbScript = 32, kVarInventoryScript = 34;
	const int kFirstItem = 20, kItems = 8;
	Assembler code;
	code.move(1, 1).move(kVarVerbScript, 6).move(kVarInventoryScript, 9);
	for (int verb = 101; verb <= 108; verb++)
		code.newVerb(verb, 10 * (verb - 100), 150, "I");
	for (int i = 0; i < kItems; i++)
		code.raw({0x25, (byte)(kFirstItem + i), 0, 1});  // pick up into the ego's pockets
	QuirkGame g;
	for (int i = 0; i < kItems; i++)
		g.objects.push_back(pictureObject(kFirstItem + i, 8 * i, 3));
	g.moreScripts = {{6, 1, Assembler().moveVar(kResult, 0x4000).moveVar(kSecond, 0x4000 | 1).stopObjectCode().code()}};
	g.start(kIndy3Mac, 1, 5, code);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	auto mode = [&](int verb) { return g.e->_verbs[g.e->getVerbSlot(verb, 0)].mode; };
	// The first six items, and the way down.
	for (int j = 1; j <= 6; j++)
		EXPECT_EQ(kFirstItem + j - 1, g.var(82 + j)) << j;
	EXPECT_EQ(0, mode(107));
	EXPECT_EQ(1, mode(108));
	const byte *name = g.e->getResourceAddress(Klerm::rtVerb, g.e->getVerbSlot(102, 0));
	ASSERT_TRUE(name);
	EXPECT_EQ(0xFF, name[0]);
	EXPECT_EQ(6, name[1]);
	EXPECT_EQ(84, name[2]);

	g.e->runInputScript(1, 108, 1);
	EXPECT_EQ(2, g.var(67));
	EXPECT_EQ(kFirstItem + 2, g.var(83));
	EXPECT_EQ(kFirstItem + 7, g.var(88));
	EXPECT_EQ(1, mode(107));
	EXPECT_EQ(0, mode(108)) << "at the bottom";
	EXPECT_EQ(0, g.var(kResult)) << "scrolling is not the game's input";

	g.e->runInputScript(1, 102, 1);
	EXPECT_EQ(3, g.var(kResult)) << "an inventory click";
	EXPECT_EQ(kFirstItem + 3, g.var(kSecond));
}

} // End of anonymous namespace

namespace {

// loom of version 4 starts and stops its disc's music from a print list
// (sub-opcode 8: offset and delay in words), and the list goes on after
// it; the FM-TOWNS releases of version 3 ask about their disc through
// o5_startMusic, which the others use to start a sound.
TEST(KlermReleaseQuirks, TheDiscMusicOfLoomAndTheFmTownsReleases) {
	const Release zakTowns3 = {Klerm::GID_ZAK, 3, Common::kPlatformFMTowns};
	struct Case {
		const char *what;
		Release release;
		Assembler code;
		std::function<void(QuirkGame &)> check;
	};
	std::vector<Case> cases;
	// print for nobody: sub-opcode 8 (3101, 5), then the list's end.
	cases.push_back({"loom 4: the track plays from the point the offset gives", kLoom4,
	                 Assembler().raw({0x14, 0xFF, 0x08, 0x1D, 0x0C, 5, 0, 0xFF}).move(kResult, 1), [](QuirkGame &g) {
		                 const TestSystem::CDState &cd = g.t.system.cd();
		                 EXPECT_EQ(1, cd.playCount);
		                 EXPECT_EQ(1, cd.track);
		                 EXPECT_EQ(0, cd.numLoops);
		                 // 3101 x 7.5 - 22650 and 5 x 7.5 + 5, toward zero.
		                 EXPECT_EQ(607, cd.startFrame);
		                 EXPECT_EQ(42, cd.duration);
		                 EXPECT_EQ(1, g.var(kResult));
	                 }});
	cases.push_back({"loom 4: offset and delay 0 stop the music", kLoom4,
	                 Assembler().raw({0x14, 0xFF, 0x08, 0, 0, 0, 0, 0xFF}).move(kResult, 1), [](QuirkGame &g) {
		                 EXPECT_EQ(0, g.t.system.cd().playCount);
		                 EXPECT_LE(1, g.t.system.cd().stopCount);
		                 EXPECT_EQ(0, g.var(g.e->VAR_MUSIC_TIMER));
		                 EXPECT_EQ(1, g.var(kResult));
	                 }});
	// startMusic with a result variable: the disc is silent; the sound it plays; anything else.
	cases.push_back({"FM-TOWNS version 3: the questions to the disc", zakTowns3,
	                 Assembler().raw({0x02, kResult, 0, 0}).raw({0x02, kSecond, 0, 254}).raw({0x02, kSecond + 1, 0, 7}),
	                 [](QuirkGame &g) {
		                 EXPECT_EQ(1, g.var(kResult)) << "no track plays";
		                 EXPECT_EQ(12, g.var(kSecond)) << "the disc's sound";
		                 EXPECT_EQ(0, g.var(kSecond + 1));
		                 EXPECT_EQ(0, g.e->_sound->playQueueLength()) << "no sound is started";
	                 }});
	cases.push_back({"version 3 elsewhere: the sound is started", kVersion3,
	                 Assembler().raw({0x02, 0}).move(kResult, 1), [](QuirkGame &g) {
		                 EXPECT_EQ(1, g.var(kResult));
		                 EXPECT_EQ(1, g.e->_sound->playQueueLength());
	                 }});
	for (Case &c : cases) {
		SCOPED_TRACE(c.what);
		QuirkGame g;
		g.start(c.release, 1, 5, c.code);
		ASSERT_TRUE(g.e);
		g.e->_sound->_cdTrackSound = 12;
		g.e->VAR(g.e->VAR_MUSIC_TIMER) = 9;
		g.e->_klermVars[kSecond + 1] = 99;
		g.e->runBootscript();
		c.check(g);
	}

	QuirkGame other;
	other.start(kMonkey2, 1, 5, Assembler().raw({0x14, 0xFF, 0x08, 0x1D, 0x0C, 5, 0, 0xFF}));
	ASSERT_TRUE(other.e);
	EXPECT_EXIT(other.e->runBootscript(), testing::ExitedWithCode(1), "Unhandled case 8");
}

// Each question of the FM-TOWNS version 3 scripts to the disc tells of
// itself on the general channel, which prints from debug level 9 on.
TEST(KlermReleaseQuirks, TheFmTownsDiscQuestionsPrintTheirDebugLineAtLevelNine) {
	QuirkGame g;
	g.start({Klerm::GID_ZAK, 3, Common::kPlatformFMTowns}, 1, 5, Assembler().raw({0x02, kResult, 0, 254}));
	ASSERT_TRUE(g.e);
	const int level = gDebugLevel;
	gDebugLevel = 9;
	testing::internal::CaptureStdout();
	g.e->runBootscript();
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	EXPECT_NE(std::string::npos, out.find("o5_startMusic(254)\n"));
}

} // End of anonymous namespace

namespace {

// The scripts of single releases that name an actor that is not, start a
// script the release lacks, hand a local over a chain, or test the sound
// card their own way: the opcode passes over them there, and only there.
TEST(KlermReleaseQuirks, ScriptsOfSingleReleasesAskForWhatIsNot) {
	const Release atlantis = {Klerm::GID_ATLANTIS, 5, Common::kPlatformPC};
	const int kVarSoundCard = 48;
	struct Case {
		const char *what;
		Release release;
		int room, script;
		Assembler code;
		std::vector<KlermTest::Script> moreScripts;
		// Empty: the script goes on, and check looks; else the fatal message.
		const char *fatal;
		std::function<void(QuirkGame &)> check;
	};
	auto wentOn = [](QuirkGame &g) { EXPECT_EQ(1, g.var(kSecond)); };
	std::vector<Case> cases;
	// animateActor 31 with animation 2.
	const Assembler animate31 = Assembler().raw({0x11, 31, 2}).move(kSecond, 1);
	cases.push_back({"atlantis: actor 31 is not animated in room 17", atlantis, 17, 206, animate31, {}, nullptr, wentOn});
	cases.push_back({"atlantis: in another room it is", atlantis, 18, 206, animate31, {}, "Invalid actor 31 in o5_animateActor",
	                 nullptr});
	// getActorRoom of actor 50.
	const Assembler room50 = Assembler().move(kResult, 9).raw({0x03, kResult, 0, 50}).move(kSecond, 1);
	cases.push_back({"atlantis: the room of no actor is 0 in room 94", atlantis, 94, 206, room50, {}, nullptr,
	                 [](QuirkGame &g) {
		                 EXPECT_EQ(0, g.var(kResult));
		                 EXPECT_EQ(1, g.var(kSecond));
	                 }});
	cases.push_back({"atlantis: elsewhere it is a fault", atlantis, 95, 206, room50, {}, "Invalid actor 50 in o5_getActorRoom",
	                 nullptr});
	// Actor 1 walks up to actor 106 at distance 255.
	auto walkTo106 = [](int room) {
		return Assembler().putActorInRoom(1, room).putActor(1, 10, 100).raw({0x0D, 1, 106, 255}).move(kSecond, 1);
	};
	cases.push_back({"atlantis: script 210 walks up to nobody", atlantis, 1, 210, walkTo106(1), {}, nullptr, wentOn});
	cases.push_back({"atlantis: another script may not", atlantis, 1, 211, walkTo106(1), {},
	                 "Invalid actor 106 in o5_walkActorToActor\\(2\\)", nullptr});
	// Script 171 sets kResult.
	const KlermTest::Script script171 = {171, 1, Assembler().move(kResult, 1).stopObjectCode().code()};
	cases.push_back({"FM-TOWNS zak: script 171 is not started", kZakTowns, 1, 5, Assembler().startScript(171).move(kSecond, 1),
	                 {script171}, nullptr, [](QuirkGame &g) {
		                 EXPECT_EQ(0, g.var(kResult));
		                 EXPECT_EQ(1, g.var(kSecond));
	                 }});
	cases.push_back({"monkey2: script 171 is started", kMonkey2, 1, 5, Assembler().startScript(171), {script171}, nullptr,
	                 [](QuirkGame &g) { EXPECT_EQ(1, g.var(kResult)); }});
	// Script 32 chains to 33 with six arguments; 33 shows its local 5.
	const Assembler chain = Assembler().move(0x4005, 44).chainScript(33, {1, 2, 3, 4, 5, 6});
	const KlermTest::Script script33 = {33, 1, Assembler().moveVar(kResult, 0x4005).stopObjectCode().code()};
	cases.push_back({"indy3: script 33 takes script 32's local 5", kIndy3Pc, 1, 32, chain, {script33}, nullptr,
	                 [](QuirkGame &g) { EXPECT_EQ(44, g.var(kResult)); }});
	cases.push_back({"monkey2: the chain's own argument", kMonkey2, 1, 32, chain, {script33}, nullptr,
	                 [](QuirkGame &g) { EXPECT_EQ(6, g.var(kResult)); }});
	// isEqual of the sound card (3) with 5: the move is skipped when they differ.
	const Assembler card5 = Assembler().raw({0x48, kVarSoundCard, 0, 5, 0, 5, 0}).move(kResult, 1).move(kSecond, 1);
	cases.push_back({"monkey2: any sound card is card 5", kMonkey2, 1, 5, card5, {}, nullptr,
	                 [](QuirkGame &g) { EXPECT_EQ(1, g.var(kResult)); }});
	cases.push_back({"loom: card 3 is not card 5", kLoom4, 1, 5, card5, {}, nullptr,
	                 [](QuirkGame &g) { EXPECT_EQ(0, g.var(kResult)); }});
	for (Case &c : cases) {
		SCOPED_TRACE(c.what);
		QuirkGame g;
		g.numRooms = 100;
		g.moreScripts = c.moreScripts;
		g.start(c.release, c.room, c.script, c.code);
		ASSERT_TRUE(g.e);
		ASSERT_EQ(kVarSoundCard, g.e->VAR_SOUNDCARD);
		g.e->VAR(g.e->VAR_SOUNDCARD) = 3;
		if (c.fatal) {
			EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.fatal);
			continue;
		}
		g.e->runBootscript();
		c.check(g);
	}
}

} // End of anonymous namespace
