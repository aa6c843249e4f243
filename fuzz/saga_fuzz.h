#ifndef FUZZ_SAGA_FUZZ_H
#define FUZZ_SAGA_FUZZ_H

// The Saga harnesses' started game: the kit's first demo, started once, for
// harnesses that feed their input to a running engine; or a rig for those
// that start a game of their own for every input.
//
//   static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
//   rig->engine()->...
//   static SagaFixture::SagaRig *rig = SagaFuzz::madeRig();   // rig->startOver() each input
//
// A harness that feeds one resource of the started game swaps it per input:
//
//   static SagaFuzz::ResourceSwap *font = new SagaFuzz::ResourceSwap(*rig, context, number);
//   font->put(data, size);    // the engine reads these bytes there until the next put

#include "common/file.h"
#include "common/fs.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/saga/saga_rig.h"
#include "test/support/game_driver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace SagaFuzz {

// The kit's started demo, on the fuzz system, checked to have started.
inline SagaFixture::SagaRig *startedDemoRig() {
	fuzzSystem();
	SagaFixture::SagaRig &rig = SagaFixture::startedDemoRig();
	fuzzCheck(rig.driver().engine() != nullptr);
	return &rig;
}

// A rig for harnesses that start a game of their own for every input (in
// the reused child of fuzz/fork_kit.h), with the engine registered before
// the first child.
inline SagaFixture::SagaRig *madeRig() {
	GameDriver::registerEngine(Saga::registerPlugin);
	return new SagaFixture::SagaRig();
}

// A seed of chunks, each a big-endian 16-bit length and its bytes, then the
// tail as it stands.
inline void writeChunkSeed(const char *dir, const char *name, const std::vector<SagaFixture::Bytes> &chunks,
	const SagaFixture::Bytes &tail = {}) {
	SagaFixture::Bytes seed;
	for (const SagaFixture::Bytes &c : chunks) {
		seed.push_back((byte)(c.size() >> 8));
		seed.push_back((byte)c.size());
		seed.insert(seed.end(), c.begin(), c.end());
	}
	seed.insert(seed.end(), tail.begin(), tail.end());
	writeSeedFile(dir, name, seed);
}

// One resource of a started game read from other bytes: its entry points
// at a file beside the game holding them, as a patch file would, so that
// input after input plays on one engine.
class ResourceSwap {
public:
	ResourceSwap(SagaFixture::SagaRig &rig, Saga::ResourceContext *context, uint32 resourceId)
		: _rig(rig), _context(context), _resourceId(resourceId) {
		fuzzCheck(context != nullptr && resourceId < context->count);
	}

	void put(const uint8_t *data, size_t size) {
		Saga::ResourceEntry &entry = _context->table[_resourceId];
		// Inputs in a row often leave a resource as it was: its file stays.
		if (_patch && entry.patch == _patch && _bytes.size() == size && std::equal(data, data + size, _bytes.begin()))
			return;
		_bytes.assign(data, data + size);
		// The engine frees a patch it holds when it ends; this one is
		// replaced here first.
		if (entry.patch == _patch && _patch) {
			delete _patch->patchFile;
			delete _patch;
			entry.patch = nullptr;
		}
		// A file of its own: another swap's file may be open too.
		const std::string path = _rig.game().writeFile(
			"swapped-" + std::to_string(_context->fileType) + "-" + std::to_string(_resourceId) + ".bin", data, size);
		Common::File *file = new Common::File();
		fuzzCheck(file->open(FilesystemNode(Common::String(path.c_str()))));
		_patch = new Saga::PatchRecord();
		_patch->ownsFile = true;
		_patch->patchFile = file;
		_patch->patchDescription = nullptr;
		entry.patch = _patch;
		entry.offset = 0;
		entry.size = (uint32)size;
	}

private:
	SagaFixture::SagaRig &_rig;
	Saga::ResourceContext *_context;
	uint32 _resourceId;
	Saga::PatchRecord *_patch = nullptr;
	std::vector<uint8_t> _bytes;
};

} // End of namespace SagaFuzz

#endif
