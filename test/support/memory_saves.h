#ifndef TEST_SUPPORT_MEMORY_SAVES_H
#define TEST_SUPPORT_MEMORY_SAVES_H

// Saved games kept in memory by file name, for tests and harnesses whose
// saves need no disk (a save folder's opens, renames and compression were
// most of the time of an input that loads and saves a few dozen times):
//
//   MemorySaves saves;
//   system.setSavefileManager(&saves);
//   saves.files["game.s01"] = bytes;          // what a load of it reads
//   saves.files.clear();                       // every slot empty again
//
// A file opened for loading reads the bytes as they were at its opening; a
// file opened for saving replaces the one of its name, which holds what has
// been written so far.

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "common/savefile.h"
#include "common/stream.h"

class MemorySaves : public Common::SaveFileManager {
public:
	Common::OutSaveFile *openForSaving(const char *name) override { return new Saving(files[name]); }

	Common::InSaveFile *openForLoading(const char *name) override {
		const auto found = files.find(name);
		return found == files.end() ? nullptr : new Loading(found->second);
	}

	void listSavefiles(const char *prefix, bool *marks, int num) override {
		for (int slot = 0; slot < num; slot++) {
			char name[64];
			snprintf(name, sizeof(name), "%s%02d", prefix, slot);
			marks[slot] = files.count(name) != 0;
		}
	}

	std::map<std::string, std::vector<byte>> files;

private:
	// A copy of the file's bytes, read as any memory is.
	class Loading : public Common::InSaveFile {
	public:
		explicit Loading(const std::vector<byte> &bytes) : _bytes(bytes), _reader(_bytes.data(), (uint32)_bytes.size()) {}
		bool eos() const override { return _reader.eos(); }
		uint32 read(void *out, uint32 size) override { return _reader.read(out, size); }
		uint32 pos() const override { return _reader.pos(); }
		uint32 size() const override { return _reader.size(); }
		void seek(int32 offset, int whence) override { _reader.seek(offset, whence); }

	private:
		const std::vector<byte> _bytes;
		Common::MemoryReadStream _reader;
	};

	class Saving : public Common::OutSaveFile {
	public:
		explicit Saving(std::vector<byte> &file) : _file(file) { _file.clear(); }
		uint32 write(const void *data, uint32 size) override {
			_file.insert(_file.end(), (const byte *)data, (const byte *)data + size);
			return size;
		}

	private:
		std::vector<byte> &_file;
	};
};

#endif
