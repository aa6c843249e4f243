/*
 * Lays out in memory the binary files that tests give the engine, and computes the checksum that
 * detection compares. An offset is known only once the bytes before it are written, so the writers
 * note positions while appending data and emit the tables that use them afterwards. The two file
 * writers keep nothing between calls; the checksum keeps a cache.
 */
#include "test/engines/saga/resource_writer.h"

#include "common/md5.h"
#include "common/stream.h"
#include "test/support/byte_writer.h"

#include <string.h>

#include <algorithm>
#include <map>

namespace SagaFixture {

namespace {

// The bytes of each file that detection hashes.
const size_t kDetectionHeadBytes = 5000;

} // End of anonymous namespace

// The trailer is the last 8 bytes, so a reader can find the table from the end of the file. For {
// 1, 2 } and {} the offsets are 0 and 2, the table starts at 2 and the file has 2 + 16 + 8 = 26
// bytes. An empty resource still takes a row, which keeps the numbering.
Bytes resourceFileBytes(const std::vector<Bytes> &resources, bool bigEndian) {
	ByteWriter w;
	std::vector<uint32> offsets;
	for (const Bytes &r : resources) {
		offsets.push_back((uint32)w.size());
		w.raw(r);
	}
	const uint32 tableOffset = (uint32)w.size();
	auto put32 = [&](uint32 v) { bigEndian ? w.be32(v) : w.le32(v); };
	for (size_t i = 0; i < resources.size(); i++) {
		put32(offsets[i]);
		put32((uint32)resources[i].size());
	}
	put32(tableOffset);
	put32((uint32)resources.size());
	return w.bytes();
}

Bytes macBinaryBytes(const Bytes &dataFork, const std::vector<MacResource> &forkResources) {
	// Resource fork: header, data, map.
	ByteWriter data;
	std::vector<uint32> dataOffsets;
	for (const MacResource &r : forkResources) {
		// Counted from the start of the fork's data section and pointing at the length word: after
		// a 3-byte resource the next offset is 7.
		dataOffsets.push_back((uint32)data.size());
		data.be32((uint32)r.data.size()).raw(r.data);
	}

	std::vector<std::string> types;
	for (const MacResource &r : forkResources) {
		bool seen = false;
		for (const std::string &t : types)
			seen = seen || t == r.type;
		if (!seen)
			types.push_back(r.type);
	}

	const uint32 typeListOffset = 28;
	ByteWriter map;
	map.fill(0, 22).be16(0).be16(typeListOffset).be16(0).be16((uint32)(types.size() - 1));
	// The type list begins with the count again, then the type records.
	const uint32 referencesStart = 2 + 8 * (uint32)types.size();
	// Counted from the start of the type list, not of the map: with two types the first reference
	// is at 2 + 16 = 18.
	uint32 referenceAt = referencesStart;
	ByteWriter references;
	for (const std::string &t : types) {
		uint32 count = 0;
		for (size_t i = 0; i < forkResources.size(); i++) {
			if (t != forkResources[i].type)
				continue;
			count++;
			references.be16((uint16)forkResources[i].id).be16(0xFFFF).be32(dataOffsets[i] & 0xFFFFFF).be32(0);
		}
		map.tag(t.c_str()).be16(count - 1).be16(referenceAt);
		referenceAt += 12 * count;
	}
	map.raw(references.bytes());

	ByteWriter fork;
	fork.be32(16).be32(16 + (uint32)data.size()).be32((uint32)data.size()).be32((uint32)map.size());
	fork.raw(data.bytes()).raw(map.bytes());

	ByteWriter w;
	w.u8(0).u8(4).tag("test").fill(0, 128 - 6);
	w.patchBE32(83, (uint32)dataFork.size());
	w.patchBE32(87, (uint32)fork.size());
	w.raw(dataFork);
	// The resource fork starts on a 128-byte boundary: 130 data bytes end at 258 and are padded to
	// 384.
	while (w.size() % 128)
		w.u8(0);
	w.raw(fork.bytes());
	return w.bytes();
}

std::string headChecksum(const Bytes &file) {
	// The harnesses write the same fixture files for input after input, and
	// hashing is dear in their build.
	static std::map<Bytes, std::string> known;
	const Bytes head(file.begin(), file.begin() + (ptrdiff_t)std::min<size_t>(file.size(), kDetectionHeadBytes));
	auto it = known.find(head);
	if (it != known.end())
		return it->second;
	Common::MemoryReadStream in(head.data(), (uint32)head.size());
	char md5[32 + 1];
	Common::md5_file_string(in, md5, kDetectionHeadBytes);
	if (known.size() >= 64)
		known.clear();
	known[head] = md5;
	return md5;
}

} // End of namespace SagaFixture
