/*
 * Builds a small game directory on disk from the test's tables and starts just enough of the
 * engine on it to place bobs and zones. The constructor turns the tables into data file bytes,
 * writes them with any extra entries, then creates the engine parts in order, since the bank
 * manager takes the resource. Tests then fill frame slots and measure what was drawn.
 */
#include "test/engines/queen/world_rig.h"

#include "test/engines/queen/jas_writer.h"
#include "test/support/engine_env.h"

namespace QueenWorld {

std::vector<byte> jasFor(const WorldTables &t, const char *version) {
	QueenFixture::JasTables jas;
	jas.rooms = (uint16)t.roomEnds.size();
	for (const Obj &o : t.objects)
		jas.objects.push_back({ o.name, o.x, o.y, 0, 0, o.room, 0, o.image });
	// Slot 0 is filler, so room r's last object sits at index r: ends { 1, 1, 1 } become { 0, 1,
	// 1, 1 }.
	jas.roomData.push_back(0);
	jas.roomData.insert(jas.roomData.end(), t.roomEnds.begin(), t.roomEnds.end());
	for (const Gfx &g : t.graphics)
		jas.graphics.push_back({ g.x, g.y, g.firstFrame, g.lastFrame, g.speed });
	jas.versionBehindTables = false;
	jas.version = version;
	return QueenFixture::jasBytes(jas);
}

std::vector<byte> solidBank(int frames, int w, int h) {
	return QueenPictures::colourBank(frames, 0, w, h);
}

TestSystem &rigSystem() {
	return QueenFixture::sharedSystem();
}

WorldRig::WorldRig(const WorldTables &t, std::vector<QueenFixture::Entry> extra, const char *version)
	: Queen::QueenEngine(&rigSystem()) {
	resetEngineEnvironment(_game.path());
	std::vector<QueenFixture::Entry> entries = {
		{ "QUEEN.JAS", jasFor(t, version) },
		{ "QUEEN2.JAS", QueenFixture::textFile() },
	};
	for (auto &e : extra)
		entries.push_back(e);
	_game.writeRebuilt(version, entries);
	_resource = new Queen::Resource();
	_bankMan = new Queen::BankManager(_resource, _resource->getPlatform());
	_display = new Queen::Display(this, &rigSystem());
	_logic = new Queen::LogicGame(this);
	_grid = new Queen::Grid(this);
	_graphics = new Queen::Graphics(this);
}

WorldRig::~WorldRig() {
	delete _graphics;
	delete _grid;
	// Zeroed because the base destructor runs after this body and must not meet stale pointers.
	_graphics = 0;
	_grid = 0;
	Common::File::resetDefaultDirectories();
}

void WorldRig::setFrame(int slot, int w, int h, int xh, int yh, const std::vector<byte> &pixels) {
	Queen::BobFrame *bf = _bankMan->fetchFrame(slot);
	_bankMan->eraseFrame(slot);
	bf->width = w;
	bf->height = h;
	bf->xhotspot = xh;
	bf->yhotspot = yh;
	bf->data = new uint8[w * h];
	// pixels must hold at least w * h bytes.
	memcpy(bf->data, pixels.data(), w * h);
}

void WorldRig::extent(byte c, int out[4]) {
	out[0] = out[1] = out[2] = out[3] = -1;
	for (int y = 0; y < Queen::GAME_SCREEN_HEIGHT; ++y)
		for (int x = 0; x < Queen::GAME_SCREEN_WIDTH; ++x)
			if (pixel(x, y) == c) {
				if (out[0] < 0 || x < out[0]) out[0] = x;
				// Rows are scanned downwards, so the first hit fixes the top; hits at (5, 2) and
				// (3, 4) give 3, 2, 5, 4.
				if (out[1] < 0) out[1] = y;
				if (x > out[2]) out[2] = x;
				out[3] = y;
			}
}

} // namespace QueenWorld
