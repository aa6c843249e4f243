#ifndef BACKENDS_SAVES_DEFAULT_H
#define BACKENDS_SAVES_DEFAULT_H

#include "common/savefile.h"
#include "common/str.h"

#include <stdio.h>

// A save file on disk through the C library. Opened for saving, it writes a
// new file beside the old one and puts it in the old one's place only when
// finalize finds that every byte reached the disk; a save that fails, or
// that is deleted unfinished, leaves the previous save as it was.
class StdioSaveFile : public Common::InSaveFile, public Common::OutSaveFile {
public:
	StdioSaveFile(const char *filename, bool saveOrLoad);
	~StdioSaveFile() override;

	bool isOpen() const { return fh != 0; }

	bool ioFailed() const override;
	void clearIOFailed() override;
	bool eos() const override;

	uint32 read(void *dataPtr, uint32 dataSize) override;
	uint32 pos() const override;
	uint32 size() const override;
	// whence as in the C library: SEEK_END adds the offset to the size.
	void seek(int32 offset, int whence = SEEK_SET) override;

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	// Completes a file opened for saving; ioFailed then tells whether it
	// took the old file's place.
	void finalize() override;

private:
	FILE *fh;
	bool _saving;
	bool _failed;
	Common::String _path;      // the save's name
	Common::String _tempPath;  // where it is written until finalize
};

// Opens saves in the save directory: written compressed, read compressed
// or plain. Listing the folder or saving into it first removes what saves
// of programs killed halfway left there.
class DefaultSaveFileManager : public Common::SaveFileManager {
public:
	Common::OutSaveFile *openForSaving(const char *filename) override;
	Common::InSaveFile *openForLoading(const char *filename) override;
	// Marks every slot: a missing save shows when it is opened.
	void listSavefiles(const char *prefix, bool *marks, int num) override;
};

// The save directory joined with the file name as the manager opens it: a
// "/" between them unless the directory is empty, a drive root ("C:\")
// losing its backslash. Never shortened: a save whose name the system
// cannot take fails with "Save path too long".
// The directory is put in the host's form (Common::toHostPath); the file
// name is taken as it stands.
Common::String joinSavePath(const char *directory, const char *filename);

#endif
