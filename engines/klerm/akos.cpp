// AKOS costumes of versions 7 and 8 and the later HE games: the loader's
// animations and step interpreter, the renderer with its cel codecs, the
// command queue the steps fill, and the palette blocks an actor's colours
// are remapped from.

#include "engines/klerm/akos.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/he/wiz_he.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/bomp.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// Bytes of a step command in the limb modes that pass over commands; 0:
// the byte after the code gives it.
const struct AkosCommandLength {
	// The command as AkosSequence::code returns it, first byte in the high half.
	uint16 code;
	// Counts the two bytes of the code itself, so adding it to a command's position gives the next
	// step. AKC_Goto's 4 is the code and a two-byte target.
	byte length;
} kAkosCommandLengths[] = {
	{AKC_Return, 2}, {AKC_VarAssign, 5}, {AKC_QueueSoundN, 3}, {AKC_GotoIfVarSoundOn, 5},
	{AKC_GotoIfVarSoundOff, 5}, {AKC_GotoIfSoundOn, 5}, {AKC_GotoIfSoundOff, 5}, {AKC_C021, 0}, {AKC_C022, 0},
	{AKC_Goto, 4}, {AKC_GotoIfVarSet, 5}, {AKC_VarAdd, 5}, {AKC_QueueSoundAlt, 3}, {AKC_QueueVarSoundAlt, 3},
	{AKC_UserCondFromVar, 0}, {AKC_UserCondToVar, 0}, {AKC_TalkCondSet, 0}, {AKC_TalkCondToVar, 0}, {AKC_NoOp3, 3},
	{AKC_IncVarZero, 2}, {AKC_QueueFirstSound, 2}, {0xC070, 7}, {0xC071, 7}, {0xC072, 7}, {0xC073, 7}, {0xC074, 7},
	{0xC075, 7}, {AKC_QueueAnim, 3}, {AKC_QueueVarAnim, 3}, {AKC_VarRandom, 7}, {AKC_QueueZPlane, 3},
	{AKC_QueueAnimOther, 4}, {AKC_VarAssignOther, 6}, {AKC_QueueHide, 2}, {AKC_QueueOffset, 6}, {AKC_GotoTable, 3},
	{AKC_SetMirror, 4}, {AKC_NoOp6, 6}, {AKC_NoOp3b, 3}, {AKC_QueueVarSoundHE, 3}, {AKC_C08E, 4}, {0xC090, 5},
	{0xC091, 5}, {0xC092, 5}, {0xC093, 5}, {0xC094, 5}, {0xC095, 5}, {AKC_EndIf, 2}, {AKC_QueueSpeech, 4},
	{AKC_GotoIfTalking, 4}, {AKC_GotoIfNotTalking, 4}, {AKC_QueueVarSpeech, 3}, {AKC_GotoIfTalkActor, 4},
	{AKC_GotoIfNoTalkActor, 4}, {AKC_EndSeq, 2},
};

// The AKOS queue's commands.
enum {
	kAkosQueueHide = 1,
	kAkosQueueSound = 3,
	kAkosQueueAnim = 4,
	kAkosQueueZPlane = 5,
	kAkosQueueOffset = 6,
	// Values 7 to 9 are also reached by arithmetic: AKC_QueueSoundParam queues its mode byte 1 to
	// 3 plus 6. From version 7 akos_processQueue takes them as a sound's volume, pan and priority,
	// so these numbers have to stay as they are.
	kAkosQueueAux = 7,
	kAkosQueueSpeech = 8,
	kAkosQueueSoundAlt = 9
};

// The limb modes.
enum {
	// decodeAnimation stores the mode byte of the costume's animation data straight into limbMode,
	// so these values are part of the data format.
	kLimbInactive = 0,
	kLimbReset = 1,
	kLimbLoop = 2,
	kLimbOnce = 3,
	kLimbStop = 4,
	kLimbStart = 5,
	kLimbCommands = 6,
	kLimbCommandsHidden = 8
};

// A sequence that runs this many steps without reaching a cel is taken to
// have none.
const int kMaxAkosSteps = 1024;
// Bounds the index of AKC_QueueSoundN; the sound commands that take their index another way check
// it against the 32 entries of _soundList.
const int kAkosSounds = 24;
// The priority of the effects costumes start in versions 7 and 8.
const int kCostumeEffectPriority = 63;

// Kind is the distance of a command's code from the first code of its run of comparisons, so the
// cases must keep the order of those codes. Kind 5 falls to the default.
bool compareAnimValues(int a, int b, int kind) {
	switch (kind) {
	case 0:
		return a == b;
	case 1:
		return a != b;
	case 2:
		return a < b;
	case 3:
		return a <= b;
	case 4:
		return a > b;
	default:
		return a >= b;
	}
}

// The sequence reader: every read past the block is the end of a sequence.
struct AkosSequence {
	// A reference, so the block has to outlive the reader.
	const AkosBlock &aksq;
	// The sound command with parameters is two bytes shorter from HE 61.
	const int heversion;
	// The version matters to stepSize alone. drawLimb, which reads codes and operands but never
	// passes over a step, leaves it at 0.
	explicit AkosSequence(const AkosBlock &b, int he = 0) : aksq(b), heversion(he) {}
	byte at(uint32 pos) const { return pos < aksq.size ? aksq.data[pos] : 0; }
	// Operands are stored low byte first, unlike the two-byte codes, whose first byte is the high
	// one.
	uint16 word(uint32 pos) const { return (uint16)(at(pos) | (at(pos + 1) << 8)); }
	int16 sword(uint32 pos) const { return (int16)word(pos); }
	// A byte below 0x80 is a whole code, a cel from 0 to 127. With the top bit set a second byte
	// follows: 0x81 0x05 gives 0x8105, which drawLimb and drawCel cut to cel 0x105. Values from
	// 0xC000 up are commands.
	uint16 code(uint32 pos) const {
		if (pos >= aksq.size)
			return AKC_EndSeq;
		const byte b = at(pos);
		return (b & 0x80) ? (uint16)((b << 8) | at(pos + 1)) : b;
	}
	// Past the block this still gives 1, so a loop that moves by it makes progress.
	uint32 codeSize(uint32 pos) const { return (at(pos) & 0x80) ? 2 : 1; }
	// The whole step: a cel, a command with its operands, a cel list.
	uint32 stepSize(uint32 pos) const {
		const uint16 c = code(pos);
		if (c < 0xC000)
			return codeSize(pos);
		if (c == AKC_ComplexChan || c == AKC_ComplexChan2) {
			// The second kind has its final offset before the count.
			const uint32 countAt = pos + (c == AKC_ComplexChan2 ? 6 : 2);
			// Each entry of a cel list is an x word, a y word and a cel code of one or two bytes,
			// so the list has to be walked to find its end. Two entries with one-byte cels take 2
			// + 1 + 2 * 5 = 13 bytes.
			uint32 p = countAt + 1;
			for (int i = at(countAt); i > 0; i--)
				p += 4 + codeSize(p + 4);
			return p - pos;
		}
		if (c == AKC_QueueSoundParam)
			return heversion >= 61 ? 6 : 8;
		// A stated length of 0 or 1 is raised to 2, so that the step is at least passed by its own
		// code and the interpreter cannot stand still on it.
		for (const AkosCommandLength &l : kAkosCommandLengths) {
			if (l.code == c)
				return l.length ? l.length : MAX<uint32>(at(pos + 2), 2);
		}
		return 2;
	}
	// True for the commands whose table length is 0. increaseAnim reports a change when it passes
	// one of them.
	static bool lengthIsStated(uint16 c) {
		for (const AkosCommandLength &l : kAkosCommandLengths) {
			if (l.code == c)
				return l.length == 0;
		}
		return false;
	}
};

} // End of anonymous namespace

// The loader.

AkosBlock AkosCostumeLoader::block(uint32 tag) const {
	// The empty block stands for both a costume not loaded and a tag not found; callers test data,
	// size or has() before they read.
	AkosBlock b = {0, 0};
	if (!_akos)
		return b;
	b.data = _vm->findResourceData(tag, _akos);
	b.size = b.data ? (uint32)_vm->getResourceDataSize(b.data) : 0;
	return b;
}

// Sets the costume that block() searches, so it has to run before anything here that reads a
// block. increaseAnims and increaseAnim rely on their caller for it.
void AkosCostumeLoader::loadCostume(int id) {
	_akos = _vm->getResourceAddress(rtCostume, id);
	if (!_akos)
		error("Assertion failed _akos (%s, %d)", __FILE__, __LINE__);
	_costumeId = id;
}

// Bit 2 of the AKHD flags; a header too short to hold them means four directions. Bit 1 of the
// same byte is read by setFacing.
bool AkosCostumeLoader::hasEightDirections() const {
	const AkosBlock akhd = block(MKTAG('A', 'K', 'H', 'D'));
	return akhd.has(2, 1) && (akhd.data[2] & 2);
}

