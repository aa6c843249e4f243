// Version-1 map data of arbitrary bytes: loaded with its goblins, objects
// and item table, the goblins placed on their cells, animated and drawn
// over a loaded animation, walks simulated between the map's cells and way
// points, and each goblin sent walking, using and picking up by clicks, its
// items handled. Input: a mode byte (bit 0: the map's own ".avo" item, else
// the plain data without a map), then the data. A fatal error is a right
// answer to bad data (each input runs in a child); a crash, a sanitizer
// report or a hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_map -runs=0

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/map_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace GobFixture;

Bytes input(byte mode, const Bytes &map) {
	Bytes out = { mode };
	out.insert(out.end(), map.begin(), map.end());
	return out;
}

void writeSeeds(const char *dir) {
	MapFile m;
	for (int y = 0; y < MapFile::kHeight; y++)
		for (int x = 0; x < MapFile::kWidth; x++)
			m.pass[y][x] = (x == 12 && y > 3) ? 0 : (x == 5 ? 3 : 1);
	m.items[10][10] = 3;
	m.wayPoints = { { 11, 2 }, { 13, 2 }, { 20, 20 } };
	m.itemPlaces = { { 10, 10, 4 } };
	m.soundNames = { "step" };
	for (int i = 0; i < 4; i++) {
		GoblinRecord g;
		g.x = (int16)(30 * i);
		g.y = 100;
		g.borrowedGoblin = 3;
		g.states = { stateEntry(0, 0, 0, 0), stateEntry(1, 0, 0, 1), stateEntry(21, 0, 0, 0) };
		g.states[1].entry.hasSound = true;
		g.states[1].entry.soundFrame = 0x0102;
		g.states[1].entry.soundItem = 0x0E0E;
		m.goblins.push_back(g);
	}
	GoblinRecord object;
	object.states = { stateEntry(0, 0, 0, 1) };
	m.objects = { object, object };
	m.hasItemTable = true;
	m.itemObjects = { 0, 1, -1 };
	writeSeedFile(dir, "room", input(1, writeMap(m)));
	writeSeedFile(dir, "room-without-map", input(0, writeMap(m, false)));
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = new GobFixture::Rig();
	return *r;
}

// An animation in slot 0 for the goblins to show: two layers of two frames.
void loadAnimation(GobFixture::Rig &r) {
	AnimLayerDecl layer;
	layer.deltaX = 3;
	layer.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 2, 1 } } };
	TotFile tot;
	tot.resources = { { rawSprite(Bytes(4, 9)), 2, 2 }, { pieceTable({ { 0, 1, 0, 1 } }) },
		              { animResource({ layer, layer }) } };
	tot.script = block({ drawOp(16, { animDescription(0, { { 1, 2, 2, 0 } }, 2) }) });
	r.game->writeFile("scene.tot", writeTot(tot));
	Gob::Game &game = *r.engine->_game;
	strcpy(game._totName, "scene.tot");
	if (game.readTotFile("scene.tot") <= 0)
		return;
	game.loadTotTables();
	r.engine->_global->_scriptPtr = game._totData + totScriptOffset();
	r.engine->_inter->initControlVars(1);
	r.engine->_inter->callSub(Gob::Inter::kBlockSubroutine);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rig();
	fuzzCheck(r.engine != nullptr);
	if (size < 1)
		return 0;
	const bool withMap = data[0] & 1;
	const Bytes map(data + 1, data + size);
	return ForkFuzz::runInChild([&] {
		r.system->setQuitHook(ForkFuzz::publishCounters);
		r.startDrawing();
		r.giveVariables();
		loadAnimation(r);
		r.game->writeFile("room.dat", map);
		if (withMap)
			r.game->writeFile("room.avo", map);
		r.game->writeFile("step.SND", Bytes(40, 0));
		Gob::Goblin &goblin = *r.engine->_goblin;
		Gob::Map &m = *r.engine->_map;
		goblin.loadObjects("room.dat");
		for (int i = 0; i < Gob::Goblin::kPlayableGoblins; i++) {
			if (goblin._goblins[i])
				goblin._goblins[i]->nextState = 21;
			goblin._cells[i][0] = (byte)(5 * i);
			goblin._cells[i][1] = 10;
		}
		if (m._mapLoaded)
			m.loadMapsInitGobs();
		for (int frame = 0; frame < 6; frame++) {
			goblin.animateObjects();
			goblin.drawObjects();
		}
		for (int16 i = 0; i < Gob::Map::kWayPoints; i++) {
			const Gob::Map::WayPoint &w = m._wayPoints[i];
			m.checkStraightPath(0, 0, w.x, w.y);
			m.checkWayPointPath(0, 27, 25, 0, m.nearestWayPoint(0, 27), m.nearestWayPoint(25, 0));
		}
		m._goblinX = 0;
		m._goblinY = 0;
		m._destX = 25;
		m._destY = 27;
		m.findNearestToGob();
		m.findNearestToDest();
		m.optimizePoints();
		// Walks of each goblin toward clicks across the room, to walk, use
		// and pick up, with the items handled each step; goblin 0 again
		// carrying object 1.
		Gob::Global &global = *r.engine->_global;
		goblin._pocketObject = -1;
		goblin._pocketItem = 0;
		for (int16 round = 0; round <= Gob::Goblin::kPlayableGoblins; round++) {
			const int16 who = round % Gob::Goblin::kPlayableGoblins;
			goblin._currentGoblin = who;
			if (round == Gob::Goblin::kPlayableGoblins) {
				goblin._pocketObject = 1;
				goblin._pocketItem = 2;
			}
			for (int click = 0; click < 3; click++) {
				const int16 action = (int16)(click == 0 ? 0 : click == 1 ? 3 : 4);
				global._interMouseX = (int16)(click * 140);
				global._interMouseY = (int16)(20 + click * 70);
				goblin.moveGoblinStep(goblin._goblins[who], 1, action);
				for (int step = 0; step < 40; step++) {
					goblin.moveGoblinStep(goblin._goblins[who], 0, 0);
					goblin.treatItem(action);
				}
			}
		}
		goblin.switchGoblin(0);
		goblin.writeGoblinToVars(3, 4, 0);
		goblin.readGoblinFromVars();
		goblin.freeAllObjects();
	});
}
