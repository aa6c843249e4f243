#include "graphics/imageman.h"

#include "common/debug.h"
#include "common/file.h"
#include "graphics/imagedec.h"

#include <assert.h>
#include <stdlib.h>
#include <unzip.h>

DECLARE_SINGLETON(Graphics::ImageManager);

namespace Graphics {

namespace {

// minizip reads the archive through the program's file class, so archives
// are found in the search directories in any letter case.
voidpf ZCALLBACK openArchiveFile(voidpf, const char *filename, int mode) {
	if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
		return 0;
	Common::File *file = new Common::File;
	if (!file->open(filename)) {
		delete file;
		return 0;
	}
	return file;
}

uLong ZCALLBACK readArchiveFile(voidpf, voidpf stream, void *buf, uLong size) {
	return static_cast<Common::File *>(stream)->read(buf, (uint32)size);
}

uLong ZCALLBACK writeArchiveFile(voidpf, voidpf, const void *, uLong) {
	return 0;
}

long ZCALLBACK tellArchiveFile(voidpf, voidpf stream) {
	return (long)static_cast<Common::File *>(stream)->pos();
}

long ZCALLBACK seekArchiveFile(voidpf, voidpf stream, uLong offset, int origin) {
	Common::File *file = static_cast<Common::File *>(stream);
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
	delete static_cast<Common::File *>(stream);
	return 0;
}

int ZCALLBACK testArchiveFileError(voidpf, voidpf stream) {
	return static_cast<Common::File *>(stream)->ioFailed() ? 1 : 0;
}

// unzLocateFile's argument for names compared without regard to case.
const int kCaseInsensitive = 2;

// A member's stored size can lie; no picture of the GUI comes near this.
const uLong kMaxMemberSize = 64 * 1024 * 1024;

} // End of anonymous namespace

ImageManager::~ImageManager() {
	for (EntryIterator i = _surfaces.begin(); i != _surfaces.end(); ++i) {
		(*i)->surface->free();
		delete (*i)->surface;
		delete *i;
	}
	_surfaces.clear();
	for (Common::List<Archive>::iterator i = _archives.begin(); i != _archives.end(); ++i)
		unzClose(i->handle);
	_archives.clear();
}

bool ImageManager::addArchive(const Common::String &name) {
	zlib_filefunc_def functions;
	functions.zopen_file = openArchiveFile;
	functions.zread_file = readArchiveFile;
	functions.zwrite_file = writeArchiveFile;
	functions.ztell_file = tellArchiveFile;
	functions.zseek_file = seekArchiveFile;
	functions.zclose_file = closeArchiveFile;
	functions.zerror_file = testArchiveFileError;
	functions.opaque = 0;

	unzFile handle = unzOpen2(name.c_str(), &functions);
	if (!handle)
		return false;
	Archive archive;
	archive.handle = handle;
	archive.name = name;
	_archives.push_back(archive);
	return true;
}

void ImageManager::removeArchive(const Common::String &name) {
	for (Common::List<Archive>::iterator i = _archives.begin(); i != _archives.end(); ++i) {
		if (i->name.equalsIgnoreCase(name)) {
			unzClose(i->handle);
			_archives.erase(i);
			return;
		}
	}
}

Surface *ImageManager::loadFromArchives(const Common::String &name) {
	for (Common::List<Archive>::iterator i = _archives.begin(); i != _archives.end(); ++i) {
		if (unzLocateFile(i->handle, name.c_str(), kCaseInsensitive) != UNZ_OK)
			continue;

		// Only the first archive that holds the name is tried.
		unz_file_info info;
		if (unzGetCurrentFileInfo(i->handle, &info, 0, 0, 0, 0, 0, 0) != UNZ_OK ||
		    unzOpenCurrentFile(i->handle) != UNZ_OK) {
			warning("ImageManager: cannot open '%s' in '%s'", name.c_str(), i->name.c_str());
			return 0;
		}
		// The stored size decides the buffer; a member that cannot deliver it
		// (damaged data, a lying size) is refused rather than half decoded.
		uint32 size = (uint32)info.uncompressed_size;
		if (size == 0 || info.uncompressed_size > kMaxMemberSize) {
			unzCloseCurrentFile(i->handle);
			warning("ImageManager: '%s' in '%s' has no usable size", name.c_str(), i->name.c_str());
			return 0;
		}
		byte *buffer = (byte *)malloc(size);
		assert(buffer);
		int got = unzReadCurrentFile(i->handle, buffer, size);
		int closed = unzCloseCurrentFile(i->handle);
		if (got != (int)size || closed != UNZ_OK) {
			warning("ImageManager: '%s' in '%s' is damaged", name.c_str(), i->name.c_str());
			free(buffer);
			return 0;
		}
		Common::MemoryReadStream stream(buffer, size);
		Surface *surf = ImageDecoder::loadFile(stream);
		free(buffer);
		return surf;
	}
	return 0;
}

bool ImageManager::registerSurface(const Common::String &name, Surface *surf) {
	if (getSurface(name))
		return false;

	if (!surf) {
		surf = ImageDecoder::loadFile(name);
		if (!surf)
			surf = loadFromArchives(name);
		if (!surf)
			return false;
	}

	Entry *entry = new Entry;
	entry->name = name;
	entry->surface = surf;
	_surfaces.push_back(entry);
	return true;
}

bool ImageManager::unregisterSurface(const Common::String &name) {
	for (EntryIterator i = _surfaces.begin(); i != _surfaces.end(); ++i) {
		if ((*i)->name == name) {
			(*i)->surface->free();
			delete (*i)->surface;
			delete *i;
			_surfaces.erase(i);
			break;
		}
	}
	return true;
}

Surface *ImageManager::getSurface(const Common::String &name) {
	for (EntryIterator i = _surfaces.begin(); i != _surfaces.end(); ++i) {
		if ((*i)->name == name)
			return (*i)->surface;
	}
	return 0;
}

} // End of namespace Graphics
