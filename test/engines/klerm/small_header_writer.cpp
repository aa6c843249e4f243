/*
 * Builds a small game in memory from the inside out and writes it to a directory: boxes, images,
 * code and scripts become byte vectors, these are wrapped into rooms, and the rooms into files.
 * Each position is taken from the size of what has been written so far, so the order of the writes
 * is part of the format. The index starts with its resources marked absent and is filled in as the
 * rooms are laid out, which is why its file comes last.
 */
#include "test/engines/klerm/small_header_writer.h"

#include "test/engines/klerm/old_index_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <stdio.h>

namespace KlermTest {

std::vector<byte> smallBlock(const char *tag, const std::vector<byte> &data) {
	return oldBlock(tag, data);
}

namespace {

// An image: the strip table, the planes after it, a length of 0 ending them.
std::vector<byte> imageWithPlanes(const SmallHeaderGame &game, const Picture &pic, const std::vector<MaskPlane> &planes) {
	ByteWriter w;
	w.raw(smallHeaderStrips(pic, game.sixteenColors));
	for (const MaskPlane &p : planes)
		w.raw(smallHeaderPlane(p));
	w.le16(0);
	return w.bytes();
}

std::vector<byte> boxData(const SmallHeaderGame &game, const SmallHeaderRoom &room) {
	ByteWriter w;
	// A box takes 18 bytes, eight 16-bit coordinates with mask and flags, or 20 in version 4 with
	// the scale. The matrix follows the last box with no length of its own, so only the count
	// tells where it starts.
	w.u8(room.boxes.size());
	for (const Box &b : room.boxes) {
		w.le16(b.ul.x).le16(b.ul.y).le16(b.ur.x).le16(b.ur.y).le16(b.lr.x).le16(b.lr.y).le16(b.ll.x).le16(b.ll.y);
		w.u8(b.mask).u8(b.flags);
		if (game.version == 4)
			w.le16(b.scale);
	}
	w.raw(room.matrix);
	return w.bytes();
}

std::vector<byte> codeBlock(const SmallHeaderObject &o) {
	ByteWriter cd;
	// Size and tag are put in by smallBlock: the offsets count from the
	// block's start all the same.
	cd.le16(o.number).u8(0).u8(o.x / 8).u8((o.y / 8) | (o.parentState ? 0x80 : 0)).u8(o.width / 8).u8(o.parent);
	// The last byte shares height and facing, so the height loses its low three bits: 37 with
	// facing 2 gives 32 | 2 = 34.
	cd.le16(o.walkX).le16(o.walkY).u8((o.height & 0xF8) | (o.facing & 7));
	// The 6 header bytes and 12 bytes of fields make 18 bytes before this call, and 19 is one
	// more; oldBundleRoom passes 17 after its 16. A field added above has to move this number too.
	objectVerbsAndName(cd, 19, true, o.name, o.verbs);
	return smallBlock("OC", cd.bytes());
}

} // End of anonymous namespace

std::vector<byte> smallHeaderRoomBlock(const SmallHeaderGame &game, const SmallHeaderRoom &room) {
	ByteWriter w;
	ByteWriter hd;
	hd.le16(room.picture.width).le16(room.picture.height).le16(room.objects.size());
	w.raw(smallBlock("HD", hd.bytes()));
	if (!room.boxes.empty())
		w.raw(smallBlock("BX", boxData(game, room)));
	if (!room.palette.empty()) {
		// Its length first: in bytes, but in colours in the 256-colour version 3.
		ByteWriter pa;
		// A palette of 768 bytes gets the length 256 with old256 set and 768 otherwise.
		pa.le16(game.old256 ? room.palette.size() / 3 : room.palette.size()).raw(room.palette);
		w.raw(smallBlock("PA", pa.bytes()));
	}
	w.raw(smallBlock("BM", imageWithPlanes(game, room.picture, room.planes)));
	for (const SmallHeaderObject &o : room.objects) {
		ByteWriter oi;
		// An object whose image has width 0 gets a picture made from its own size, so that each
		// object still has an "OI" block.
		oi.le16(o.number).raw(imageWithPlanes(game, o.image.width ? o.image : Picture(o.width, o.height), {}));
		w.raw(smallBlock("OI", oi.bytes()));
	}
	for (const SmallHeaderObject &o : room.objects)
		w.raw(codeBlock(o));
	// emptyExit wins over exitCode; without it, missing code becomes the single byte 0xA0.
	w.raw(smallBlock("EX", room.emptyExit ? std::vector<byte>() : room.exitCode.empty() ? std::vector<byte>{0xA0} : room.exitCode));
	w.raw(smallBlock("EN", room.entryCode.empty() ? std::vector<byte>{0xA0} : room.entryCode));
	for (const auto &ls : room.localScripts) {
		std::vector<byte> data(1, (byte)ls.first);
		data.reserve(ls.second.size() + 1);
		data.insert(data.end(), ls.second.begin(), ls.second.end());
		w.raw(smallBlock("LS", data));
	}
	return smallBlock("RO", w.bytes());
}

std::vector<byte> oldBundleRoom(const SmallHeaderGame &game, const SmallHeaderRoom &room) {
	const size_t n = room.objects.size();
	// The fixed header written at the end: 20 bytes up to the filled zeros, then 9 from the object
	// count to the entry offset.
	const size_t tableAt = 29;
	// The object table, the two skipped lists (empty), the local scripts.
	const size_t localsAt = tableAt + 4 * n;
	// Three bytes for each local script, its number and a 16-bit offset, and the 0 that ends the
	// list. With 2 objects and 1 script the locals start at 29 + 8 = 37 and the boxes at 41.
	const size_t boxesAt = localsAt + 3 * room.localScripts.size() + 1;
	ByteWriter boxes;
	boxes.u8(room.boxes.size());
	for (const Box &b : room.boxes)
		boxes.le16(b.ul.x).le16(b.ul.y).le16(b.ur.x).le16(b.ur.y).le16(b.lr.x).le16(b.lr.y).le16(b.ll.x).le16(b.ll.y).u8(b.mask).u8(b.flags);
	boxes.raw(room.matrix);
	// The matrix ends where the picture starts.
	const size_t imageAt = boxesAt + boxes.size();
	ByteWriter body;
	body.raw(smallHeaderStrips(room.picture, true));
	// Offsets count from the start of the room, so each is noted before its bytes are appended.
	const size_t exitAt = imageAt + body.size();
	body.raw(room.exitCode.empty() ? std::vector<byte>{0xA0} : room.exitCode);
	const size_t entryAt = imageAt + body.size();
	body.raw(room.entryCode.empty() ? std::vector<byte>{0xA0} : room.entryCode);
	std::vector<size_t> localAt;
	for (const auto &ls : room.localScripts) {
		localAt.push_back(imageAt + body.size());
		body.raw(ls.second);
	}
	std::vector<size_t> codeAt;
	for (const SmallHeaderObject &o : room.objects) {
		codeAt.push_back(imageAt + body.size());
		// The code block: 16-bit size, two bytes, then the fields of the
		// small-header layout two bytes earlier.
		ByteWriter cd;
		cd.le16(0).le16(0).le16(o.number).u8(0).u8(o.x / 8).u8((o.y / 8) | (o.parentState ? 0x80 : 0));
		cd.u8(o.width / 8).u8(o.parent).le16(o.walkX).le16(o.walkY).u8((o.height & 0xF8) | (o.facing & 7));
		objectVerbsAndName(cd, 17, true, o.name, o.verbs);
		std::vector<byte> &bytes = cd.bytes();
		patchOldBlockSize(bytes);
		body.raw(bytes);
	}
	(void)game;
	ByteWriter w;
	const size_t size = imageAt + body.size();
	w.le16(size).le16(0).le16(room.picture.width).le16(room.picture.height).le16(0).le16(imageAt).fill(0, 8);
	// Without boxes the offset is 0, though their count byte is still written and counted in
	// imageAt.
	w.u8(n).le16(room.boxes.empty() ? 0 : boxesAt).u8(0).u8(0).le16(exitAt).le16(entryAt);
	// Each object's image is the room's picture.
	for (size_t i = 0; i < n; i++)
		w.le16(imageAt);
	for (size_t i = 0; i < n; i++)
		w.le16(codeAt[i]);
	for (size_t i = 0; i < room.localScripts.size(); i++)
		w.u8(room.localScripts[i].first).le16(localAt[i]);
	w.u8(0);
	w.raw(boxes.bytes());
	w.raw(body.bytes());
	return w.bytes();
}

void writeSmallHeaderGame(const TempDir &dir, const SmallHeaderGame &game) {
	OldIndex index;
	index.objects.assign(game.numGlobalObjects, {15, 0, 0});
	index.rooms.assign(game.numRooms, 0);
	const uint32 absent = game.oldBundle ? 0xFFFF : 0xFFFFFFFF;
	// Resources without data keep this marker. The numbers of scripts, sounds and rooms index
	// these tables directly, so they must stay below the game's counts.
	index.costumes.assign(game.numCostumes, {0, absent});
	index.scripts.assign(game.numScripts, {0, absent});
	index.sounds.assign(game.numSounds, {0, absent});

	// The charset file: version 4's count is its size less 11 and its
	// resource the bytes after the count; version 3's a 16-bit size.
	const std::vector<byte> block = charsetBlock(game.charset);
	if (game.version == 4) {
		ByteWriter c;
		const std::vector<byte> data(block.begin() + 8 + 4, block.end());
		// A charset block of 100 bytes leaves 88 after its first 12, and the count is 77.
		c.le32(data.size() - 11).raw(data);
		dir.writeFile("901.LFL", c.bytes());
	} else {
		const std::vector<byte> data = v3CharsetResource(game.charset);
		ByteWriter c;
		c.le16(data.size()).raw(data);
		dir.writeFile("98.LFL", c.bytes());
		dir.writeFile("99.LFL", c.bytes());
	}

	if (game.version == 4) {
		// Every room on disk 1.
		index.roomDisks.assign(game.numRooms, 1);
		// The records of the rooms: size, "LF", room number, the room, its scripts.
		std::vector<std::vector<byte>> records;
		for (const SmallHeaderRoom &room : game.rooms) {
			ByteWriter body;
			body.le16(room.number);
			// Script offsets count from the room block, not from the record: after a room block of
			// 500 bytes the first script is at 500, although the room number precedes both.
			const size_t roomAt = body.size();
			body.raw(smallHeaderRoomBlock(game, room));
			for (const SmallHeaderScript &s : game.scripts) {
				if (s.room != room.number)
					continue;
				index.scripts[s.number] = {room.number, (uint32)(body.size() - roomAt)};
				body.raw(smallBlock("SC", s.code));
			}
			index.rooms[room.number] = 0;
			records.push_back(smallBlock("LF", body.bytes()));
		}
		ByteWriter fo;
		fo.u8(game.rooms.size());
		// The first record follows the "LE" header, the "FO" header, the count byte and 5 bytes
		// per room: with two rooms at 6 + 6 + 1 + 10 = 23.
		size_t at = 6 + 6 + 1 + 5 * game.rooms.size();
		for (size_t i = 0; i < game.rooms.size(); i++) {
			fo.u8(game.rooms[i].number).le32(at);
			at += records[i].size();
		}
		ByteWriter le;
		le.raw(smallBlock("FO", fo.bytes()));
		for (const std::vector<byte> &r : records)
			le.raw(r);
		dir.writeFile("DISK01.LEC", scrambled(smallBlock("LE", le.bytes()), 0x69));
		std::vector<byte> idx = blockIndex(index);
		dir.writeFile("000.LFL", idx);
		return;
	}

	if (game.oldBundle)
		index.rooms.assign(game.numRooms, 0xFFFF);
	for (const SmallHeaderRoom &room : game.rooms) {
		ByteWriter file;
		file.raw(game.oldBundle ? oldBundleRoom(game, room) : smallHeaderRoomBlock(game, room));
		for (const SmallHeaderScript &s : game.scripts) {
			if (s.room != room.number)
				continue;
			// In version 3 offsets count from the start of the room's file, before scrambling,
			// which leaves positions as they are.
			index.scripts[s.number] = {room.number, (uint32)file.size()};
			if (game.oldBundle)
				file.le16(s.code.size() + 4).u8('S').u8('C').raw(s.code);
			else
				file.raw(smallBlock("SC", s.code));
		}
		for (const SmallHeaderSound &s : game.sounds) {
			if (s.room != room.number)
				continue;
			index.sounds[s.number] = {room.number, (uint32)file.size()};
			file.raw(s.block);
		}
		index.rooms[room.number] = 0;
		char name[16];
		// Room 5 becomes "05.LFL". Rooms 0, 98 and 99 would take the names of the index and the
		// charset files.
		snprintf(name, sizeof(name), "%02d.LFL", room.number);
		dir.writeFile(name, game.old256 ? file.bytes() : scrambled(file.bytes(), 0xFF));
	}
	std::vector<byte> idx = game.oldBundle ? oldBundleIndex(index) : blockIndex(index);
	dir.writeFile("00.LFL", game.old256 ? idx : scrambled(idx, 0xFF));
}

} // End of namespace KlermTest
