/*
 * Builds slot files and name lists byte by byte, independently of the game's own saving code, and
 * moves whole files through a save-file manager.
 */
#include "test/engines/sword1/save_writer.h"

#include "common/savefile.h"
#include "test/support/byte_writer.h"

#include <memory>

namespace Sword1Fixture {

Bytes saveGameBytes(const SaveGame &save) {
	ByteWriter w;
	for (uint16 c : save.sectionCounts)
		w.le16(c);
	for (uint32 v : save.scriptVars)
		w.le32(v);
	for (int32 v : save.player)
		w.le32((uint32)v);
	return w.bytes();
}

Bytes slotListBytes(const std::vector<std::string> &names) {
	ByteWriter w;
	// Two names "a" and "b" give a, 10, b, 255; an empty list gives no bytes at all, not even the
	// 255.
	for (size_t i = 0; i < names.size(); i++) {
		w.raw(names[i].data(), names[i].size());
		w.u8(i + 1 < names.size() ? 10 : 255);
	}
	return w.bytes();
}

Bytes loadSaveFile(Common::SaveFileManager &saves, const char *name) {
	std::unique_ptr<Common::InSaveFile> in(saves.openForLoading(name));
	Bytes bytes;
	byte b;
	// A null stream skips the loop, so an absent file and an empty one both give no bytes.
	while (in && in->read(&b, 1) == 1)
		bytes.push_back(b);
	return bytes;
}

void storeSaveFile(Common::SaveFileManager &saves, const char *name, const Bytes &bytes) {
	std::unique_ptr<Common::OutSaveFile> out(saves.openForSaving(name));
	out->write(bytes.data(), (uint32)bytes.size());
	out->finalize();
}

} // End of namespace Sword1Fixture