// Finds the animation's entry for the actor's direction and sets up the limbs that both the entry
// and usemask name. Limbs outside either mask keep what they were playing.
void AkosCostumeLoader::decodeAnimation(Actor *a, int frame, uint16 usemask) {
	if (!a->_costumeNum)
		return;
	loadCostume(a->_costumeNum);
	const AkosBlock akhd = block(MKTAG('A', 'K', 'H', 'D'));
	int index;
	// Every frame has one table entry a direction. Frame 3 at direction index 2 is entry 2 + 3 * 8
	// = 26 with eight directions, and 2 + 3 * 4 = 14 with four.
	if (_vm->_game.version >= 7 && hasEightDirections())
		index = angleToDirectionIndex(true, a->_direction) + frame * 8;
	else
		index = angleToSimpleDirection(a->_direction) + frame * 4;
	// The word at 4 in AKHD is the number of entries. A frame the costume does not have leaves all
	// limbs unchanged.
	if (!akhd.has(4, 2) || index < 0 || index >= READ_LE_UINT16(akhd.data + 4))
		return;
	const AkosBlock akch = block(MKTAG('A', 'K', 'C', 'H'));
	if (!akch.data)
		error("Assertion failed r (%s, %d)", __FILE__, __LINE__);
	if (!akch.has(index * 2, 2))
		return;
	// The entry is an offset from the start of AKCH; 0 marks a frame without an animation for this
	// direction.
	uint32 pos = READ_LE_UINT16(akch.data + index * 2);
	if (!pos)
		return;
	if (!akch.has(pos, 2)) {
		warning("Costume %d: animation %d lies past its table", _costumeId, index);
		return;
	}
	// The highest bit stands for limb 0, so limb i is tested with 0x8000 >> i. The limbs' records
	// follow in that order, and a limb whose bit is clear has no bytes at all.
	const uint16 mask = READ_LE_UINT16(akch.data + pos);
	pos += 2;
	LimbAnimState &ls = a->_limbState;
	for (int i = 0; i < kNumLimbs; i++) {
		if (!(mask & (0x8000 >> i)))
			continue;
		if (!akch.has(pos, 1))
			break;
		const byte mode = akch.data[pos++];
		uint16 start = 0, length = 0;
		// Reset, stop and start records are the mode byte alone; the others add a start and a
		// length word, five bytes in all.
		if (mode != kLimbReset && mode != kLimbStop && mode != kLimbStart) {
			if (!akch.has(pos, 4))
				break;
			start = READ_LE_UINT16(akch.data + pos);
			length = READ_LE_UINT16(akch.data + pos + 2);
			pos += 4;
		}
		// Tested after the record has been read: a limb the caller leaves out still has to move
		// pos, or the next limb would read the wrong bytes.
		if (!(usemask & (0x8000 >> i)))
			continue;
		switch (mode) {
		case kLimbStop:
			// stoppedLimbs counts from the lowest bit, limb 0 being bit 0, the reverse of the two
			// masks above. drawLimb tests it the same way.
			ls.stoppedLimbs |= 1 << i;
			break;
		case kLimbStart:
			ls.stoppedLimbs &= ~(1 << i);
			break;
		case kLimbReset:
			ls.limbMode[i] = kLimbInactive;
			ls.animNum[i] = frame;
			ls.loopEnd[i] = ls.loopStart[i] = ls.stepPos[i] = 0;
			ls.conditionTableOffset[i] = 0;
			// A reset limb takes the conditions listed for sequence start 0. In a costume with an
			// AKST table that start must be listed, or the lookup ends in an error.
			findConditionTable(a, i, 0);
			break;
		default:
			// Cleared first because findJumpTable leaves the fields alone when the costume has no
			// AKSF table; otherwise the limb would keep the part of its last animation.
			ls.jumpTableOffset[i] = ls.jumpTableSize[i] = 0;
			findJumpTable(a, i, start);
			ls.limbMode[i] = mode;
			ls.animNum[i] = frame;
			// The end is inclusive: increaseAnim goes back to the start once the position is
			// greater than it.
			ls.loopEnd[i] = start + length;
			ls.loopStart[i] = ls.stepPos[i] = start;
			ls.conditionTableOffset[i] = 0;
			findConditionTable(a, i, start);
			break;
		}
	}
}

namespace {

// The HE tables by sequence start: AKST's 8-byte entries of start and
// condition table offset, AKSF's 6-byte ones of start, jump table offset
// and size.
const uint32 kConditionTableEntry = 8, kJumpTableEntry = 6;

} // End of anonymous namespace

// Returns null when the costume has no such table. When the table is there, a start it does not
// list is a fatal error, so the table has to cover every start the animations use.
const byte *AkosCostumeLoader::tableEntryOfStart(const Actor *a, uint32 tag, uint32 entrySize, bool wideStart,
                                                 uint32 start) const {
	const AkosBlock table = block(tag);
	if (table.size < entrySize)
		return 0;
	for (uint32 e = 0; table.has(e, entrySize); e += entrySize) {
		const uint32 entryStart = wideStart ? READ_LE_UINT32(table.data + e) : READ_LE_UINT16(table.data + e);
		if (entryStart == start)
			return table.data + e;
	}
	error("Sequence not found in actor %p costume %d", (const void *)a, _costumeId);
}

// The offset found is in bytes from the start of AKCT; conditionHolds adds four bytes for each
// condition index.
void AkosCostumeLoader::findConditionTable(Actor *a, int limb, uint32 start) {
	const byte *e = tableEntryOfStart(a, MKTAG('A', 'K', 'S', 'T'), kConditionTableEntry, true, start);
	if (e)
		a->_limbState.conditionTableOffset[limb] = READ_LE_UINT32(e + 4);
}

void AkosCostumeLoader::findJumpTable(Actor *a, int limb, uint32 start) {
	const byte *e = tableEntryOfStart(a, MKTAG('A', 'K', 'S', 'F'), kJumpTableEntry, false, start);
	if (e) {
		// Counted in two-byte AKFO entries, not bytes. AKC_GotoTable doubles it, and checks the
		// jump value against the size that follows.
		a->_limbState.jumpTableOffset[limb] = READ_LE_UINT16(e + 2);
		a->_limbState.jumpTableSize[limb] = READ_LE_UINT16(e + 4);
	}
}

// Moves each active limb by one turn and tells whether any of them changed. Limbs in stoppedLimbs
// are moved as well; the flag just keeps drawLimb from showing them.
byte AkosCostumeLoader::increaseAnims(Actor *a) {
	bool changed = false;
	for (int limb = 0; limb < kNumLimbs; limb++) {
		if (a->_limbState.limbMode[limb] != kLimbInactive)
			changed |= increaseAnim(a, limb);
	}
	return changed;
}

void Actor::animateLimb(int limb, int n) {
	// A bound far above what a script asks for, so that a wild count from
	// a 32-bit variable cannot hold the game for minutes.
	const int kMaxLimbSteps = 1 << 16;
	// Leaves before the tick is counted, so a request for no steps does not bring the next one
	// closer.
	if (n == 0)
		return;
	if (limb < 0 || limb >= kNumLimbs) {
		warning("Actor %d has no limb %d to animate", _actorNum, limb);
		return;
	}
	// With a delay of 3 the first two calls return here and the third does the work and starts the
	// count anew.
	_animTick++;
	if (_animTick < _animDelay)
		return;
	_animTick = 0;
	if (!_costumeNum)
		return;
	if (!_vm->getResourceAddress(rtCostume, _costumeNum))
		error("Assertion failed akos (%s, %d)", __FILE__, __LINE__);
	// Null when the game's costumes are not AKOS ones, which have no step sequences to move.
	AkosCostumeLoader *loader = dynamic_cast<AkosCostumeLoader *>(_vm->_costumeLoader);
	if (!loader)
		return;
	loader->loadCostume(_costumeNum);
	for (int i = 0; i < MIN(n, kMaxLimbSteps); i++) {
		if (_limbState.limbMode[limb] != kLimbInactive)
			loader->increaseAnim(this, limb);
	}
}

