#ifndef KLERM_FILE_H
#define KLERM_FILE_H

#include "common/file.h"

namespace Klerm {

// A game data file: every byte read is XOR-ed with the scrambling byte, and
// a window can make one stretch of a container file look like a file of its
// own. Positions, sizes and the end test are those of the window when one
// is set.
class BaseKlermFile : public Common::File {
public:
	virtual void setEnc(byte value) = 0;
	// Narrows an open container to the named sub-file; false when it holds
	// none.
	virtual bool openSubFile(const Common::String &name) = 0;
	virtual bool eof() const = 0;
	uint32 pos() const override = 0;
	uint32 size() const override = 0;
	void seek(int32 offs, int whence = SEEK_SET) override = 0;
	uint32 read(void *dataPtr, uint32 dataSize) override = 0;
	uint32 write(const void *dataPtr, uint32 dataSize) override = 0;
	bool eos() const override { return eof(); }
};

class KlermFile : public BaseKlermFile {
public:
	KlermFile();

	bool open(const Common::String &filename, AccessMode mode = kFileReadMode) override;
	bool open(const FilesystemNode &node, AccessMode mode = kFileReadMode) override;

	void setEnc(byte value) override { _scrambleByte = value; }
	bool openSubFile(const Common::String &name) override;

	void setSubfileRange(uint32 start, uint32 len);
	void resetSubfile();

	bool eof() const override;
	uint32 pos() const override;
	uint32 size() const override;
	void seek(int32 offs, int whence = SEEK_SET) override;
	uint32 read(void *dataPtr, uint32 dataSize) override;
	uint32 write(const void *dataPtr, uint32 dataSize) override;

private:
	byte _scrambleByte;
	uint32 _subFileStart;
	uint32 _subFileLen;
};

} // End of namespace Klerm

#endif
