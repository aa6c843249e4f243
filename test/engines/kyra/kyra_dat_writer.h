#ifndef TEST_ENGINES_KYRA_KYRA_DAT_WRITER_H
#define TEST_ENGINES_KYRA_KYRA_DAT_WRITER_H

// The first game's static-resource file: a PAK of tables followed by the
// MD5 of everything before it.
//
//   KyraDatWriter dat;                          // INDEX version 17, game 0
//   dat.index(17, 0, 0x1 | 0x10);              // or other values
//   dat.strings("ITEMLIST.ENG", { "Apple", "Pear" });
//   dat.rooms("ROOM-TABLE.ROOM", { { 3, 1, 2, 0xFFFF, 4 } });
//   game.writeFile("KYRA.DAT", dat.bytes());
//
// Member names take the version suffix as the caller writes it
// ("INDEX.CD"); index() writes "INDEX" plus the suffix given.

#include "common/types.h"

#include <string>
#include <vector>

#include "test/engines/kyra/pak_writer.h"

class KyraDatWriter {
public:
	struct RoomRow {
		byte nameIndex;
		uint16 north, east, south, west;
	};
	struct ShapeRow {
		// In the file's order.
		byte imageIndex, x, y, w, h, xOffset, yOffset;
	};

	KyraDatWriter();

	// Replaces the default INDEX (version 17, game 0, PC floppy English).
	KyraDatWriter &index(uint32 version, uint32 gameNumber, uint32 features, const std::string &suffix = "");
	KyraDatWriter &noIndex();
	KyraDatWriter &strings(const std::string &member, const std::vector<std::string> &list);
	KyraDatWriter &rooms(const std::string &member, const std::vector<RoomRow> &list);
	KyraDatWriter &shapes(const std::string &member, const std::vector<ShapeRow> &list);
	KyraDatWriter &raw(const std::string &member, const std::vector<byte> &data);

	// The archive and its digest; corruptDigest flips a bit of the digest.
	std::vector<byte> bytes(bool corruptDigest = false) const;

private:
	std::vector<byte> _index;
	std::string _indexName;
	PakWriter _members;
};

#endif
