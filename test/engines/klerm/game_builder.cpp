#include "test/engines/klerm/game_builder.h"

#include "test/support/byte_writer.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>

namespace KlermTest {

namespace {

const byte kParamVar = 0x80;

} // End of anonymous namespace

Assembler &Assembler::op(byte opcode) {
	_code.push_back(opcode);
	return *this;
}

Assembler &Assembler::word(int value) {
	_code.push_back((byte)(value & 0xFF));
	_code.push_back((byte)((value >> 8) & 0xFF));
	return *this;
}

Assembler &Assembler::resultVar(int var) {
	return word(var);
}

Assembler &Assembler::argumentList(const std::vector<int> &args) {
	for (int a : args)
		op(0x01).word(a);
	return op(0xFF);
}

Assembler &Assembler::move(int var, int value) {
	return op(0x1A).resultVar(var).word(value);
}

Assembler &Assembler::moveVar(int var, int fromVar) {
	return op(0x1A | kParamVar).resultVar(var).word(fromVar);
}

Assembler &Assembler::add(int var, int value) {
	return op(0x5A).resultVar(var).word(value);
}

Assembler &Assembler::subtract(int var, int value) {
	return op(0x3A).resultVar(var).word(value);
}

Assembler &Assembler::multiply(int var, int value) {
	return op(0x1B).resultVar(var).word(value);
}

Assembler &Assembler::divide(int var, int value) {
	return op(0x5B).resultVar(var).word(value);
}

Assembler &Assembler::divideByVar(int var, int byVar) {
	return op(0x5B | kParamVar).resultVar(var).word(byVar);
}

Assembler &Assembler::increment(int var) {
	return op(0x46).resultVar(var);
}

Assembler &Assembler::setVarRange(int var, const std::vector<int> &values) {
	op(0xA6).resultVar(var);
	_code.push_back((byte)values.size());
	for (int v : values)
		word(v);
	return *this;
}

Assembler &Assembler::expression(int var, int a, int b, int opCode) {
	op(0xAC).resultVar(var);
	op(0x01).word(a);
	op(0x01).word(b);
	op((byte)opCode);
	return op(0xFF);
}

Assembler &Assembler::startScript(int script, const std::vector<int> &args, bool freezeResistant, bool recursive) {
	byte opcode = 0x0A | (freezeResistant ? 0x20 : 0) | (recursive ? 0x40 : 0);
	op(opcode);
	_code.push_back((byte)script);
	return argumentList(args);
}

Assembler &Assembler::chainScript(int script, const std::vector<int> &args) {
	op(0x42);
	_code.push_back((byte)script);
	return argumentList(args);
}

Assembler &Assembler::stopScript(int script) {
	op(0x62);
	_code.push_back((byte)script);
	return *this;
}

Assembler &Assembler::isScriptRunning(int var, int script) {
	op(0x68).resultVar(var);
	_code.push_back((byte)script);
	return *this;
}

Assembler &Assembler::breakHere() {
	return op(0x80);
}

Assembler &Assembler::delay(int ticks) {
	op(0x2E);
	_code.push_back((byte)(ticks & 0xFF));
	_code.push_back((byte)((ticks >> 8) & 0xFF));
	_code.push_back((byte)((ticks >> 16) & 0xFF));
	return *this;
}

Assembler &Assembler::freezeScripts(int flag) {
	op(0x60);
	_code.push_back((byte)flag);
	return *this;
}

Assembler &Assembler::waitForMessage() {
	op(0xAE);
	_code.push_back(2);
	return *this;
}

Assembler &Assembler::pseudoRoom(int room, const std::vector<int> &pseudoRooms) {
	op(0xCC);
	_code.push_back((byte)room);
	for (int p : pseudoRooms)
		_code.push_back((byte)(p | 0x80));
	_code.push_back(0);
	return *this;
}

Assembler &Assembler::quit() {
	op(0x98);
	_code.push_back(3);
	return *this;
}

Assembler &Assembler::restart() {
	op(0x98);
	_code.push_back(1);
	return *this;
}

Assembler &Assembler::stopObjectCode() {
	return op(0xA0);
}

Assembler &Assembler::raw(const std::vector<byte> &bytes) {
	_code.insert(_code.end(), bytes.begin(), bytes.end());
	return *this;
}

Assembler::Label Assembler::jumpPlaceholder() {
	Label at = _code.size();
	word(0);
	return at;
}

Assembler::Label Assembler::jump() {
	op(0x18);
	return jumpPlaceholder();
}

Assembler::Label Assembler::jumpUnlessEqual(int var, int value) {
	op(0x48).word(var).word(value);
	return jumpPlaceholder();
}

Assembler::Label Assembler::jumpUnlessAbove(int var, int value) {
	op(0x44).word(var).word(value);
	return jumpPlaceholder();
}

Assembler::Label Assembler::jumpUnlessZero(int var) {
	op(0x28).word(var);
	return jumpPlaceholder();
}

void Assembler::bind(Label label) {
	int offset = (int)_code.size() - (int)(label + 2);
	_code[label] = (byte)(offset & 0xFF);
	_code[label + 1] = (byte)((offset >> 8) & 0xFF);
}

Assembler &Assembler::jumpTo(size_t position) {
	op(0x18);
	int offset = (int)position - (int)(_code.size() + 2);
	return word(offset);
}

std::vector<byte> block(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.tag(tag).be32((uint32)data.size() + 8).raw(data);
	return w.bytes();
}

namespace {

struct Placement {
	uint32 roomOffset;                  // of the ROOM block in the disk file
	std::map<int, uint32> scriptOffset;  // from the ROOM block
};

std::vector<byte> roomBlock(const Room &room) {
	ByteWriter data;
	for (const std::vector<byte> &b : room.blocks)
		data.raw(b);
	return block("ROOM", data.bytes());
}

// The disk file and where each room and script lands in it.
std::vector<byte> layDisk(const Game &game, std::map<int, Placement> &placements) {
	ByteWriter lflfs;
	const uint32 loffSize = 8 + 1 + 5 * (uint32)game.rooms.size();
	const uint32 start = 8 + loffSize;
	for (const Room &room : game.rooms) {
		ByteWriter lflf;
		Placement &p = placements[room.number];
		p.roomOffset = start + (uint32)lflfs.size() + 8;
		std::vector<byte> roomBytes = roomBlock(room);
		lflf.raw(roomBytes);
		for (const Script &s : game.scripts) {
			if (s.room != room.number)
				continue;
			p.scriptOffset[s.number] = (uint32)lflf.size();
			lflf.raw(block("SCRP", s.code));
		}
		lflfs.raw(block("LFLF", lflf.bytes()));
	}
	ByteWriter loff;
	loff.u8((unsigned)game.rooms.size());
	for (const Room &room : game.rooms)
		loff.u8(room.number).le32(placements[room.number].roomOffset);
	ByteWriter body;
	body.raw(block("LOFF", loff.bytes())).raw(lflfs.bytes());
	return block("LECF", body.bytes());
}

std::vector<byte> directory(int count, const std::vector<byte> &rooms, const std::vector<uint32> &offsets) {
	ByteWriter w;
	w.le16(count);
	for (int i = 0; i < count; i++)
		w.u8(rooms[i]);
	for (int i = 0; i < count; i++)
		w.le32(offsets[i]);
	return w.bytes();
}

} // End of anonymous namespace

std::vector<byte> diskFile(const Game &game) {
	std::map<int, Placement> placements;
	return layDisk(game, placements);
}

std::vector<byte> indexFile(const Game &game) {
	std::map<int, Placement> placements;
	layDisk(game, placements);

	ByteWriter out;
	ByteWriter rnam;
	for (const Room &room : game.rooms) {
		rnam.u8(room.number);
		for (int i = 0; i < 9; i++)
			rnam.u8((byte)~(i < (int)room.name.size() ? room.name[i] : 0));
	}
	rnam.u8(0);
	out.raw(block("RNAM", rnam.bytes()));

	ByteWriter maxs;
	maxs.le16(game.numVariables).le16(0).le16(game.numBitVariables).le16(game.numLocalObjects).le16(0);
	maxs.le16(game.numCharsets).le16(0).le16(0).le16(game.numInventory);
	out.raw(block("MAXS", maxs.bytes()));

	// Rooms: disk 1 for every room the game has; room offsets come from the
	// disk file's table.
	std::vector<byte> roomDisks(game.numRooms, 0);
	std::vector<uint32> roomOffsets(game.numRooms, 0);
	for (const Room &room : game.rooms)
		roomDisks[room.number] = 1;
	out.raw(block("DROO", directory(game.numRooms, roomDisks, roomOffsets)));

	std::vector<byte> scriptRooms(game.numScripts, 0);
	std::vector<uint32> scriptOffsets(game.numScripts, 0);
	for (const Script &s : game.scripts) {
		scriptRooms[s.number] = (byte)s.room;
		scriptOffsets[s.number] = placements[s.room].scriptOffset[s.number];
	}
	out.raw(block("DSCR", directory(game.numScripts, scriptRooms, scriptOffsets)));
	out.raw(block("DSOU", directory(game.numSounds, std::vector<byte>(game.numSounds, 0),
	                                std::vector<uint32>(game.numSounds, 0))));
	out.raw(block("DCOS", directory(game.numCostumes, std::vector<byte>(game.numCostumes, 0),
	                                std::vector<uint32>(game.numCostumes, 0))));
	out.raw(block("DCHR", directory(game.numCharsets, std::vector<byte>(game.numCharsets, 0),
	                                std::vector<uint32>(game.numCharsets, 0))));

	ByteWriter dobj;
	dobj.le16(game.numGlobalObjects);
	for (int i = 0; i < game.numGlobalObjects; i++)
		dobj.u8(0);
	for (int i = 0; i < game.numGlobalObjects; i++)
		dobj.le32(0);
	out.raw(block("DOBJ", dobj.bytes()));
	return out.bytes();
}

void scramble(std::vector<byte> &bytes, byte key) {
	for (byte &b : bytes)
		b ^= key;
}

void writeFile(const std::string &path, const std::vector<byte> &bytes) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return;
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

void writeGame(const std::string &dir, const Game &game) {
	std::vector<byte> index = indexFile(game);
	std::vector<byte> disk = diskFile(game);
	scramble(index);
	scramble(disk);
	writeFile(dir + "/monkey2.000", index);
	writeFile(dir + "/monkey2.001", disk);
}

} // End of namespace KlermTest
