#include "backends/saves/default/default-saves.h"

#include "backends/saves/compressed/compressed-saves.h"
#include "common/debug.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

enum {
	kMaxSavePathLength = 255
};

StdioSaveFile::StdioSaveFile(const char *filename, bool saveOrLoad)
	: fh(0), _saving(saveOrLoad), _failed(false), _path(filename) {
	if (_saving) {
		_tempPath = _path;
		_tempPath += ".new";
		fh = fopen(_tempPath.c_str(), "wb");
	} else {
		fh = fopen(_path.c_str(), "rb");
	}
}

StdioSaveFile::~StdioSaveFile() {
	if (!fh)
		return;
	fclose(fh);
	// An unfinished save never replaces the old one.
	if (_saving)
		remove(_tempPath.c_str());
}

bool StdioSaveFile::ioFailed() const {
	return _failed || (fh && ferror(fh) != 0);
}

void StdioSaveFile::clearIOFailed() {
	if (fh)
		clearerr(fh);
}

bool StdioSaveFile::eos() const {
	return fh && feof(fh) != 0;
}

uint32 StdioSaveFile::read(void *dataPtr, uint32 dataSize) {
	assert(fh);
	return fread(dataPtr, 1, dataSize, fh);
}

uint32 StdioSaveFile::write(const void *dataPtr, uint32 dataSize) {
	assert(fh);
	return fwrite(dataPtr, 1, dataSize, fh);
}

uint32 StdioSaveFile::pos() const {
	assert(fh);
	return ftell(fh);
}

uint32 StdioSaveFile::size() const {
	assert(fh);
	const long oldPos = ftell(fh);
	fseek(fh, 0, SEEK_END);
	const long length = ftell(fh);
	fseek(fh, oldPos, SEEK_SET);
	return length;
}

void StdioSaveFile::seek(int32 offset, int whence) {
	assert(fh);
	fseek(fh, offset, whence);
}

void StdioSaveFile::finalize() {
	if (!_saving || !fh)
		return;

	const bool written = fflush(fh) == 0 && ferror(fh) == 0;
	const bool closed = fclose(fh) == 0;
	fh = 0;

	if (written && closed && rename(_tempPath.c_str(), _path.c_str()) == 0)
		return;

	_failed = true;
	remove(_tempPath.c_str());
}

Common::String joinSavePath(const char *directory, const char *filename) {
	char buf[kMaxSavePathLength + 1];

	snprintf(buf, sizeof(buf), "%s", directory ? directory : "");
	// "C:\" alone: the separator below takes the backslash's place.
	if (strlen(buf) == 3 && isalpha((unsigned char)buf[0]) && buf[1] == ':' && buf[2] == '\\')
		buf[2] = 0;

	size_t len = strlen(buf);
	if (len > 0 && len < kMaxSavePathLength) {
		buf[len++] = '/';
		buf[len] = 0;
	}
	snprintf(buf + len, sizeof(buf) - len, "%s", filename ? filename : "");
	return buf;
}

Common::OutSaveFile *DefaultSaveFileManager::openForSaving(const char *filename) {
	const Common::String path = joinSavePath(getSavePath(), filename);
	StdioSaveFile *sf = new StdioSaveFile(path.c_str(), true);
	if (!sf->isOpen()) {
		delete sf;
		return 0;
	}
	return wrapCompressedWriteStream(sf);
}

Common::InSaveFile *DefaultSaveFileManager::openForLoading(const char *filename) {
	const Common::String path = joinSavePath(getSavePath(), filename);
	StdioSaveFile *sf = new StdioSaveFile(path.c_str(), false);
	if (!sf->isOpen()) {
		delete sf;
		return 0;
	}
	return wrapCompressedReadStream(sf);
}

void DefaultSaveFileManager::listSavefiles(const char *prefix, bool *marks, int num) {
	for (int i = 0; i < num; ++i)
		marks[i] = true;
}
