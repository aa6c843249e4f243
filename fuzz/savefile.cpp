// Saved games from untrusted bytes: the reader must end on any input, never
// read out of bounds, and give back exactly what the writer compressed.

#include "backends/saves/compressed/compressed-saves.h"
#include "common/savefile.h"
#include "fuzz/fuzz_kit.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

class FuzzInSaveFile : public Common::InSaveFile {
public:
	FuzzInSaveFile(const uint8_t *data, size_t size) : _data(data, data + size) {}
	bool eos() const override { return _eos; }
	uint32 read(void *dst, uint32 n) override {
		const size_t left = _pos < _data.size() ? _data.size() - _pos : 0;
		if (n > left) {
			n = (uint32)left;
			_eos = true;
		}
		if (n)
			memcpy(dst, _data.data() + _pos, n);
		_pos += n;
		return n;
	}
	uint32 pos() const override { return (uint32)_pos; }
	uint32 size() const override { return (uint32)_data.size(); }
	void seek(int32 offset, int whence) override {
		int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? (int64_t)_pos + offset : (int64_t)_data.size() + offset;
		if (target >= 0 && target <= (int64_t)_data.size())
			_pos = (size_t)target;
		_eos = false;
	}

private:
	std::vector<uint8_t> _data;
	size_t _pos = 0;
	bool _eos = false;
};

class FuzzOutSaveFile : public Common::OutSaveFile {
public:
	explicit FuzzOutSaveFile(std::vector<uint8_t> *sink) : _sink(sink) {}
	uint32 write(const void *src, uint32 n) override {
		_sink->insert(_sink->end(), (const uint8_t *)src, (const uint8_t *)src + n);
		return n;
	}

private:
	std::vector<uint8_t> *_sink;
};

std::vector<uint8_t> readEverything(Common::InSaveFile *in, bool skipAround) {
	std::vector<uint8_t> out;
	uint8_t buf[300];
	// Each pass delivers bytes or ends: the bound only guards the harness.
	for (int pass = 0; pass < 100000 && !in->eos(); ++pass) {
		if (skipAround && pass % 3 == 1)
			in->seek(17, SEEK_CUR);
		const uint32 n = in->read(buf, sizeof(buf));
		out.insert(out.end(), buf, buf + n);
		if (n == 0)
			break;
	}
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The input as a save on disk, read straight and with forward skips.
	for (bool skip : { false, true }) {
		Common::InSaveFile *in = wrapCompressedReadStream(new FuzzInSaveFile(data, size));
		readEverything(in, skip);
		in->size();
		delete in;
	}

	// The input as a game's bytes: written and read back unchanged.
	std::vector<uint8_t> disk;
	Common::OutSaveFile *out = wrapCompressedWriteStream(new FuzzOutSaveFile(&disk));
	const size_t half = size / 2;
	out->write(data, (uint32)half);
	out->write(data + half, (uint32)(size - half));
	out->finalize();
	if (out->ioFailed())
		abort();
	delete out;

	Common::InSaveFile *in = wrapCompressedReadStream(new FuzzInSaveFile(disk.data(), disk.size()));
	const std::vector<uint8_t> back = readEverything(in, false);
	if (in->size() != (uint32)size || back.size() != size || (size && memcmp(back.data(), data, size) != 0))
		abort();
	delete in;
	return 0;
}
