/*
 * Builds a small game in memory and writes it out as an index file and a disk file. Assembler
 * appends byte code for scripts, with jump offsets patched in later through labels. layDisk turns
 * the rooms, scripts, costumes, charsets, sounds and images of a Game into nested blocks and notes
 * in a map of Placement where each one landed; indexOfPlacements then turns that map into the
 * index's directories. The layout therefore has to run before the index is made, on the same Game,
 * or the offsets would not match the disk file. writeGame scrambles both files as its last step
 * before saving them.
 */
#include "test/engines/klerm/game_builder.h"

#include "test/engines/klerm/index_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <map>

namespace KlermTest {

namespace {

// Set in an opcode, this bit makes the first operand a variable's number instead of a literal:
// move is 0x1A, moveVar is 0x9A. The second and third operands have bits of their own, 0x40 and
// 0x20, which the methods below write out.
const byte kParamVar = 0x80;

} // End of anonymous namespace

Assembler &Assembler::op(byte opcode) {
	_code.push_back(opcode);
	return *this;
}

// Writes 16 bits, low byte first. Negative values go out in two's complement, so -2 becomes FE FF;
// anything above 16 bits is dropped.
Assembler &Assembler::word(int value) {
	_code.push_back((byte)(value & 0xFF));
	_code.push_back((byte)((value >> 8) & 0xFF));
	return *this;
}

Assembler &Assembler::resultVar(int var) {
	return word(var);
}

// Each argument is a 0x01 followed by a word, and 0xFF closes the list, so {5} gives 01 05 00 FF
// and an empty list is the lone 0xFF. The closing byte is needed even without arguments, since no
// count is written.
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

// The count goes out as one byte, so at most 255 values fit; the values themselves are words.
Assembler &Assembler::setVarRange(int var, const std::vector<int> &values) {
	op(0xA6).resultVar(var);
	_code.push_back((byte)values.size());
	for (int v : values)
		word(v);
	return *this;
}

// Writes the operands first and the operator after them, as a stack calculation wants it: a, b,
// then opCode. The final 0xFF ends the expression, so opCode must not be 0xFF itself.
Assembler &Assembler::expression(int var, int a, int b, int opCode) {
	op(0xAC).resultVar(var);
	op(0x01).word(a);
	op(0x01).word(b);
	op((byte)opCode);
	return op(0xFF);
}

// The two options are bits of the opcode: 0x0A for a plain start, 0x2A when freeze resistant, 0x4A
// when recursive and 0x6A for both. The script's number is a single byte.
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

// The delay is a 24-bit number, low byte first: 300 ticks are 2C 01 00.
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

// The list ends at a zero byte, so each pseudo room is written with its top bit set: 5 becomes
// 0x85, and even 0 becomes 0x80 and cannot end the list early. Numbers from 0 to 127 stay distinct
// this way; 130 would come out the same as 2.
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
	// A quit only asks the frame to stop; the script runs on to a break.
	return breakHere();
}

Assembler &Assembler::restart() {
	op(0x98);
	_code.push_back(1);
	return *this;
}

Assembler &Assembler::stopObjectCode() {
	return op(0xA0);
}

Assembler &Assembler::loadRoom(int room) {
	op(0x72);
	_code.push_back((byte)room);
	return *this;
}

Assembler &Assembler::roomScreen(int top, int bottom) {
	return op(0x33).op(3).word(top).word(bottom);
}

Assembler &Assembler::roomScroll(int minX, int maxX) {
	return op(0x33).op(1).word(minX).word(maxX);
}

Assembler &Assembler::setPalColor(int index, int r, int g, int b) {
	op(0x33).op(4).word(r).word(g).word(b).op(0);
	_code.push_back((byte)index);
	return *this;
}

Assembler &Assembler::shake(bool on) {
	return op(0x33).op(on ? 5 : 6);
}

Assembler &Assembler::cycleDelay(int cycle, int delay) {
	op(0x33).op(16);
	_code.push_back((byte)cycle);
	_code.push_back((byte)delay);
	return *this;
}

Assembler &Assembler::setCameraAt(int x) {
	return op(0x32).word(x);
}

Assembler &Assembler::panCameraTo(int x) {
	return op(0x12).word(x);
}

Assembler &Assembler::lights(int value) {
	op(0x70);
	_code.push_back((byte)value);
	_code.push_back(0);
	_code.push_back(0);
	return *this;
}