// One turn of a limb: passes the step it rests on, then runs commands until it meets a cel, a cel
// list or an end, or takes a jump. Commands that set variables, conditions or the mirror flag act
// at once, while sounds, animations, offsets and speech go to the queue for akos_processQueue. The
// costume must already be loaded.
bool AkosCostumeLoader::increaseAnim(Actor *a, int limb) {
	const AkosBlock aksq = block(MKTAG('A', 'K', 'S', 'Q'));
	const AkosBlock akfo = block(MKTAG('A', 'K', 'F', 'O'));
	const AkosSequence seq(aksq, _vm->_game.heversion);
	LimbAnimState &ls = a->_limbState;
	KlermEngine_v6 *vm = static_cast<KlermEngine_v6 *>(_vm);
	const int mode = ls.limbMode[limb];
	const uint32 end = ls.loopEnd[limb];
	// Kept to tell at the end whether the limb moved; stepPos itself is written once, when the
	// turn is complete.
	const uint32 old = ls.stepPos[limb];
	uint32 pos = old;
	bool changed = false, skipping = false;
	uint16 code = 0;
	for (int steps = 0;; steps++) {
		// Stops sequences that run in a circle of commands. The limb keeps its old step, though
		// the commands met on the way have taken effect.
		if (steps >= kMaxAkosSteps) {
			warning("Costume %d: the sequence of limb %d reaches no cel", _costumeId, limb);
			return false;
		}
		switch (mode) {
		case kLimbLoop:
		case kLimbOnce:
			// A limb played once moves like a looping one, but holds its
			// last step once it stands there.
			if (mode == kLimbOnce && pos == end)
				break;
			// Start 10 and end 12 with one-byte cels show 10, 11, 12 and then 10 again; in the
			// once mode the limb stays at 12.
			pos += seq.codeSize(pos);
			if (pos > end)
				pos = ls.loopStart[limb];
			break;
		case kLimbCommands:
		case kLimbCommandsHidden: {
			// The step being left, which on the first round is the one the limb rested on since
			// its last turn.
			const uint16 passed = seq.code(pos);
			// A turn ends when it reaches this command, so its frame is queued when the following
			// turn passes over it.
			if (passed == AKC_C08E)
				vm->akos_queCommand(kAkosQueueAux, a, seq.sword(pos + 2), 0);
			// The commands that state their own length change the limb.
			if (passed >= 0xC000 && seq.lengthIsStated(passed))
				changed = true;
			// The command modes move by whole steps, operands included. This runs on every round,
			// which is also how a command just carried out is left behind.
			pos += seq.stepSize(pos);
			break;
		}
		default:
			break;
		}
		code = seq.code(pos);
		// A failed condition passes over steps without running them up to the next AKC_EndIf,
		// whatever further conditions lie in between.
		if (skipping) {
			if (code == AKC_EndIf)
				skipping = false;
			continue;
		}
		// Most commands go on to the next step; the jumps end the turn at
		// their target, the cels and the ends where they are.
		bool next = true;
		// Read before the command is known; bytes past the block come back as 0, so a short
		// command at the end of the block does no harm here.
		const byte b2 = seq.at(pos + 2), b3 = seq.at(pos + 3), b4 = seq.at(pos + 4);
		switch (code) {
		case AKC_VarAssign:
			a->setAnimVar(b4, seq.sword(pos + 2));
			break;
		case AKC_QueueSoundN: {
			// The sounds count from 0 from HE 61 and from 1 before it: an operand of 1 is
			// _soundList[1] in the former and _soundList[0] in the latter.
			const int k = _vm->_game.heversion >= 61 ? b2 : b2 - 1;
			if (k >= 0 && k < kAkosSounds)
				vm->akos_queCommand(kAkosQueueSound, a, a->_soundList[k], 0);
			break;
		}
		case AKC_GotoIfVarSoundOn:
		case AKC_GotoIfVarSoundOff:
		case AKC_GotoIfSoundOn:
		case AKC_GotoIfSoundOff: {
			// The operand is either the index into the sound list or the number of the variable
			// that holds it.
			const int index = (code == AKC_GotoIfVarSoundOn || code == AKC_GotoIfVarSoundOff) ? a->getAnimVar(b4) : b4;
			// An index past the sound list names no sound.
			const int sound = index >= 0 && index < 32 ? a->_soundList[index] : 0;
			const bool running = sound && _vm->_sound->isSoundRunning(sound);
			// One test for all four commands: jump when the sound's state is the one the command
			// asks for. Sound 0 counts as not running.
			if (running == (code == AKC_GotoIfVarSoundOn || code == AKC_GotoIfSoundOn)) {
				pos = seq.word(pos + 2);
				next = false;
			}
			break;
		}
		case AKC_Goto:
			// Targets are offsets from the start of AKSQ. The turn ends at the target without
			// running it, so a jump has to land on a cel, a cel list or one of the resting
			// commands the check after the loop accepts.
			pos = seq.word(pos + 2);
			next = false;
			break;
		case AKC_GotoIfVarSet:
			// Taking the jump clears the variable, so that setting it once triggers one jump.
			if (a->getAnimVar(b4)) {
				a->setAnimVar(b4, 0);
				pos = seq.word(pos + 2);
				next = false;
			}
			break;
		case AKC_VarAdd:
			a->setAnimVar(b4, a->getAnimVar(b4) + seq.sword(pos + 2));
			break;
		case AKC_QueueSoundAlt:
			if (b2 < 32)
				vm->akos_queCommand(kAkosQueueSoundAlt, a, a->_soundList[b2], 0);
			break;
		case AKC_QueueVarSoundAlt: {
			const int k = a->getAnimVar(b2);
			if (k >= 0 && k < 32)
				vm->akos_queCommand(kAkosQueueSoundAlt, a, a->_soundList[k], 0);
			break;
		}
		case AKC_NoOp3:
		case AKC_NoOp6:
		case AKC_NoOp3b:
		case AKC_EndIf:
			break;
		case AKC_IncVarZero:
			a->setAnimVar(0, a->getAnimVar(0) + 1);
			break;
		case AKC_QueueFirstSound:
			vm->akos_queCommand(kAkosQueueSound, a, a->_soundList[0], 0);
			break;
		case AKC_QueueAnim:
			vm->akos_queCommand(kAkosQueueAnim, a, b2, 0);
			break;
		case AKC_QueueVarAnim:
			vm->akos_queCommand(kAkosQueueAnim, a, a->getAnimVar(b2), 0);
			break;
		case AKC_VarRandom:
			// The low and high bounds are the words at 2 and 4: bounds of 2 and 5 hand 3 to
			// randomUpTo and add 2 to what it gives.
			a->setAnimVar(seq.at(pos + 6), seq.sword(pos + 2) + vm->randomUpTo(seq.sword(pos + 4) - seq.sword(pos + 2)));
			break;
		case AKC_QueueZPlane:
			vm->akos_queCommand(kAkosQueueZPlane, a, b2, 0);
			break;
		case AKC_QueueAnimOther: {
			// Both operands name variables of this actor: one holds the other actor's number, the
			// other the frame it is to start.
			Actor *other = _vm->derefActor(a->getAnimVar(b2), "akos_increaseAnim:29");
			vm->akos_queCommand(kAkosQueueAnim, other, a->getAnimVar(b3), 0);
			break;
		}
		case AKC_VarAssignOther:
			// Here the second operand is the number of the other actor's variable itself, and the
			// value is in the command.
			_vm->derefActor(a->getAnimVar(b2), "akos_increaseAnim:9")->setAnimVar(b3, seq.sword(pos + 4));
			break;
		case AKC_QueueHide:
			vm->akos_queCommand(kAkosQueueHide, a, 0, 0);
			break;
		case AKC_QueueOffset:
			vm->akos_queCommand(kAkosQueueOffset, a, seq.sword(pos + 2), seq.sword(pos + 4));
			break;
		case AKC_GotoTable: {
			if (!akfo.data)
				error("akos_increaseAnim: no AKFO table");
			// Jump values count from 1, so a variable still at 0 gives -1 and is refused by the
			// checks below.
			const int v = a->getAnimVar(b2) - 1;
			// From HE 80 each limb has its part of the table, from an entry
			// of its own, two entries a value.
			uint32 at = 2 * (uint32)v;
			if (_vm->_game.heversion >= 80) {
				if (v < 0 || v >= ls.jumpTableSize[limb])
					error("akos_increaseAnim: invalid jump value %d", v);
				// For a limb whose part starts at entry 10, the value 3 gives v = 2 and the byte
				// offset 2 * (10 + 2 * 2) = 28. Before HE 80 the same value reads offset 4.
				at = 2 * ((uint32)ls.jumpTableOffset[limb] + 2 * (uint32)v);
			} else if (v < 0 || v >= (int)(akfo.size / 2)) {
				error("akos_increaseAnim: invalid jump value %d", v);
			}
			if (!akfo.has(at, 2))
				error("akos_increaseAnim: invalid jump value %d", v);
			pos = READ_LE_UINT16(akfo.data + at);
			next = false;
			break;
		}
		case AKC_UserCondFromVar:
			// The operands start at byte 3 because byte 2 is the stated length; the same holds for
			// the other condition commands.
			a->setUserCondition(b3, a->getAnimVar(b4) != 0);
			break;
		case AKC_UserCondToVar:
			a->setAnimVar(b4, a->isUserConditionSet(b3));
			break;
		case AKC_TalkCondSet:
			a->setTalkCondition(b3);
			break;
		case AKC_TalkCondToVar:
			a->setAnimVar(b4, a->isTalkConditionSet(b3));
			break;
		case AKC_GotoIfTalking:
		case AKC_GotoIfNotTalking:
			if (a->_heIsTalking == (code == AKC_GotoIfTalking)) {
				pos = seq.word(pos + 2);
				next = false;
			}
			break;
		case AKC_QueueSoundParam:
			// From HE 61 the command is passed over without effect. Before that the sound counts
			// from 1 to 8, byte 4 picks queue command 7, 8 or 9, and byte 6 is the value that goes
			// with it.
			if (_vm->_game.heversion < 61 && b2 >= 1 && b2 <= 8) {
				if (b4 < 1 || b4 > 3)
					error("akos_increaseAnim:8 invalid code %d", b4);
				vm->akos_queCommand(b4 + 6, a, a->_soundList[b2 - 1], seq.at(pos + 6));
			}
			break;
		case AKC_SetMirror:
			a->_mirrorFlip = seq.sword(pos + 2) != 0;
			break;
		case AKC_QueueVarSoundHE:
			// Passed over without effect before HE 71.
			if (_vm->_game.heversion >= 71) {
				const int k = a->getAnimVar(b2);
				if (k >= 0 && k < 32)
					vm->akos_queCommand(kAkosQueueSound, a, a->_soundList[k], 0);
			}
			break;
		case AKC_QueueSpeech:
			vm->akos_queCommand(kAkosQueueSpeech, a, b2, 0);
			break;
		case AKC_QueueVarSpeech:
			vm->akos_queCommand(kAkosQueueSpeech, a, a->getAnimVar(b2), 0);
			break;
		case AKC_GotoIfTalkActor:
		case AKC_GotoIfNoTalkActor:
			if ((_vm->VAR(_vm->VAR_TALK_ACTOR) != 0) == (code == AKC_GotoIfTalkActor)) {
				pos = seq.word(pos + 2);
				next = false;
			}
			break;
		case AKC_C021:
		case AKC_C022:
			// What such a list shows depends on the actor's conditions, which can change while the
			// limb stays on the step, so it counts as a change even when the position is the same.
			changed = true;
			next = false;
			break;
		// The limb comes to rest here. drawLimb shows nothing for the return, the end and
		// AKC_C08E, and draws the cel lists.
		case AKC_Return:
		case AKC_EndSeq:
		case AKC_ComplexChan:
		case AKC_ComplexChan2:
		case AKC_C08E:
			next = false;
			break;
		default:
			if (code >= AKC_GotoIfEqual && code <= AKC_GotoIfGreaterEqual) {
				// Seven bytes: the target at 2, the variable at 4 and the value to compare with at
				// 5. The AKC_If commands below have no target, so their value stands at 2.
				if (compareAnimValues(a->getAnimVar(b4), seq.sword(pos + 5), code - AKC_GotoIfEqual)) {
					pos = seq.word(pos + 2);
					next = false;
				}
			} else if (code >= AKC_IfEqual && code <= AKC_IfGreaterEqual) {
				if (!compareAnimValues(a->getAnimVar(b4), seq.sword(pos + 2), code - AKC_IfEqual))
					skipping = true;
			} else if (code >= 0xC000) {
				// Commands that are neither handled above nor comparisons stop the game, since the
				// meaning of what follows them is unknown. A code below 0xC000 is a cel and ends
				// the turn.
				error("Undefined uSweat token %X", code);
			} else {
				next = false;
			}
			break;
		}
		if (!next)
			break;
	}
	// The position may have moved by a jump since the code was last read, so the resting step is
	// read again and must be one that drawLimb can take.
	code = seq.code(pos);
	if (code >= 0xC000 && code != AKC_ComplexChan && code != AKC_Return && code != AKC_EndSeq && code != AKC_C08E &&
	    code != AKC_ComplexChan2 && code != AKC_C021 && code != AKC_C022)
		error("Assertion failed (code2 & 0xC000) != 0xC000 || code2 == AKC_ComplexChan || code2 == AKC_Return || "
		      "code2 == AKC_EndSeq || code2 == AKC_C08E || code2 == AKC_ComplexChan2 || code2 == AKC_C021 || "
		      "code2 == AKC_C022");
	ls.stepPos[limb] = (uint16)pos;
	// A looping limb of a single cel comes back to where it was and reports no change.
	return pos != old || changed;
}

// The command queue.

void KlermEngine_v6::akos_queCommand(int cmd, Actor *a, int param1, int param2) {
	// The position moves before the entry is written, so entry 0 stays unused and _akosQueuePos is
	// both the number of waiting commands and the index of the last one.
	_akosQueuePos++;
	// Checked before the write, so a full queue cannot run over its array.
	checkRange(0, _akosQueuePos, kAkosQueueEntries - 1, "akos_queCommand: _akosQueuePos");
	AkosQueueEntry &e = _akosQueue[_akosQueuePos];
	// The parameters are kept in 16 bits; larger values are cut.
	e.cmd = (int16)cmd;
	e.actor = (int16)a->_actorNum;
	e.param1 = (int16)param1;
	e.param2 = (int16)param2;
}

