#ifndef KLERM_FILE_H
#define KLERM_FILE_H

#include "common/file.h"
#include "common/stream.h"
#include "engines/klerm/detection.h"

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
	// Lines go through read, which unscrambles and keeps to the window;
	// File's own reader takes the bytes from the C library as they stand.
	char *readLine(char *buf, uint32 bufSize) override { return Common::SeekableReadStream::readLine(buf, bufSize); }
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

// A container whose files are rebuilt in memory when they are opened: the
// built file is what every read sees. The open container is the base file.
class KlermBuiltFile : public BaseKlermFile {
public:
	KlermBuiltFile() : _stream(0), _buf(0) {}
	~KlermBuiltFile() override;

	void setEnc(byte value) override;
	bool eof() const override;
	uint32 pos() const override;
	uint32 size() const override;
	void seek(int32 offs, int whence = SEEK_SET) override;
	uint32 read(void *dataPtr, uint32 dataSize) override;

protected:
	// The built file becomes buf (malloc-ed, now owned), or none.
	void replaceStream(byte *buf, uint32 size);
	// Built files are stored complemented, as the scrambled PC files are;
	// without out only the bytes are counted, to size a file first.
	static uint32 writeScrambledByte(Common::WriteStream *out, byte b);
	static uint32 writeScrambledUint16LE(Common::WriteStream *out, uint16 v);
	// size bytes scrambled in place and written in one write.
	static uint32 writeScrambledBytes(Common::WriteStream *out, byte *data, uint32 size);
	// Which file "NN.LFL" names: the two digits before the last point; -1
	// for a name without them.
	static int roomFileNumber(const Common::String &name);

	Common::MemoryReadStream *_stream;
	byte *_buf;
};

// The tables of the NES cartridge's resources, by what they hold; each is
// placed in the PC game's index as its own kind of resource.
enum NESResourceTable {
	kNESObjects,
	kNESRooms,
	kNESScripts,
	kNESSounds,
	kNESCostumes,
	kNESRoomGraphics,
	kNESCostumeGraphics,
	kNESCostumePalettes,
	kNESCostumeDescriptions,
	kNESCostumeLengths,
	kNESCostumeOffsets,
	kNESCostumeData,
	kNESCharsetMap,
	kNESPrepositions,
	kNESNumTables
};

// The NES cartridge dump, read as if it were the PC game's index and room
// files: each file asked for is built in memory from resources spread over
// the ROM, scrambled with 0xFF as the PC files are.
class KlermNESFile : public KlermBuiltFile {
public:
	enum {
		kNumRooms = 55,
		kNumScripts = 179,
		kNumSounds = 82,
		kNumCostumes = 25,
		kNumRoomGraphics = 40,
		kNumCostumeSets = 2,
		kGlobalObjectBytes = 775,
		kNumRoomFiles = 54
	};
	// Where one resource lies in the ROM; offset and length 0: none.
	struct Resource {
		uint32 offset;
		uint16 length;
	};
	// Every resource of one ROM dump.
	struct RomLayout {
		Resource objects;
		Resource rooms[kNumRooms];
		Resource scripts[kNumScripts];
		Resource sounds[kNumSounds];
		Resource costumes[kNumCostumes];
		Resource roomGraphics[kNumRoomGraphics];
		Resource costumeGraphics[kNumCostumeSets];
		Resource costumePalettes[kNumCostumeSets];
		Resource costumeDescriptions[kNumCostumeSets];
		Resource costumeLengths[kNumCostumeSets];
		Resource costumeOffsets[kNumCostumeSets];
		Resource costumeData[kNumCostumeSets];
		Resource charsetMap;
		Resource prepositions;
	};
	// A ROM dump known by the digest of the whole file.
	struct KnownRom {
		const char *md5;
		const char *name;
		int debugLevel;
		// Null: a dump whose resource layout this build does not carry.
		const RomLayout *layout;
	};

	// The dumps of the released cartridges; tests name their own.
	explicit KlermNESFile(const KnownRom *roms = 0, int numRoms = 0);
	// For tests: the dumps a file made without a list of its own knows in
	// place of the released ones, until called again with none.
	static void setTestRoms(const KnownRom *roms, int numRoms);

	bool open(const Common::String &filename, AccessMode mode = kFileReadMode) override;
	void close() override;
	// "NN.LFL": 00 the index, otherwise room file NN.
	bool openSubFile(const Common::String &name) override;
	uint32 write(const void *dataPtr, uint32 dataSize) override;

	// Which cartridge: the released ones in this order, then "not yet
	// identified". A list of a test's own is numbered the same way.
	enum RomVersion { kRomUSA, kRomEurope, kRomSweden, kRomFrance, kRomGermany, kRomUnidentified };
	int romVersion() const { return _romVersion; }

private:
	const Resource *resource(int table, int number) const;
	// Copies one resource out of the ROM into out (complemented), or only
	// counts its bytes when out is null.
	uint16 extractResource(Common::WriteStream *out, int table, int number);
	void buildRoomFile(int file);
	void buildIndexFile();
	// The ROM's own bytes, past the built file.
	byte romByte();

	const KnownRom *_roms;
	int _numRoms;
	int _romVersion;
};

// The two floppy images of the Commodore 64 and Apple IIgs releases, read
// as the index and room files of the PC releases, scrambled with 0xFF.
class KlermDiskImage : public KlermBuiltFile {
public:
	enum { kMaxRooms = 59 };

	KlermDiskImage(const char *disk1, const char *disk2, const GameSettings &game);

	// Opens both images in turn and reads the directory; the name is the
	// first image's, given at construction.
	bool open(const Common::String &filename, AccessMode mode = kFileReadMode) override;
	void close() override;
	// "NN.LFL": 00 the index, otherwise room NN; false past the rooms.
	bool openSubFile(const Common::String &name) override;
	uint32 write(const void *dataPtr, uint32 dataSize) override;

	// Which image is open: 1, 2, or 0 for none.
	int openedDisk() const { return _openedDisk; }

private:
	bool openDisk(char n);
	// The byte position of a track and sector on the images.
	uint32 sectorOffset(int track, int sector) const;
	// The index's tables after its magic, in bytes.
	uint32 indexTableBytes() const;
	uint32 extractIndex(Common::WriteStream *out);
	uint32 extractRoom(Common::WriteStream *out, int room);
	byte diskByte();
	uint16 diskUint16();

	Common::String _disk1, _disk2;
	GameSettings _game;
	int _openedDisk;
	int _numGlobalObjects, _numRooms, _numCostumes, _numScripts, _numSounds;
	const byte *_resourcesPerFile;
	byte _roomDisks[kMaxRooms], _roomTracks[kMaxRooms], _roomSectors[kMaxRooms];
};

} // End of namespace Klerm

#endif
