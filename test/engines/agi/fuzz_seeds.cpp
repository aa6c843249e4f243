/*
 * Builds small inputs in memory, grouped by the harness that reads them. Pictures are spelled out
 * as bytes, while views and logics start as specs that the writers turn into their file format.
 * Resource seeds also get a three-byte header in front of the payload. Nothing is stored on disk
 * here; the caller gets the whole map by value.
 */
#include "test/engines/agi/fuzz_seeds.h"

#include "test/engines/agi/agi_writers.h"

namespace AgiFixture {

namespace {

// The length goes low byte first into 16 bits: 300 becomes 0x2C, 0x01, and a length above 65535
// would lose its upper bits.
Bytes withHeader(int mode, unsigned length, const Bytes &payload) {
	Bytes out = { (byte)mode, (byte)(length & 0xFF), (byte)(length >> 8) };
	out.reserve(out.size() + payload.size());
	out.insert(out.end(), payload.begin(), payload.end());
	return out;
}

// Serves both as a plain picture seed and as the input of packPicture, so a change here alters two
// harnesses' seeds.
Bytes detailedPicture() {
	Bytes p = { 0xF0, 4, 0xF6, 10, 10, 150, 10, 150, 160, 10, 160, 10, 10, 0xF2, 9, 0xF7, 20, 20, 0x11, 0x22, 0x9A,
		        0xF9, 0x23, 0xFA, 0x40, 60, 60, 0x12, 80, 80, 0xF0, 2, 0xF8, 50, 50, 0xF4, 30, 30, 40, 50, 60, 0xFF };
	return p;
}

} // namespace

std::map<std::string, std::vector<std::pair<std::string, Bytes>>> fuzzSeeds() {
	std::map<std::string, std::vector<std::pair<std::string, Bytes>>> seeds;
	seeds["agi_picture"] = { { "room", detailedPicture() }, { "pen", { 0xF0, 1, 0xF9, 0x37, 0xFA, 0x10, 20, 20, 0xFF } } };

	ViewSpec view;
	for (int l = 0; l < 4; l++)
		view.loops.push_back({ { solidCel(6, 10, 1 + l), solidCel(3, 4, 9, 9) } });
	view.description = "a view";
	// The same marked cel goes into both loops, and both copies name loop 1 as their mirrorLoop.
	CelSpec mirrored = solidCel(10, 2, 5);
	mirrored.mirrored = true;
	mirrored.mirrorLoop = 1;
	ViewSpec mirror;
	mirror.loops = { { { mirrored } }, { { mirrored } } };
	seeds["agi_view"] = { { "four_loops", writeView(view) }, { "mirrored", writeView(mirror) } };

	LogicSpec logic;
	logic.code = { 0x03, 30, 5, 0x01, 30, 0xFF, 0x01, 30, 6, 0xFF, 2, 0, 0x0C, 100, 0x18, 30, 0x19, 30, 0x1E, 1,
		           0x21, 1, 0x29, 1, 1, 0x25, 1, 40, 80, 0x23, 1, 0x1A, 0x65, 1, 0xFE, 0xFD, 0xFF, 0x00 };
	logic.messages = { "A message %v30", "%m1 again" };
	seeds["agi_logic"] = { { "commands", writeLogic(logic) } };

	Bytes text;
	// The pattern has 18 characters without its closing zero, so the text repeats it 16 times and
	// ends with 12 more.
	for (int i = 0; i < 300; i++)
		text.push_back((byte)("AGI resource text "[i % 18]));
	Bytes dir = { 0x00, 0x00, 0x00, 0x00, 0x00, 0x10 };
	Bytes vol = { 0x12, 0x34, 0, 5, 0, 0xF0, 1, 0xF8, 0, 0, 0x12, 0x34, 0, 2, 0, 0xF1, 0xFF };
	Bytes game = dir;
	game.insert(game.end(), vol.begin(), vol.end());
	// The length field differs by mode: the unpacked size, 300, for mode 0, zero for mode 1, and
	// for mode 2 the directory's 6 bytes, after which the volume data begins.
	seeds["agi_resource"] = {
		{ "lzw", withHeader(0, (unsigned)text.size(), writeLzw(text)) },
		{ "packed_picture", withHeader(1, 0, packPicture(detailedPicture())) },
		{ "v2_volume", withHeader(2, (unsigned)dir.size(), Bytes(game.begin() + 0, game.end())) },
	};
	return seeds;
}

} // namespace AgiFixture
