/*
 * Collects named byte blocks in the order added and lays them out only when the bytes are
 * requested. One format puts a table of absolute offsets before the data, the other a length
 * before each block.
 */
#include "test/engines/kyra/pak_writer.h"

#include "test/support/byte_writer.h"

PakWriter &PakWriter::add(const std::string &name, const std::vector<byte> &data) {
	_entries.emplace_back(name, data);
	return *this;
}

std::vector<byte> PakWriter::bytes(bool bigEndian) const {
	// Four bytes for the first offset, one for the closing empty name. A single entry A.CPS of 3
	// bytes gives a 15-byte table and the offsets 15 and 18.
	uint32 tableSize = 4 + 1;
	for (const auto &e : _entries)
		tableSize += (uint32)e.first.size() + 1 + 4;
	ByteWriter w;
	uint32 offset = tableSize;
	auto word = [&](uint32 v) { if (bigEndian) w.be32(v); else w.le32(v); };
	// The first word is entry 0's start; each name is followed by the
	// start of the next entry, which is where this one ends.
	word(offset);
	for (const auto &e : _entries) {
		w.tag(e.first.c_str()).u8(0);
		offset += (uint32)e.second.size();
		word(offset);
	}
	w.u8(0);
	for (const auto &e : _entries)
		w.raw(e.second);
	return w.bytes();
}

InstallerWriter &InstallerWriter::add(const std::string &path, const std::vector<byte> &data) {
	_entries.emplace_back(path, data);
	return *this;
}

std::vector<byte> InstallerWriter::bytes(bool unterminatedLastName) const {
	// The list is itself block 0 and names itself first, so a name's position matches its block's.
	std::string list = "NAMES.LST\r\n";
	for (size_t i = 0; i < _entries.size(); ++i) {
		list += _entries[i].first;
		if (!(unterminatedLastName && i + 1 == _entries.size()))
			list += "\r\n";
	}
	ByteWriter w;
	w.u8(0).u8(0).u8(0);
	w.le32((uint32)list.size()).raw(list.data(), list.size());
	for (const auto &e : _entries)
		w.le32((uint32)e.second.size()).raw(e.second);
	return w.bytes();
}
