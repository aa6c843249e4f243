/*
 * Gathers the sub-files' data first, so every offset is known before the header and directory are
 * written around it.
 */
#include "test/engines/klerm/container_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

std::vector<byte> containerFile(const ContainerFiles &files, uint32 extraDirBytes) {
	ByteWriter data;
	std::vector<uint32> offsets;
	for (auto &f : files) {
		// Offsets count from the container's start, header included: files of 5 and 3 bytes get 8
		// and 13.
		offsets.push_back(8 + (uint32)data.size());
		data.raw(f.second);
	}
	ByteWriter w;
	uint32 dirOffset = 8 + (uint32)data.size();
	w.be32(dirOffset).be32((uint32)files.size() * 40 + extraDirBytes).raw(data.bytes());
	for (size_t i = 0; i < files.size(); i++)
		w.be32(offsets[i]).be32((uint32)files[i].second.size()).text(files[i].first.c_str(), 32);
	w.fill(0, extraDirBytes);
	return w.bytes();
}

std::vector<byte> gameContainer(const Game &game, const std::string &fileStem) {
	std::vector<byte> index = indexFile(game);
	std::vector<byte> disk = diskFile(game);
	// Scrambling comes before packing, so the container's own header and directory stay
	// unscrambled.
	scramble(index);
	scramble(disk);
	return containerFile({{fileStem + ".000", index}, {fileStem + ".001", disk}});
}

} // End of namespace KlermTest
