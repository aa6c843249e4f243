// The Cine script machine and its file loaders over arbitrary bytes: the
// first byte picks the game (its lowest bit: Operation Stealth's table),
// the rest is read as a global script file, a relation file, an object
// file and a message file (from a part bundle), then as byte code run for
// a few frames with the frame composition. Nothing may read or write out of
// bounds, and no run may hang.
//
// The games end with a fatal error on some bad operands (an undefined
// label, an unknown variable kind, a resource of no known type, an overlay
// of an object past the table, ...); the unit tests cover those. So that
// the fuzzer spends its time on byte code that plays, every label is
// defined ahead of the input, and inputs with the opcodes whose operands
// are most often fatal, or a jump beyond the 50 labels, are not run; the
// rest runs in a child process (fuzz/fork_kit.h, one child plays input
// after input), where a fatal error that slips through is a right answer,
// not a finding.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/cine/msg.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/rel.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

namespace {

// Opcodes whose operands can make the game end: object parameters,
// variable kinds, label removal, script numbers, data names and ranges,
// resources by type and background slots.
const int kFatalOpcodes[] = {
	0x00, 0x01, 0x02, 0x03, 0x06, 0x09, 0x0E, 0x0F, 0x25, 0x31, 0x3B, 0x3D, 0x3F, 0x41, 0x5A,
	0x8F, 0x90, 0x91, 0x9D
};

// Jumps whose label byte comes first, and the loop whose label is second.
const int kJumpOpcodes[] = { 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89 };
const int kLoopOpcode = 0x26;

const int kRunCut = 5000;

// The overlay list has no length of its own, and a script adding overlays
// in a loop makes every later addition, removal and composed frame walk it
// (an input took 16 s so when runs were cut later). Once it is this long
// the input has shown what it does with it: stepping on only costs time.
const int kOverlayCut = 4000;

bool overlayListLong() {
	int n = 0;
	for (const Cine::OverlayEntry *node = Cine::overlayList.next; node; node = node->next)
		if (++n > kOverlayCut)
			return true;
	return false;
}

bool jumpBeyondLabels(const std::vector<byte> &code, uint16 pos) {
	const int op = code[pos] - 1;
	size_t at = 0;
	for (int j : kJumpOpcodes)
		if (j == op)
			at = pos + 1;
	if (op == kLoopOpcode)
		at = pos + 2;
	return at && at < code.size() && code[at] >= Cine::NUM_MAX_SCRIPT;
}

bool fatalOpcode(int op) {
	for (int f : kFatalOpcodes)
		if (f == op)
			return true;
	return false;
}

// Walks the instructions from the start as the interpreter would; false
// when one of them could be fatal.
bool runnable(const std::vector<byte> &code) {
	uint16 pos = 0;
	while (pos < code.size()) {
		const byte b = code[pos];
		if (b >= 1 && b <= Cine::opcodeCount && (fatalOpcode(b - 1) || jumpBeyondLabels(code, pos)))
			return false;
		pos = Cine::instructionEnd(code.data(), (uint16)code.size(), pos);
	}
	return true;
}

// The counts of the loaders' tables are the game's word: keep them in.
std::vector<byte> withCount(const uint8_t *data, size_t size, int max) {
	std::vector<byte> out(data, data + size);
	if (out.size() >= 2) {
		const int count = (out[0] << 8) | out[1];
		if (count > max) {
			out[0] = 0;
			out[1] = (byte)(count % (max + 1));
		}
	}
	return out;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The rig's own system: its quit returns, so a fatal error in the child
	// ends the child with its exit code instead of a trap.
	static CineFixture::Rig *rig = new CineFixture::Rig(Cine::GType_FW, Common::kPlatformAmiga, Common::EN_ANY, 0);
	if (size < 1 || size > 4000)
		return 0;
	// A run that does not yield is cut after 100,000 instructions: an
	// input's loop ran them in every frame, most of the time of all inputs
	// (with a warning each where its opcodes were undefined). A script of
	// the input's at most 4,000 bytes runs through whole within kRunCut,
	// and a loop still goes round many times.
	Cine::instructionsPerRun = kRunCut;
	// Both games share the engine's tables; only the release differs. The
	// Operation Stealth demo searches its two bundles for what the loaded
	// one lacks: they are there, and empty.
	static bool demoBundles = [] {
		for (const char *name : { "DEMO_OS", "SDSONS" })
			rig->game->writeFile(name, CineFixture::bundleBytes(CineFixture::Bundle()));
		return true;
	}();
	(void)demoBundles;
	// The child plays the later inputs by calling this again: it gets them
	// whole.
	const uint8_t *const input = data;
	const size_t inputSize = size;
	const bool os = (data[0] & 1) != 0;
	rig->description.gameType = os ? Cine::GType_OS : Cine::GType_FW;
	rig->description.features = os ? Cine::GFeature_Demo : 0;
	Cine::selectOpcodeTable();
	++data;
	--size;

	CineFixture::Bundle part;
	part.entries = {
		CineFixture::plainEntry("F.PRC", withCount(data, size, Cine::NUM_MAX_SCRIPT)),
		CineFixture::plainEntry("F.REL", withCount(data, size, Cine::NUM_MAX_REL)),
		CineFixture::plainEntry("F.OBJ", withCount(data, size, Cine::NUM_MAX_OBJECT)),
		CineFixture::plainEntry("F.MSG", withCount(data, size, Cine::NUM_MAX_MESSAGE)),
	};
	writeFileAnew(*rig->game, "FUZZPART", CineFixture::bundleBytes(part));
	Cine::loadPart("FUZZPART");
	if (size >= 2) {
		Cine::loadPrc("F.PRC");
		Cine::loadRel("F.REL");
		Cine::loadObject("F.OBJ");
		Cine::loadMsg("F.MSG");
	}

	// Every label defined ahead of the input, so that no jump is fatal.
	std::vector<byte> code;
	for (int label = 0; label < Cine::NUM_MAX_SCRIPT; ++label) {
		code.push_back(0x1D + 1);
		code.push_back((byte)label);
	}
	code.insert(code.end(), data, data + size);
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	Cine::freeOverlayList();
	Cine::resetSeqList();
	bool relationsRunnable = true;
	for (int i = 0; i < Cine::NUM_MAX_REL && relationsRunnable; ++i) {
		const Cine::RelObjectScript &r = Cine::relTable[i];
		if (r.data)
			relationsRunnable = runnable(std::vector<byte>(r.data, r.data + r.size));
	}
	if (runnable(code) && relationsRunnable) {
		ForkFuzz::runInReusedChild(1, [&] {
			rig->system->setQuitHook(ForkFuzz::publishCounters);
			CineFixture::installGlobalScript(0, code);
			Cine::addGlobalScript(0);
			for (int frame = 0; frame < 3 && !overlayListLong(); ++frame) {
				Cine::processSeqList();
				Cine::runObjectScripts();
				Cine::runGlobalScripts();
				if (overlayListLong())
					break;
				Cine::composeFrame();
			}
			fuzzCheck(Cine::selectedObjectCount <= Cine::kMaxSelectedObjects);
		}, input, inputSize);
	}
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	Cine::freeOverlayList();
	Cine::freeBgIncrustList();
	Cine::resetSeqList();
	Cine::waitForClick = 0;
	Cine::exitRequested = 0;
	return 0;
}
