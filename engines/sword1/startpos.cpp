// The start positions: a new game, a restart and the positions a player can
// start from part-way through the game are built by small byte-code scripts
// kept in the program.

#include "engines/sword1/logic.h"

#include "common/debug.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/sword1.h"

namespace Sword1 {

namespace {

// Start-script instructions; operands follow the opcode, little-endian and
// unaligned.
enum StartOpcode {
	// A script closes either with OP_END or with a jump through OP_TAIL, which never comes back to
	// the script that made it.
	OP_END = 0,
	OP_CALL_BYTE = 1,    // fn (8), p (8)
	OP_CALL_WORDS = 2,   // fn (8), p1, p2, p3 (32 each)
	OP_SET_BYTE = 3,     // var (16), value (8)
	OP_SET_HALF = 4,     // var (16), value (16)
	OP_SET_WORD = 5,     // var (16), value (32)
	OP_PLACE = 6,        // x (16), y (16), dir (8), place (24)
	OP_START_SCRIPT = 7, // n (8): continue with start position n
	OP_TAIL = 8          // n (8): continue with tail n
};

// The script functions a start script may call.
enum StartCall {
	// These numbers are part of the byte code: each is stored as the single byte after a call
	// opcode and matched again in startScriptCall().
	CALL_PLAY_SEQUENCE = 9,
	CALL_ADD_OBJECT = 10,
	CALL_REMOVE_OBJECT = 11,
	CALL_MEGA_SET = 12,
	CALL_NO_SPRITE = 13
};

enum {
	// Table sizes. startAtPosition() compares against START_POSITIONS before it indexes the script
	// table.
	START_POSITIONS = 81,
	START_TAILS = 7,
	// 956 to 962 stand for 56 to 62 followed by tail 6.
	TAIL_SIX_FIRST = 956,
	TAIL_SIX_LAST = 962,
	TAIL_SIX_SHIFT = 900,
	TAIL_SIX = 6,
	NEW_GAME_POSITION = 0,
	NEW_GAME_SECTION = 1,
	// Tail 5 writes this same variable, there by its number 895.
	SV_PLAYER_WALK_RESOURCE = 895,
	PLAYER_STANDING_WALK_SET = 0x02010001
};

// These macros expand to comma-separated bytes, lowest first, to match readLE(). An argument is
// evaluated more than once, so it must have no side effects. LE16(1000) gives 0xE8, 0x03.
#define LE16(v) (byte)((v) & 0xFF), (byte)(((v) >> 8) & 0xFF)
#define LE24(v) LE16(v), (byte)(((v) >> 16) & 0xFF)
#define LE32(v) LE16(v), LE16((uint32)(v) >> 16)
// The value is cut to one byte and read back without a sign, so only 0 to 255 survive; larger
// values need SET16 or SET32.
#define SET8(var, v) OP_SET_BYTE, LE16(var), (byte)(v)
#define SET16(var, v) OP_SET_HALF, LE16(var), LE16(v)
#define SET32(var, v) OP_SET_WORD, LE16(var), LE32(v)
// Nine bytes: the opcode, two for x, two for y, one for the direction and three for the place.
// runStartCode() must read the same widths in the same order, or every later instruction is
// misread.
#define PLACE(x, y, dir, place) OP_PLACE, LE16(x), LE16(y), (byte)(dir), LE24(place)
#define ADD_OBJECT(n) OP_CALL_BYTE, CALL_ADD_OBJECT, (byte)(n)
#define REMOVE_OBJECT(n) OP_CALL_BYTE, CALL_REMOVE_OBJECT, (byte)(n)
#define PLAY_SEQUENCE(n) OP_CALL_BYTE, CALL_PLAY_SEQUENCE, (byte)(n)
#define MEGA_SET(object, mega, walk) OP_CALL_WORDS, CALL_MEGA_SET, LE32(object), LE32(mega), LE32(walk)
// OP_CALL_WORDS always carries three 32-bit operands, so the two this call does not use are filled
// with zeros to keep the length right.
#define NO_SPRITE(object) OP_CALL_WORDS, CALL_NO_SPRITE, LE32(object), LE32(0), LE32(0)
// No END is needed after this, as the reader goes on in the tail and stops at the tail's own END.
#define TAIL(n) OP_TAIL, (byte)(n)
#define END OP_END

// The tails hold the settings that several start positions share. Tails 0 to 5 are reached by a
// TAIL at the end of a start script, while tail 6 is run separately by startAtPosition(). A change
// here affects every position that ends in the tail.
const byte kTail0[] = { SET8(906, 9), ADD_OBJECT(7), ADD_OBJECT(10), ADD_OBJECT(17), ADD_OBJECT(18), ADD_OBJECT(20), ADD_OBJECT(26), ADD_OBJECT(32), END };
const byte kTail1[] = { SET8(906, 1), ADD_OBJECT(5), ADD_OBJECT(7), ADD_OBJECT(10), ADD_OBJECT(18), ADD_OBJECT(20), ADD_OBJECT(26), ADD_OBJECT(32), SET8(36, 0), END };
const byte kTail2[] = { SET8(906, 1), SET8(144, 1), ADD_OBJECT(7), ADD_OBJECT(10), ADD_OBJECT(17), ADD_OBJECT(18), ADD_OBJECT(26), ADD_OBJECT(32), ADD_OBJECT(5), ADD_OBJECT(20), ADD_OBJECT(24), END };
const byte kTail3[] = { SET8(906, 18), END };
const byte kTail4[] = { SET8(906, 1), ADD_OBJECT(7), ADD_OBJECT(10), ADD_OBJECT(17), ADD_OBJECT(18), ADD_OBJECT(26), END };
// The write to 895 replaces the walk set that startAtPosition() stores before the script runs, so
// positions 32 and 35 start with 0x02010002 instead.
const byte kTail5[] = { SET8(906, 11), SET8(412, 1), SET8(409, 2), SET8(411, 4), SET8(927, 1), SET8(118, 1), MEGA_SET(0x800000, 0x04060001, 0x08030000), SET32(895, 0x02010002), SET8(894, 0), SET8(997, 1), SET8(51, 0), END };
// This undoes part of tail 2 and must run after it: tail 2 sets variable 144 to 1 and adds object
// 24, then this sets 144 to 2, removes 24 and adds 8.
const byte kTail6[] = { SET8(144, 2), REMOVE_OBJECT(24), ADD_OBJECT(8), END };
// The same placing as kStart1, with sequence 4 played first. Its place names section 1, in
// agreement with startAtPosition(), which enters section 1 for position 0.
const byte kStart0[] = { PLAY_SEQUENCE(4), PLACE(481, 413, 4, 0x010000), END };
// In these scripts the place has the section number above its low 16 bits, equal to the script's
// own number: kStart61 uses 0x3D0001, and 0x3D is 61. Keep the two in step when adding a position.
const byte kStart1[] = { PLACE(481, 413, 4, 0x010000), END };
const byte kStart2[] = { PLACE(480, 388, 5, 0x020000), ADD_OBJECT(18), ADD_OBJECT(27), END };
const byte kStart3[] = { PLACE(660, 368, 5, 0x030000), END };
const byte kStart4[] = { PLACE(463, 391, 4, 0x040000), SET8(591, 1), SET8(584, 1), SET8(906, 5), SET8(956, 1), SET8(987, 1), SET8(999, 1), SET8(290, 1), SET8(981, 1), END };
const byte kStart5[] = { PLACE(400, 400, 5, 0x050000), END };
const byte kStart7[] = { PLACE(520, 310, 5, 0x070000), END };
const byte kStart8[] = { PLACE(481, 413, 4, 0x080000), END };
const byte kStart11[] = { PLACE(264, 436, 3, 0x0B0000), ADD_OBJECT(32), ADD_OBJECT(10), END };
const byte kStart12[] = { PLACE(730, 460, 6, 0x0C0000), SET8(952, 1), SET8(956, 1), SET8(925, 1), SET8(934, 1), SET8(919, 1), SET8(987, 1), END };
const byte kStart14[] = { PLACE(528, 484, 0, 0x0E0000), ADD_OBJECT(4), ADD_OBJECT(19), END };
const byte kStart17[] = { PLACE(714, 484, 6, 0x110000), END };
const byte kStart18[] = { PLACE(446, 408, 5, 0x120000), SET8(906, 5), END };
const byte kStart19[] = { PLACE(256, 966, 1, 0x130000), TAIL(0) };
const byte kStart20[] = { PLACE(194, 417, 3, 0x140000), SET8(423, 1), SET8(428, 5), SET8(157, 1), SET8(152, 2), SET8(900, 1), TAIL(0) };
const byte kStart21[] = { PLACE(291, 444, 3, 0x150000), ADD_OBJECT(3), SET8(423, 1), SET8(173, 1), SET8(169, 1), TAIL(0) };
const byte kStart22[] = { PLACE(547, 500, 7, 0x160000), SET8(898, 4), TAIL(0) };
const byte kStart23[] = { PLACE(535, 510, 0, 0x170000), TAIL(0) };
const byte kStart24[] = { PLACE(815, 446, 5, 0x180000), TAIL(0) };
// 0x3E8 is 1000, too large for SET8, hence the 16-bit form.
const byte kStart25[] = { PLACE(369, 492, 6, 0x190000), ADD_OBJECT(3), SET8(146, 1), SET16(145, 0x3E8), TAIL(0) };
const byte kStart26[] = { PLACE(291, 444, 3, 0x1A0000), TAIL(0) };
const byte kStart27[] = { PLACE(300, 510, 1, 0x1B0000), SET8(906, 12), SET8(90, 1), END };
const byte kStart31[] = { PLACE(400, 500, 1, 0x1F0000), SET8(906, 11), ADD_OBJECT(10), ADD_OBJECT(17), END };
const byte kStart32[] = { PLACE(405, 446, 1, 0x200000), SET8(929, 1), ADD_OBJECT(10), ADD_OBJECT(17), TAIL(5) };
const byte kStart35[] = { PLACE(640, 500, 6, 0x230000), SET8(125, 1), SET8(929, 2), SET8(933, 26), SET8(61, 24), TAIL(5) };
const byte kStart36[] = { PLACE(300, 480, 2, 0x240000), ADD_OBJECT(37), ADD_OBJECT(7), ADD_OBJECT(18), SET8(947, 1), END };
const byte kStart37[] = { PLACE(592, 386, 2, 0x250000), ADD_OBJECT(18), ADD_OBJECT(36), ADD_OBJECT(13), END };
const byte kStart38[] = { PLACE(200, 390, 2, 0x260000), ADD_OBJECT(36), ADD_OBJECT(13), END };
const byte kStart39[] = { PLACE(636, 413, 5, 0x270000), SET8(944, 3), ADD_OBJECT(36), ADD_OBJECT(13), END };
const byte kStart40[] = { PLACE(648, 492, 6, 0x280000), SET8(956, 1), SET8(906, 16), ADD_OBJECT(23), ADD_OBJECT(8), END };
const byte kStart45[] = { PLACE(410, 490, 3, 0x2D0000), TAIL(1) };
const byte kStart47[] = { PLACE(225, 775, 2, 0x2F0000), TAIL(1) };
const byte kStart48[] = { PLACE(315, 392, 4, 0x300000), SET8(1016, 2), SET8(611, 1), ADD_OBJECT(31), ADD_OBJECT(37), END };
const byte kStart49[] = { PLACE(438, 400, 3, 0x310000), ADD_OBJECT(33), TAIL(1) };
const byte kStart50[] = { PLACE(313, 440, 3, 0x320000), ADD_OBJECT(28), TAIL(1) };
// There is no PLACE here: variable 34 gets a value of the same form as a place, and the script
// sets no coordinates or direction. kStart62 does likewise.
const byte kStart53[] = { SET32(34, 0x00350000), ADD_OBJECT(39), TAIL(1) };
const byte kStart54[] = { PLACE(680, 425, 5, 0x360000), ADD_OBJECT(39), TAIL(1) };
const byte kStart55[] = { PLACE(825, 373, 5, 0x370000), TAIL(1) };
const byte kStart56[] = { PLACE(572, 443, 6, 0x380000), TAIL(2) };
const byte kStart57[] = { PLACE(1630, 460, 5, 0x390000), TAIL(2) };
const byte kStart58[] = { PLACE(225, 369, 1, 0x3A0000), TAIL(2) };
const byte kStart59[] = { PLACE(750, 455, 6, 0x3B0000), TAIL(2) };
const byte kStart60[] = { PLACE(750, 475, 5, 0x3C0000), TAIL(2) };
const byte kStart61[] = { PLACE(400, 345, 4, 0x3D0001), ADD_OBJECT(30), ADD_OBJECT(38), TAIL(2) };
const byte kStart62[] = { SET32(34, 0x003E0000), SET8(6, 1), SET8(51, 0), NO_SPRITE(0x800000), TAIL(2) };
const byte kStart63[] = { PLACE(710, 450, 6, 0x3F0000), SET8(1038, 2), SET8(247, 0), SET8(252, 1), SET8(875, 1), TAIL(3) };
const byte kStart65[] = { PLACE(460, 430, 4, 0x410000), TAIL(3) };
const byte kStart66[] = { PLACE(460, 430, 4, 0x420000), TAIL(3) };
const byte kStart67[] = { PLACE(460, 430, 4, 0x430000), TAIL(3) };
const byte kStart69[] = { PLACE(310, 430, 4, 0x450000), TAIL(3) };
// Positions 71 to 73 also store their own number in variable 147 before they share tail 4.
const byte kStart71[] = { PLACE(1638, 444, 6, 0x470004), SET8(147, 71), SET8(149, 1), TAIL(4) };
const byte kStart72[] = { PLACE(150, 503, 2, 0x480000), SET8(147, 72), TAIL(4) };
const byte kStart73[] = { PLACE(250, 390, 3, 0x490000), SET8(147, 73), SET8(273, 1), TAIL(4) };
const byte kStart80[] = { PLACE(645, 160, 4, 0x500000), SET8(906, 3), SET8(621, 3), SET8(954, 2), ADD_OBJECT(7), ADD_OBJECT(10), ADD_OBJECT(23), ADD_OBJECT(17), SET8(902, 1), SET8(952, 1), SET8(956, 1), SET8(925, 1), SET8(934, 1), SET8(948, 1), SET8(931, 1), SET8(946, 1), SET8(919, 1), SET8(951, 1), SET8(899, 1), SET8(912, 1), SET8(913, 2), SET8(987, 1), END };

const byte *const _startScripts[START_POSITIONS] = {
	kStart0, kStart1, kStart2, kStart3, kStart4, kStart5, 0, kStart7,
	kStart8, 0, 0, kStart11, kStart12, 0, kStart14, 0,
	0, kStart17, kStart18, kStart19, kStart20, kStart21, kStart22, kStart23,
	kStart24, kStart25, kStart26, kStart27, 0, 0, 0, kStart31,
	kStart32, 0, 0, kStart35, kStart36, kStart37, kStart38, kStart39,
	kStart40, 0, 0, 0, 0, kStart45, 0, kStart47,
	kStart48, kStart49, kStart50, 0, 0, kStart53, kStart54, kStart55,
	kStart56, kStart57, kStart58, kStart59, kStart60, kStart61, kStart62, kStart63,
	0, kStart65, kStart66, kStart67, 0, kStart69, 0, kStart71,
	kStart72, kStart73, 0, 0, 0, 0, 0, 0,
	kStart80,
};

// The order is the tail number used by TAIL(n) and TAIL_SIX, so a new tail belongs at the end.
const byte *const _startTails[START_TAILS] = { kTail0, kTail1, kTail2, kTail3, kTail4, kTail5, kTail6 };

#undef LE16
#undef LE24
#undef LE32
#undef SET8
#undef SET16
#undef SET32
#undef PLACE
#undef ADD_OBJECT
#undef REMOVE_OBJECT
#undef PLAY_SEQUENCE
#undef MEGA_SET
#undef NO_SPRITE
#undef TAIL
#undef END

// Reads an unsigned little-endian number of up to four bytes and moves the caller's pointer past
// it, which is how runStartCode() steps through operands. Bytes 0xE8, 0x03 give 0xE8 + (0x03 << 8)
// = 1000. Going byte by byte means the operands need no alignment.
uint32 readLE(const byte *&code, int bytes) {
	uint32 v = 0;
	for (int i = 0; i < bytes; i++)
		v |= (uint32)*code++ << (8 * i);
	return v;
}

} // End of anonymous namespace

// Sets the defaults, lets the position's script change them, then enters the section with the
// player object. The script must come before fnEnterSection(), so that the entry variables are
// already written when the section is entered.
void Logic::startAtPosition(uint16 position) {
	bool withTailSix = false;
	// 958, for example, becomes 58 with the flag set: kStart58 runs into tail 2, and tail 6
	// follows. The reduction comes before the range check, which would otherwise refuse 958.
	if (position >= TAIL_SIX_FIRST && position <= TAIL_SIX_LAST) {
		position -= TAIL_SIX_SHIFT;
		withTailSix = true;
	}
	// A null entry marks a number without a start script, such as 6 or 13, and is refused like one
	// beyond the table.
	if (position >= START_POSITIONS || !_startScripts[position])
		error("Starting in Section %d is not supported", position);
	// Written before the script runs so that a script can override it, as tail 5 does.
	_scriptVars[SV_PLAYER_WALK_RESOURCE] = PLAYER_STANDING_WALK_SET;
	_scriptVars[SV_ENTRY_STANCE] = 0;
	runStartCode(_startScripts[position]);
	if (withTailSix)
		runStartCode(_startTails[TAIL_SIX]);
	// Position 0 is a script number only; the section it enters is 1. Every other position is its
	// own section number.
	const int32 section = position == NEW_GAME_POSITION ? (int32)NEW_GAME_SECTION : (int32)position;
	fnEnterSection(_objMan->fetchObject(PLAYER_OBJECT), PLAYER_OBJECT, section, 0, 0, 0, 0, 0);
	SwordEngine::_state.fadeRooms = true;
	SwordEngine::_state.panelMode = PANEL_NORMAL;
}

// Interprets one script until OP_END. The pointer moves past each opcode and its operands as they
// are read, so every case must consume exactly the bytes its macro wrote. Jumps simply replace the
// pointer, with no return address kept.
void Logic::runStartCode(const byte *code) {
	for (;;) {
		switch (*code++) {
		case OP_END:
			return;
		case OP_CALL_BYTE: {
			const uint8 fn = *code++;
			const uint8 param = *code++;
			startScriptCall(fn, param, 0, 0);
			break;
		}
		case OP_CALL_WORDS: {
			const uint8 fn = *code++;
			// Three separate statements fix the reading order; as arguments of one call, the reads
			// could happen in any order and swap the operands.
			const int32 p1 = (int32)readLE(code, 4);
			const int32 p2 = (int32)readLE(code, 4);
			const int32 p3 = (int32)readLE(code, 4);
			startScriptCall(fn, p1, p2, p3);
			break;
		}
		case OP_SET_BYTE:
		case OP_SET_HALF:
		case OP_SET_WORD: {
			static const int kValueBytes[] = { 1, 2, 4 };
			// The opcode has already been stepped over, so code[-1] is the opcode itself and must
			// be looked at before readLE() moves on. OP_SET_HALF gives 4 - 3 = 1 and thus 2 bytes;
			// this relies on the three set opcodes being consecutive and in order of size.
			const int bytes = kValueBytes[code[-1] - OP_SET_BYTE];
			const uint16 var = (uint16)readLE(code, 2);
			_scriptVars[var] = readLE(code, bytes);
			break;
		}
		case OP_PLACE:
			// Coordinates are read without a sign: an x of 1630 is stored as 0x5E, 0x06 and comes
			// back as 0x065E.
			_scriptVars[SV_ENTRY_X] = readLE(code, 2);
			_scriptVars[SV_ENTRY_Y] = readLE(code, 2);
			_scriptVars[SV_ENTRY_FACING] = readLE(code, 1);
			_scriptVars[SV_ENTRY_FLOOR] = readLE(code, 3);
			break;
		case OP_START_SCRIPT:
			code = _startScripts[*code];
			break;
		case OP_TAIL:
			// The operand is the index of the tail; the next opcode is then read from the tail's
			// first byte.
			code = _startTails[*code];
			break;
		default:
			error("Unexpected opcode in StartScript");
		}
	}
}

// Maps a call number onto the matching logic function and pads the arguments that function takes
// but a script does not supply. An unknown number is reported as an error rather than skipped.
void Logic::startScriptCall(int32 fn, int32 param1, int32 param2, int32 param3) {
	switch ((uint8)fn) {
	case CALL_PLAY_SEQUENCE:
		fnPlaySequence(0, 0, param1, 0, 0, 0, 0, 0);
		break;
	case CALL_ADD_OBJECT:
		// For a sequence or for adding and removing objects, the script's parameter goes third;
		// the first two arguments, the calling object and its id, are left at zero.
		fnAddObject(0, 0, param1, 0, 0, 0, 0, 0);
		break;
	case CALL_REMOVE_OBJECT:
		fnRemoveObject(0, 0, param1, 0, 0, 0, 0, 0);
		break;
	case CALL_MEGA_SET:
		// Here the first operand is an object id, so the object is fetched from it and both are
		// passed on.
		fnMegaSet(_objMan->fetchObject((uint32)param1), param1, param2, param3, 0, 0, 0, 0);
		break;
	case CALL_NO_SPRITE:
		fnNoSprite(_objMan->fetchObject((uint32)param1), param1, 0, 0, 0, 0, 0, 0);
		break;
	default:
		error("Illegal fnCallfn argument %d", fn);
	}
}

} // End of namespace Sword1
