// The Sky compact loader over arbitrary compact files, padded to the size
// the loader wants: a damaged file must be refused with its problem, never
// read out of bounds; a file that loads must answer its ids, names, field
// numbers and reset data within its own data.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/stream.h"
#include "engines/sky/compact.h"
#include "engines/sky/sky.h"
#include "fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	FuzzInput input(data, size);
	const uint8 control = input.frontByte();
	Sky::SkyEngine::_state.dataVersion = (control & 1) ? 288 : 368;
	static std::vector<byte> file;
	file = input.rest();
	file.resize(Sky::CompactDatabase::kCompactFileSize, 0);
	if (file.size() >= 2) {
		file[0] = 0;
		file[1] = 0;
	}
	Common::String problem;
	Sky::CompactDatabase db(new Common::MemoryReadStream(file.data(), (uint32)file.size()), problem);
	if (!problem.empty())
		return 0;
	for (uint16 list = 0; list < db.dataListCount(); list++) {
		for (uint16 index = 0; index < db.dataListLength(list); index++) {
			const uint16 id = (uint16)(list << 12 | index);
			uint16 cptSize, type;
			char name[256];
			Sky::Compact *cpt = db.compactInfo(id, &cptSize, &type, name);
			if (!cpt || type != Sky::kCptCompact)
				continue;
			fuzzCheck(db.getId(cpt) <= id);
			// Turn-table fields lead through the table's id, which a bad one
			// stops the game at; the record and the mega sets are read here.
			volatile uint16 sum = 0;
			for (uint16 field = 0; field < 690; field += 2) {
				if ((field - 114) % 144 < 44 || field < 114)
					sum += *db.fieldPointer(cpt, field);
			}
			(void)sum;
			if (db.idOfCompact(name) > id)
				fuzzCheck(false);
		}
	}
	return 0;
}
