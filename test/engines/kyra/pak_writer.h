#ifndef TEST_ENGINES_KYRA_PAK_WRITER_H
#define TEST_ENGINES_KYRA_PAK_WRITER_H

// Archives of the Kyra games, built in memory:
//
//   PakWriter pak;
//   pak.add("A.CPS", { 1, 2, 3 }).add("B.EMC", bytes);
//   std::vector<byte> file = pak.bytes();       // little-endian table
//   std::vector<byte> amiga = pak.bytes(true);  // big-endian table
//
//   InstallerWriter ins;                        // the third game's package
//   ins.add("DIR\\A.TXT", { 1 });               // the list keeps the path

#include "common/types.h"

#include <string>
#include <utility>
#include <vector>

class PakWriter {
public:
	PakWriter &add(const std::string &name, const std::vector<byte> &data);
	// The table, its end mark (an empty name) and the entries' data.
	std::vector<byte> bytes(bool bigEndian = false) const;

private:
	std::vector<std::pair<std::string, std::vector<byte> > > _entries;
};

class InstallerWriter {
public:
	InstallerWriter &add(const std::string &path, const std::vector<byte> &data);
	// Three bytes of header, the name list (block 0), then one block per
	// entry. unterminatedLastName leaves the CR LF off the last name.
	std::vector<byte> bytes(bool unterminatedLastName = false) const;

private:
	std::vector<std::pair<std::string, std::vector<byte> > > _entries;
};

#endif
