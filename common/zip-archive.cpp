/*
 * Reads members of a zip archive whole into memory, with minizip unpacking and Common::File
 * supplying the bytes. The callbacks in the anonymous namespace adapt a File to minizip's table of
 * file functions; the constructor passes that table on and keeps the handle, which is null when
 * opening failed. A successful hasMember leaves minizip positioned on the member it found, and
 * readMember depends on that position for every call that follows.
 */
#include "common/zip-archive.h"

#include "common/debug.h"
#include "common/file.h"

#include <stdlib.h>
#include <unzip.h>

namespace Common {

namespace {

// The File made here is the stream pointer that the other callbacks receive; closeArchiveFile
// deletes it. A null result tells minizip that opening failed.
voidpf ZCALLBACK openArchiveFile(voidpf, const char *filename, int mode) {
	if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
		return 0;
	File *file = new File;
	if (!file->open(filename)) {
		delete file;
		return 0;
	}
	return file;
}

uLong ZCALLBACK readArchiveFile(voidpf, voidpf stream, void *buf, uLong size) {
	return static_cast<File *>(stream)->read(buf, (uint32)size);
}

uLong ZCALLBACK writeArchiveFile(voidpf, voidpf, const void *, uLong) {
	return 0;
}

long ZCALLBACK tellArchiveFile(voidpf, voidpf stream) {
	return (long)static_cast<File *>(stream)->pos();
}

long ZCALLBACK seekArchiveFile(voidpf, voidpf stream, uLong offset, int origin) {
	File *file = static_cast<File *>(stream);
	int whence;
	switch (origin) {
	case ZLIB_FILEFUNC_SEEK_SET:
		whence = SEEK_SET;
		break;
	case ZLIB_FILEFUNC_SEEK_CUR:
		whence = SEEK_CUR;
		break;
	case ZLIB_FILEFUNC_SEEK_END:
		whence = SEEK_END;
		break;
	default:
		return -1;
	}
	// minizip passes negative offsets from the end as wrapped unsigned values.
	file->seek((int32)(long)offset, whence);
	return file->ioFailed() ? -1 : 0;
}

int ZCALLBACK closeArchiveFile(voidpf, voidpf stream) {
	delete static_cast<File *>(stream);
	return 0;
}

int ZCALLBACK testArchiveFileError(voidpf, voidpf stream) {
	return static_cast<File *>(stream)->ioFailed() ? 1 : 0;
}

// unzLocateFile's argument for names compared without regard to case.
const int kCaseInsensitive = 2;

} // End of anonymous namespace

ZipArchive::ZipArchive(const String &name) : _handle(0), _name(name) {
	zlib_filefunc_def functions;
	functions.zopen_file = openArchiveFile;
	functions.zread_file = readArchiveFile;
	functions.zwrite_file = writeArchiveFile;
	functions.ztell_file = tellArchiveFile;
	functions.zseek_file = seekArchiveFile;
	functions.zclose_file = closeArchiveFile;
	functions.zerror_file = testArchiveFileError;
	functions.opaque = 0;
	_handle = unzOpen2(name.c_str(), &functions);
}

ZipArchive::~ZipArchive() {
	if (_handle)
		unzClose(_handle);
}

bool ZipArchive::hasMember(const String &member) {
	return _handle && unzLocateFile(_handle, member.c_str(), kCaseInsensitive) == UNZ_OK;
}

bool ZipArchive::readMember(const String &member, byte *&buffer, uint32 &size, uint32 maxSize) {
	buffer = 0;
	size = 0;
	if (!hasMember(member))
		return false;

	unz_file_info info;
	if (unzGetCurrentFileInfo(_handle, &info, 0, 0, 0, 0, 0, 0) != UNZ_OK || unzOpenCurrentFile(_handle) != UNZ_OK) {
		warning("Cannot open '%s' in '%s'", member.c_str(), _name.c_str());
		return false;
	}
	// Tested before the malloc, so the stored size cannot ask for more memory than the caller
	// allows. The member is already open here and has to be closed on this path too.
	if (info.uncompressed_size > maxSize) {
		unzCloseCurrentFile(_handle);
		warning("'%s' in '%s' is too large", member.c_str(), _name.c_str());
		return false;
	}

	const uint32 length = (uint32)info.uncompressed_size;
	buffer = (byte *)malloc(length + 1);
	assert(buffer);
	// An empty member skips this read but still goes through the checks below; its buffer is one
	// byte holding the final zero.
	const int got = length ? unzReadCurrentFile(_handle, buffer, length) : 0;
	// Reading one byte more tells a member whose data is longer than its
	// stored size; closing checks the CRC of what was read.
	byte extra;
	const int more = unzReadCurrentFile(_handle, &extra, 1);
	const int closed = unzCloseCurrentFile(_handle);
	// A short read leaves got below length, and minizip reports errors as negative counts, so one
	// comparison catches both.
	if (got != (int)length || more != 0 || closed != UNZ_OK) {
		warning("'%s' in '%s' is damaged", member.c_str(), _name.c_str());
		free(buffer);
		buffer = 0;
		return false;
	}
	buffer[length] = 0;
	size = length;
	return true;
}

} // End of namespace Common