// Copies the area of the actor's last auxiliary frame for the next restoreAuxRects. An actor that
// showed no such frame adds nothing.
void KlermEngine_v71he::queueAuxBlock(Actor *a) {
	if (!a->_auxBlock.visible)
		return;
	if (_auxBlocksNum >= kAuxQueue)
		error("Assertion failed _auxBlocksNum < ARRAYSIZE(_auxBlocks) (%s, %d)", __FILE__, __LINE__);
	_auxBlocks[_auxBlocksNum].visible = a->_auxBlock.visible;
	_auxBlocks[_auxBlocksNum].rect = a->_auxBlock.r;
	_auxBlocksNum++;
}

void KlermEngine_v71he::restoreAuxRects() {
	if (!_noActorDrawing) {
		for (int i = 0; i < _auxBlocksNum; i++) {
			const AuxRect &ab = _auxBlocks[i];
			// A block that was reset has its top at 0 and its bottom at -1, and so is passed over.
			if (ab.rect.top <= ab.rect.bottom)
				restoreBackgroundRect(ab.rect);
		}
	}
	// Emptied even when actors are not drawn: areas queued in the meantime are dropped, not kept
	// for later.
	_auxBlocksNum = 0;
}

void KlermEngine_v71he::processActors() {
	// The order matters: the areas under the last auxiliary frames go back to the background
	// first, then the actors are drawn, and the new frames go on top of them at the end.
	restoreAuxRects();
	if (!_noActorDrawing)
		KlermEngine_v70he::processActors();
	_fullRedraw = false;
	postProcessAuxQueue();
}

// Returns the frame's block with its header, or null when the index or the block's extent does not
// fit, so callers can search it without leaving AKAX.
const byte *KlermEngine_v71he::findAuxFrame(const byte *akax, int index) {
	const byte *wrap = findResource(MKTAG('W', 'R', 'A', 'P'), akax);
	const byte *offs = wrap ? findResourceData(MKTAG('O', 'F', 'F', 'S'), wrap) : 0;
	if (!offs || index < 0 || index >= getResourceDataSize(offs) / 4)
		return 0;
	// The frame's block, offset from the table, lies whole inside AKAX.
	const byte *end = akax + READ_BE_UINT32(akax + 4);
	// Offsets count from the data of OFFS, not from the start of WRAP or AKAX.
	const uint32 at = READ_LE_UINT32(offs + 4 * index);
	const uint32 room = (uint32)(end - offs);
	// The first test keeps room - at from wrapping below 0, as both are unsigned.
	if (at > room || room - at < (uint32)kBlockHeaderSize)
		return 0;
	const byte *frame = offs + at;
	const uint32 size = READ_BE_UINT32(frame + 4);
	// The size in a block's header includes the header.
	if (size < (uint32)kBlockHeaderSize || size > room - at)
		return 0;
	return frame;
}

// Draws one auxiliary frame at the actor's place, marks the areas it lists as dirty and remembers
// the area to restore. Every coordinate in the frame's blocks is relative to the actor, so the
// same dx and dy are added throughout.
void KlermEngine_v71he::drawAuxFrame(Actor *a, int index) {
	const int dx = a->_position.x + a->_heDrawOffsetX;
	int dy = a->_position.y + a->_heDrawOffsetY;
	if (_game.heversion >= 72)
		dy -= a->_elevation;

	const byte *akos = getResourceAddress(rtCostume, a->_costumeNum);
	const byte *akax = akos ? findResource(MKTAG('A', 'K', 'A', 'X'), akos) : 0;
	if (!akax)
		error("Assertion failed akax (%s, %d)", __FILE__, __LINE__);
	const byte *auxd = findAuxFrame(akax, index);
	if (!auxd)
		error("Assertion failed auxd (%s, %d)", __FILE__, __LINE__);
	if (findResourceData(MKTAG('F', 'R', 'E', 'L'), auxd))
		error("unhandled FREL block");
	if (findResourceData(MKTAG('D', 'I', 'S', 'P'), auxd))
		error("unhandled DISP block");

	const byte *axfd = findResourceData(MKTAG('A', 'X', 'F', 'D'), auxd);
	if (!axfd)
		error("Assertion failed axfd (%s, %d)", __FILE__, __LINE__);
	const int axfdSize = getResourceDataSize(axfd);
	// 0 means that there is no image; the blocks for the changed and the restored area are still
	// worked through.
	const int comp = axfdSize >= 2 ? READ_LE_UINT16(axfd) : 0;
	if (comp == 1) {
		// The frame's place and size, then its rows.
		const int kAuxImageHeader = 10;
		if (axfdSize < kAuxImageHeader)
			error("AXFD block of %d bytes holds no image", axfdSize);
		VirtScreen &vs = _virtscr[kMainVirtScreen];
		const int x = (int16)READ_LE_UINT16(axfd + 2) + dx, y = (int16)READ_LE_UINT16(axfd + 4) + dy;
		const int w = (int16)READ_LE_UINT16(axfd + 6), h = (int16)READ_LE_UINT16(axfd + 8);
		if (vs.pixels && vs.backBuf)
			Wiz::decodeAuxImage(vs.getPixels(0, 0), vs.getBackPixels(0, 0), axfd + kAuxImageHeader,
			                    axfdSize - kAuxImageHeader, vs.pitch, vs.h, x, y, w, h);
	} else if (comp != 0) {
		error("unimplemented compression type %d", comp);
	}

	// The areas the frame changed are to be shown.
	if (const byte *axur = findResourceData(MKTAG('A', 'X', 'U', 'R'), auxd)) {
		// The stated count is held to what the block can contain: 18 bytes have room for (18 - 2)
		// / 8 = 2 rectangles.
		const int size = getResourceDataSize(axur);
		const int count = size >= 2 ? MIN<int>(READ_LE_UINT16(axur), (size - 2) / 8) : 0;
		for (int i = 0; i < count; i++) {
			const byte *r = axur + 2 + 8 * i;
			// The rectangles are stored left, top, right, bottom, while markRectAsDirty takes both
			// columns first. The stored bottom row is part of the area, hence the 1 added.
			markRectAsDirty(kMainVirtScreen, (int16)READ_LE_UINT16(r) + dx, (int16)READ_LE_UINT16(r + 4) + dx,
			                (int16)READ_LE_UINT16(r + 2) + dy, (int16)READ_LE_UINT16(r + 6) + dy + 1);
		}
	}
	// The area to restore before the next frame is drawn.
	const byte *axer = findResourceData(MKTAG('A', 'X', 'E', 'R'), auxd);
	if (axer && getResourceDataSize(axer) >= 8) {
		// Stays with the actor until queueAuxBlock copies it or the block is reset.
		a->_auxBlock.visible = true;
		a->_auxBlock.r.left = (int16)READ_LE_UINT16(axer) + dx;
		a->_auxBlock.r.top = (int16)READ_LE_UINT16(axer + 2) + dy;
		a->_auxBlock.r.right = (int16)READ_LE_UINT16(axer + 4) + dx;
		a->_auxBlock.r.bottom = (int16)READ_LE_UINT16(axer + 6) + dy;
	}
}

// Draws the frames in the order they were queued, skipping entries of actor -1. The queue is
// emptied whether or not actors are drawn.
void KlermEngine_v71he::postProcessAuxQueue() {
	if (!_noActorDrawing) {
		for (int i = 0; i < _auxEntriesNum; i++) {
			const AuxEntry &e = _auxEntries[i];
			if (e.actorNum != -1)
				drawAuxFrame(derefActor(e.actorNum, "postProcessAuxQueue"), e.subIndex);
		}
	}
	_auxEntriesNum = 0;
}

// Filled from akos_processQueue; the frame itself is drawn by postProcessAuxQueue at the end of
// processActors.
void KlermEngine_v71he::queueAuxFrame(int actorNum, int subIndex) {
	if (_auxEntriesNum >= kAuxQueue)
		error("Assertion failed _auxEntriesNum < ARRAYSIZE(_auxEntries) (%s, %d)", __FILE__, __LINE__);
	_auxEntries[_auxEntriesNum].actorNum = actorNum;
	_auxEntries[_auxEntriesNum].subIndex = subIndex;
	_auxEntriesNum++;
}

namespace {

// The sound flags of the costume's second kind of sound in the HE games.
const int kAkosSoundAltFlags = 4;
const int kAnyChannel = -1;

} // End of anonymous namespace

void KlermEngine_v6::speakQueuedLine(Actor *a, int line) {
	// The line comes from the costume's data.
	if (line < 0 || line >= Actor::kHeSpeechLines) {
		warning("Actor %d has no queued line %d", a->_actorNum, line);
		return;
	}
	const HeSpeechEntry &entry = a->_heSpeechQueue[line];
	// actorTalk is handed the text alone, so the speaker, the offset and the colour are put in
	// place before it is called.
	_printActor = a->_actorNum;
	a->_speechOffsetX = entry.x;
	a->_speechOffsetY = entry.y;
	a->_speechColor = entry.color;
	_textSlots[0].loadDefault();
	_textSlots[0].color = entry.color;
	// One byte longer than the entry, so that a line filling all 130 bytes still ends in a 0.
	byte text[sizeof(entry.text) + 1];
	memcpy(text, entry.text, sizeof(entry.text));
	text[sizeof(entry.text)] = 0;
	actorTalk(text);
}

