#ifndef AGI_LOADER_H
#define AGI_LOADER_H

// The resource loaders: version 2 games keep four directory files and plain
// volume files, version 3 games one combined directory file and volume files
// named after the game, with resources optionally compressed.

#include "engines/agi/agi.h"

namespace Agi {

class AgiLoader {
public:
	virtual ~AgiLoader() {}

	virtual int loadDirectories() = 0;
	virtual int shutdown() { return errOK; }
	virtual int detectGame() = 0;
	virtual int loadResource(int type, int number) = 0;
	virtual int unloadResource(int type, int number);
	virtual int loadObjects(const char *fileName);
	virtual int loadWords(const char *fileName);
	virtual int loaderVersion() const = 0;
	virtual void setEmulatedVersion(int version) { _emulatedVersion = version; }
	virtual int emulatedVersion() const { return _emulatedVersion; }
	// The files a resource of the type is listed in and read from, for the
	// messages about damaged ones.
	virtual Common::String directoryNameOf(int type) const = 0;
	virtual Common::String volumeNameOf(int volume) const = 0;

protected:
	AgiLoader(AgiEngine *vm) : _vm(vm), _emulatedVersion(0) {}

	// Fills the 256 entries of a directory from its bytes: three bytes per
	// entry, at most 256 of them.
	void parseDirectory(ResourceDirEntry *dir, const uint8 *data, uint32 length);
	// The entry that a type and number name, or null.
	ResourceDirEntry *directoryEntry(int type, int number);
	// Hands freshly read bytes to the decoder of their type; the buffer is
	// the record's from now on.
	int storeResource(int type, int number, uint8 *data, uint32 length);
	// The warning for a resource whose header (wanted 0) or bytes (got of
	// wanted) lie past the end of its volume file, naming the file and the
	// resource.
	void warnPastEnd(const Common::String &volume, int type, int number, uint32 offset, uint32 got,
	                 uint32 wanted) const;

	AgiEngine *_vm;
	int _emulatedVersion;
};

class AgiLoader_v2 : public AgiLoader {
public:
	explicit AgiLoader_v2(AgiEngine *vm) : AgiLoader(vm) {}

	int loadDirectories() override;
	int detectGame() override;
	int loadResource(int type, int number) override;
	int unloadResource(int type, int number) override;
	int loaderVersion() const override { return 2; }
	Common::String directoryNameOf(int type) const override;
	Common::String volumeNameOf(int volume) const override;

private:
	int loadDirectory(ResourceDirEntry *dir, const char *fileName);
	uint8 *loadVolumeResource(ResourceDirEntry *entry, int type, int number);
};

class AgiLoader_v3 : public AgiLoader {
public:
	explicit AgiLoader_v3(AgiEngine *vm) : AgiLoader(vm) {}

	int loadDirectories() override;
	int detectGame() override;
	int loadResource(int type, int number) override;
	int loaderVersion() const override { return 3; }
	Common::String directoryNameOf(int type) const override { return directoryFileName(); }
	Common::String volumeNameOf(int volume) const override;

	// The name of the combined directory file.
	Common::String directoryFileName() const;

private:
	uint8 *loadVolumeResource(ResourceDirEntry *entry, int type, int number);
};

// Sets up the emulated version from the game's detection row and adjusts
// the argument counts of the commands that changed between versions.
int setupVersion2(AgiEngine *vm, AgiLoader *loader);
int setupVersion3(AgiEngine *vm, AgiLoader *loader);

// Expands an LZW stream of inputLength bytes into output until length bytes
// are produced or the end code is read. output holds length bytes. False
// when the stream is broken (a string that refers back without end); what
// was expanded so far stays in output.
bool expandLzw(const uint8 *input, uint32 inputLength, uint8 *output, uint32 length);

// Undoes the nibble packing of a version 3 picture: takes data (malloc'ed,
// length bytes) and returns a new malloc'ed buffer with kResourcePadding
// zero bytes behind the unpacked stream, whose length goes to outLength.
uint8 *unpackV3Picture(uint8 *data, uint32 length, uint32 *outLength);

} // End of namespace Agi

#endif
