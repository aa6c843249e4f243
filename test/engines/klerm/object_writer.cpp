/*
 * Serializes an Object into the two nested blocks a room keeps for it, one with header, verb code
 * and name, the other with image header and pictures. Each part is gathered in a ByteWriter and
 * wrapped by block() once complete, then joined into the outer block. The version picks the
 * layout, and both functions need the same one: from version 7 the code block leaves out position
 * and size, relying on the image block to carry them.
 */
#include "test/engines/klerm/object_writer.h"

#include "test/engines/klerm/bomp_writer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

#include <stdio.h>

#include <string>

namespace KlermTest {

std::vector<byte> objectCodeBlock(const Object &object, int version) {
	ByteWriter cdhd;
	if (version >= 7) {
		// The position and size are the image header's.
		cdhd.le32(0).le16(object.number).u8(object.parent).u8(object.parentState);
	} else if (version >= 6) {
		cdhd.le16(object.number).le16(object.x).le16(object.y).le16(object.width).le16(object.height);
		cdhd.u8(object.parentState).u8(object.parent).le16(0).le16(0).u8(object.facing);
	} else {
		// Position and size are cut to whole units of 8 in one byte each, so x = 64 is stored as 8
		// and x = 70 also as 8. The walk-to point stays in pixels.
		cdhd.le16(object.number).u8(object.x / 8).u8(object.y / 8).u8(object.width / 8).u8(object.height / 8);
		cdhd.u8(object.parentState).u8(object.parent).le16(object.walkX).le16(object.walkY).u8(object.facing);
	}

	// The verb table: entries of verb and offset from the VERB block's
	// start, a 0, then the code. Version 8 has 32-bit pairs of verb (-1
	// for any) and offset from the table's start.
	ByteWriter table, code;
	if (version == 8) {
		// Eight bytes per entry plus the 4-byte terminator: with two verbs the first code lies at
		// 20.
		const uint32 first = 8 * (uint32)object.verbs.size() + 4;
		for (const auto &v : object.verbs) {
			table.le32(v.first == 0xFF ? 0xFFFFFFFFu : (uint32)v.first).le32(first + (uint32)code.size());
			code.raw(v.second);
		}
		table.le32(0).raw(code.bytes());
	} else {
		// The leading 8 is the block's own header, which these offsets count. Two verbs give 8 + 6
		// + 1 = 15 for the first code; if that is 10 bytes long, the second starts at 25.
		const uint32 first = 8 + 3 * (uint32)object.verbs.size() + 1;
		for (const auto &v : object.verbs) {
			table.u8(v.first).le16(first + (uint32)code.size());
			code.raw(v.second);
		}
		table.u8(0).raw(code.bytes());
	}

	std::vector<byte> name(object.name.begin(), object.name.end());
	name.push_back(0);
	ByteWriter w;
	w.raw(block("CDHD", cdhd.bytes())).raw(block("VERB", table.bytes())).raw(block("OBNA", name));
	return block("OBCD", w.bytes());
}

std::vector<byte> objectImageBlock(const Object &object, int version) {
	ByteWriter imhd;
	const int count = (int)object.images.size();
	// The later versions find the walk-to point of each state as a hot
	// spot from the object's corner.
	if (version == 8) {
		// The object is known by its name in the index.
		imhd.text(("object" + std::to_string(object.number)).c_str(), 40).le32(800).le32(count);
		imhd.le32(object.x).le32(object.y).le32(object.width).le32(object.height).le32(object.facing);
		// One pair per image, matching the count written above. A walk-to point left of or above
		// the corner gives a negative difference.
		for (int i = 0; i < count; i++)
			imhd.le32(object.walkX - object.x).le32(object.walkY - object.y);
		std::vector<std::vector<byte>> images;
		for (const Picture &image : object.images)
			images.push_back(object.blast ? v8BompBlock(image) : v8ImageBlock(image, object.planes));
		ByteWriter w;
		w.raw(block("IMHD", imhd.bytes())).raw(v8ImageTable(images));
		return block("OBIM", w.bytes());
	}
	if (version == 7) {
		imhd.le32(700).le16(object.number).le16(count).le16(object.x).le16(object.y).le16(object.width);
		imhd.le16(object.height).fill(0, 3).u8(object.facing).le16(0);
	} else {
		imhd.le16(object.number).le16(count).le16(0).le16(object.imageFlags).le16(object.x).le16(object.y);
		imhd.le16(object.width).le16(object.height).le16(0);
	}
	for (int i = 0; i < count; i++)
		imhd.le16(object.walkX - object.x).le16(object.walkY - object.y);
	ByteWriter w;
	w.raw(block("IMHD", imhd.bytes()));
	for (size_t i = 0; i < object.images.size(); i++) {
		char tag[5];
		// States count from 1 in hexadecimal: the tenth image is tagged "IM0A". Four characters
		// and the terminator fill the buffer.
		snprintf(tag, sizeof(tag), "IM%02X", (unsigned)i + 1);
		if (object.blast) {
			w.raw(block(tag, bompBlock(object.images[i])));
		} else if (object.wiz) {
			std::vector<byte> bmap = {8};
			const std::vector<byte> rows = wizRows(object.images[i], object.wizTransparent);
			bmap.insert(bmap.end(), rows.begin(), rows.end());
			w.raw(block(tag, block("BMAP", bmap)));
		} else
			w.raw(imageBlock(tag, object.images[i], object.planes));
	}
	return block("OBIM", w.bytes());
}

// The size comes from the picture, so header and image agree; everything else keeps its default.
Object pictureObject(int number, int x, int y, const Picture &image) {
	Object o;
	o.number = number;
	o.x = x;
	o.y = y;
	o.width = image.width;
	o.height = image.height;
	o.images = {image};
	return o;
}

} // End of namespace KlermTest