Assembler &Assembler::setState(int object, int state) {
	op(0x07).word(object);
	_code.push_back((byte)state);
	return *this;
}

// Both coordinates come from variables, so the bits for the first and second operand are set: 0x35
// becomes 0xF5.
Assembler &Assembler::findObjectAt(int resultVar, int xVar, int yVar) {
	return op(0x35 | 0x80 | 0x40).resultVar(resultVar).word(xVar).word(yVar);
}

// Verb and first object are variables (0x80 and 0x40). The third operand's bit, 0x20, stays clear,
// so the closing word is a literal 0 and not variable 0.
Assembler &Assembler::doSentenceVars(int verbVar, int objectVar) {
	return op(0x19 | 0x80 | 0x40).word(verbVar).word(objectVar).word(0);
}

// The 0xFF is an empty argument list, as argumentList would write it.
Assembler &Assembler::startObjectVars(int objectVar, int verbVar) {
	return op(0x37 | 0x80 | 0x40).word(objectVar).word(verbVar).op(0xFF);
}

Assembler &Assembler::createBoxMatrix() {
	return op(0x30).op(4);
}

Assembler &Assembler::putActorInRoom(int actor, int room) {
	op(0x2D);
	_code.push_back((byte)actor);
	_code.push_back((byte)room);
	return *this;
}

Assembler &Assembler::putActor(int actor, int x, int y) {
	op(0x01);
	_code.push_back((byte)actor);
	return word(x).word(y);
}

// After the actor's number comes a list of sub-commands ended by 0xFF. actorTalkColor and
// actorName have the same shape, and without the 0xFF the bytes of the next instruction would be
// taken as further sub-commands.
Assembler &Assembler::actorCostume(int actor, int costume) {
	op(0x13);
	_code.push_back((byte)actor);
	op(0x01);
	_code.push_back((byte)costume);
	return op(0xFF);
}

Assembler &Assembler::walkActorTo(int actor, int x, int y) {
	op(0x1E);
	_code.push_back((byte)actor);
	return word(x).word(y);
}

// The actor stays a literal while x and y are variables, hence the bits of the second and third
// operand: 0x1E becomes 0x7E.
Assembler &Assembler::walkActorToVars(int actor, int xVar, int yVar) {
	op(0x1E | 0x40 | 0x20);
	_code.push_back((byte)actor);
	return word(xVar).word(yVar);
}

Assembler &Assembler::actorFollowCamera(int actor) {
	op(0x52);
	_code.push_back((byte)actor);
	return *this;
}

Assembler &Assembler::initCharset(int charset) {
	op(0x2C).op(13);
	_code.push_back((byte)charset);
	return *this;
}

// The text runs up to its zero byte, so it cannot contain one itself, and the sub-command 15 that
// introduces it has to come after the ones that place it.
Assembler &Assembler::print(int actor, const std::string &text) {
	op(0x14);
	_code.push_back((byte)actor);
	// Centred, over the actor's head.
	op(4).op(7).op(15);
	for (char c : text)
		_code.push_back((byte)c);
	_code.push_back(0);
	return *this;
}

Assembler &Assembler::actorTalkColor(int actor, int color) {
	op(0x13);
	_code.push_back((byte)actor);
	op(12);
	_code.push_back((byte)color);
	return op(0xFF);
}

// Two terminators are needed: the 0 ends the name, the 0xFF ends the actor's sub-command list.
Assembler &Assembler::actorName(int actor, const std::string &name) {
	op(0x13);
	_code.push_back((byte)actor);
	op(13);
	for (char c : name)
		_code.push_back((byte)c);
	_code.push_back(0);
	return op(0xFF);
}

Assembler &Assembler::cutscene() {
	return op(0x40).op(0xFF);
}

Assembler &Assembler::endCutscene() {
	return op(0xC0);
}

// The jump stands directly behind the override command, and the returned label is that jump's. The
// caller binds it to the place where the script goes on when the override is taken; left unbound,
// it leads to the instruction right after the jump.
Assembler::Label Assembler::beginOverride() {
	op(0x58).op(1);
	return jump();
}

Assembler &Assembler::cursorCommand(int subOp) {
	return op(0x2C).op((byte)subOp);
}

