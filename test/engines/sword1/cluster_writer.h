#ifndef TEST_ENGINES_SWORD1_CLUSTER_WRITER_H
#define TEST_ENGINES_SWORD1_CLUSTER_WRITER_H

// Writers of the cluster description "swordres.rif" and its cluster files,
// a struct in and bytes out:
//
//   Sword1Fixture::ClusterSet set;              // PC data; bigEndian for Mac
//   set.resource(0x01030000) = scriptBytes;     // cluster 1, group 3, number 0
//   set.absentCluster(2);                       // a cluster with no data
//   Sword1Fixture::writeClusters(gameDir, set); // "swordres.rif" + "<name>.CLU"
//
// Resource helpers build the resources' own layouts in the set's byte order.

#include "common/types.h"

#include <map>
#include <string>
#include <vector>

class ByteWriter;
class TempDir;

namespace Sword1Fixture {

typedef std::vector<byte> Bytes;

struct Resource {
	bool present = false;
	Bytes data;
};

struct Group {
	bool present = false;
	std::vector<Resource> resources;
};

struct Cluster {
	bool present = false;
	std::string name;
	std::vector<Group> groups;
};

struct ClusterSet {
	bool bigEndian = false;
	std::vector<Cluster> clusters;

	// The resource of an id (cluster from 1); clusters, groups and earlier
	// resources are made present on the way, clusters named as the game's.
	Bytes &resource(uint32 id);
	// Makes a group with count resources, none present (to give a group its
	// size without data).
	void group(uint32 cluster, uint32 group, uint32 count);
	// Whether the resource of an id is present.
	bool has(uint32 id) const;
};

// A 32-bit or 16-bit value in the set's byte order.
void putWord(ByteWriter &w, uint32 v, bool bigEndian);
void putHalf(ByteWriter &w, uint32 v, bool bigEndian);

// The game's name of cluster n (from 1): "scripts", "compacts", "text", ...
std::string clusterName(uint32 cluster);

// The description file.
Bytes descriptionBytes(const ClusterSet &set);
// Each present cluster's file: its name with ".CLU" (".CLM" for big-endian
// sets) to its bytes, resources in id order.
std::map<std::string, Bytes> clusterFiles(const ClusterSet &set);
// The name and the bytes of the file of present cluster n (from 1).
std::string clusterFileName(const ClusterSet &set, uint32 cluster);
Bytes clusterFileBytes(const ClusterSet &set, uint32 cluster);
// Writes both into the directory (clusters into sub, when given).
void writeClusters(const TempDir &dir, const ClusterSet &set, const std::string &sub = "");

// A game folder whose one resource takes other bytes again and again (a
// fuzz harness's input in a game made once): the files are written once;
// each change writes the description and the resource's cluster from the
// resource on, and the cluster the change before touched gets its own
// bytes back. A process forked from one whose folder wrote them writes
// them all again first, as it cannot know what the other changed since.
//
//   ClusterFolder folder(dir, set);
//   folder.writeWith(0x06020001, inputBytes);
class ClusterFolder {
public:
	ClusterFolder(const TempDir &dir, ClusterSet set);

	// Every file as the set has it (where another folder's files were).
	void writeAll();
	// The files of the set with the bytes in place of resource id's own.
	void writeWith(uint32 id, const Bytes &bytes);

private:
	// The file from at on: the pieces one after another, then its end.
	void writeFrom(const std::string &name, size_t at, const std::vector<std::pair<const byte *, size_t>> &pieces);

	const TempDir &_dir;
	ClusterSet _set;
	std::map<std::string, Bytes> _files;
	// The process that wrote the files; the file the last change wrote,
	// from where on it differs.
	int _writer = 0;
	std::string _changedFile;
	size_t _changedAt = 0;
};

// The 20-byte resource header: type, version, and the header's last value
// (a script module's script count) in the given order.
Bytes resourceHeader(const char *type, uint32 lastValue, bool bigEndian);

struct Frame {
	int width = 0, height = 0, offsetX = 0, offsetY = 0;
	const char *compression = "NONE";
	Bytes pixels;  // already in the frame's compression
	// The packed size the header claims, when not the pixels' size.
	int64_t claimedSize = -1;
};

// A frame-set resource: header, frame count, offsets, frames.
Bytes frameSetBytes(const std::vector<Frame> &frames, bool bigEndian);

// A resource made of 32-bit words after the header (compacts, scripts).
Bytes wordResource(const char *type, const std::vector<uint32> &words, uint32 lastValue, bool bigEndian);

// A script module: header ("Script", version 13, the code's length in
// words as the bound), the entry count, each script's entry, then the
// scripts' code one after another. Jumps count from their own word.
Bytes scriptModuleBytes(const std::vector<std::vector<int32>> &scripts, bool bigEndian, int version = 13);
// The word at which script n of such a module begins.
int32 scriptEntry(const std::vector<std::vector<int32>> &scripts, size_t n);

// A compact section: header, object count, offsets from byte 20, then
// each object's words, padded to the compact's 85 words.
Bytes compactSectionBytes(const std::vector<std::vector<int32>> &objects, bool bigEndian);

// A text resource: header, count, offsets from byte 20 (0 for an empty
// entry), then the zero-ended lines.
Bytes textResourceBytes(const std::vector<const char *> &lines, bool bigEndian);

// The sections live from the start of every game (128 ... 149), each with
// one object of type 1, a game font of three characters and the 17 mouse
// pointers (8 x 8, one frame); what the set already holds stays.
void addResidentSections(ClusterSet &set);

// A pointer (or luggage) resource: the 58-byte little-endian header (frame
// count, width, height, hot spot), then the frames' pixels.
Bytes pointerBytes(int width, int height, int hotX, int hotY, const std::vector<Bytes> &frames);

} // End of namespace Sword1Fixture

#endif
