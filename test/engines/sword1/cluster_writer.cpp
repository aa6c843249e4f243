#include "test/engines/sword1/cluster_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

namespace Sword1Fixture {

namespace {

void word(ByteWriter &w, uint32 v, bool bigEndian) {
	if (bigEndian)
		w.be32(v);
	else
		w.le32(v);
}

void half(ByteWriter &w, uint32 v, bool bigEndian) {
	if (bigEndian)
		w.be16(v);
	else
		w.le16(v);
}

} // End of anonymous namespace

std::string clusterName(uint32 cluster) {
	static const char *const names[] = { "scripts", "compacts", "text", "general", "maps", "paris1",
	                                     "paris2", "paris3", "paris4", "ireland", "spain", "syria" };
	if (cluster >= 1 && cluster <= sizeof(names) / sizeof(names[0]))
		return names[cluster - 1];
	return "cluster" + std::to_string(cluster);
}

Bytes &ClusterSet::resource(uint32 id) {
	const uint32 c = id >> 24, g = (id >> 16) & 0xFF, r = id & 0xFFFF;
	group(c, g, r + 1);
	Resource &res = clusters[c - 1].groups[g].resources[r];
	res.present = true;
	return res.data;
}

void ClusterSet::group(uint32 c, uint32 g, uint32 count) {
	if (clusters.size() < c)
		clusters.resize(c);
	Cluster &clu = clusters[c - 1];
	if (!clu.present) {
		clu.present = true;
		clu.name = clusterName(c);
	}
	if (clu.groups.size() <= g)
		clu.groups.resize(g + 1);
	clu.groups[g].present = true;
	if (clu.groups[g].resources.size() < count)
		clu.groups[g].resources.resize(count);
}

Bytes descriptionBytes(const ClusterSet &set) {
	// The description is little-endian for the Macintosh data too.
	ByteWriter w;
	w.le32((uint32)set.clusters.size());
	for (const Cluster &c : set.clusters)
		w.le32(c.present ? 1 : 0);
	for (const Cluster &c : set.clusters) {
		if (!c.present)
			continue;
		w.text(c.name.c_str(), 32);
		w.le32((uint32)c.groups.size());
		for (const Group &g : c.groups)
			w.le32(g.present ? 1 : 0);
		uint32 offset = 0;
		for (const Group &g : c.groups) {
			if (!g.present)
				continue;
			w.le32((uint32)g.resources.size());
			for (const Resource &r : g.resources)
				w.le32(r.present ? 1 : 0);
			for (const Resource &r : g.resources) {
				if (!r.present)
					continue;
				w.le32(offset).le32((uint32)r.data.size());
				offset += (uint32)r.data.size();
			}
		}
	}
	return w.bytes();
}

std::map<std::string, Bytes> clusterFiles(const ClusterSet &set) {
	std::map<std::string, Bytes> files;
	for (const Cluster &c : set.clusters) {
		if (!c.present)
			continue;
		Bytes &file = files[c.name + (set.bigEndian ? ".CLM" : ".CLU")];
		for (const Group &g : c.groups)
			for (const Resource &r : g.resources)
				if (r.present)
					file.insert(file.end(), r.data.begin(), r.data.end());
	}
	return files;
}

void writeClusters(const TempDir &dir, const ClusterSet &set, const std::string &sub) {
	dir.writeFile("swordres.rif", descriptionBytes(set));
	const std::string prefix = sub.empty() ? "" : sub + "/";
	for (const auto &f : clusterFiles(set))
		dir.writeFile(prefix + f.first, f.second);
}

Bytes resourceHeader(const char *type, uint32 lastValue, bool bigEndian) {
	ByteWriter w;
	w.text(type, 6);
	half(w, 1, bigEndian);
	word(w, 0, bigEndian);
	w.text("", 4);
	word(w, lastValue, bigEndian);
	return w.bytes();
}

Bytes frameSetBytes(const std::vector<Frame> &frames, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader("Sprite", 0, bigEndian));
	word(w, (uint32)frames.size(), bigEndian);
	uint32 at = 24 + 4 * (uint32)frames.size();
	for (const Frame &f : frames) {
		word(w, at, bigEndian);
		at += 16 + (uint32)f.pixels.size();
	}
	for (const Frame &f : frames) {
		w.text(f.compression, 4);
		word(w, (uint32)f.pixels.size(), bigEndian);
		half(w, f.width, bigEndian);
		half(w, f.height, bigEndian);
		half(w, (uint16)f.offsetX, bigEndian);
		half(w, (uint16)f.offsetY, bigEndian);
		w.raw(f.pixels);
	}
	return w.bytes();
}

Bytes wordResource(const char *type, const std::vector<uint32> &words, uint32 lastValue, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader(type, lastValue, bigEndian));
	for (uint32 v : words)
		word(w, v, bigEndian);
	return w.bytes();
}

} // End of namespace Sword1Fixture
