#include "backends/saves/default/default-saves.h"

#include "backends/saves/compressed/compressed-saves.h"
#include "common/debug.h"
#include "common/file.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

StdioSaveFile::StdioSaveFile(const char *filename, bool saveOrLoad)
	: fh(0), _saving(saveOrLoad), _failed(false), _path(filename) {
	if (_saving) {
		// A name of its own, so that two programs saving the same slot at
		// once never write into one file.
		fh = Common::createFileBeside(_path, _tempPath);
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
	Common::String path(directory ? directory : "");
	// "C:\" alone: the separator below takes the backslash's place.
	if (path.size() == 3 && isalpha((unsigned char)path[0]) && path[1] == ':' && path[2] == '\\')
		path.deleteLastChar();
	// The launcher of earlier builds stored save and game folders with
	// backslashes; the save, its temporary file and the rename all need the
	// host's own form. Only the folder: a "\" in the name a game gives stays
	// part of the name, so that "..\x" is a file of the folder and not one
	// beside it. A game asks for many slots that are not there: a folder
	// without one is in that form already.
	if (path.contains("\\"))
		path = Common::toHostPath(path);
	if (!path.empty())
		path += '/';
	path += filename ? filename : "";
	return path;
}

Common::OutSaveFile *DefaultSaveFileManager::openForSaving(const char *filename) {
	Common::removeFilesLeftBeside(getSavePath());
	const Common::String path = joinSavePath(getSavePath(), filename);
	StdioSaveFile *sf = new StdioSaveFile(path.c_str(), true);
	if (!sf->isOpen()) {
		// Any shorter name would be another save's.
		if (errno == ENAMETOOLONG)
			warning("Save path too long: %s", path.c_str());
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
	// A damaged save reads as nothing and fails; the caller goes on as if
	// there were no save, so the user learns here which file it was.
	Common::InSaveFile *in = wrapCompressedReadStream(sf);
	if (in->ioFailed())
		warning("Corrupt save file: %s", path.c_str());
	return in;
}

void DefaultSaveFileManager::listSavefiles(const char *prefix, bool *marks, int num) {
	Common::removeFilesLeftBeside(getSavePath());
	for (int i = 0; i < num; ++i)
		marks[i] = true;
}