void KlermEngine_v6::akos_processQueue() {
	while (_akosQueuePos > 0) {
		// Taken from the end, so the command queued last runs first. The entry is copied and
		// removed before it runs, so a command queued while it is handled cannot overwrite it.
		const AkosQueueEntry e = _akosQueue[_akosQueuePos--];
		Actor *a = derefActor(e.actor, "akos_processQueue");
		switch (e.cmd) {
		case kAkosQueueHide:
			a->putActor(0, 0, 0);
			break;
		case kAkosQueueSound:
			// From version 7 the effects are digital iMUSE's; their volume,
			// pan and priority go to it too.
			if (_game.version < 7)
				_sound->addSoundToQueue(e.param1, 0, kAnyChannel, 0);
			else if (e.param1 && _imuseDigital)
				_imuseDigital->startSfx(e.param1, kCostumeEffectPriority);
			break;
		case kAkosQueueSoundAlt:
			// From version 7 this number carries a priority in param2, queued by
			// AKC_QueueSoundParam with a mode byte of 3.
			if (_game.version < 7)
				_sound->addSoundToQueue(e.param1, 0, kAnyChannel, kAkosSoundAltFlags);
			else if (_imuseDigital)
				_imuseDigital->setPriority(e.param1, e.param2);
			break;
		case kAkosQueueAnim:
			a->startAnim(e.param1);
			break;
		case kAkosQueueZPlane:
			a->_forcedZPlane = (byte)e.param1;
			break;
		case kAkosQueueOffset:
			a->_heDrawOffsetX = e.param1;
			a->_heDrawOffsetY = e.param2;
			break;
		case kAkosQueueAux:
		case kAkosQueueSpeech:
			// The two numbers have two meanings: from version 7 they set a sound's volume and pan,
			// before it they are the HE auxiliary frame and speech line. Sound 0 is ignored.
			if (_game.version >= 7) {
				if (e.param1 && _imuseDigital && e.cmd == kAkosQueueAux)
					_imuseDigital->setVolume(e.param1, e.param2);
				else if (e.param1 && _imuseDigital)
					_imuseDigital->setPan(e.param1, e.param2);
			} else if (e.cmd == kAkosQueueSpeech) {
				speakQueuedLine(a, e.param1);
			} else {
				if (_game.heversion < 71)
					error("Assertion failed _game.heversion >= 71 (%s, %d)", __FILE__, __LINE__);
				// The cast holds only for the engine of HE 71 and later, which the check above
				// ensures.
				static_cast<KlermEngine_v71he *>(this)->queueAuxFrame(a->_actorNum, e.param1);
			}
			break;
		default:
			error("akos_queCommand(%d,%d,%d,%d)", e.cmd, e.actor, e.param1, e.param2);
		}
	}
}

// The renderer.

namespace {

// The run-length scale table of codec 1: the bit-reversal of 0..255 three
// times over, with two entries of its own.
struct AkosScaleTable {
	byte entries[768];
	AkosScaleTable() {
		// 1 becomes 0x80 and 6 becomes 0x60. Bits above the eighth are not looked at, so the
		// values repeat every 256 entries.
		for (int i = 0; i < 768; i++) {
			byte v = 0;
			for (int bit = 0; bit < 8; bit++)
				if (i & (1 << bit))
					v |= 0x80 >> bit;
			entries[i] = v;
		}
		// Entry 767, the last of the third round, keeps the plain 0xFF.
		entries[255] = entries[511] = 0xFE;
	}
};

const AkosScaleTable kAkosScaleTable;
// A colour table that blends every colour with every background, and the
// shadow mode that draws through it.
const uint32 kXmapSize = 256 * 256;
// The same number as the shadow kind 3 of shade(): whether the colour table or the shadow map does
// the blending depends on the HE version and on a table being set.
const byte kShadowXmap = 3;
// The condition's shadow bit that blends a cel list's entry through it.
const uint32 kXmapShadowBit = 0x8000;
// The middle of the 768 entries, which leaves room to step through the table in both directions.
const int kAkosScaleBase = 384;
const byte kAkosShadowColor = 13;


} // End of anonymous namespace

AkosRenderer::AkosRenderer(KlermEngine *vm)
	: BaseCostumeRenderer(vm), _loader(vm), _actorHitMode(false), _actorHitFound(false), _actorHitX(0), _actorHitY(0),
	  _codec(0), _useBompColors(false), _xmapTable(0), _celData(0), _celEnd(0) {
	// Entry i of a cel list starts out tied to condition i; drawLimb replaces these indexes with
	// the ones a conditional list brings.
	memset(_akosColors, 0, sizeof(_akosColors));
	memset(_rowBuffer, 0, sizeof(_rowBuffer));
	_akhd = _akpl = _akci = _aksq = _akof = _akcd = _akct = AkosBlock{0, 0};
	for (int i = 0; i < kConditionIndexes; i++)
		_heCondMaskIndex[i] = (byte)i;
}

// Collects the costume's blocks for the calls that follow. It has to come first: setPalette reads
// the palette block, setFacing the header, and drawLimb the sequences and cel tables.
void AkosRenderer::setCostume(int costume, int colorMap) {
	if (!_vm->getResourceAddress(rtCostume, costume))
		error("Assertion failed akos (%s, %d)", __FILE__, __LINE__);
	// Cleared first, so that an actor without a colour map does not blend through the table of the
	// one drawn before.
	_xmapTable = 0;
	if (colorMap && _vm->_game.heversion >= 70) {
		uint32 size = 0;
		const byte *image = static_cast<KlermEngine_v70he *>(_vm)->_wiz->imageResource(colorMap, &size);
		if (!image)
			error("Assertion failed xmapPtr (%s, %d)", __FILE__, __LINE__);
		const WizBlock xmap = Wiz::findResourceData(MKTAG('X', 'M', 'A', 'P'), image, size);
		// A full table has a row of 256 backgrounds for each of 256 colours, so a lookup with any
		// two bytes stays inside it.
		if (!xmap || xmap.size < kXmapSize)
			error("Assertion failed xmap (%s, %d)", __FILE__, __LINE__);
		_xmapTable = xmap.data;
	}
	_loader.loadCostume(costume);
	_akhd = _loader.block(MKTAG('A', 'K', 'H', 'D'));
	_akof = _loader.block(MKTAG('A', 'K', 'O', 'F'));
	_akci = _loader.block(MKTAG('A', 'K', 'C', 'I'));
	_aksq = _loader.block(MKTAG('A', 'K', 'S', 'Q'));
	_akcd = _loader.block(MKTAG('A', 'K', 'C', 'D'));
	_akpl = _loader.block(MKTAG('A', 'K', 'P', 'L'));
	_akct = _loader.block(MKTAG('A', 'K', 'C', 'T'));
	// A header too short for the field gives codec 0, which drawCel refuses.
	_codec = _akhd.has(8, 2) ? READ_LE_UINT16(_akhd.data + 8) : 0;
}

// Fills _akosColors, the table from a cel's colour numbers to screen colours, with one entry for
// each colour of the costume's palette block.
void AkosRenderer::setPalette(const byte *palette) {
	const uint32 n = _akpl.size;
	if (!n)
		return;
	if (n > 256)
		error("akos_setPalette: %d is too many colors", n);
	if (_vm->_game.heversion >= 99 && _hePaletteSel) {
		// The costume's colours through the remap table of the actor's palette.
		const byte *remap = static_cast<KlermEngine_v70he *>(_vm)->wizColorTable(_hePaletteSel);
		for (uint32 i = 0; i < n; i++)
			_akosColors[i] = remap ? remap[_akpl.data[i]] : _akpl.data[i];
	} else {
		// 0xFF in the actor's map means that the costume's own colour stands.
		for (uint32 i = 0; i < n; i++)
			_akosColors[i] = palette[i] == 0xFF ? _akpl.data[i] : palette[i];
	}
	// Applied to the result of the step above, so the actor's own changes go through the room's
	// remap table too.
	if (_vm->_game.heversion == 70) {
		const byte *remap = static_cast<KlermEngine_v70he *>(_vm)->_heRemapTable;
		for (uint32 i = 0; i < n; i++)
			_akosColors[i] = remap[_akosColors[i]];
	}
	// In a costume of 256 colours the map's first entry is also a switch: 0xFF leaves the BOMP
	// cels their own colours, any other value makes drawCodec5 hand this table to drawBomp.
	if (n == 256) {
		if (palette[0] == 0xFF)
			_akosColors[0] = 0xFF;
		else
			_useBompColors = true;
	}
}

void AkosRenderer::setFacing(const Actor *a) {
	// The cel is mirrored for simple direction 0 unless bit 1 of the AKHD flags is set; the
	// actor's mirror flag then reverses the outcome. Needs the header that setCostume found.
	_leftToRight = angleToSimpleDirection(a->_direction) != 0 || (_akhd.has(2, 1) && (_akhd.data[2] & 1));
	if (a->_mirrorFlip)
		_leftToRight = !_leftToRight;
}

const byte *AkosRenderer::maskBuffer() const {
	if (!_zPlane)
		return 0;
	return roomMask(_zPlane);
}

// Gives the pixel to write for a colour over what is already on the screen. Without a shadow map
// the colour comes back as it is.
byte AkosRenderer::shade(byte color, byte background) const {
	switch (_shadowKind) {
	case 1:
		// In kind 1 just the shadow colour is see-through: it is replaced by the background's
		// entry in the map.
		return color == kAkosShadowColor && _shadowMap ? _shadowMap[background] : color;
	case 2:
		error("codec1_spec2");
	case 3:
		// Colours 0 to 7 each have a table of 256 backgrounds: colour 2 over background 50 reads
		// entry 2 * 256 + 50 = 562. The size test keeps this within the palette there is.
		if (color < 8 && _shadowMap && (uint32)color * 256 + background < _vm->_shadowPaletteSize)
			return _shadowMap[color * 256 + background];
		return color;
	default:
		return color;
	}
}

// The rules for bit-packed cels. Unlike shade(), which shows the plain colour for kinds it does
// not know, this one ends in an error.
byte AkosRenderer::shadePacked(byte color, byte background) const {
	switch (_shadowKind) {
	case 0:
		// An HE 70 room's remap table stands in the shadow table's place.
		return _vm->_game.heversion == 70 && _shadowMap ? _shadowMap[color] : color;
	case 1:
	case 3:
		return shade(color, background);
	default:
		error("Unknown shadow mode %d", _shadowKind);
	}
}

