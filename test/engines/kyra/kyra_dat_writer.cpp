/*
 * Builds a KYRA.DAT in memory, with its numbers big-endian. The table methods write their list
 * behind a 32-bit count and add it to the archive at once, while the index waits in its own fields
 * until bytes() adds it as the last member. So index() and noIndex() can come anywhere in the
 * chain, and the last of them wins.
 */
#include "test/engines/kyra/kyra_dat_writer.h"

#include "common/md5.h"
#include "test/support/byte_writer.h"

KyraDatWriter::KyraDatWriter() {
	index(17, 0, 0x1 | 0x10);
}

KyraDatWriter &KyraDatWriter::index(uint32 version, uint32 gameNumber, uint32 features, const std::string &suffix) {
	ByteWriter w;
	w.be32(version).be32(gameNumber).be32(features);
	_index = w.bytes();
	_indexName = "INDEX" + suffix;
	return *this;
}

KyraDatWriter &KyraDatWriter::noIndex() {
	_index.clear();
	_indexName.clear();
	return *this;
}

KyraDatWriter &KyraDatWriter::strings(const std::string &member, const std::vector<std::string> &list) {
	ByteWriter w;
	w.be32((uint32)list.size());
	for (const std::string &s : list)
		w.tag(s.c_str()).u8(0);
	_members.add(member, w.bytes());
	return *this;
}

KyraDatWriter &KyraDatWriter::rooms(const std::string &member, const std::vector<RoomRow> &list) {
	ByteWriter w;
	w.be32((uint32)list.size());
	// A row is 9 bytes, so two rooms make a member of 4 + 2 * 9 = 22 bytes.
	for (const RoomRow &r : list)
		w.u8(r.nameIndex).be16(r.north).be16(r.east).be16(r.south).be16(r.west);
	_members.add(member, w.bytes());
	return *this;
}

KyraDatWriter &KyraDatWriter::shapes(const std::string &member, const std::vector<ShapeRow> &list) {
	ByteWriter w;
	w.be32((uint32)list.size());
	for (const ShapeRow &s : list)
		w.u8(s.imageIndex).u8(s.x).u8(s.y).u8(s.w).u8(s.h).u8(s.xOffset).u8(s.yOffset);
	_members.add(member, w.bytes());
	return *this;
}

KyraDatWriter &KyraDatWriter::raw(const std::string &member, const std::vector<byte> &data) {
	_members.add(member, data);
	return *this;
}

std::vector<byte> KyraDatWriter::bytes(bool corruptDigest) const {
	// Works on a copy, so a second call does not add the index twice.
	PakWriter all = _members;
	if (!_indexName.empty())
		all.add(_indexName, _index);
	std::vector<byte> file = all.bytes();
	Common::md5_context context;
	Common::md5_init(&context);
	// The digest covers the archive alone, so it is taken before the 16 bytes are appended.
	Common::md5_update(&context, file.data(), (uint32)file.size());
	uint8 digest[16];
	Common::md5_final(&context, digest);
	if (corruptDigest)
		digest[0] ^= 1;
	file.insert(file.end(), digest, digest + 16);
	return file;
}
