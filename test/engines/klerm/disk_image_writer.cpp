/*
 * Lays out a pair of floppy images in memory from a DiskGame. diskImagesInto zeroes both, writes
 * the directory, then puts each room's blocks where diskSectorOffset says. v0DiskGame builds such
 * a DiskGame from a V2Game and picks tracks and sectors by the same sectorsOnTrack geometry, so
 * consecutive rooms don't overlap. The directory goes in before the rooms, so a room placed on its
 * sectors overwrites it.
 */
#include "test/engines/klerm/disk_image_writer.h"

#include "test/engines/klerm/old_game_writer.h"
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

// Grows the image when the bytes run past its end and never shrinks it, so an image can end up
// larger than its nominal size.
void place(std::vector<byte> &image, size_t at, const std::vector<byte> &bytes) {
	if (image.size() < at + bytes.size())
		image.resize(at + bytes.size());
	memcpy(image.data() + at, bytes.data(), bytes.size());
}

int sectorsOnTrack(int platform, int track) {
	if (platform == Common::kPlatformApple2GS)
		return 16;
	return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

} // End of anonymous namespace

// Apple tracks count from 0, C64 tracks from 1: track 2, sector 0 is 32 * 256 = 8192 on the former
// and 21 * 256 = 5376 on the latter.
size_t diskSectorOffset(const DiskGame &game, int track, int sector) {
	if (game.platform == Common::kPlatformApple2GS)
		return (size_t)(16 * track + sector) * 256;
	size_t first = 0;
	for (int t = 1; t < track; t++)
		first += sectorsOnTrack(game.platform, t);
	return (first + sector) * 256;
}

DiskImages diskImages(const DiskGame &game) {
	DiskImages images;
	diskImagesInto(game, images);
	return images;
}

void diskImagesInto(const DiskGame &game, DiskImages &images) {
	const bool apple = game.platform == Common::kPlatformApple2GS;
	const Counts &c = game.zak ? kZak : kManiac;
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
		// Sector first, then track.
		dir.u8(has ? game.rooms.at(i).sector : 0).u8(has ? game.rooms.at(i).track : 1);
	}
	const int counts[3] = {c.costumes, c.scripts, c.sounds};
	for (int k = 0; k < 3; k++) {
		static const std::map<int, std::pair<byte, uint16>> kNone;
		// Sounds get no entries from the game: each is written as room 0 at missingOffset.
		const std::map<int, std::pair<byte, uint16>> &given = k == 0 ? game.costumes : k == 1 ? game.scripts : kNone;
		// Two separate arrays, all the room bytes and then all the offsets, not pairs.
		for (int i = 0; i < counts[k]; i++)
			dir.u8(given.count(i) ? given.at(i).first : 0);
		for (int i = 0; i < counts[k]; i++)
			dir.le16(given.count(i) ? given.at(i).second : game.missingOffset);
	}
	place(images.disk1, apple ? kAppleDisk1Offset : 0, dir.bytes());
	ByteWriter sig2;
	sig2.le16(apple ? 0x0032 : 0x0132);
	place(images.disk2, apple ? kAppleDisk2Offset : 0, sig2.bytes());

	for (auto &r : game.rooms) {
		ByteWriter blocks;
		// The stored length counts its own two bytes: a block of 3 bytes gets 5.
		for (auto &b : r.second.blocks)
			blocks.le16((unsigned)b.size() + 2).raw(b);
		std::vector<byte> &image = (r.second.disk == 2 || r.second.disk == '2') ? images.disk2 : images.disk1;
		place(image, diskSectorOffset(game, r.second.track, r.second.sector), blocks.bytes());
	}
}

DiskGame v0DiskGame(const V2Game &game, int platform) {
	DiskGame disk;
	disk.platform = platform;
	disk.missingOffset = 0xFFFF;
	const Counts &c = kManiac;
	disk.objects.assign(c.objects, 0x0F);
	for (const V2GlobalObject &o : game.objects) {
		// Owner in the low four bits, state in the high ones: owner 3 with state 2 gives 0x23.
		if (o.number < c.objects)
			disk.objects[o.number] = (byte)((o.owner & 0x0F) | (o.state << 4));
	}
	// The C64 directory starts at track 1, sector 0, so rooms begin a track later.
	int track = 2, sector = 0;
	for (const V2Room &room : game.rooms) {
		std::vector<std::pair<int, uint32>> offsets;
		std::vector<byte> file = v2RoomFile(game, room, &offsets);
		for (const auto &o : offsets)
			disk.scripts[o.first] = {(byte)room.number, (uint16)o.second};
		for (const V2Costume &costume : game.costumes) {
			if (costume.room != room.number)
				continue;
			// The size before the append is the costume's offset in the room file.
			disk.costumes[costume.number] = {(byte)room.number, (uint16)file.size()};
			file.insert(file.end(), costume.bytes.begin(), costume.bytes.end());
		}
		DiskRoom &r = disk.rooms[room.number];
		r = {1, (byte)track, (byte)sector, {}};
		// Splits the file by its length words, costumes included, and drops them; diskImagesInto
		// writes them back, so the offsets taken above still hold.
		for (size_t at = 0; at + 2 <= file.size();) {
			const size_t len = file[at] | file[at + 1] << 8;
			r.blocks.push_back(std::vector<byte>(file.begin() + at + 2, file.begin() + at + len));
			at += len;
		}
		// Empty blocks up to the count the game reads of each room.
		for (int i = 0; i < 20; i++)
			r.blocks.push_back({0, 0});
		// The next room on the next free sector.
		size_t sectors = (file.size() + 20 * 4 + 255) / 256;
		// Each empty block takes 4 bytes with its length. A file of 1000 bytes needs 1080, so 5
		// sectors.
		while (sectors--) {
			if (++sector == sectorsOnTrack(platform, track)) {
				sector = 0;
				track++;
			}
		}
	}
	return disk;
}

} // End of namespace KlermTest