// Draws what the limb's current step shows, a cel or a cel list, and moves _limbOffsetX and
// _limbOffsetY for the limbs drawn after it. It changes nothing in the limb's animation, which is
// increaseAnim's work.
byte AkosRenderer::drawLimb(Actor *a, int limb) {
	const LimbAnimState &ls = a->_limbState;
	if (_hideAllLimbs || ls.limbMode[limb] == kLimbInactive || (ls.stoppedLimbs & (1 << limb)))
		return 0;
	// From HE 70 the hidden command mode shows nothing.
	if (_vm->_game.heversion >= 70 && ls.limbMode[limb] == kLimbCommandsHidden)
		return 0;
	const AkosSequence seq(_aksq);
	uint32 pos = ls.stepPos[limb];
	// From HE 90 a shadow comes from the cel lists' conditions alone.
	if (_vm->_game.heversion >= 90)
		_shadowKind = 0;
	uint16 code = seq.code(pos);
	// The HE cel lists of conditions: their indexes into the limb's
	// conditions, then the list itself.
	bool conditions = false;
	if (code == AKC_C021 || code == AKC_C022) {
		const int n = seq.at(pos + 3);
		if (n >= kConditionIndexes)
			error("Assertion failed n < ARRAYSIZE(heCondMaskIndex) (%s, %d)", __FILE__, __LINE__);
		for (int i = 0; i < n; i++)
			_heCondMaskIndex[i] = seq.at(pos + 4 + i);
		code = code == AKC_C021 ? AKC_ComplexChan : AKC_ComplexChan2;
		// The code, the stated length, n and the n indexes come before the list. With n = 3 the
		// indexes are bytes 4 to 6; moving by 5 makes the later pos + 2 land on byte 7, where a
		// plain list has its first byte after the code.
		pos += n + 2;
		conditions = true;
	}
	if (code == AKC_Return || code == AKC_EndSeq)
		return 0;
	if (code != AKC_ComplexChan && code != AKC_ComplexChan2) {
		// A limb may come to rest on this command (the step interpreter
		// lets it): it shows nothing. Any other command fails the cel
		// checks below.
		if (code == AKC_C08E)
			return 0;
		// An AKOF entry takes six bytes, so the cel's number times six must lie within the block.
		if ((code & 0xFFF) * 6 >= _akof.size)
			error("Assertion failed (code & 0xFFF) * 6 < READ_BE_UINT32((const byte *)akof - 4) - 8 (%s, %d)", __FILE__,
			      __LINE__);
		if (code & 0x7000)
			error("Assertion failed (code & 0x7000) == 0 (%s, %d)", __FILE__, __LINE__);
		// A cel of its own also adds the offsets from its info record.
		return drawCel(code, _limbOffsetX, _limbOffsetY, true);
	}
	uint32 p = pos + 2;
	int dx = 0, dy = 0;
	if (code == AKC_ComplexChan2) {
		dx = seq.sword(pos + 2);
		dy = seq.sword(pos + 4);
		p += 4;
	}
	const int count = seq.at(p);
	p++;
	byte result = 0;
	for (int i = 0; i < count; i++) {
		const int x = seq.sword(p), y = seq.sword(p + 2);
		const uint16 cel = seq.code(p + 4);
		p += 4 + seq.codeSize(p + 4);
		const int xo = _limbOffsetX + x, yo = _limbOffsetY + y;
		// The list's final offset is added after the last entry's place is worked out, so it moves
		// later limbs and not this entry. It stands before the condition test, so it holds even
		// when the last entry is hidden.
		if (i == count - 1) {
			_limbOffsetX += dx;
			_limbOffsetY -= dy;
		}
		uint32 shadowBits = 0;
		if (conditions && !conditionHolds(a, limb, i, &shadowBits))
			continue;
		// From HE 99 each entry starts without a shadow, so blending chosen for one does not carry
		// over to the next.
		if (_vm->_game.heversion >= 99)
			_shadowKind = 0;
		if (_vm->_game.heversion >= 90 && _xmapTable && (shadowBits & kXmapShadowBit))
			_shadowKind = kShadowXmap;
		result |= drawCel(cel, xo, yo, false);
	}
	return result;
}

namespace {

// An entry of the condition table: its kind in the top two bits, the
// condition bits below, and from HE 90 three bits of shadow.
enum {
	// With the bits 5, 0x40000005 asks for conditions 0 and 2 together, 0x80000005 for neither of
	// them, and 0x00000005 for at least one.
	kConditionKindShift = 30,
	kConditionAll = 1,
	kConditionNone = 2
};
// The shadow bits lie within the condition bits, so from HE 90 they are removed before the
// conditions are compared.
const uint32 kConditionBits = 0x3FFFFFFF, kConditionShadowBits = 0xE000;

} // End of anonymous namespace

// Tells whether an entry of a conditional list is shown, and from HE 90 hands back its shadow
// bits. A costume without a condition table shows every entry.
bool AkosRenderer::conditionHolds(const Actor *a, int limb, int entry, uint32 *shadowBits) const {
	if (!_akct.data)
		return true;
	// Offset 40 and index 3 give byte 40 + 3 * 4 = 52. Entries beyond the index array use its
	// first index.
	const uint32 at = a->_limbState.conditionTableOffset[limb] + _heCondMaskIndex[entry < kConditionIndexes ? entry : 0] * 4u;
	if (!_akct.has(at, 4)) {
		warning("Costume %d: condition %u lies past its table", _loader._costumeId, at);
		return false;
	}
	uint32 cond = READ_LE_UINT32(_akct.data + at);
	if (cond == 0)
		return true;
	if (_vm->_game.heversion >= 90) {
		*shadowBits = cond & kConditionShadowBits;
		cond &= ~kConditionShadowBits;
		// An entry with shadow bits alone is unconditional. Without this return it would be tested
		// against no bits at all and be hidden.
		if ((cond & kConditionBits) == 0)
			return true;
	}
	const uint32 bits = cond & kConditionBits;
	switch (cond >> kConditionKindShift) {
	case kConditionAll:
		return (a->_heCondMask & bits) == bits;
	case kConditionNone:
		return (a->_heCondMask & bits) == 0;
	default:
		return (a->_heCondMask & bits) != 0;
	}
}

// Looks the cel up in AKOF, takes its size and offsets from AKCI and its pixels from AKCD, and
// passes it to the codec's routine. A cel that does not fit the blocks is reported and left out.
byte AkosRenderer::drawCel(int code, int xo, int yo, bool single) {
	const uint32 entry = (code & 0xFFF) * 6;
	if (!_akof.has(entry, 6)) {
		warning("Costume %d: cel %d lies past its table", _loader._costumeId, code & 0xFFF);
		return 0;
	}
	// An AKOF entry is a four-byte offset into AKCD and a two-byte one into AKCI.
	const uint32 dataOffset = READ_LE_UINT32(_akof.data + entry);
	const uint32 infoOffset = READ_LE_UINT16(_akof.data + entry + 4);
	if (!_akci.has(infoOffset, 12) || !_akcd.has(dataOffset, 0)) {
		warning("Costume %d: cel %d lies past its blocks", _loader._costumeId, code & 0xFFF);
		return 0;
	}
	// Six words: width, height, the cel's x and y, and the move it gives the limbs after it.
	const byte *info = _akci.data + infoOffset;
	_celWidth = READ_LE_UINT16(info);
	_celHeight = READ_LE_UINT16(info + 2);
	// A cel of its own is placed and moves the limbs by its own offsets; a
	// cel list's entry stands where the entry says.
	int x = xo, y = yo;
	if (single) {
		x += (int16)READ_LE_UINT16(info + 4);
		y += (int16)READ_LE_UINT16(info + 6);
		// Added for later limbs; x and y were already taken from the old offsets. The vertical
		// move is subtracted, as drawLimb does with a list's final offset.
		_limbOffsetX += (int16)READ_LE_UINT16(info + 8);
		_limbOffsetY -= (int16)READ_LE_UINT16(info + 10);
	}
	// The decoders read from here and stop at _celEnd, the end of the whole AKCD block, as a cel
	// does not state its packed size.
	_celData = _akcd.data + dataOffset;
	_celEnd = _akcd.data + _akcd.size;
	// The Wiz cels come in cel lists only.
	if (single && _codec == 32)
		error("akos_drawLimb: invalid _codec %d", _codec);
	// Placed after the offsets, so an empty cel can still move the limbs that follow.
	if (_celWidth <= 0 || _celHeight <= 0)
		return 0;
	switch (_codec) {
	case 1:
		return drawCodec1(x, y);
	case 5:
	case 16:
	case 32:
		// Only the run-length cels know their shown pixels: the BOMP and
		// bit-packed cels have no hit test; a Wiz cel finds nothing.
		if (_actorHitMode) {
			if (_codec == 5)
				error("codec5: _actorHitMode not yet implemented");
			else if (_codec == 16)
				error("codec16: _actorHitMode not yet implemented");
			return 0;
		}
		if (_codec == 5)
			drawCodec5(x, y);
		else if (_codec == 16)
			drawCodec16(x, y);
		else
			drawCodec32(x, y);
		return 0;
	default:
		error("akos_drawLimb: invalid _codec %d", _codec);
	}
}

ScaleRamp AkosRenderer::scaleRamp() const {
	// The HE games from 61 scale by the classic costumes' table.
	if (_vm->_game.heversion >= 61)
		return classicScaleRamp();
	ScaleRamp ramp = {kAkosScaleTable.entries, (int)sizeof(kAkosScaleTable.entries), kAkosScaleBase};
	// A game may name a string of its own as the table.
	if (VAR_EXISTS(_vm->VAR_CUSTOMSCALETABLE)) {
		const int n = _vm->VAR(_vm->VAR_CUSTOMSCALETABLE);
		// A string that is out of range or not loaded leaves the built-in table in use. The base
		// stays the same with either table.
		if (n > 0 && n < _vm->_res->num[rtString] && _vm->_res->isResourceLoaded(rtString, n)) {
			ramp.table = _vm->getResourceAddress(rtString, n);
			ramp.size = (int)_vm->getResourceSize(rtString, n);
		}
	}
	return ramp;
}

// The rectangle that drawing may touch. An empty clip rectangle counts as none and gives the whole
// output.
Common::Rect AkosRenderer::drawBounds(bool scaled) const {
	const Common::Rect output(0, 0, _width, _height);
	// From HE 71 an unscaled actor draws within its clip rectangle, never
	// past the output.
	if (_vm->_game.heversion >= 71 && !scaled && _clipRect.left < _clipRect.right && _clipRect.top < _clipRect.bottom) {
		Common::Rect r = _clipRect;
		r.clip(output);
		return r;
	}
	return output;
}