// For key, color and highlightColor, 0 means that the sub-command is left out, so a colour of 0
// cannot be set through this method. A key of 'a' adds 12 61 in hexadecimal. The name is closed by
// its own zero byte, the whole list by 0xFF.
Assembler &Assembler::newVerb(int verb, int x, int y, const std::string &name, int key, int color, int highlightColor) {
	op(0x7A);
	_code.push_back((byte)verb);
	op(9).op(5).word(x).word(y).op(2);
	for (char c : name)
		_code.push_back((byte)c);
	_code.push_back(0);
	if (key)
		op(18).op((byte)key);
	if (color)
		op(3).op((byte)color);
	if (highlightColor)
		op(4).op((byte)highlightColor);
	return op(6).op(0xFF);
}

Assembler &Assembler::verbOff(int verb) {
	op(0x7A);
	_code.push_back((byte)verb);
	return op(7).op(0xFF);
}

Assembler &Assembler::raw(const std::vector<byte> &bytes) {
	_code.insert(_code.end(), bytes.begin(), bytes.end());
	return *this;
}

// Reserves the two bytes of a jump's offset and returns the index of the first, for bind to fill
// in. Until then the offset is 0, which makes the jump go on to the next instruction.
Assembler::Label Assembler::jumpPlaceholder() {
	Label at = _code.size();
	word(0);
	return at;
}

Assembler::Label Assembler::jump() {
	op(0x18);
	return jumpPlaceholder();
}

// The code that follows runs when the variable equals the value; otherwise the script jumps to
// where the label is bound. The other conditional jumps read the same way: the name gives the
// condition for falling through.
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

// Makes the jump lead to the current end of the code, so call it just before appending the target
// instruction. Offsets count from the byte after the offset field: with the label at 5 and 12
// bytes of code, the offset is 12 - 7 = 5.
void Assembler::bind(Label label) {
	int offset = (int)_code.size() - (int)(label + 2);
	_code[label] = (byte)(offset & 0xFF);
	_code[label + 1] = (byte)((offset >> 8) & 0xFF);
}

// Jumps to a position already known, such as the start of a loop saved from here(). The opcode is
// appended before the offset is worked out, and the 2 stands for the offset field itself: a
// one-byte break at 0 followed by jumpTo(0) gives 0 - (2 + 2) = -4, written FC FF.
Assembler &Assembler::jumpTo(size_t position) {
	op(0x18);
	int offset = (int)position - (int)(_code.size() + 2);
	return word(offset);
}

// The size is big-endian and includes the 8 bytes of tag and size, so 3 bytes of data give a size
// of 11. Nothing is added for alignment.
std::vector<byte> block(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.tag(tag).be32((uint32)data.size() + 8).raw(data);
	return w.bytes();
}

