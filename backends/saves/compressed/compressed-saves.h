#ifndef BACKENDS_SAVES_COMPRESSED_H
#define BACKENDS_SAVES_COMPRESSED_H

#include "common/savefile.h"

// Saves are stored as one gzip member. The writer deflates everything
// written to it into the wrapped file; the reader recognises gzip and zlib
// data and inflates it, and hands any other file back unchanged, so plain
// saves stay readable. A compressed save is read only when all of it
// inflates and matches its checksum and length; otherwise it reads as
// nothing and reports ioFailed from the start. Both take over the file they
// wrap; null gives null.
Common::OutSaveFile *wrapCompressedWriteStream(Common::OutSaveFile *toBeWrapped);
Common::InSaveFile *wrapCompressedReadStream(Common::InSaveFile *toBeWrapped);

#endif
