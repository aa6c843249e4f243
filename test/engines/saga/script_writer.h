#ifndef TEST_ENGINES_SAGA_SCRIPT_WRITER_H
#define TEST_ENGINES_SAGA_SCRIPT_WRITER_H

// Writers of the Saga script modules: the module table (game resources),
// each module's code with its entry points, and its voice table (both in
// the script file).
//
//   Bytes table = moduleTableBytes({ { 0, 1, 0 } }, 22, false);  // code 0, strings 1, no voices
//   ModuleCodeSpec code;
//   code.code = { 0x01, 0x02 };
//   code.entryOffsets = { 0 };           // into code.code
//   Bytes module = moduleCodeBytes(code, false);

#include "test/engines/saga/resource_writer.h"

#include <vector>

namespace SagaFixture {

struct ModuleRow {
	uint16 codeResource;
	uint16 textResource;
	uint16 voiceResource;  // 0: none
};

// entrySize 22 or 16; the bytes after the three numbers hold filler.
Bytes moduleTableBytes(const std::vector<ModuleRow> &modules, int entrySize, bool bigEndian, byte filler = 0);

struct ModuleCodeSpec {
	uint16 staticBytes = 0;
	Bytes code;
	std::vector<uint16> entryOffsets;  // into code
};

// The ten header bytes, the code, then the entry table (each entry named by
// its own code).
Bytes moduleCodeBytes(const ModuleCodeSpec &module, bool bigEndian);

Bytes voiceTableBytes(const std::vector<uint16> &voices, bool bigEndian);

} // End of namespace SagaFixture

#endif
