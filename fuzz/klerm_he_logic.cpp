// The logic modules of the later HE games over arbitrary operations and
// arguments: a run of calls to one module, each with an operation, a count
// and the arguments, on an engine whose shape array exists. The funshop's
// fatal "laws of physics" error and an array index out of bounds are right
// answers; a crash, a sanitizer report (a 32-bit overflow among them) or a
// hang is not.
//
// Input: a byte choosing the module; then records: a big-endian word (below
// 0x8000 an index into the module's operations, else an operation number of
// its own), a byte with the argument count (which may be more or less than
// the operation reads, or negative), and that many big-endian 32-bit values.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_logic -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/he/logic_he.h"
#include "engines/klerm/klerm.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/support/byte_writer.h"

namespace {

// The shape array's variable. The games' selector variable is the same
// one, so that the selector names the array; here it is a variable of its
// own, so that every input's shape operations reach the shape.
const int kArrayVar = 116;
const int kSelectorVar = 201;
const int kCalls = 64;

const int kOperations[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1010, 1022, 1023, 1024, 1100,
                           1101, 1102, 1103, 1110, 1120, 1130, 1140, 1500, 1555, 8221968, 0,    -1};
const int kNumOperations = sizeof(kOperations) / sizeof(kOperations[0]);

Klerm::LogicHE *makeModule(int which, Klerm::KlermEngine_v90he *e) {
	switch (which % 5) {
	case 0:
		return new Klerm::LogicHErace(e);
	case 1:
		return new Klerm::LogicHEfunshop(e);
	case 2:
		return new Klerm::LogicHEfootball(e);
	case 3:
		return new Klerm::LogicHEsoccer(e);
	default:
		return new Klerm::LogicHE(e);
	}
}

struct Record {
	int op;
	// The count passed: the arguments' number, or a negative one with none.
	int count;
	std::vector<int32> args;
};

struct SeedCall {
	int op;
	std::vector<int32> args;
};

std::vector<uint8_t> seed(int module, const std::vector<SeedCall> &calls) {
	ByteWriter w;
	w.u8((byte)module);
	for (const SeedCall &r : calls) {
		int index = -1;
		for (int i = 0; i < kNumOperations; i++) {
			if (kOperations[i] == r.op)
				index = i;
		}
		w.be16(index >= 0 ? (uint16)index : (uint16)(0x8000 | (r.op & 0x7FFF)));
		w.u8((byte)r.args.size());
		for (int32 v : r.args)
			w.be32((uint32)v);
	}
	return w.bytes();
}

void writeSeeds(const char *dir) {
	KlermFuzz::writeSeed(dir, "race",
	                     seed(0, {{1100, {0, 100, 0, 0, 45, 0, 320, 200, 64, 40, 1}},
	                              {1120, {10, 100, 10}},
	                              {1101, {0, 90, 0}},
	                              {1102, {1, 2, 3}},
	                              {1110, {}},
	                              {1130, {30, 10, 20}},
	                              {1140, {3, -4, 0, 1}},
	                              {1003, {1, 0, 0}},
	                              {1004, {2, 0}},
	                              {1103, {5, 0, 7}}}));
	KlermFuzz::writeSeed(dir, "funshop", seed(1, {{1005, {1, 50, 0}}, {1004, {1, 90}}, {1004, {1, 33}}}));
	KlermFuzz::writeSeed(dir, "football",
	                     seed(2, {{1004, {2, 1, 10, 12, 21, 20, 3, 4}},
	                              {1006, {100, 200, 0}},
	                              {1007, {0, 1000, 100}},
	                              {1010, {60, 590}},
	                              {1022, {0, 0, 0, 3, 4, 0, 2}},
	                              {1023, {0, 0, 10, 10, 0, 0, 5}},
	                              {1024, {}},
	                              {8221968, {0, 0, 519}},
	                              {4242, {1}}}));
	KlermFuzz::writeSeed(dir, "soccer", seed(3, {{1001, {10, 1}}, {1002, {3}}, {1004, {0, 0, 5, 1, 1, 5, 1, 1}}}));
	KlermFuzz::writeSeed(dir, "base", seed(4, {{2001, {1, 2, 3}}}));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput in(data, size);
	const int module = in.frontByte();
	std::vector<Record> records;
	while (in.remaining_bytes() >= 3 && (int)records.size() < kCalls) {
		const uint16 code = in.frontBE16();
		Record r;
		r.op = code & 0x8000 ? code & 0x7FFF : kOperations[code % kNumOperations];
		r.count = (int8)in.frontByte();
		while ((int)r.args.size() < r.count && in.remaining_bytes() >= 4) {
			const std::vector<byte> b = in.front(4);
			r.args.push_back((int32)((uint32)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]));
		}
		if (r.count >= 0)
			r.count = (int)r.args.size();
		records.push_back(r);
	}
	return KlermFuzz::runInReusedChild(data, size, [&] {
		HEImageRig rig(98);
		Klerm::KlermEngine_v90he *e = (Klerm::KlermEngine_v90he *)rig.e.get();
		e->VAR_U32_ARRAY_UNK = kSelectorVar;
		e->defineArray(kArrayVar, Klerm::KlermEngine_v72he::kHEDwordArray, 0, 0, 0, 527);
		for (int i = 0; i < 8; i++)
			e->writeArray(kArrayVar, 0, 519 + i, (i == 2 || i == 4 || i == 5 || i == 7) ? 10 : 0);
		Klerm::LogicHE *logic = makeModule(module, e);
		for (Record &r : records)
			logic->dispatch(r.op, r.count, r.args.empty() ? nullptr : r.args.data());
		delete logic;
	});
}