namespace {

// Where the parts of one room landed. layDisk fills it in, indexOfPlacements reads it; the maps
// are keyed by the resource's number.
struct Placement {
	uint32 roomOffset;                  // of the ROOM block in the disk file
	uint32 roomCodeOffset = 0;          // version 8: of its RMSC block, from the ROOM block
	std::map<int, uint32> scriptOffset;  // from the ROOM block
	// Holds classic and AKOS costumes alike, so within a game a number may be used by one of the
	// two kinds but not by both.
	std::map<int, uint32> costumeOffset;
	std::map<int, uint32> charsetOffset;
	std::map<int, uint32> soundOffset;
	std::map<int, uint32> imageOffset;
	// HE 70 and later: the room image beside the room, from the ROOM block.
	uint32 roomImageOffset = 0;
};

// Version 8's room: its pictures, and its code in a block of its own
// ("RMSC"), which every room has.
std::vector<byte> v8RoomBlock(const Room &room) {
	ByteWriter data;
	// A width of 0 marks a room without a picture. It gets no header and none of the blocks that
	// go with one, just the raw blocks the test supplied, which lets a test build a room's
	// contents by hand.
	if (room.picture.width) {
		data.raw(roomHeaderBlock(room.picture.width, room.picture.height, (int)room.objects.size(), 8,
		                         (int)room.planes.size(), room.transparentColor >= 0 ? room.transparentColor : 255));
		// Version 8's walk boxes have a layout of their own, not written here.
		if (!room.palette.empty())
			data.raw(clutBlock(room.palette));
		if (!room.scales.empty())
			data.raw(scaleBlock(room.scales, 8));
		data.raw(v8ImageTable({v8ImageBlock(room.picture, room.planes)}));
		for (const Object &o : room.objects)
			data.raw(objectImageBlock(o, 8));
	}
	for (const std::vector<byte> &b : room.blocks)
		data.raw(b);
	return block("ROOM", data.bytes());
}

std::vector<byte> v8RoomCodeBlock(const Room &room) {
	ByteWriter code;
	for (const Object &o : room.objects)
		code.raw(objectCodeBlock(o, 8));
	// Without code of its own (or with version 5's stop of a picture room)
	// a block holds version 8's stop.
	const std::vector<byte> stop = {0x7B}, v5Stop = {0xA0};
	code.raw(block("EXCD", room.exitCode.empty() || room.exitCode == v5Stop ? stop : room.exitCode));
	code.raw(block("ENCD", room.entryCode.empty() || room.entryCode == v5Stop ? stop : room.entryCode));
	return block("RMSC", code.bytes());
}

std::vector<byte> roomBlock(const Room &room, int version, int heversion) {
	if (version == 8)
		return v8RoomBlock(room);
	ByteWriter data;
	// Here too a width of 0 leaves the raw blocks alone in the room. Such a room has no EXCD or
	// ENCD either, unless room.blocks brings them.
	if (room.picture.width) {
		data.raw(roomHeaderBlock(room.picture.width, room.picture.height, (int)room.objects.size(), version));
		if (!room.cycles.empty())
			data.raw(cycleBlock(room.cycles));
		// A negative number means no transparent colour; 0 is a real colour and gets its block.
		if (room.transparentColor >= 0)
			data.raw(transparentColorBlock((byte)room.transparentColor));
		if (!room.boxes.empty())
			data.raw(boxDataBlock(room.boxes));
		if (!room.boxMatrix.empty())
			data.raw(boxMatrixBlock(room.boxMatrix));
		if (!room.palette.empty())
			data.raw(clutBlock(room.palette));
		if (!room.scales.empty())
			data.raw(scaleBlock(room.scales));
		// From HE 70 the room image is a resource of its own.
		if (heversion < 70)
			data.raw(roomImageBlock(room.picture, room.planes));
		for (const Object &o : room.objects)
			data.raw(objectImageBlock(o, version));
		for (const Object &o : room.objects)
			data.raw(objectCodeBlock(o, version));
		// A room without its own entry or exit code still has the blocks,
		// holding one stop.
		const std::vector<byte> stop = {version >= 6 ? (byte)0x65 : (byte)0xA0};
		data.raw(block("EXCD", room.exitCode.empty() ? stop : room.exitCode));
		data.raw(block("ENCD", room.entryCode.empty() ? stop : room.entryCode));
	}
	for (const std::vector<byte> &b : room.blocks)
		data.raw(b);
	return block("ROOM", data.bytes());
}

// The disk file and where each room and script lands in it.
std::vector<byte> layDisk(const Game &game, std::map<int, Placement> &placements) {
	// The table of room offsets comes first in the file but depends on what follows it, so the
	// rooms are collected in a buffer of their own while the table's size is worked out in
	// advance.
	ByteWriter lflfs;
	// A block header of 8, one byte for the count, and 5 bytes a room (its number and a 32-bit
	// offset): 19 bytes for two rooms. This must agree with what is written to loff below, or the
	// offsets all shift.
	const uint32 loffSize = 8 + 1 + 5 * (uint32)game.rooms.size();
	// The first 8 bytes are the header of the enclosing LECF block. With two rooms the first LFLF
	// block begins at 8 + 19 = 27.
	const uint32 start = 8 + loffSize;
	for (const Room &room : game.rooms) {
		ByteWriter lflf;
		// Room numbers have to be distinct, since a second room with the same number would
		// overwrite the first one's entry.
		Placement &p = placements[room.number];
		// Version 8's offsets count from the LFLF block, the others' from
		// the ROOM block in it.
		const uint32 base = game.version == 8 ? 8 : 0;
		// The 8 steps over the LFLF header to the ROOM block: 35 for the first of two rooms. In
		// version 8 base takes that step back and leaves 27, the LFLF block itself.
		p.roomOffset = start + (uint32)lflfs.size() + 8 - base;
		// objectVersion, when set, picks the room's layout in place of the game's version; offsets
		// and directories go on following game.version.
		std::vector<byte> roomBytes = roomBlock(room, game.objectVersion ? game.objectVersion : game.version, game.heversion);
		lflf.raw(roomBytes);
		if (game.version == 8) {
			p.roomCodeOffset = (uint32)lflf.size() + base;
			lflf.raw(v8RoomCodeBlock(room));
		}
		if (game.heversion >= 70 && room.picture.width) {
			p.roomImageOffset = (uint32)lflf.size();
			// From HE 71 the background is one bit stream.
			lflf.raw(game.heversion >= 71 ? bmapRoomImageBlock(room.picture, 8, room.planes) : roomImageBlock(room.picture, room.planes));
		}
		for (const Script &s : game.scripts) {
			if (s.room != room.number)
				continue;
			// Taken before the block is appended, so it is the block's start. The buffer begins at
			// the ROOM block, which makes its size the offset wanted; in version 8 base adds the
			// LFLF header in front. After a ROOM block of 100 bytes the first script of a version
			// 5 game has offset 100.
			p.scriptOffset[s.number] = (uint32)lflf.size() + base;
			lflf.raw(block("SCRP", s.code));
		}
		for (const Charset &c : game.charsets) {
			if (c.room != room.number)
				continue;
			p.charsetOffset[c.number] = (uint32)lflf.size() + base;
			lflf.raw(charsetBlock(c));
		}
		for (const Costume &c : game.costumes) {
			if (c.room != room.number)
				continue;
			p.costumeOffset[c.number] = (uint32)lflf.size() + base;
			lflf.raw(costumeBlock(c));
		}
		for (const Sound &snd : game.sounds) {
			if (snd.room != room.number)
				continue;
			p.soundOffset[snd.number] = (uint32)lflf.size() + base;
			// A sound brings its complete block, tag and size included, while a script's bare code
			// is wrapped above. Images are taken as they stand too.
			lflf.raw(snd.block);
		}
		for (const AkosCostume &c : game.akosCostumes) {
			if (c.room != room.number)
				continue;
			p.costumeOffset[c.number] = (uint32)lflf.size() + base;
			lflf.raw(akosBlock(c));
		}
		for (const HEImage &image : game.images) {
			if (image.room != room.number)
				continue;
			p.imageOffset[image.number] = (uint32)lflf.size() + base;
			lflf.raw(image.block);
		}
		lflfs.raw(block("LFLF", lflf.bytes()));
	}
	// The count is one byte, so a game can have at most 255 rooms here.
	ByteWriter loff;
	loff.u8((unsigned)game.rooms.size());
	for (const Room &room : game.rooms)
		loff.u8(room.number).le32(placements[room.number].roomOffset);
	// LOFF has to come directly before the rooms, since start was computed for that order.
	ByteWriter body;
	body.raw(block("LOFF", loff.bytes())).raw(lflfs.bytes());
	return block("LECF", body.bytes());
}

// Written as columns, not as records: the count, then all the rooms, then all the offsets. Both
// vectors must hold at least count entries. Two entries in version 5 take 2 + 2 + 8 = 12 bytes.
std::vector<byte> directory(int count, const std::vector<byte> &rooms, const std::vector<uint32> &offsets,
                            int version = 5, int heversion = 0) {
	ByteWriter w;
	// Version 8 counts in 32 bits.
	if (version == 8)
		w.le32(count);
	else
		w.le16(count);
	for (int i = 0; i < count; i++)
		w.u8(rooms[i]);
	for (int i = 0; i < count; i++)
		w.le32(offsets[i]);
	// From HE 70 the resources' sizes follow; the engine reads the blocks'
	// own.
	if (heversion >= 70)
		w.fill(0, 4 * count);
	return w.bytes();
}

} // End of anonymous namespace