// Draws a run-length cel stored column by column, or in hit-test mode looks for the wanted point
// in it. The result is 0 for nothing drawn, 1 when columns were cut or the scaling skipped some,
// and 2 when the full width fits.
byte AkosRenderer::drawCodec1(int xo, int yo) {
	// Runs of colour and length, by the palette's size.
	byte mask = 15, shift = 4;
	// The more colours, the fewer bits are left for the run: 0x5B is colour 5 and run 11 with 16
	// colours, colour 11 and run 3 with 32, and colour 22 and run 3 with 64.
	if (_akpl.size == 32) {
		mask = 7;
		shift = 3;
	} else if (_akpl.size == 64) {
		mask = 3;
		shift = 2;
	}
	// 255 is full size on either axis.
	const bool scaled = _drawScaleX != 255 || _drawScaleY != 255;
	const ScaleRamp ramp = scaleRamp();
	auto scaleKeeps = [&ramp](int index, byte scale) { return ramp.keeps(index, scale); };
	int x = _drawX, y = _drawY;
	int left, right, top, bottom;
	int skipCount = 0;
	int rampX, rampY;
	if (scaled) {
		const ScaledCel cel = scaleCel(x, y, xo, yo, _celWidth, _celHeight, _drawScaleX, _drawScaleY, _leftToRight, _width,
		                               ramp);
		x = cel.x;
		y = cel.y;
		left = cel.left;
		right = cel.right;
		top = cel.top;
		bottom = cel.bottom;
		skipCount = cel.skipCount;
		rampX = cel.rampX;
		rampY = cel.rampY;
	} else {
		// A mirrored cel is placed by subtracting its offset, and extends to the left of x.
		x = _leftToRight ? x + xo : x - xo;
		y += yo;
		left = _leftToRight ? x : x - _celWidth;
		right = _leftToRight ? x + _celWidth : x;
		top = y;
		bottom = y + _celHeight;
		rampX = rampY = ramp.base;
	}
	const Common::Rect bounds = drawBounds(scaled);

	// The low three bits of the scroll position are taken off the dirty columns alone; the pixels
	// are written without this shift.
	const int xstartShift = _vm->_virtscr[kMainVirtScreen].xstart & 7;
	// A point outside the cel's rectangle settles the hit test at once, and a hit test marks
	// nothing as dirty.
	if (_actorHitMode) {
		if (_actorHitX < left || _actorHitX >= right || _actorHitY < top || _actorHitY >= bottom)
			return 0;
	} else {
		_vm->markRectAsDirty(kMainVirtScreen, left - xstartShift, right - xstartShift, top, bottom, _drawActorNum);
	}
	if (top >= bounds.bottom || bottom <= bounds.top || left >= bounds.right || right <= bounds.left)
		return 0;

	// The run reader, bounded by the costume's cel data.
	const byte *src = _celData;
	// Kept outside the readers because a run may cross from one column into the next, and from the
	// skipped columns into the first one drawn.
	int repLen = 0;
	byte repColor = 0;
	auto nextRun = [&]() {
		const byte b = src < _celEnd ? *src++ : 0;
		repColor = b >> shift;
		repLen = b & mask;
		// A run of 0 means that the length did not fit and stands in the next byte.
		if (!repLen)
			repLen = src < _celEnd ? *src++ : 0;
	};
	// The cel has no index of its columns, so those cut off have to be read to be passed: 3
	// columns of a cel 40 high are 120 pixels. What is left of the last run stays for the drawing.
	auto skipColumns = [&](int columns) {
		int count = columns * _celHeight;
		while (count > 0 && (repLen || src < _celEnd)) {
			if (!repLen)
				nextRun();
			const int take = MIN(repLen, count);
			repLen -= take;
			count -= take;
		}
	};

	byte result = 1;
	// The number of columns still to be worked through, the current one included.
	int skipWidth = _celWidth;
	const int xStep = _leftToRight ? 1 : -1;
	if (_leftToRight) {
		int skip = scaled ? skipCount : bounds.left - x;
		if (skip > 0) {
			skipWidth -= skip;
			skipColumns(skip);
			x = bounds.left;
		} else {
			// Nothing is cut on the side where drawing starts, so the far side is checked: columns
			// beyond it are simply not reached.
			skip = right - bounds.right;
			if (skip <= 0)
				result = 2;
			else
				skipWidth -= skip;
		}
	} else {
		// The 1 is there because a mirrored cel's first column lies at right itself. With right
		// 322 and a bound of 320, columns 322, 321 and 320 are cut, 3 in all, and drawing starts
		// at 319.
		int skip = scaled ? skipCount : right - bounds.right + 1;
		if (skip > 0) {
			skipWidth -= skip;
			skipColumns(skip);
			x = bounds.right - 1;
		} else {
			skip = (bounds.left - 1) - left;
			if (skip <= 0)
				result = 2;
			else
				skipWidth -= skip;
		}
	}
	if (skipWidth <= 0 || _celHeight <= 0)
		return 0;
	// Clipped to the bounds, so that the extent covers just rows that can have been drawn.
	_extentTop = MIN<int32>(_extentTop, CLIP<int>(top, bounds.top, bounds.bottom));
	_extentBottom = MAX<int32>(_extentBottom, CLIP<int>(bottom, bounds.top, bounds.bottom));

	// From HE 90 the blending shadow takes the colour table.
	const bool xmapShadow = _shadowKind == kShadowXmap && _vm->_game.heversion >= 90 && _xmapTable;
	const byte *maskBase = maskBuffer();
	const byte *end = maskEnd(maskBase);
	const int startY = y;
	// Counts the rows of the cel still to read in this column, whereas curY counts the rows shown;
	// when the scale drops rows the two part ways.
	int height = _celHeight;
	int curY = startY, indexY = rampY;
	// A column the scale leaves out is read but not drawn.
	bool columnKept = scaleKeeps(rampX, _drawScaleX);
	// Guards runs that never end: no more than the cel's pixels are read.
	uint32 budget = (uint32)_celWidth * (uint32)_celHeight;
	for (;;) {
		if (!repLen) {
			if (src >= _celEnd)
				return result;
			nextRun();
			// Both length bytes were 0; the next run is tried, and the end of the data ends the
			// loop.
			if (!repLen)
				continue;
		}
		while (repLen > 0) {
			repLen--;
			if (budget-- == 0)
				return result;
			// A row the scale drops uses up its pixel without moving curY, so the rows kept close
			// up without a gap.
			const bool keepRow = scaleKeeps(indexY, _drawScaleY);
			if (_drawScaleY != 255)
				indexY++;
			if (keepRow) {
				// maskedAt is asked just for points that pass this test, and a pixel outside is
				// still counted as read.
				bool masked = curY < bounds.top || curY >= bounds.bottom || x < 0 || x >= bounds.right;
				if (!masked)
					masked = maskedAt(maskBase, end, x, curY);
				if (_actorHitMode) {
					// The scenery in front does not hide the actor from a hit.
					if (repColor && columnKept && x == _actorHitX && curY == _actorHitY) {
						_actorHitFound = true;
						return result;
					}
				} else if (repColor && !masked && columnKept) {
					// The shading needs what is already on the screen, so the pixel is read before
					// it is replaced.
					byte *dst = _pixels + curY * _pitch + x;
					*dst = xmapShadow ? _xmapTable[_akosColors[repColor] * 256 + *dst] : shade(_akosColors[repColor], *dst);
				}
				curY++;
			}
			if (--height == 0) {
				if (--skipWidth == 0)
					return result;
				height = _celHeight;
				curY = startY;
				indexY = rampY;
				// The screen column moves only after a column that was shown; a dropped one is
				// drawn over by its successor.
				if (columnKept) {
					x += xStep;
					if (x < bounds.left || x >= bounds.right)
						return result;
				}
				// The table position moves with every column of the cel, shown or not, and in the
				// drawing direction.
				rampX += xStep;
				columnKept = scaleKeeps(rampX, _drawScaleX);
			}
		}
	}
}

void AkosRenderer::drawCodec5(int xo, int yo) {
	const int x = _leftToRight ? _drawX + xo : _drawX - xo - _celWidth + 1;
	const int top = _drawY + yo;
	const int left = _leftToRight ? x - 1 : x;
	const int xstartShift = _vm->_virtscr[kMainVirtScreen].xstart & 7;
	_vm->markRectAsDirty(kMainVirtScreen, left - xstartShift, left + _celWidth - xstartShift, top, top + _celHeight,
	                     _drawActorNum);
	// Used for the extent and to leave early when nothing is on the output; drawBomp gets the
	// unclipped place along with the size of the target.
	Common::Rect r(left, top, left + _celWidth, top + _celHeight);
	r.clip(Common::Rect(_width, _height));
	if (r.isEmpty())
		return;
	_extentTop = MIN<int32>(_extentTop, r.top);
	_extentBottom = MAX<int32>(_extentBottom, r.bottom);
	BompDrawParams p;
	memset(&p, 0, sizeof(p));
	p.dst = _pixels;
	p.dstWidth = (uint16)_width;
	p.dstHeight = (uint16)_height;
	p.dstPitch = (uint16)_pitch;
	p.x = x;
	p.y = top;
	p.src = _celData;
	p.srcSize = (uint32)(_celEnd - _celData);
	p.srcWidth = _celWidth;
	p.srcHeight = _celHeight;
	// Cels of this codec are drawn at full size whatever the actor's scale.
	p.scaleX = p.scaleY = 255;
	p.maskPtr = maskBuffer();
	p.maskPitch = _numStrips;
	p.shadowMode = _shadowKind;
	p.shadowPalette = _vm->_shadowPalette;
	// Null leaves the cel its own colours; see setPalette for when the table is used.
	p.actorPalette = _useBompColors ? _akosColors : 0;
	p.mirror = !_leftToRight;
	drawBomp(p);
	_useBompColors = false;
}

namespace {

// The bit-packed rows of codec 16: a colour, then per pixel a code of 1,
// 2 + shift or 2 + 3 (+ 8) bits, least significant first.
struct PackedReader {
	const byte *data, *end;
	bool repeat;
	int repeatCount;
	byte mask, shift, color;
	// The unread bits, the next one lowest; count tells how many of them are valid.
	uint32 bits;
	int count;

