// Entering a room: what a room change resets by version and game, run on
// stack games of one room entered again by startScene.

#include <gtest/gtest.h>

#include "engines/klerm/actor.h"
#include "engines/klerm/he/wiz_he.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

#include <string.h>

namespace {

using KlermTest::StackAssembler;

const int kDoor = 5;
const int kEgo = 1;

// Boots a game of one room of the size given with a door at doorX that
// the ego can enter at, its boxes covering the room.
void bootRoom(StackGame &g, int width, int height, int doorX) {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(width, height, 4, 7));
	KlermTest::Object door;
	door.number = kDoor;
	door.x = doorX;
	door.y = 32;
	door.width = 16;
	door.height = 24;
	// The place the ego enters at.
	door.walkX = doorX;
	door.walkY = 60;
	door.images = {KlermTest::detailedPicture(16, 24, 4, 2)};
	room.objects = {door};
	room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 0, width - 1, height - 1)};
	g.bootInRoom(StackAssembler().loadRoom(1).stopObjectCode(), room, 10);
}

// An ego entering at an object: "samnmax" starts the camera on the ego,
// the other games in the middle of the screen.
TEST(KlermRoomChange, TheCameraOfOneGameStartsOnTheEgo) {
	struct Case {
		const char *gameid;
		int cameraX;
	};
	const Case cases[] = {{"samnmax", 400}, {"tentacle", 160}};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		bootRoom(g, 640, 144, 400);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->putOwner(kDoor, g.e->_ownerRoomValue);
		g.e->startScene(1, kEgo, kDoor);
		EXPECT_EQ(400, g.e->derefActor(kEgo)->_position.x) << c.gameid;
		EXPECT_EQ(c.cameraX, g.e->camera._cur.x) << c.gameid;
		EXPECT_EQ(c.cameraX, g.e->camera._dest.x) << c.gameid;
	}
}

// Up to version 6 a room starts with the identity as its shadow table; the
// later versions' rooms with an empty one. The HE room variables start at
// 0 in every room.
TEST(KlermRoomChange, TheShadowTableAndTheRoomVariablesStartAgain) {
	struct Case {
		const char *gameid;
		int version;
		int width, height;
		bool identity;
	};
	const Case cases[] = {{"tentacle", 6, 320, 144, true}, {"dig", 7, 320, 200, false}};
	for (const Case &c : cases) {
		StackGame g(c.gameid, c.version);
		bootRoom(g, c.width, c.height, 64);
		ASSERT_TRUE(g.e) << g.t.lastError();
		ASSERT_TRUE(g.e->_shadowPalette);
		memset(g.e->_shadowPalette, 0x33, g.e->_shadowPaletteSize);
		g.e->startScene(1, 0, 0);
		int wrong = 0;
		for (uint32 i = 0; i < g.e->_shadowPaletteSize; i++) {
			const int want = c.identity ? (i < 256 ? (int)i : 0x33) : 0;
			wrong += g.e->_shadowPalette[i] != want;
		}
		EXPECT_EQ(0, wrong) << c.gameid;
	}
	StackGame g("freddi2");
	bootRoom(g, 640, 480, 64);
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_GT(g.e->_numRoomVariables, 3);
	g.e->_roomVars[3] = 77;
	g.e->startScene(1, 0, 0);
	EXPECT_EQ(0, g.e->_roomVars[3]);
}

// Up to version 6 a room change only resets the camera record: the screen
// window derived from it moves with the camera's step of the next frame,
// so the entry code still runs against the window of the room left.
TEST(KlermRoomChange, TheScreenWindowFollowsTheCameraOnlyInTheNextFrame) {
	StackGame g;
	bootRoom(g, 640, 144, 64);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->camera._cur.x = g.e->camera._dest.x = 480;
	g.e->updateCameraPosition();
	const int startStrip = g.e->_screenStartStrip;
	ASSERT_EQ(40, startStrip);
	g.e->startScene(1, 0, 0);
	EXPECT_EQ(160, g.e->camera._cur.x);
	EXPECT_EQ(startStrip, g.e->_screenStartStrip);
}

// The room's polygons are built with its boxes and scale slots; reading
// the room's header and offsets again, as a loaded game does over the
// polygons its save restored, adds none.
TEST(KlermRoomChange, TheRoomsPolygonsAreBuiltWithItsBoxes) {
	HEImageRig rig(80);
	std::vector<byte> pold = KlermTest::polygonData({{7, {0, 0, 20, 0, 20, 20, 0, 20}}});
	ByteWriter rmhd;
	rmhd.tag("RMHD").be32(8 + 6).le16(320).le16(200).le16(0);
	ByteWriter polygons;
	polygons.tag("POLD").be32(8 + (uint32)pold.size()).raw(pold);
	ByteWriter room;
	room.tag("ROOM").be32(8 + (uint32)(rmhd.size() + polygons.size())).raw(rmhd.bytes()).raw(polygons.bytes());
	memcpy(rig.e->_res->createResource(Klerm::rtRoom, 1, (uint32)room.size()), room.data(), room.size());
	rig.e->_roomResource = 1;
	auto stored = [&rig]() {
		int n = 0;
		for (const Klerm::WizPolygon &p : rig.wiz->_polygons)
			n += p.id == 7;
		return n;
	};
	rig.e->resetRoomSubBlocks();
	EXPECT_EQ(1, stored());
	rig.e->initRoomSubBlocks();
	EXPECT_EQ(1, stored());
}

} // End of anonymous namespace