Room pictureRoom(int number, const Picture &picture) {
	Room room;
	room.number = number;
	room.picture = picture;
	room.palette = testPalette();
	// These are version 5's stop. Being non-empty, they are written unchanged by roomBlock;
	// v8RoomCodeBlock replaces them with version 8's own.
	room.exitCode = {0xA0};
	room.entryCode = {0xA0};
	return room;
}

// Red equals the index, so no two entries share a colour and a test can tell from a colour which
// entry it came from. Blue wraps at 256: entry 100 is 100, 155, 188.
std::vector<byte> testPalette() {
	std::vector<byte> rgb;
	for (int i = 0; i < 256; i++) {
		rgb.push_back((byte)i);
		rgb.push_back((byte)(255 - i));
		rgb.push_back((byte)(i * 7));
	}
	return rgb;
}

std::vector<byte> diskFile(const Game &game) {
	std::map<int, Placement> placements;
	return layDisk(game, placements);
}

namespace {

// The directory of one resource type: each item's room and its offset in
// that room's block.
// Each item's room and its offset in that room's disk block, into a
// directory's two columns.
template<typename T>
void placeItems(const std::vector<T> &items, std::vector<byte> &rooms, std::vector<uint32> &roomOffsets,
                std::map<int, Placement> &placements, std::map<int, uint32> Placement::*offsets) {
	// The numbers index the columns without a check, so each must be below the directory's count.
	// Entries no item claims keep what the caller put there, room 0 and offset 0.
	for (const T &item : items) {
		rooms[item.number] = (byte)item.room;
		// offsets is a pointer to a member and selects which of Placement's maps to read. An item
		// whose room is not in the game was not laid out; the lookup then creates an entry and
		// yields 0.
		roomOffsets[item.number] = (placements[item.room].*offsets)[item.number];
	}
}

template<typename T>
std::vector<byte> placedDirectory(const char *tag, int count, const std::vector<T> &items,
                                  std::map<int, Placement> &placements, std::map<int, uint32> Placement::*offsets,
                                  const Game &game) {
	std::vector<byte> rooms(count, 0);
	std::vector<uint32> roomOffsets(count, 0);
	placeItems(items, rooms, roomOffsets, placements, offsets);
	return block(tag, directory(count, rooms, roomOffsets, game.version, game.heversion));
}

} // End of anonymous namespace

