#ifndef COMMON_SAVEFILE_H
#define COMMON_SAVEFILE_H

// Saved-game files as the save-file manager hands them out: callers read
// and write plain bytes, whatever container the manager keeps on disk.

#include "common/noncopyable.h"
#include "common/stream.h"

namespace Common {

// A save file opened for loading.
class InSaveFile : public SeekableReadStream {
};

// A save file opened for saving. finalize completes the file; callers that
// want to know whether everything reached the disk call finalize and then
// ioFailed before deleting it.
class OutSaveFile : public WriteStream {
public:
	virtual void finalize() { flush(); }
};

// Opens saved games by file name in the save directory.
class SaveFileManager : NonCopyable {
public:
	virtual ~SaveFileManager() {}

	// A new file owned by the caller, or null when it cannot be opened.
	virtual OutSaveFile *openForSaving(const char *filename) = 0;
	virtual InSaveFile *openForLoading(const char *filename) = 0;

	// Sets marks[0..num-1] for the slots that hold a save.
	virtual void listSavefiles(const char *prefix, bool *marks, int num) = 0;

	// The directory saves go to, from the configuration.
	virtual const char *getSavePath() const;
};

} // End of namespace Common

#endif