	// The header is one byte for the bits of a colour and one for the first pixel's colour; the
	// next two bytes fill the bit buffer.
	void init(const byte *d, const byte *e) {
		data = d;
		end = e;
		repeat = false;
		repeatCount = 0;
		// A colour has 8 bits at the most, whatever a bad cel says.
		shift = MIN<byte>(next(), 8);
		mask = (byte)((1 << shift) - 1);
		color = next();
		bits = next();
		bits |= next() << 8;
		count = 16;
	}
	// Past the data this gives 0 bits, which decode reads as the same colour again, so a short cel
	// is filled out and the loop still ends.
	byte next() { return data < end ? *data++ : 0; }
	// Tops the buffer up to more than 8 bits. A code and its change take up to five of them, which
	// is why decode refills once more before it reads a whole colour or count.
	void refill() {
		if (count <= 8) {
			bits |= (uint32)next() << count;
			count += 8;
		}
	}
	void consume(int n) {
		bits >>= n;
		count -= n;
	}
	// n pixels into buffer (moving by dir), or skipped without one.
	void decode(byte *buffer, int n, int dir) {
		// A pixel is written before the code after it is read: each code settles the colour of the
		// next pixel. Without a buffer the same bits are used up, which keeps the stream in step.
		while (n-- > 0) {
			if (buffer) {
				*buffer = color;
				buffer += dir;
			}
			// No code is read during a repeat, and the colour stays.
			if (repeat) {
				if (--repeatCount <= 0)
					repeat = false;
				continue;
			}
			refill();
			// A 0 bit keeps the colour. The bits 1 and 0 announce a new colour of shift bits, and
			// two 1 bits a three-bit change.
			if (!(bits & 1)) {
				consume(1);
			} else if ((bits & 3) == 1) {
				consume(2);
				refill();
				color = (byte)(bits & 0xFF) & mask;
				consume(shift);
				refill();
			} else {
				consume(2);
				const int t = bits & 7;
				consume(3);
				// The change is t - 4, from -4 to 3: t = 6 adds 2 and t = 1 takes 3 away. No
				// change would need no such code, so 4 marks a repeat.
				if (t != 4) {
					color = (byte)(color + t - 4);
				} else {
					repeat = true;
					refill();
					// One less than the byte, as the pixel at which the repeat ends is written too
					// before it reads a code. A byte of 5 gives five more pixels of the colour.
					repeatCount = (int)(bits & 0xFF) - 1;
					consume(8);
					refill();
					if (repeatCount <= 0)
						repeat = false;
				}
			}
		}
	}
};

} // End of anonymous namespace

void AkosRenderer::drawCodec32(int xo, int yo) {
	// The cel is a run-length image of the HE games: cut to the output, the
	// source rectangle moved with it.
	int left = _leftToRight ? _drawX + xo : _drawX - xo - _celWidth + 1;
	int top = _drawY + yo;
	int right = left + _celWidth, bottom = top + _celHeight;
	int srcLeft = 0, srcTop = 0, srcRight = _celWidth, srcBottom = _celHeight;
	const Common::Rect limits = drawBounds(false);
	// A cel at -10 with the bound at 0 starts with its column 10.
	if (left < limits.left) {
		srcLeft += limits.left - left;
		left = limits.left;
	}
	if (top < limits.top) {
		srcTop += limits.top - top;
		top = limits.top;
	}
	if (right > limits.right) {
		srcRight -= right - limits.right;
		right = limits.right;
	}
	if (bottom > limits.bottom) {
		srcBottom -= bottom - limits.bottom;
		bottom = limits.bottom;
	}
	if (right < left || bottom < top || srcRight < srcLeft || srcBottom < srcTop)
		return;
	const int xstartShift = _vm->_virtscr[kMainVirtScreen].xstart & 7;
	_vm->markRectAsDirty(kMainVirtScreen, left - xstartShift, right - xstartShift, top, bottom, _drawActorNum);
	_extentTop = MIN<int32>(_extentTop, top);
	_extentBottom = MAX<int32>(_extentBottom, bottom);
	const Common::Rect src(srcLeft, srcTop, srcRight, srcBottom);
	// From HE 99 the cel's colours go through the screen palette's remap
	// table.
	const byte *table = _vm->_game.heversion >= 99 ? static_cast<KlermEngine_v70he *>(_vm)->wizColorTable(1) : 0;
	// The blending table comes first; the remap table is used for cels drawn without it.
	if (_shadowKind == kShadowXmap && _xmapTable)
		Wiz::decompressWizImageXmap(_pixels + top * _pitch + left, _pitch, _celData, (uint32)(_celEnd - _celData), src,
		                            0, _xmapTable);
	else if (table)
		Wiz::decompressWizImagePal(_pixels + top * _pitch + left, _pitch, _celData, (uint32)(_celEnd - _celData), src, 0,
		                           table);
	else
		Wiz::decompressWizImage(_pixels + top * _pitch + left, _pitch, _celData, (uint32)(_celEnd - _celData), src, 0);
}

void AkosRenderer::drawCodec16(int xo, int yo) {
	// Compared with the decoded pixel. From HE 61 it is the first colour of the actor's table, so
	// setPalette must have run for this actor.
	const byte transparent = _vm->_game.heversion >= 61 ? _akosColors[0] : 255;
	int left = _leftToRight ? _drawX + xo : _drawX - xo - _celWidth + 1;
	int top = _drawY + yo;
	int right = left + _celWidth, bottom = top + _celHeight;
	const int xstartShift = _vm->_virtscr[kMainVirtScreen].xstart & 7;
	_vm->markRectAsDirty(kMainVirtScreen, left - xstartShift, right - xstartShift, top, bottom, _drawActorNum);
	// The first and last column and row of the cel that are shown, both ends included, at first as
	// if it were not mirrored.
	int skipX = 0, skipY = 0, lastColumn = _celWidth - 1, lastRow = _celHeight - 1;
	const Common::Rect limits = drawBounds(false);
	if (left < limits.left) {
		skipX = limits.left - left;
		left = limits.left;
	}
	if (right > limits.right) {
		lastColumn -= right - limits.right;
		right = limits.right;
	}
	if (top < limits.top) {
		skipY = limits.top - top;
		top = limits.top;
	}
	if (bottom > limits.bottom) {
		lastRow -= bottom - limits.bottom;
		bottom = limits.bottom;
	}
	if (left >= right || top >= bottom)
		return;
	_extentTop = MIN<int32>(_extentTop, top);
	_extentBottom = MAX<int32>(_extentBottom, bottom);
	int dir = 1, column = left;
	if (!_leftToRight) {
		dir = -1;
		// Mirroring swaps the cut sides. For a width of 20 with 3 columns cut at the left of the
		// screen and 2 at the right, skipX goes from 3 to 2 and lastColumn from 17 to 16; 15
		// columns remain either way.
		const int mirroredSkip = _celWidth - 1 - lastColumn;
		lastColumn = _celWidth - 1 - skipX;
		skipX = mirroredSkip;
		column = right - 1;
	}
	const int rows = ABS(lastRow - skipY) + 1;
	int columns = ABS(lastColumn - skipX) + 1;
	if (!(rows > 0))
		error("Assertion failed t_height > 0");
	if (!(columns > 0))
		error("Assertion failed t_width > 0");
	// The rows cut at the top and the cut start of the first shown row, as pixels, since the
	// packed stream can be read just from its beginning.
	const int skipBefore = skipX + skipY * _celWidth;
	// The cut end of one row and the cut start of the next follow each other in the stream, so one
	// skip after each row covers both.
	int skipAfter = _celWidth - columns;
	// The row buffer holds 336 pixels: a wider row is drawn that wide, the
	// rest decoded as skipped.
	if (columns > kRowBufferSize) {
		skipAfter += columns - kRowBufferSize;
		columns = kRowBufferSize;
	}

	PackedReader reader;
	reader.init(_celData, _celEnd);
	if (skipBefore)
		reader.decode(0, skipBefore, 1);
	const byte *maskBase = maskBuffer();
	const byte *end = maskEnd(maskBase);
	for (int row = 0; row < rows; row++) {
		// A mirrored row is written into the buffer from its end backwards and read back the same
		// way, while the target runs left from the last column.
		byte *line = dir > 0 ? _rowBuffer : _rowBuffer + columns - 1;
		reader.decode(line, columns, dir);
		byte *dst = _pixels + (top + row) * _pitch + column;
		const byte *src = dir > 0 ? _rowBuffer : _rowBuffer + columns - 1;
		for (int i = 0; i < columns; i++) {
			const int px = column + i * dir;
			byte c = *src;
			src += dir;
			// A pixel behind the scenery is treated as a transparent one and leaves the screen as
			// it is.
			if (maskedAt(maskBase, end, px, top + row))
				c = transparent;
			if (c != transparent)
				dst[i * dir] = shadePacked(c, dst[i * dir]);
		}
		if (skipAfter)
			reader.decode(0, skipAfter, 1);
	}
}

// The actor's colours from the costume's own.

void Actor::remapActorPalette(int r, int g, int b, int threshold) {
	// Anything missing, be it the actor in this room, its costume or one of the two blocks, leaves
	// the colour map as it was.
	if (!inCurrentRoom()) {
		debugChannelMessage(kDebugActors, "Actor::remapActorPalette: Actor %d not in current room", _actorNum);
		return;
	}
	const byte *akos = _vm->getResourceAddress(rtCostume, _costumeNum);
	if (!akos) {
		debugChannelMessage(kDebugActors, "Actor::remapActorPalette: Can't remap actor %d, costume %d not found", _actorNum,
		             _costumeNum);
		return;
	}
	const byte *akpl = _vm->findResourceData(MKTAG('A', 'K', 'P', 'L'), akos);
	if (!akpl) {
		debugChannelMessage(kDebugActors,
		             "Actor::remapActorPalette: Can't remap actor %d, costume %d doesn't contain an AKPL block", _actorNum,
		             _costumeNum);
		return;
	}
	const byte *rgbs = _vm->findResourceData(MKTAG('R', 'G', 'B', 'S'), akos);
	if (!rgbs) {
		debugChannelMessage(kDebugActors, "Actor::remapActorPalette: Can't remap actor %d costume %d doesn't contain an RGB block",
		             _actorNum, _costumeNum);
		return;
	}
	// One AKPL entry a colour, three RGBS bytes each; the shorter block
	// bounds both.
	const int entries = MIN(_vm->getResourceDataSize(akpl), _vm->getResourceDataSize(rgbs) / 3);
	for (int i = 0; i < entries && i < 256; i++) {
		// With a shadow kind set, entries whose own colour is 15 or less keep their mapping.
		if (_shadowKind && akpl[i] <= 15)
			continue;
		const byte *rgb = rgbs + i * 3;
		// The factors are in 256ths: 256 keeps a component, and 128 turns 200 into 100. The map is
		// indexed by the position in the costume's palette, not by the screen colour.
		_colorMap[i] = (byte)_vm->remapPaletteColor(rgb[0] * r / 256, rgb[1] * g / 256, rgb[2] * b / 256, threshold);
	}
}

} // End of namespace Klerm
