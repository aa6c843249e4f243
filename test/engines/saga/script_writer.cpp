#include "test/engines/saga/script_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

enum { kModuleHeaderSize = 10 };

void put16(ByteWriter &w, unsigned v, bool bigEndian) {
	if (bigEndian)
		w.be16(v);
	else
		w.le16(v);
}

} // End of anonymous namespace

Bytes moduleTableBytes(const std::vector<ModuleRow> &modules, int entrySize, bool bigEndian, byte filler) {
	ByteWriter w;
	for (const ModuleRow &m : modules) {
		put16(w, m.codeResource, bigEndian);
		put16(w, m.textResource, bigEndian);
		put16(w, m.voiceResource, bigEndian);
		for (int i = 6; i < entrySize; ++i)
			w.u8(filler);
	}
	return w.bytes();
}

Bytes moduleCodeBytes(const ModuleCodeSpec &module, bool bigEndian) {
	ByteWriter w;
	const unsigned tableOffset = kModuleHeaderSize + (unsigned)module.code.size();
	put16(w, (unsigned)module.entryOffsets.size(), bigEndian);
	put16(w, 0, bigEndian);
	put16(w, tableOffset, bigEndian);
	put16(w, 0, bigEndian);
	put16(w, module.staticBytes, bigEndian);
	w.raw(module.code);
	for (uint16 offset : module.entryOffsets) {
		put16(w, kModuleHeaderSize + offset, bigEndian);
		put16(w, kModuleHeaderSize + offset, bigEndian);
	}
	return w.bytes();
}

Bytes voiceTableBytes(const std::vector<uint16> &voices, bool bigEndian) {
	ByteWriter w;
	for (uint16 v : voices)
		put16(w, v, bigEndian);
	return w.bytes();
}

} // End of namespace SagaFixture
