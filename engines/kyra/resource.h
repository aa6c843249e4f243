#ifndef KYRA_RESOURCE_H
#define KYRA_RESOURCE_H

#include "common/array.h"
#include "common/file.h"
#include "common/str.h"
#include "common/types.h"

namespace Kyra {

class KyraEngine;

// Archive names and entry names are known only by their case-insensitive
// hash; two names with the same hash are the same file.
struct ArchiveEntry {
	uint32 nameHash;
	uint32 start;
	uint32 size;
};

class ResourceFile {
public:
	ResourceFile() : _open(false), _protected(false), _filename(0) {}
	virtual ~ResourceFile() {}

	// A new buffer (delete[]) with the whole entry, or null.
	virtual byte *getFile(uint32 hash) = 0;
	// file open on the archive's physical file at the entry's first byte.
	virtual bool getFileHandle(uint32 hash, Common::File &file) = 0;
	// 0 when absent.
	virtual uint32 getFileSize(uint32 hash);

	virtual bool isValid() const { return _filename != 0; }
	virtual void close() { if (!_protected) _open = false; }
	virtual void protect(bool flag) { _protected = flag; }
	virtual void open() { _open = true; }

	bool isOpen() const { return _open; }
	uint32 filename() const { return _filename; }

protected:
	const ArchiveEntry *findEntry(uint32 hash) const;
	// The entry's data lies at physOffset + its start in physfile.
	bool openEntry(uint32 hash, Common::File &file, const Common::String &physfile, uint32 physOffset) const;
	byte *readWholeEntry(uint32 hash, const Common::String &physfile, uint32 physOffset) const;

	bool _open;
	bool _protected;
	uint32 _filename;
	Common::Array<ArchiveEntry> _files;
};

class PAKFile : public ResourceFile {
public:
	// file stands at the archive's first byte; the archive spans size bytes
	// from there (the whole rest of a plain file, one entry of an outer
	// archive). Its table offsets count from the archive's own start.
	PAKFile(const char *name, const char *physName, Common::File &file, uint32 size, bool bigEndian);

	byte *getFile(uint32 hash) override;
	bool getFileHandle(uint32 hash, Common::File &file) override;

private:
	bool readTable(Common::File &file, uint32 size, bool bigEndian);

	Common::String _physfile;
	uint32 _physOffset;
};

// The third game's installer package.
class INSFile : public ResourceFile {
public:
	explicit INSFile(const char *name);

	byte *getFile(uint32 hash) override;
	bool getFileHandle(uint32 hash, Common::File &file) override;

private:
	bool readTable(Common::File &file);

	Common::String _physfile;
};

class Resource {
public:
	// Opens the archives the running game needs.
	explicit Resource(KyraEngine *engine);
	~Resource();

	bool loadPakFile(const Common::String &name);
	void unloadPakFile(const Common::String &name);
	bool isInPakList(const Common::String &name) const;

	// A new buffer (delete[]) with the whole file, or null; size is set to
	// 0 first and to the file's size on success.
	byte *fileData(const char *name, uint32 *size);
	uint32 getFileSize(const char *name);
	bool getFileHandle(const char *name, uint32 *size, Common::File &file);
	bool loadFileToBuf(const char *name, void *buffer, uint32 bufferSize);

private:
	ResourceFile *findArchive(uint32 hash) const;
	// The first open archive from the given one on that holds the entry,
	// with its size; -1 and 0 when none does.
	int findArchiveWithEntry(uint32 hash, uint from, uint32 &size) const;
	void loadArchivesOfGameDirectory();

	KyraEngine *_engine;
	Common::Array<ResourceFile *> _pakfiles;
};

} // End of namespace Kyra

#endif
