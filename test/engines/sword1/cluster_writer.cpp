/*
 * Turns a set of resources held in memory into the files of a game folder: the description
 * swordres.rif and one data file for a present cluster. A resource id has the cluster, counted
 * from 1, in its top byte, the group in the next and the resource in the low 16 bits. The
 * description's offsets and the data files are made by separate walks over the set, which must go
 * in the same order. ClusterFolder keeps the unchanged files in memory, so that a test can swap
 * one resource and rewrite just the bytes that differ. The remaining functions build the resources
 * themselves, in either byte order.
 */
#include "test/engines/sword1/cluster_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace Sword1Fixture {

void putWord(ByteWriter &w, uint32 v, bool bigEndian) {
	if (bigEndian)
		w.be32(v);
	else
		w.le32(v);
}

void putHalf(ByteWriter &w, uint32 v, bool bigEndian) {
	if (bigEndian)
		w.be16(v);
	else
		w.le16(v);
}

// Clusters count from 1, so 5 is "maps"; a number outside the table gets a made-up name such as
// "cluster13".
std::string clusterName(uint32 cluster) {
	static const char *const names[] = { "scripts", "compacts", "text", "general", "maps", "paris1",
	                                     "paris2", "paris3", "paris4", "ireland", "spain", "syria" };
	if (cluster >= 1 && cluster <= sizeof(names) / sizeof(names[0]))
		return names[cluster - 1];
	return "cluster" + std::to_string(cluster);
}

// Creates what the id needs on the way: 0x0201001D makes cluster 2, group 1 and room for 30
// resources, and marks number 29 present even while it is empty. The reference points into nested
// vectors, so it ends when a later call makes one of them grow.
Bytes &ClusterSet::resource(uint32 id) {
	const uint32 c = id >> 24, g = (id >> 16) & 0xFF, r = id & 0xFFFF;
	group(c, g, r + 1);
	Resource &res = clusters[c - 1].groups[g].resources[r];
	res.present = true;
	return res.data;
}

// Grows and never shrinks: a smaller count leaves the group as it is. Clusters and groups passed
// over on the way exist as entries but stay absent.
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

bool ClusterSet::has(uint32 id) const {
	const uint32 c = id >> 24, g = (id >> 16) & 0xFF, r = id & 0xFFFF;
	// Cluster 0 is refused first, because c - 1 would wrap round.
	if (c == 0 || c > clusters.size() || g >= clusters[c - 1].groups.size())
		return false;
	const Group &grp = clusters[c - 1].groups[g];
	return r < grp.resources.size() && grp.resources[r].present;
}

// Absent entries appear as a 0 in the list of flags and nowhere else, so a reader must take the
// flags to know how many records follow.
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
		// Runs through the whole cluster and does not start again with a group: sizes of 10 and 20
		// in one group and a third resource in the next give offsets 0, 10 and 30.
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

std::string clusterFileName(const ClusterSet &set, uint32 cluster) {
	return set.clusters[cluster - 1].name + (set.bigEndian ? ".CLM" : ".CLU");
}

// Goes by the resources' own flags, not the groups'. It matches the description as long as an
// absent group holds no present resource, which resource() sees to.
Bytes clusterFileBytes(const ClusterSet &set, uint32 cluster) {
	Bytes file;
	for (const Group &g : set.clusters[cluster - 1].groups)
		for (const Resource &r : g.resources)
			if (r.present)
				file.insert(file.end(), r.data.begin(), r.data.end());
	return file;
}

std::map<std::string, Bytes> clusterFiles(const ClusterSet &set) {
	std::map<std::string, Bytes> files;
	for (uint32 c = 1; c <= set.clusters.size(); c++)
		if (set.clusters[c - 1].present)
			files[clusterFileName(set, c)] = clusterFileBytes(set, c);
	return files;
}

// The description goes to the top of the folder; sub moves the cluster files alone.
void writeClusters(const TempDir &dir, const ClusterSet &set, const std::string &sub) {
	dir.writeFile("swordres.rif", descriptionBytes(set));
	const std::string prefix = sub.empty() ? "" : sub + "/";
	for (const auto &f : clusterFiles(set))
		dir.writeFile(prefix + f.first, f.second);
}

namespace {

// The bytes of a cluster's file before a resource: those of the present
// resources in front of it, in id order.
size_t offsetInCluster(const ClusterSet &set, uint32 id) {
	const Cluster &cluster = set.clusters[(id >> 24) - 1];
	size_t at = 0;
	for (uint32 g = 0; g < cluster.groups.size(); g++)
		for (uint32 r = 0; r < cluster.groups[g].resources.size(); r++) {
			if (g == ((id >> 16) & 0xFF) && r == (id & 0xFFFF))
				return at;
			if (cluster.groups[g].resources[r].present)
				at += cluster.groups[g].resources[r].data.size();
		}
	return at;
}

} // End of anonymous namespace

