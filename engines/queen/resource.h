#ifndef QUEEN_RESOURCE_H
#define QUEEN_RESOURCE_H

#include "common/file.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Queen {

enum GameFeatures {
	GF_DEMO = 1 << 0,
	GF_TALKIE = 1 << 1,
	GF_FLOPPY = 1 << 2,
	GF_INTERVIEW = 1 << 3,
	GF_REBUILT = 1 << 4
};

struct DetectedGameVersion {
	int32 platform;
	int32 language;
	uint8 features;
	uint8 compression;
	char str[6];
	uint8 queenTblVersion;
	uint32 queenTblOffset;
};

struct ResourceEntry {
	char filename[13];
	uint8 bundle;
	uint32 offset;
	uint32 size;
};

class Resource {
public:
	// Opens the data file from the default search directories; a file that
	// cannot be opened or recognised is fatal.
	Resource();
	~Resource();

	// The entry of that name in any letter case, or null.
	ResourceEntry *findEntry(const char *filename);
	bool fileExists(const char *filename) { return findEntry(filename) != 0; }

	// A new buffer (freed with delete[]) with the entry's bytes from skip on.
	// A missing entry is fatal; a damaged entry gives a warning and null.
	uint8 *loadFile(const char *filename, uint32 skipBytes = 0, uint32 *size = 0);
	void loadTextFile(const char *filename, Common::StringList &stringList);

	// The data file positioned at a sound entry's data (not to be closed),
	// or null when the entry is missing.
	Common::File *openSoundEntry(const char *filename, uint32 *size);

	void seekEntry(uint8 bundle, uint32 offset);

	int32 getPlatform() const { return _version.platform; }
	int32 getLanguage() const { return _version.language; }
	bool isDemo() const { return (_version.features & GF_DEMO) != 0; }
	bool isInterview() const { return (_version.features & GF_INTERVIEW) != 0; }
	bool isFloppy() const { return (_version.features & GF_FLOPPY) != 0; }
	bool isCD() const { return (_version.features & GF_TALKIE) != 0; }
	bool isRebuilt() const { return (_version.features & GF_REBUILT) != 0; }
	uint8 getCompression() const { return _version.compression; }
	const char *getJASVersion() const { return _version.str; }
	int numEntries() const { return _numEntries; }

	// Recognises a release from its header or its exact size. A version id
	// with an unknown language or platform letter ends the program when
	// lettersFatal is set (the game is being opened); otherwise it is only
	// a warning, so that scanning folders for games goes on.
	static bool identifyRelease(DetectedGameVersion *ver, Common::File *f, bool lettersFatal = false);

	// Reads a big-endian entry count and that many 21-byte records. Null
	// when the stream ends early or holds no entries; the caller names the
	// file in its message.
	static ResourceEntry *readTableEntries(Common::SeekableReadStream *stream, int *count);

private:
	void readTableFile(uint8 version, uint32 offset);
	// Ends the program, naming the file, when the table could not be read,
	// holds names that are no names or data inside the table, or has
	// entries reaching past the end of the data file: then the data file
	// is truncated when it holds the table itself (tableInDataFile), and
	// the table is damaged otherwise.
	void checkTable(const char *tableName, uint32 dataStart, bool tableInDataFile);
	void checkJASVersion();

	Common::File _resourceFile;
	int32 _currentResourceFileNum;
	DetectedGameVersion _version;
	int _numEntries;
	ResourceEntry *_resourceTable;
	bool _builtinTable;
	// The file the entry table came from.
	Common::String _tableName;
};

} // End of namespace Queen

#endif