namespace {

// The room of each global object that lies in one.
std::vector<byte> objectRooms(const Game &game) {
	// Objects numbered 0 or beyond the table are passed over, so a room may hold objects the index
	// does not list. When two rooms hold the same number, the later room counts.
	std::vector<byte> rooms(game.numGlobalObjects, 0);
	for (const Room &room : game.rooms)
		for (const Object &o : room.objects)
			if (o.number > 0 && o.number < game.numGlobalObjects)
				rooms[o.number] = (byte)room.number;
	return rooms;
}

// The index of the game whose disk was laid out with placements.
std::vector<byte> indexOfPlacements(const Game &game, std::map<int, Placement> &placements) {
	ByteWriter out;
	ByteWriter rnam;
	for (const Room &room : game.rooms) {
		if (game.heversion >= 80) {
			// A 16-bit number and the name as it stands.
			rnam.le16(room.number).raw(room.name.c_str(), room.name.size() + 1);
			continue;
		}
		rnam.u8(room.number);
		// The name fills nine bytes, each inverted: 'A' (0x41) becomes 0xBE and the padding 0xFF.
		// A longer name is cut off.
		for (int i = 0; i < 9; i++)
			rnam.u8((byte)~(i < (int)room.name.size() ? room.name[i] : 0));
	}
	// A room number of 0 ends the list, so no room of the game may be numbered 0.
	if (game.heversion >= 80)
		rnam.le16(0);
	else
		rnam.u8(0);
	out.raw(block("RNAM", rnam.bytes()));

	if (game.version >= 6) {
		LaterIndex counts;
		counts.version = game.version;
		counts.heversion = game.heversion;
		counts.numImages = game.numImages;
		counts.numVariables = game.numVariables;
		counts.numBitVariables = game.numBitVariables;
		counts.numLocalObjects = game.numLocalObjects;
		counts.numArray = game.numArray;
		counts.numVerbs = game.numVerbs;
		counts.numFlObject = game.numFlObject;
		counts.numInventory = game.numInventory;
		counts.numRooms = game.numRooms;
		counts.numScripts = game.numScripts;
		counts.numSounds = game.numSounds;
		counts.numCharsets = game.numCharsets;
		counts.numCostumes = game.numCostumes;
		counts.numSprites = game.numSprites;
		counts.numPalettes = game.numPalettes;
		counts.numUnk = game.numUnk;
		counts.numTalkies = game.numTalkies;
		counts.objects.resize(game.numGlobalObjects);
		out.raw(maxsBlock(counts));
	} else {
		// Nine 16-bit fields told apart by position alone; the zeros hold the places of counts
		// this builder does not set.
		ByteWriter maxs;
		maxs.le16(game.numVariables).le16(0).le16(game.numBitVariables).le16(game.numLocalObjects).le16(0);
		maxs.le16(game.numCharsets).le16(0).le16(0).le16(game.numInventory);
		out.raw(block("MAXS", maxs.bytes()));
	}

	// Rooms: disk 1 for every room the game has; room offsets come from the
	// disk file's table.
	std::vector<byte> roomDisks(game.numRooms, 0);
	std::vector<uint32> roomOffsets(game.numRooms, 0);
	// Room numbers index these columns directly and must be below numRooms.
	for (const Room &room : game.rooms)
		roomDisks[room.number] = 1;
	out.raw(block("DROO", directory(game.numRooms, roomDisks, roomOffsets, game.version, game.heversion)));

	out.raw(placedDirectory("DSCR", game.numScripts, game.scripts, placements, &Placement::scriptOffset, game));
	if (game.version == 8) {
		// Each room's code lies beside its pictures.
		std::vector<byte> codeRooms(game.numRooms, 0);
		std::vector<uint32> codeOffsets(game.numRooms, 0);
		for (const Room &room : game.rooms) {
			codeRooms[room.number] = (byte)room.number;
			codeOffsets[room.number] = placements[room.number].roomCodeOffset;
		}
		out.raw(block("DRSC", directory(game.numRooms, codeRooms, codeOffsets, game.version, game.heversion)));
	}
	out.raw(placedDirectory("DSOU", game.numSounds, game.sounds, placements, &Placement::soundOffset, game));
	// Classic and AKOS costumes share the one costume directory.
	std::vector<byte> costumeRooms(game.numCostumes, 0);
	std::vector<uint32> costumeOffsets(game.numCostumes, 0);
	placeItems(game.costumes, costumeRooms, costumeOffsets, placements, &Placement::costumeOffset);
	placeItems(game.akosCostumes, costumeRooms, costumeOffsets, placements, &Placement::costumeOffset);
	out.raw(block("DCOS", directory(game.numCostumes, costumeRooms, costumeOffsets, game.version, game.heversion)));
	out.raw(placedDirectory("DCHR", game.numCharsets, game.charsets, placements, &Placement::charsetOffset, game));
	if (game.heversion >= 70) {
		// Room images and images (none apart from the rooms' own), talk
		// texts, then where each room lies in the disk file.
		// Room image n lies in room n's block.
		std::vector<byte> imageRooms(game.numRooms, 0);
		std::vector<uint32> roomImageOffsets(game.numRooms, 0);
		for (const Room &room : game.rooms) {
			imageRooms[room.number] = (byte)room.number;
			roomImageOffsets[room.number] = placements[room.number].roomImageOffset;
		}
		out.raw(block("DIRI", directory(game.numRooms, imageRooms, roomImageOffsets, game.version, game.heversion)));
		// Below HE 72 the columns are empty, so game.images has to be empty as well, or placeItems
		// would write outside them.
		const int images = game.heversion >= 72 ? game.numImages : 0;
		std::vector<byte> wizRooms(images, 0);
		std::vector<uint32> wizOffsets(images, 0);
		placeItems(game.images, wizRooms, wizOffsets, placements, &Placement::imageOffset);
		out.raw(block("DIRM", directory(images, wizRooms, wizOffsets, game.version, game.heversion)));
		// The talk texts: counted in the HE 99 block, none of them written.
		const int talkies = game.heversion >= 99 ? game.numTalkies : 0;
		out.raw(block("DIRT", directory(talkies, std::vector<byte>(talkies, 0), std::vector<uint32>(talkies, 0),
		                                game.version, game.heversion)));
		ByteWriter dlfl;
		dlfl.le16(game.numRooms);
		// Asking count first gives 0 for a room the game lacks without adding an entry for it to
		// the map.
		for (int i = 0; i < game.numRooms; i++)
			dlfl.le32(placements.count(i) ? placements[i].roomOffset : 0);
		out.raw(block("DLFL", dlfl.bytes()));
		if (game.heversion >= 98) {
			// From HE 98 the rooms name their disk file: all of them the
			// first, "<game>.(a)".
			ByteWriter disks;
			disks.le16(game.numRooms);
			for (int i = 0; i < game.numRooms; i++)
				disks.u8(i ? 1 : 0);
			out.raw(block("DISK", disks.bytes()));
		}
	}

	// The objects of the rooms lie in their rooms: owner 15, state 0.
	std::vector<byte> owners(game.numGlobalObjects, 0);
	for (const Room &room : game.rooms)
		for (const Object &o : room.objects)
			if (o.number > 0 && o.number < game.numGlobalObjects)
				owners[o.number] = 0x0F;
	ByteWriter dobj;
	if (game.version == 8) {
		// A name of 40 bytes, the state, the room and the classes each.
		const std::vector<byte> rooms = objectRooms(game);
		// 46 bytes an object: 40 for the name, one each for state and room, 4 for the classes. The
		// names are made up from the number, as in "object12".
		dobj.le32(game.numGlobalObjects);
		for (int i = 0; i < game.numGlobalObjects; i++)
			dobj.text(("object" + std::to_string(i)).c_str(), 40).u8(0).u8(rooms[i]).le32(0);
	} else {
		dobj.le16(game.numGlobalObjects);
	}
	// Version 8 has written its whole table above. The HE test comes before the one for version 7
	// because a version 6 HE game would otherwise fall through to the single owner byte of the
	// last branch.
	if (game.version == 8) {
	} else if (game.heversion >= 70) {
		// States, owners and rooms, then classes.
		std::vector<byte> rooms(game.numGlobalObjects, 0);
		for (const Room &room : game.rooms)
			for (const Object &o : room.objects)
				if (o.number > 0 && o.number < game.numGlobalObjects)
					rooms[o.number] = (byte)room.number;
		dobj.fill(0, game.numGlobalObjects).raw(owners).raw(rooms);
	} else if (game.version >= 7) {
		// States, then rooms, then classes.
		std::vector<byte> rooms(game.numGlobalObjects, 0);
		for (const Room &room : game.rooms)
			for (const Object &o : room.objects)
				if (o.number > 0 && o.number < game.numGlobalObjects)
					rooms[o.number] = (byte)room.number;
		dobj.fill(0, game.numGlobalObjects).raw(rooms);
	} else {
		// One byte holds both values, the owner in the low four bits and the state above it, so
		// 0x0F is owner 15 in state 0.
		for (int i = 0; i < game.numGlobalObjects; i++)
			dobj.u8(owners[i]);
	}
	if (game.version != 8)
		for (int i = 0; i < game.numGlobalObjects; i++)
			dobj.le32(0);
	out.raw(block("DOBJ", dobj.bytes()));
	// A game without arrays gets no AARY block at all. A variable number of 0 ends the list, so no
	// array can be declared for variable 0; dim2 is written before dim1.
	if (!game.arrays.empty()) {
		ByteWriter aary;
		for (const ArrayDeclaration &a : game.arrays)
			aary.le16(a.variable).le16(a.dim2).le16(a.dim1).le16(a.type);
		aary.le16(0);
		out.raw(block("AARY", aary.bytes()));
	}
	return out.bytes();
}

} // End of anonymous namespace

std::vector<byte> indexFile(const Game &game) {
	std::map<int, Placement> placements;
	// The disk bytes are thrown away, but the call is needed because it fills placements. The
	// layout depends on the game alone, so the result fits a separate diskFile of the same game.
	layDisk(game, placements);
	return indexOfPlacements(game, placements);
}

GameFilePair gameFiles(const Game &game) {
	std::map<int, Placement> placements;
	GameFilePair files;
	// The disk comes first, since the index is made from the placements this call fills in. Doing
	// both here saves laying the disk out twice.
	files.disk = layDisk(game, placements);
	files.index = indexOfPlacements(game, placements);
	return files;
}

// XOR with the same key undoes itself, so a second call restores the bytes. The length does not
// change, and offsets computed before scrambling still hold.
void scramble(std::vector<byte> &bytes, byte key) {
	for (byte &b : bytes)
		b ^= key;
}

void writeGame(const TempDir &dir, const Game &game, const std::string &fileStem) {
	GameFilePair files = gameFiles(game);
	scramble(files.index);
	scramble(files.disk);
	dir.writeFile(fileStem + ".000", files.index);
	dir.writeFile(fileStem + ".001", files.disk);
}

} // End of namespace KlermTest