// _files is built from _set, and members are initialised in the order the class declares them, so
// _set has to be declared first.
ClusterFolder::ClusterFolder(const TempDir &dir, ClusterSet set)
	: _dir(dir), _set(std::move(set)), _files(clusterFiles(_set)) {
	_files["swordres.rif"] = descriptionBytes(_set);
}

void ClusterFolder::writeAll() {
	for (const auto &f : _files)
		_dir.writeFile(f.first, f.second);
	// A forked child inherits this object but has another process id, so its first writeWith()
	// writes all the files again.
	_writer = (int)getpid();
	_changedFile.clear();
}

// Writes the pieces one after another from the given place and cuts the file where they end. The
// file must exist already, as "r+b" does not create one; a failure at any step ends the program.
void ClusterFolder::writeFrom(const std::string &name, size_t at,
                              const std::vector<std::pair<const byte *, size_t>> &pieces) {
	FILE *f = fopen(_dir.file(name).c_str(), "r+b");
	bool written = f && fseek(f, (long)at, SEEK_SET) == 0;
	for (const auto &piece : pieces) {
		// An empty piece (an empty resource) may have no bytes to point at.
		written = written && (!piece.second || fwrite(piece.first, 1, piece.second, f) == piece.second);
		at += piece.second;
	}
	// Flushed before the cut, so that the length is set with all the bytes already in the file.
	written = written && fflush(f) == 0 && ftruncate(fileno(f), (off_t)at) == 0;
	if (f)
		fclose(f);
	if (!written)
		abort();
}

// Leaves the folder as if the resource had the given bytes, while _set and _files keep the
// unchanged ones. At most one change stands in the folder at a time.
void ClusterFolder::writeWith(uint32 id, const Bytes &bytes) {
	const std::string changing = clusterFileName(_set, id >> 24);
	const size_t changingAt = offsetInCluster(_set, id);
	if (_writer != (int)getpid()) {
		writeAll();
	} else if (!_changedFile.empty() && (_changedFile != changing || _changedAt < changingAt)) {
		// The change before is put back, unless this one writes its file
		// anew from a place before it.
		const Bytes &file = _files[_changedFile];
		writeFrom(_changedFile, _changedAt, { { file.data() + _changedAt, file.size() - _changedAt } });
	}
	Bytes &slot = _set.resource(id);
	Bytes own = std::move(slot);
	// The new bytes stand in the set just while the description is made, so that it gets their
	// size and the shifted offsets behind them.
	slot = bytes;
	// Written over, not truncated first: the file system writes a file cut
	// to nothing out to the disk as it closes.
	const Bytes description = descriptionBytes(_set);
	writeFrom("swordres.rif", 0, { { description.data(), description.size() } });
	slot = std::move(own);
	_changedFile = changing;
	_changedAt = changingAt;
	const Bytes &file = _files[_changedFile];
	// The slot has its own bytes back by now, so this is the end of the unchanged resource. If 100
	// bytes at 300 are replaced by 140, the tail from 400 lands at 440.
	const size_t after = _changedAt + slot.size();
	writeFrom(_changedFile, _changedAt, { { bytes.data(), bytes.size() }, { file.data() + after, file.size() - after } });
}

// Twenty bytes in all: 6 of type, a half word, a word, 4 of empty text and the last word.
Bytes resourceHeader(const char *type, uint32 lastValue, bool bigEndian) {
	ByteWriter w;
	w.text(type, 6);
	putHalf(w, 1, bigEndian);
	putWord(w, 0, bigEndian);
	w.text("", 4);
	putWord(w, lastValue, bigEndian);
	return w.bytes();
}

Bytes frameSetBytes(const std::vector<Frame> &frames, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader("Sprite", 0, bigEndian));
	putWord(w, (uint32)frames.size(), bigEndian);
	// Frame offsets count from the start of the resource: 20 bytes of header, 4 for the count,
	// then the table. With two frames the first lies at 32, the second 16 bytes plus the first
	// one's pixels further on.
	uint32 at = 24 + 4 * (uint32)frames.size();
	for (const Frame &f : frames) {
		putWord(w, at, bigEndian);
		at += 16 + (uint32)f.pixels.size();
	}
	for (const Frame &f : frames) {
		w.text(f.compression, 4);
		// A claimed size of 0 or more is written in place of the true one, but the offsets above
		// still go by the real bytes.
		putWord(w, f.claimedSize >= 0 ? (uint32)f.claimedSize : (uint32)f.pixels.size(), bigEndian);
		putHalf(w, f.width, bigEndian);
		putHalf(w, f.height, bigEndian);
		putHalf(w, (uint16)f.offsetX, bigEndian);
		putHalf(w, (uint16)f.offsetY, bigEndian);
		w.raw(f.pixels);
	}
	return w.bytes();
}

