/*
 * Builds the archive in one pass over the members: local headers and data go to one string while
 * the matching central directory entries collect in another, which is appended after the last
 * member and closed by the end record.
 */
#include "test/support/zip_writer.h"

#include <zlib.h>

#include "common/types.h"

std::string zipOfStoredMembers(const std::vector<std::pair<std::string, std::string> > &members) {
	std::string out, directory;
	auto le16 = [](std::string &s, uint32 v) { s += (char)(v & 0xFF); s += (char)((v >> 8) & 0xFF); };
	auto le32 = [&](std::string &s, uint32 v) { le16(s, v & 0xFFFF); le16(s, v >> 16); };
	for (const auto &e : members) {
		const uint32 crc = crc32(0, reinterpret_cast<const Bytef *>(e.second.data()), e.second.size());
		// Taken before the local header is written, as the directory entry must point at its first
		// byte: after a first member "a" of 5 bytes, 30 + 1 + 5 = 36.
		const uint32 offset = out.size();
		le32(out, 0x04034b50); le16(out, 10); le16(out, 0); le16(out, 0); le16(out, 0); le16(out, 0);
		le32(out, crc); le32(out, e.second.size()); le32(out, e.second.size());
		le16(out, e.first.size()); le16(out, 0);
		out += e.first + e.second;
		le32(directory, 0x02014b50); le16(directory, 20); le16(directory, 10); le16(directory, 0);
		le16(directory, 0); le16(directory, 0); le16(directory, 0);
		le32(directory, crc); le32(directory, e.second.size()); le32(directory, e.second.size());
		le16(directory, e.first.size()); le16(directory, 0); le16(directory, 0); le16(directory, 0);
		le16(directory, 0); le32(directory, 0); le32(directory, offset);
		directory += e.first;
	}
	// The end record needs the directory's start, so read it before appending.
	const uint32 directoryOffset = out.size();
	out += directory;
	le32(out, 0x06054b50); le16(out, 0); le16(out, 0); le16(out, members.size()); le16(out, members.size());
	le32(out, directory.size()); le32(out, directoryOffset); le16(out, 0);
	return out;
}
