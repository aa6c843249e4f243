// Version-1 map data of arbitrary bytes: loaded with its goblins, objects
// and item table, the goblins placed on their cells, animated and drawn
// over a loaded animation, walks simulated between the map's cells and way
// points, and each goblin sent walking, using and picking up by clicks, its
// items handled. The later games' map data of arbitrary bytes, read by the
// map opcode as the script's EXT item: its goblins placed, walked to cells
// and to the mouse, idling and climbing, over a narrow or a wide map.
// Input: a mode byte (bit 0: version 1's own ".avo" item, else the plain
// data without a map; bit 1: the later games' data instead, bit 2 with
// version 3's goblins), then the data. A fatal error is a right
// answer to bad data (one child runs input after input); a crash, a
// sanitizer report or a hang is not.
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
#include "engines/gob/mult.h"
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

	MapFileV2 later;
	later.pass = { "..........", "....#.....", "....#..BB.", "::..#..BB.", "..:.....C.", ".........D" };
	later.wayPoints = { { 3, 0, 0 }, { 5, 0, 1 }, { 6, 3, 0 } };
	std::vector<GoblinStateV2> states;
	for (int s = 0; s <= 43; s++)
		states.push_back({ (int8)s, 0, (int16)(s % 2), { { 0, 1, 8000, 1, 0 }, { -1, 0, 440, 1, 1 } } });
	later.goblins.assign(2, states);
	writeSeedFile(dir, "later-room", input(2, writeMapV2(later)));
	later.screenType = 3;
	later.cellWidth = 10;
	later.tallCells = true;
	writeSeedFile(dir, "wide-room", input(6, writeMapV2(later)));
}

// An animation in slot 0 for the goblins to show: two layers of two frames.
void loadAnimation(GobFixture::Rig &r) {
	static const Bytes scene = [] {
		AnimLayerDecl layer;
		layer.deltaX = 3;
		layer.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 2, 1 } } };
		TotFile tot;
		tot.resources = { { rawSprite(Bytes(4, 9)), 2, 2 }, { pieceTable({ { 0, 1, 0, 1 } }) },
			              { animResource({ layer, layer }) } };
		tot.script = block({ drawOp(16, { animDescription(0, { { 1, 2, 2, 0 } }, 2) }) });
		return writeTot(tot);
	}();
	r.game->writeFile("scene.tot", scene);
	Gob::Game &game = *r.engine->_game;
	strcpy(game._totName, "scene.tot");
	if (game.readTotFile("scene.tot") <= 0)
		return;
	game.loadTotTables();
	r.engine->_global->_scriptPtr = game._totData + totScriptOffset();
	r.engine->_inter->initControlVars(1);
	r.engine->_inter->callSub(Gob::Inter::kBlockSubroutine);
}

// The rigs of the three versions, made once in the parent.
GobFixture::Rig &rigOf(GobFixture::Version version) {
	static GobFixture::Rig *r1 = &GobFuzz::makeRig(GobFixture::kVersion1);
	static GobFixture::Rig *r2 = &GobFuzz::makeRig(GobFixture::kVersion2);
	static GobFixture::Rig *r3 = &GobFuzz::makeRig(GobFixture::kVersion3);
	return version == GobFixture::kVersion1 ? *r1 : version == GobFixture::kVersion2 ? *r2 : *r3;
}

// Frames the later room's goblins live in each round. The walks they are
// sent on cross a few cells, a cell a frame or two, and the goblins stand
// idle well before 20 frames are out (40 reached no more of the goblins'
// code on a corpus of 444 rooms); every frame walks its whole straight
// path again, most of an input's time.
const int kLaterFrames = 20;

// The later room's script: the goblins' animation, then the map opcode and
// the goblin opcodes over what it gave.
Bytes laterRoomTot() {
	AnimLayerDecl layer;
	layer.deltaX = 3;
	layer.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 2, 1 } } };
	TotFile tot;
	tot.version = '2';
	tot.variables = 1000;
	tot.resources = { { rawSprite(Bytes(4, 9)), 2, 2 }, { pieceTable({ { 0, 1, 0, 1 } }) },
		              { animResource({ layer, layer }) } };
	// After the map, the goblin opcodes over what it gave: goblins loaded
	// as mult objects, switched to states of each kind, placed, sent,
	// reported, stopped and handled.
	const Bytes keep = u8(99);
	std::vector<Bytes> commands = { drawOp(0x10, { animDescription(0, { { 1, 2, 2, 0 } }, 2) }),
		                            drawOp(0x50, { var(100), w16(30000), w16(0) }) };
	for (int16 g = 0; g < 3; g++) {
		commands.push_back(drawOp(0x17, { val(g), val((int16)(g * 3)), val(g == 1 ? 1000 : 2), val(0), val((int16)(g * 9)),
		                                   keep, val((int16)(100 + g % 2)), keep, keep, keep, keep, keep, keep, keep }));
		for (int16 kind : { 0, 1, 11, 4 })
			commands.push_back(drawOp(0x55, { val(g), val((int16)(kind * 3 + g)), val(kind) }));
		commands.push_back(drawOp(0x56, { val(g), val((int16)(g + 1)), val(2), val((int16)(g == 2 ? -1 : 28)) }));
		commands.push_back(drawOp(0x52, { val(7), val(1), val(g) }));
		commands.push_back(drawOp(0x53, { var(30), var(31), val(g) }));
		commands.push_back(drawOp(0x54, { val(g) }));
	}
	commands.push_back(goblinCall(100, { 18, 19, 40, 41, 42, 43 }));
	tot.script = block(commands);
	return writeTot(tot);
}

