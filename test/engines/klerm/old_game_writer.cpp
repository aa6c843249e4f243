/*
 * Assembles byte code and room files for the old engine versions and writes a whole game to a
 * directory. V2Assembler appends opcodes and operands to one buffer; its jumps leave a two-byte
 * gap that bind() fills once the target is reached. v2RoomFile lays out a room with its boxes,
 * objects and pictures, calling the encoders for the game's version, and appends the room's
 * scripts. writeV2Game adds sounds and costumes to each room file, collecting their offsets on the
 * way, and writes the index last because it needs them all.
 */
#include "test/engines/klerm/old_game_writer.h"

#include "test/engines/klerm/old_index_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <stdlib.h>

namespace KlermTest {

// Also used for one-byte operands, which are cut to their low 8 bits. Returning the assembler lets
// calls be chained.
V2Assembler &V2Assembler::op(byte opcode) {
	_code.push_back(opcode);
	return *this;
}

// Low byte first. Negative values come out in two's complement, -3 as FD FF, which backward jumps
// rely on.
V2Assembler &V2Assembler::word(int value) {
	_code.push_back((byte)(value & 0xFF));
	_code.push_back((byte)((value >> 8) & 0xFF));
	return *this;
}

// The top bit of each character is cleared and a 0 ends the string, so a 0 inside the text would
// end it early.
V2Assembler &V2Assembler::text(const std::string &s) {
	for (char c : s)
		_code.push_back((byte)c & 0x7F);
	_code.push_back(0);
	return *this;
}

// Reserves two bytes and returns their position. The label must be passed to bind(), or the jump
// keeps offset 0 and simply falls through to the next instruction.
V2Assembler::Label V2Assembler::placeholder() {
	const Label at = _code.size();
	word(0);
	return at;
}

V2Assembler &V2Assembler::assignVarByte(int var, int value) { return op(0x2C).op(var).op(value); }
V2Assembler &V2Assembler::move(int var, int value) { return op(0x1A).op(var).word(value); }
V2Assembler &V2Assembler::moveVar(int var, int fromVar) { return op(0x9A).op(var).op(fromVar); }
V2Assembler &V2Assembler::add(int var, int value) { return op(0x5A).op(var).word(value); }
V2Assembler &V2Assembler::subtract(int var, int value) { return op(0x3A).op(var).word(value); }
V2Assembler &V2Assembler::addIndirect(int varOfVar, int value) { return op(0x2A).op(varOfVar).word(value); }
V2Assembler &V2Assembler::setBitVar(int base, int bit, int value) { return op(0x1B).word(base).op(bit).op(value); }
V2Assembler &V2Assembler::getBitVar(int var, int base, int bit) { return op(0x31).op(var).word(base).op(bit); }
V2Assembler &V2Assembler::startScript(int script) { return op(0x42).op(script); }
V2Assembler &V2Assembler::stopScript(int script) { return op(0x62).op(script); }
V2Assembler &V2Assembler::breakHere() { return op(0x80); }

V2Assembler &V2Assembler::delay(int ticks) {
	// The tick count is stored as its distance below 0xFFFFFF, low byte first: 60 ticks give
	// 0xFFFFC3, written C3 FF FF.
	const int d = 0xFFFFFF - ticks;
	return op(0x2E).op(d & 0xFF).op((d >> 8) & 0xFF).op((d >> 16) & 0xFF);
}

V2Assembler &V2Assembler::stopObjectCode() { return op(0x00); }
V2Assembler &V2Assembler::loadRoom(int room) { return op(0x72).op(room); }

V2Assembler &V2Assembler::loadRoomWithEgo(int object, int room, int x, int y) {
	return op(0x24).word(object).op(room).op(x & 0xFF).op(y & 0xFF);
}

V2Assembler &V2Assembler::setCameraAt(int x) { return op(0x32).op(x); }
V2Assembler &V2Assembler::lights(int a, int b, int c) { return op(0x70).op(a).op(b).op(c); }
V2Assembler &V2Assembler::roomColor(int a, int b) { return op(0x33).op(a).op(b).op(2); }
V2Assembler &V2Assembler::scrollLimits(int minX, int maxX) { return op(0x33).op(minX).op(maxX).op(1); }

namespace {

// Maps a state bit to its place in a table ordered 8, 4, 2, 1. Any other value is treated as bit
// 1.
byte stateOpcode(int bit, const byte (&codes)[4]) {
	switch (bit) {
	case 8:
		return codes[0];
	case 4:
		return codes[1];
	case 2:
		return codes[2];
	default:
		return codes[3];
	}
}

const byte kSetState[4] = {0x07, 0x27, 0x57, 0x37};
const byte kClearState[4] = {0x47, 0x67, 0x17, 0x77};
const byte kIfState[4] = {0x4F, 0x6F, 0x1F, 0x7F};

} // End of anonymous namespace

V2Assembler &V2Assembler::setState(int object, int bit) { return op(stateOpcode(bit, kSetState)).word(object); }
V2Assembler &V2Assembler::clearState(int object, int bit) { return op(stateOpcode(bit, kClearState)).word(object); }
V2Assembler &V2Assembler::pickupObject(int object) { return op(0x50).word(object); }
V2Assembler &V2Assembler::putActor(int actor, int x, int y) { return op(0x01).op(actor).op(x).op(y); }
V2Assembler &V2Assembler::putActorInRoom(int actor, int room) { return op(0x2D).op(actor).op(room); }
V2Assembler &V2Assembler::actorCostume(int actor, int costume) { return op(0x13).op(actor).op(costume).op(4); }
V2Assembler &V2Assembler::actorTalkColor(int actor, int color) { return op(0x13).op(actor).op(color).op(5); }
V2Assembler &V2Assembler::walkActorTo(int actor, int x, int y) { return op(0x1E).op(actor).op(x).op(y); }
V2Assembler &V2Assembler::walkActorToObject(int actor, int object) { return op(0x36).op(actor).word(object); }
V2Assembler &V2Assembler::actorFollowCamera(int actor) { return op(0x52).op(actor); }
V2Assembler &V2Assembler::print(int actor, const std::string &s) { return op(0x14).op(actor).text(s); }
V2Assembler &V2Assembler::waitForMessage() { return op(0xAE); }
V2Assembler &V2Assembler::cursorCommand(int w) { return op(0x60).word(w); }

V2Assembler &V2Assembler::newVerb(int verb, int column, int row, int slot, const std::string &name, int preposition) {
	// Callers count slots from 1 and the byte code from 0, here and in verbOff().
	return op(0x7A).op(verb).op(column).op(row).op(slot - 1).op(preposition).text(name);
}

V2Assembler &V2Assembler::verbOff(int slot) { return op(0x7A).op(0).op(slot - 1); }

V2Assembler &V2Assembler::doSentence(int verb, int objectA, int objectB, int sub) {
	return op(0x19).op(verb).word(objectA).word(objectB).op(sub);
}

V2Assembler &V2Assembler::doSentenceVars(int verbVar, int objectAVar, int objectBVar, int sub) {
	return op(0xF9).op(verbVar).op(objectAVar).op(objectBVar).op(sub);
}

V2Assembler &V2Assembler::drawSentence() { return op(0xAC); }
V2Assembler &V2Assembler::findObjectAtVars(int var, int xVar, int yVar) { return op(0xF5).op(var).op(xVar).op(yVar); }

V2Assembler &V2Assembler::walkActorToVars(int actor, int xVar, int yVar) {
	return op(0x7E).op(actor).op(xVar).op(yVar);
}
V2Assembler &V2Assembler::cutscene() { return op(0x40); }
V2Assembler &V2Assembler::endCutscene() { return op(0xC0); }

// The override opcode is followed directly by a jump, whose label is returned; bind it where the
// override should continue.
V2Assembler::Label V2Assembler::beginOverride() {
	op(0x58);
	return jump();
}

V2Assembler &V2Assembler::raw(const std::vector<byte> &bytes) {
	_code.insert(_code.end(), bytes.begin(), bytes.end());
	return *this;
}

// The opcode must go in before the placeholder, so that the label points at the offset and not at
// the opcode.
V2Assembler::Label V2Assembler::jump() {
	op(0x18);
	return placeholder();
}

V2Assembler::Label V2Assembler::jumpUnlessEqual(int var, int value) {
	// The code that follows runs when the test holds; otherwise control goes to the bound label.
	// The other conditional jumps work the same way.
	op(0x48).op(var).word(value);
	return placeholder();
}

V2Assembler::Label V2Assembler::jumpUnlessGreater(int var, int value) {
	// o2_isLess: goes on when value < var.
	op(0x44).op(var).word(value);
	return placeholder();
}

V2Assembler::Label V2Assembler::jumpUnlessLess(int var, int value) {
	// o2_isGreater: goes on when value > var.
	op(0x78).op(var).word(value);
	return placeholder();
}

V2Assembler::Label V2Assembler::jumpUnlessState(int object, int bit) {
	op(stateOpcode(bit, kIfState)).word(object);
	return placeholder();
}

// Makes the jump land at the current end of the code. Offsets count from the byte after the
// two-byte field, hence label + 2: a jump at position 0 has label 1, and binding it at size 10
// stores 10 - 3 = 7.
void V2Assembler::bind(Label label) {
	const int offset = (int)_code.size() - (int)(label + 2);
	_code[label] = (byte)(offset & 0xFF);
	_code[label + 1] = (byte)((offset >> 8) & 0xFF);
}

// For targets already assembled, such as the top of a loop. The size is read after the opcode went
// in, so adding 2 gives the end of the instruction: a jump at 10 back to position 10 stores 10 -
// 13 = -3.
V2Assembler &V2Assembler::jumpTo(size_t position) {
	op(0x18);
	return word((int)position - (int)(_code.size() + 2));
}

namespace {

// Runs up to 7 fit one byte, count in the high nibble and colour in the low one. Longer runs write
// the colour alone, its high nibble 0, then the count. A run of 300 in colour 5 becomes 05 FF and
// 05 2D (255 + 45). The colour must be below 16, or it would spill into the count.
void pictureRun(ByteWriter &w, byte color, int run) {
	while (run > 0) {
		const int n = run > 255 ? 255 : run;
		if (n <= 7)
			w.u8((n << 4) | color);
		else
			w.u8(color).u8(n);
		run -= n;
	}
}

// Each column's bytes in runs of their own, so that a column starts a run.
void maskColumn(ByteWriter &w, const byte *column, int height) {
	int y = 0;
	while (y < height) {
		int n = 1;
		// Counts stop at 127 because bit 7 tells a repeated byte from a stretch of literal ones.
		while (y + n < height && n < 127 && column[y + n] == column[y])
			n++;
		if (n >= 3) {
			w.u8(0x80 | n).u8(column[y]);
		} else {
			n = 1;
			// Gathers literal bytes until three equal ones begin, which are cheaper as a run. The
			// column 1 2 3 3 3 becomes 02 01 02, then 83 03. Testing y + n + 2 first keeps the
			// look-ahead inside the column.
			while (y + n < height && n < 127 && !(y + n + 2 < height && column[y + n] == column[y + n + 1] &&
			                                      column[y + n] == column[y + n + 2]))
				n++;
			w.u8(n).raw(column + y, n);
		}
		y += n;
	}
}

} // End of anonymous namespace

std::vector<byte> v2Picture(const std::vector<byte> &pixels, int width, int height, const std::vector<byte> &mask) {
	ByteWriter w;
	const int total = width * height;
	int i = 0;
	while (i < total) {
		int n = 1;
		// Runs follow the order of the pixels given and may pass from one line of the picture to
		// the next, unlike the mask's. The vector must hold at least width * height entries.
		while (i + n < total && pixels[i + n] == pixels[i])
			n++;
		pictureRun(w, pixels[i] & 0x0F, n);
		i += n;
	}
	std::vector<byte> m = mask;
	// A short or absent mask is filled up with zeros, so the columns below never read past its
	// end. It is laid out column by column, one byte for 8 pixels across.
	m.resize((width / 8) * height, 0);
	for (int x = 0; x < width / 8; x++)
		maskColumn(w, m.data() + x * height, height);
	return w.bytes();
}

// Builds a repeatable, varied test picture. Cells are pushed column by column, the order in which
// v1CellPixel looks them up.
V1Cells detailedCells(int columns, int rows) {
	V1Cells c;
	c.colors[0] = 0;
	c.colors[1] = 9;
	c.colors[2] = 12;
	for (int i = 0; i < 256 * 8; i++)
		c.charset.push_back((byte)((i * 37) ^ (i >> 3)));
	for (int x = 0; x < columns; x++) {
		for (int y = 0; y < rows; y++) {
			c.cells.push_back((byte)((x * 7 + y * 13) & 0xFF));
			// Stays within 1 to 15, so no cell gets colour 0.
			c.cellColors.push_back((byte)(1 + (x + 2 * y) % 15));
			c.maskCells.push_back(0);
		}
	}
	return c;
}

// Packs bytes as runs of zeros (one byte), runs of another value (two bytes) and literal
// stretches, told apart by the top two bits of the first byte. Counts are stored less one.
std::vector<byte> c64Stream(const std::vector<byte> &bytes) {
	ByteWriter w;
	// Common value 0 is 0, the others unused.
	w.u8(0).u8(0).u8(0).u8(0);
	size_t i = 0;
	while (i < bytes.size()) {
		size_t n = 1;
		// Six bits hold n - 1, hence the limit of 64.
		while (i + n < bytes.size() && n < 64 && bytes[i + n] == bytes[i])
			n++;
		// The one-byte form has five bits for the count: 10 zeros become 89. Longer runs of zeros
		// take the general form, 40 of them becoming 67 00.
		if (n >= 3 && bytes[i] == 0 && n <= 32) {
			w.u8(0x80 | (n - 1));
		} else if (n >= 3) {
			w.u8(0x40 | (n - 1)).u8(bytes[i]);
		} else {
			n = 1;
			// As in maskColumn, literals end where three equal bytes begin.
			while (i + n < bytes.size() && n < 64 && !(i + n + 2 < bytes.size() && bytes[i + n] == bytes[i + n + 1] &&
			                                            bytes[i + n] == bytes[i + n + 2]))
				n++;
			w.u8(n - 1).raw(bytes.data() + i, n);
		}
		i += n;
	}
	return w.bytes();
}

std::vector<byte> v2BoxData(const std::vector<Box> &boxes, const std::vector<byte> &matrix) {
	ByteWriter w;
	w.u8(boxes.size());
	for (const Box &b : boxes)
		w.u8(b.ul.y).u8(b.ll.y).u8(b.ul.x).u8(b.ur.x).u8(b.ll.x).u8(b.lr.x).u8(b.mask).u8(b.flags);
	const size_t n = boxes.size();
	if (!matrix.empty()) {
		w.raw(matrix);
	} else {
		// Row i at n + i * n; every box leads straight to the one asked for.
		for (size_t i = 0; i < n; i++)
			w.u8(i * n);
		for (size_t i = 0; i < n; i++)
			for (size_t j = 0; j < n; j++)
				w.u8(j);
	}
	return w.bytes();
}

std::vector<byte> v1ObjectImage(const std::vector<byte> &characters, const std::vector<byte> &colors,
                                const std::vector<byte> &masks) {
	// The three tables form one stream, so a run may cross from one table into the next.
	std::vector<byte> all(characters);
	all.insert(all.end(), colors.begin(), colors.end());
	all.insert(all.end(), masks.begin(), masks.end());
	return c64Stream(all);
}

// Works out the colour a pixel should have, for comparing with what is drawn. Each character row
// holds four two-bit pixels, each two screen pixels wide, leftmost in the top bits. With 16 rows,
// (10, 3) is in cell 16, character row 3, shifted by 4. Value 3 takes the cell's own colour, the
// rest one of the three shared ones.
byte v1CellPixel(const V1Cells &c, int rows, int x, int y) {
	const int cell = (x / 8) * rows + y / 8;
	const byte bits = c.charset[c.cells[cell] * 8 + y % 8];
	const int pixel = (bits >> (6 - 2 * ((x % 8) / 2))) & 3;
	return pixel == 3 ? (c.cellColors[cell] & 7) : c.colors[pixel];
}

std::vector<byte> v0BoxData(const std::vector<Box> &boxes, const std::vector<byte> &matrix) {
	ByteWriter w;
	// No count is written, unlike v2BoxData; the 0xFF after the last box ends the list.
	for (const Box &b : boxes)
		w.u8(b.ul.x).u8(b.ur.x).u8(b.ul.y).u8(b.ll.y).u8(b.flags);
	w.u8(0xFF);
	if (!matrix.empty()) {
		w.raw(matrix);
	} else {
		// Every box lists every box as its neighbour.
		for (size_t i = 0; i < boxes.size(); i++) {
			for (size_t j = 0; j < boxes.size(); j++)
				w.u8(j);
			w.u8(0xFF);
		}
	}
	return w.bytes();
}

// Builds header, tables, boxes and body, then the scripts that belong to this room. Offsets of the
// body's parts are worked out while it grows and written into the header afterwards. If offsets is
// given, it receives each script's number and position in the unscrambled file.
std::vector<byte> v2RoomFile(const V2Game &game, const V2Room &room, std::vector<std::pair<int, uint32>> *offsets) {
	const size_t n = room.objects.size();
	// The header takes 28 bytes, each object two 16-bit offsets and each room script one byte: 2
	// objects and 3 scripts end at 39.
	const size_t tableEnd = 28 + 4 * n + room.scripts.size();
	const size_t boxOffset = tableEnd;
	std::vector<byte> boxes = room.boxes.empty()      ? std::vector<byte>()
	                          : game.version == 0 ? v0BoxData(room.boxes, room.matrix)
	                                              : v2BoxData(room.boxes, room.matrix);
	// The header has one byte for the box offset, so a room with too many objects and scripts
	// can't be expressed and stops the run.
	if (!room.boxes.empty() && boxOffset > 255) {
		fprintf(stderr, "v2RoomFile: the box data of room %d lies past byte 255\n", room.number);
		abort();
	}

	ByteWriter body;  // everything after the boxes, at bodyStart
	// Fixed before anything is added to the body, so bodyStart + body.size() is the final file
	// position of whatever comes next. The boxes must not change size from here on.
	const size_t bodyStart = boxOffset + boxes.size();
	const size_t exitAt = bodyStart;
	std::vector<byte> exitCode = room.exitCode, entryCode = room.entryCode;
	// 0x00 is the opcode of stopObjectCode(), so a room without exit or entry code still points at
	// a script that ends at once.
	if (exitCode.empty())
		exitCode = {0x00};
	if (entryCode.empty())
		entryCode = {0x00};
	body.raw(exitCode);
	const size_t entryAt = bodyStart + body.size();
	body.raw(entryCode);

	std::vector<size_t> codeAt(n), imageAt(n);
	for (size_t i = 0; i < n; i++) {
		const V2Object &o = room.objects[i];
		codeAt[i] = bodyStart + body.size();
		ByteWriter cd;
		cd.le16(0).le16(0);
		// Version 0 numbers its objects in one byte and keeps their flags
		// where the later versions keep the classes.
		if (game.version == 0)
			cd.u8(o.number).u8(o.classes).u8(o.x / 8);
		else
			cd.le16(o.number).u8(o.classes).u8(o.x / 8);
		// Bit 7 carries the parent state beside y in units of 8: y = 32 with the state set is 84
		// in hexadecimal.
		cd.u8((o.y / 8) | (o.parentState ? 0x80 : 0)).u8(o.width / 8).u8(o.parent);
		// Two bytes are shared: the preposition sits above the five bits of walkY, and facing uses
		// the three low bits a height in multiples of 8 leaves free. Height 24 facing 2 gives 1A.
		cd.u8(o.walkX / 8).u8(((o.walkY / 8) & 0x1F) | (o.preposition << 5)).u8((o.height & 0xF8) | (o.facing & 7));
		// The one-byte object number of version 0 moves all that follows up by one, hence 14
		// instead of 15.
		objectVerbsAndName(cd, game.version == 0 ? 14 : 15, false, o.name, o.verbs);
		std::vector<byte> &bytes = cd.bytes();
		patchOldBlockSize(bytes);
		body.raw(bytes);
	}
	for (size_t i = 0; i < n; i++) {
		const V2Object &o = room.objects[i];
		imageAt[i] = bodyStart + body.size();
		const size_t cells = (size_t)(o.width / 8) * (o.height / 8);
		// An object without an image gets a blank one of its own size, in the encoding of its
		// version, so its image offset leads to data that can be decoded.
		if (o.image.empty() && game.version <= 1)
			body.raw(v1ObjectImage(std::vector<byte>(cells, 0), std::vector<byte>(cells, 0), std::vector<byte>(cells, 0)));
		else if (o.image.empty())
			body.raw(v2Picture(std::vector<byte>(o.width * o.height, 0), o.width, o.height));
		else
			body.raw(o.image);
	}
	const size_t pictureAt = bodyStart + body.size();
	size_t cellsAt[5] = {0, 0, 0, 0, 0};
	if (game.version <= 1) {
		const int count = (room.width / 8) * (room.height / 8);
		const V1Cells &c = room.cells;
		// Fills up or cuts a table to the exact length the room's size calls for, so that a room
		// with few or no cells set still gets complete tables.
		auto sized = [](std::vector<byte> v, size_t n) {
			v.resize(n, 0);
			return v;
		};
		const std::vector<byte> tables[4] = {sized(c.charset, 2048), sized(c.cells, count), sized(c.cellColors, count),
		                                     sized(c.maskCells, count)};
		for (int i = 0; i < 4; i++) {
			// Every table is a stream of its own, and its start is noted for the header, which
			// lists the five in this order.
			cellsAt[i] = bodyStart + body.size();
			body.raw(c64Stream(tables[i]));
		}
		cellsAt[4] = bodyStart + body.size();
		// Without a mask charset a single blank character of 8 bytes is written. Its unpacked
		// length goes before the stream.
		const std::vector<byte> maskCharset = sized(c.maskCharset, c.maskCharset.empty() ? 8 : c.maskCharset.size());
		body.le16(maskCharset.size()).raw(c64Stream(maskCharset));
	} else if (room.picture.empty()) {
		body.raw(v2Picture(std::vector<byte>(room.width * room.height, 0), room.width, room.height));
	} else {
		body.raw(room.picture);
	}

	ByteWriter w;
	const size_t roomSize = bodyStart + body.size();
	// Both forms fill 20 bytes, and the 8 shared ones after them make up the 28 counted in
	// tableEnd. A field added to either would shift every offset.
	if (game.version <= 1) {
		w.le16(roomSize).le16(0).u8(room.width / 8).u8(room.height / 8);
		w.u8(room.cells.colors[0]).u8(room.cells.colors[1]).u8(room.cells.colors[2]).u8(0);
		for (size_t at : cellsAt)
			w.le16(at);
	} else {
		w.le16(roomSize).le16(0).le16(room.width).le16(room.height).le16(0).le16(pictureAt).fill(0, 8);
	}
	// A box offset of 0 stands for a room without boxes.
	w.u8(n).u8(room.boxes.empty() ? 0 : boxOffset).u8(0).u8(room.scripts.size()).le16(exitAt).le16(entryAt);
	for (size_t i = 0; i < n; i++)
		w.le16(imageAt[i]);
	for (size_t i = 0; i < n; i++)
		w.le16(codeAt[i]);
	for (int s : room.scripts)
		w.u8(s);
	w.raw(boxes);
	w.raw(body.bytes());
	// The offsets are 16 bits wide, so a larger room would have them wrap round. Scripts come
	// later and don't count towards this size.
	if (roomSize > 0xFFFF) {
		fprintf(stderr, "v2RoomFile: room %d is %zu bytes\n", room.number, roomSize);
		abort();
	}

	for (const V2Script &s : game.scripts) {
		if (s.room != room.number)
			continue;
		if (offsets)
			offsets->push_back({s.number, (uint32)w.size()});
		// The stored size includes these two words, hence the 4.
		w.le16(s.code.size() + 4).le16(0).raw(s.code);
	}
	return w.bytes();
}

// The counts set the lengths of the index tables, so the numbers of rooms, scripts and other
// resources used must stay below them; room 58 fits within 61.
V2Game classicV1Game(bool maniac) {
	V2Game game;
	game.version = 1;
	game.numGlobalObjects = maniac ? 800 : 775;
	game.numRooms = maniac ? 55 : 61;
	game.numCostumes = maniac ? 35 : 37;
	game.numScripts = maniac ? 200 : 155;
	game.numSounds = maniac ? 100 : 120;
	V2Room room{1};
	room.cells = detailedCells(40, 16);
	game.rooms.push_back(room);
	if (!maniac)
		game.rooms.push_back(V2Room{58});
	return game;
}

void writeV2Game(const TempDir &dir, const V2Game &game) {
	OldIndex index;
	// Objects lie in their rooms (owner 15) unless the game says otherwise.
	index.objects.assign(game.numGlobalObjects, {15, 0, 0});
	for (const V2GlobalObject &o : game.objects)
		index.objects[o.number] = {o.owner, o.state, 0};
	// 0xFFFF marks entries the game doesn't provide. Those it does provide are overwritten below,
	// by number.
	index.rooms.assign(game.numRooms, 0xFFFF);
	index.costumes.assign(game.numCostumes, {0, 0xFFFF});
	index.scripts.assign(game.numScripts, {0, 0xFFFF});
	index.sounds.assign(game.numSounds, {0, 0xFFFF});
	for (const V2Room &room : game.rooms) {
		std::vector<std::pair<int, uint32>> offsets;
		std::vector<byte> file = v2RoomFile(game, room, &offsets);
		index.rooms[room.number] = 0;
		for (const auto &o : offsets)
			index.scripts[o.first] = {room.number, o.second};
		for (const V2Sound &sound : game.sounds) {
			if (sound.room != room.number)
				continue;
			// The offset is the file's length before the sound is appended, so it must be taken
			// first; the costumes below do the same.
			index.sounds[sound.number] = {room.number, (uint32)file.size()};
			ByteWriter w;
			w.le16(sound.body.size() + 4).le16(0).raw(sound.body);
			file.insert(file.end(), w.bytes().begin(), w.bytes().end());
		}
		for (const V2Costume &costume : game.costumes) {
			if (costume.room != room.number)
				continue;
			index.costumes[costume.number] = {room.number, (uint32)file.size()};
			// Costume bytes go in as they are, without the size words put before a sound.
			file.insert(file.end(), costume.bytes.begin(), costume.bytes.end());
		}
		char name[16];
		// Room 1 becomes "01.LFL". Number 0 is the index's name, written last, and would replace
		// such a room.
		snprintf(name, sizeof(name), "%02d.LFL", room.number);
		// Scrambling waits until everything is appended, so it covers the sounds and costumes too.
		dir.writeFile(name, scrambled(file, 0xFF));
	}
	dir.writeFile("00.LFL", scrambled(game.version == 1 ? classicIndex(index) : enhancedIndex(index), 0xFF));
}

} // End of namespace KlermTest
