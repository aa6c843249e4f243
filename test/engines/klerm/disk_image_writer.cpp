#include "test/engines/klerm/disk_image_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

namespace KlermTest {

namespace {

struct Counts {
	int objects, rooms, costumes, scripts, sounds;
};

const Counts kManiac = {256, 55, 25, 160, 70};
const Counts kZak = {775, 59, 38, 155, 127};

// A 35-track image of each kind.
const size_t kC64ImageSize = 683 * 256;
const size_t kAppleImageSize = 35 * 16 * 256;
const size_t kAppleDisk1Offset = 142080;
const size_t kAppleDisk2Offset = 143104;

void place(std::vector<byte> &image, size_t at, const std::vector<byte> &bytes) {
	if (image.size() < at + bytes.size())
		image.resize(at + bytes.size());
	memcpy(image.data() + at, bytes.data(), bytes.size());
}

} // End of anonymous namespace

size_t diskSectorOffset(const DiskGame &game, int track, int sector) {
	if (game.platform == Common::kPlatformApple2GS)
		return (size_t)(16 * track + sector) * 256;
	size_t first = 0;
	for (int t = 1; t < track; t++)
		first += t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
	return (first + sector) * 256;
}

DiskImages diskImages(const DiskGame &game) {
	const bool apple = game.platform == Common::kPlatformApple2GS;
	const Counts &c = game.zak ? kZak : kManiac;
	DiskImages images;
	images.disk1.assign(apple ? kAppleImageSize : kC64ImageSize, 0);
	images.disk2.assign(images.disk1.size(), 0);

	ByteWriter dir;
	dir.le16(0x0A31);
	for (int i = 0; i < c.objects; i++)
		dir.u8(i < (int)game.objects.size() ? game.objects[i] : 0);
	for (int i = 0; i < c.rooms; i++)
		dir.u8(game.rooms.count(i) ? game.rooms.at(i).disk : 1);
	for (int i = 0; i < c.rooms; i++) {
		const bool has = game.rooms.count(i) != 0;
		dir.u8(has ? game.rooms.at(i).sector : 0).u8(has ? game.rooms.at(i).track : 1);
	}
	const int counts[3] = {c.costumes, c.scripts, c.sounds};
	for (int k = 0; k < 3; k++) {
		for (int i = 0; i < counts[k]; i++)
			dir.u8(k == 1 && game.scripts.count(i) ? game.scripts.at(i).first : 0);
		for (int i = 0; i < counts[k]; i++)
			dir.le16(k == 1 && game.scripts.count(i) ? game.scripts.at(i).second : 0);
	}
	place(images.disk1, apple ? kAppleDisk1Offset : 0, dir.bytes());
	ByteWriter sig2;
	sig2.le16(apple ? 0x0032 : 0x0132);
	place(images.disk2, apple ? kAppleDisk2Offset : 0, sig2.bytes());

	for (auto &r : game.rooms) {
		ByteWriter blocks;
		for (auto &b : r.second.blocks)
			blocks.le16((unsigned)b.size() + 2).raw(b);
		std::vector<byte> &image = (r.second.disk == 2 || r.second.disk == '2') ? images.disk2 : images.disk1;
		place(image, diskSectorOffset(game, r.second.track, r.second.sector), blocks.bytes());
	}
	return images;
}

} // End of namespace KlermTest