// A later game with two goblin objects and the map data loaded by the map
// opcode; then the goblins live a while.
void playLaterRoom(GobFixture::Rig &r, const Bytes &item) {
	Gob::GobEngine &vm = *r.engine;
	r.startDrawing();
	r.giveVariables(4000);
	static int32 xs[2], ys[2];
	static byte anims[2 * sizeof(Gob::Mult::MultAnimData)];
	vm._mult->initObjects(2, xs, ys, anims, sizeof(Gob::Mult::MultAnimData));

	static const Bytes room = laterRoomTot();
	r.game->writeFile("room.tot", room);
	r.game->writeFile("room.ext", writeExt({ { item } }));
	r.game->removeNotRewritten();
	Gob::Game &game = *vm._game;
	strcpy(game._totName, "room.tot");
	strcpy(game._extName, "room.ext");
	if (game.readTotFile("room.tot") <= 0)
		return;
	game.loadTotTables();
	game.openExtTable();
	vm._global->_scriptPtr = game._totData + totScriptOffset();
	vm._inter->initControlVars(1);
	vm._inter->callSub(Gob::Inter::kBlockSubroutine);

	Gob::Goblin &goblin = *vm._goblin;
	Gob::Mult &mult = *vm._mult;
	Gob::Map &m = *vm._map;
	for (int16 i = 0; i < Gob::Map::kWayPoints; i++)
		m.checkStraightPath(&mult._multObjects[0], 0, 0, (int16)(i % 7), (int16)(i / 7));
	for (int16 y = 0; y < 30; y++) {
		int16 cellX = (int16)(y * 2), cellY = y;
		m.nearestPassableCell(cellX, cellY, (int16)(y * 17), (int16)(y * 7));
	}
	static const int16 kStates[] = { 8, 28, 29, 9, -1, 26, 40, 100, 101 };
	for (int round = 0; round < 4; round++) {
		for (int16 g = 0; g < 2; g++) {
			mult._multObjects[g].animData->pendingState = (int8)(round == 2 ? 24 : -1);
			mult._multObjects[g].animData->busy = (byte)(round == 3);
			goblin.placeObject(0, 0, g, (int16)(round * 3 + g), (int16)(round * 2), kStates[(round * 2 + g) % 9]);
			vm._global->_interMouseX = (int16)(round * 90);
			vm._global->_interMouseY = (int16)(round * 45);
			goblin.moveToTarget(round == 3 ? -1 : (int16)(9 - round), round == 3 ? -1 : (int16)(5 - round), g);
		}
		for (int frame = 0; frame < kLaterFrames; frame++) {
			goblin._goblin1IdleVar = 40;
			goblin._goblin2IdleVar = (int16)(frame * 100);
			goblin.handleGoblins();
			goblin.moveAdvance(&mult._multObjects[0], 0, 0, 0);
			goblin.animateMultGoblin(&mult._multObjects[1]);
			goblin.moveAdvance(&mult._multObjects[1], 0, 0, 0);
		}
		goblin.setMultGoblinState(1, (int16)(round * 10));
	}
	goblin.freeObjects();
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rigOf(GobFixture::kVersion1);
	if (size < 1)
		return 0;
	const bool withMap = data[0] & 1;
	const Bytes map(data + 1, data + size);
	if (data[0] & 2) {
		GobFixture::Rig &later = rigOf((data[0] & 4) ? GobFixture::kVersion3 : GobFixture::kVersion2);
		return ForkFuzz::runInReusedChild(1, [&] {
			GobFuzz::freshEngine(later);
			fuzzCheck(later.engine != nullptr);
			later.system->setQuitHook(ForkFuzz::publishCounters);
			playLaterRoom(later, map);
		}, data, size);
	}
	return ForkFuzz::runInReusedChild(1, [&] {
		GobFuzz::freshEngine(r);
		fuzzCheck(r.engine != nullptr);
		r.system->setQuitHook(ForkFuzz::publishCounters);
		r.startDrawing();
		r.giveVariables();
		loadAnimation(r);
		r.game->writeFile("room.dat", map);
		if (withMap)
			r.game->writeFile("room.avo", map);
		r.game->writeFile("step.SND", Bytes(40, 0));
		r.game->removeNotRewritten();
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
	}, data, size);
}