Bytes wordResource(const char *type, const std::vector<uint32> &words, uint32 lastValue, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader(type, lastValue, bigEndian));
	for (uint32 v : words)
		putWord(w, v, bigEndian);
	return w.bytes();
}

// Counted in words behind the header: one for the number of scripts, one a script for the table,
// then the code. Scripts of 5 and 7 words start at 3 and 8.
int32 scriptEntry(const std::vector<std::vector<int32>> &scripts, size_t n) {
	int32 at = 1 + (int32)scripts.size();
	for (size_t i = 0; i < n; i++)
		at += (int32)scripts[i].size();
	return at;
}

Bytes scriptModuleBytes(const std::vector<std::vector<int32>> &scripts, bool bigEndian, int version) {
	std::vector<uint32> words;
	words.push_back((uint32)scripts.size());
	for (size_t i = 0; i < scripts.size(); i++)
		words.push_back((uint32)scriptEntry(scripts, i));
	for (const auto &s : scripts)
		for (int32 w : s)
			words.push_back((uint32)w);
	ByteWriter w;
	// Written out here because resourceHeader() fixes the half word behind the type at 1, while a
	// module takes its version there. The last word is the number of words that follow.
	w.text("Script", 6);
	putHalf(w, version, bigEndian);
	putWord(w, 0, bigEndian);
	w.text("", 4);
	putWord(w, (uint32)words.size(), bigEndian);
	for (uint32 v : words)
		putWord(w, v, bigEndian);
	return w.bytes();
}

Bytes compactSectionBytes(const std::vector<std::vector<int32>> &objects, bool bigEndian) {
	const size_t compactWords = 85;
	std::vector<uint32> words;
	words.push_back((uint32)objects.size());
	// Byte offsets from the end of the header, unlike those of the frame sets. An object is filled
	// up with zeros to 85 words: of two objects with 3 and 90 words, the first lies at 12 and the
	// second at 12 + 340 = 352.
	uint32 at = 4 + 4 * (uint32)objects.size();
	for (const auto &o : objects) {
		words.push_back(at);
		at += 4 * (uint32)std::max(o.size(), compactWords);
	}
	for (const auto &o : objects) {
		for (int32 v : o)
			words.push_back((uint32)v);
		for (size_t i = o.size(); i < compactWords; i++)
			words.push_back(0);
	}
	return wordResource("Compac", words, 0, bigEndian);
}

Bytes textResourceBytes(const std::vector<const char *> &lines, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader("Text", 0, bigEndian));
	putWord(w, (uint32)lines.size(), bigEndian);
	// A null line gets offset 0 and no bytes: "Hi", null and "Yes" give 16, 0 and 19, with the
	// closing zero counted.
	uint32 at = 4 + 4 * (uint32)lines.size();
	for (const char *line : lines) {
		putWord(w, line ? at : 0, bigEndian);
		if (line)
			at += (uint32)strlen(line) + 1;
	}
	for (const char *line : lines)
		if (line)
			w.raw(line, strlen(line) + 1);
	return w.bytes();
}

// Fills in just what the set lacks, so a test adds its own sections first and keeps them.
void addResidentSections(ClusterSet &set) {
	const uint32 ids[] = { 0x02010000, 0x02010019, 0x0201001D, 0x0201001F, 0x02010022,
	                       0x02010013, 0x02010023, 0x02010024, 0x02000000 };
	for (uint32 id : ids)
		if (!set.has(id))
			set.resource(id) = compactSectionBytes({ { 1 } }, set.bigEndian);
	// The game font and the Czech one (codes 32 to 34), which the logic's
	// text maker opens.
	Frame glyph;
	glyph.width = 8;
	glyph.height = 2;
	// 8 x 2 pixels of one colour, to match the size set above.
	glyph.pixels = Bytes(16, 193);
	// Seventeen pointers, filled with 1 to 17, so that they can be told apart and none is all
	// zeros.
	for (uint32 pointer = 0x04010000; pointer <= 0x04010010; pointer++)
		if (!set.has(pointer))
			set.resource(pointer) = pointerBytes(8, 8, 0, 0, { Bytes(64, (byte)(pointer & 0xFF) + 1) });
	for (uint32 font : { 0x04000000u, 0x04000004u })
		if (!set.has(font))
			set.resource(font) = frameSetBytes({ glyph, glyph, glyph }, set.bigEndian);
}

// Always little-endian and without the usual header: five half words and 48 bytes of empty text,
// so the first frame starts at byte 58. The frames are expected to hold width x height bytes.
Bytes pointerBytes(int width, int height, int hotX, int hotY, const std::vector<Bytes> &frames) {
	ByteWriter w;
	w.le16((uint32)frames.size()).le16(width).le16(height).le16(hotX).le16(hotY);
	w.text("", 48);
	for (const Bytes &f : frames)
		w.raw(f);
	return w.bytes();
}

} // End of namespace Sword1Fixture
