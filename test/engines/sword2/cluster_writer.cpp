/*
 * Turns a GameData description into the bytes of its index files and clusters, and builds single
 * resources to place in it. A resource is addressed by its cluster's position in the list and its
 * entry number within that cluster. The table writer and the cluster writer both follow the map's
 * ascending number order, which keeps those entry numbers in step.
 */
#include "test/engines/sword2/cluster_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <string.h>

namespace Sword2Fixture {

// Creates the resource on first use. A later call keeps the data but moves the resource to the
// cluster passed, which is 0 by default.
Bytes &GameData::resource(uint32 n, uint32 cluster) {
	Placed &p = resources[n];
	p.cluster = cluster;
	return p.data;
}

Bytes resourceInfBytes(const GameData &game) {
	std::string text;
	for (const Cluster &c : game.clusters)
		text += c.name + "\r\n";
	return Bytes(text.begin(), text.end());
}

namespace {

// The entry number of each resource inside its cluster, in number order.
std::map<uint32, uint32> entryNumbers(const GameData &game) {
	// Each cluster counts from 0: resources 1 and 5 in cluster 0 get entries 0 and 1, while
	// resource 3 in cluster 1 gets 0.
	std::map<uint32, uint32> next, entries;
	for (const auto &r : game.resources)
		entries[r.first] = next[r.second.cluster]++;
	return entries;
}

} // End of anonymous namespace

Bytes resourceTabBytes(const GameData &game) {
	uint32 count = game.minimumResources;
	// The highest number decides unless the minimum is larger: with 8 as the highest, the table
	// has 9 records.
	if (!game.resources.empty() && game.resources.rbegin()->first + 1 > count)
		count = game.resources.rbegin()->first + 1;
	const std::map<uint32, uint32> entries = entryNumbers(game);
	ByteWriter w;
	for (uint32 n = 0; n < count; n++) {
		auto r = game.resources.find(n);
		if (r == game.resources.end())
			w.le16(0xffff).le16(0xffff);
		else
			w.le16(r->second.cluster).le16(entries.at(n));
	}
	return w.bytes();
}

Bytes cdInfBytes(const GameData &game) {
	ByteWriter w;
	for (const Cluster &c : game.clusters)
		w.text(c.name.c_str(), 20).u8(c.cdFlags);
	return w.bytes();
}

Bytes clusterBytes(const GameData &game, uint32 cluster) {
	ByteWriter w;
	w.le32(0);
	std::vector<std::pair<uint32, uint32>> table;
	for (const auto &r : game.resources) {
		if (r.second.cluster != cluster)
			continue;
		// The offset is the size before the data is appended, so this must come first.
		table.push_back({ (uint32)w.size(), (uint32)r.second.data.size() });
		w.raw(r.second.data);
	}
	w.patchLE32(0, (uint32)w.size());
	for (const auto &t : table)
		w.le32(t.first).le32(t.second);
	return w.bytes();
}

void writeGame(const TempDir &dir, const GameData &game, const std::string &sub) {
	const std::string at = sub.empty() ? "" : sub + "/";
	dir.writeFile(at + "resource.inf", resourceInfBytes(game));
	dir.writeFile(at + "resource.tab", resourceTabBytes(game));
	dir.writeFile(at + "cd.inf", cdInfBytes(game));
	// A cluster whose file is not written is still named in the index files.
	for (uint32 c = 0; c < game.clusters.size(); c++)
		if (game.clusters[c].writeFile)
			dir.writeFile(at + game.clusters[c].name, clusterBytes(game, c));
}

Bytes resourceHeader(uint8 fileType, const char *name) {
	ByteWriter w;
	w.u8(fileType).fill(0, 9).text(name, 34);
	return w.bytes();
}

Bytes resourceOf(uint8 fileType, const char *name, const Bytes &data) {
	Bytes b = resourceHeader(fileType, name);
	b.insert(b.end(), data.begin(), data.end());
	return b;
}

Bytes globalsResource(uint32 count, const std::map<uint32, int32> &values) {
	ByteWriter w;
	// Values numbered count or above are left out.
	for (uint32 i = 0; i < count; i++) {
		auto v = values.find(i);
		w.le32(v == values.end() ? 0 : (uint32)v->second);
	}
	return resourceOf(5, "globals", w.bytes());
}

Bytes textResource(const std::map<uint32, std::string> &lines) {
	const uint32 count = lines.empty() ? 0 : lines.rbegin()->first + 1;
	ByteWriter w;
	w.raw(resourceHeader(8, "text"));
	w.le32(count);
	const size_t table = w.size();
	for (uint32 i = 0; i < count; i++)
		w.le32(0);
	for (uint32 i = 0; i < count; i++) {
		// The header is already in the writer, so the offset includes it.
		w.patchLE32(table + 4 * i, (uint32)w.size());
		auto l = lines.find(i);
		w.le16(i).tag(l == lines.end() ? "" : l->second.c_str()).u8(0);
	}
	return w.bytes();
}

Bytes runListResource(const std::vector<uint32> &ids) {
	ByteWriter w;
	for (uint32 id : ids)
		w.le32(id);
	w.le32(0);
	return resourceOf(7, "run list", w.bytes());
}

} // End of namespace Sword2Fixture
