/*
 * Turns a SaveSpec into the bytes of a saved game and serves such bytes through streams kept in
 * memory. saveBytes writes the fields strictly in file order, little-endian apart from a swapped
 * version, and the spec's version and secondGame decide which optional fields appear. MemorySaves
 * hands out a MemoryOut that writes straight into its files map, or a MemoryIn that reads from a
 * copy, so a save can be built, stored and read back without the disk.
 */
#include "test/engines/saga/save_writer.h"

#include "test/support/byte_writer.h"

#include <algorithm>

#include <stdio.h>
#include <string.h>

namespace SagaFixture {

namespace {

const int kFirstGameActors = 181;
const int kFirstGameObjects = 39;

// Writes the 38 bytes that actors and scene objects have in common; an actor's further fields
// follow directly after them.
void objectRecord(ByteWriter &w, uint16 flags, int32 scene, int32 sprite, const int32 place[3]) {
	w.le16(flags).le32(0).le32((uint32)scene).le32((uint32)sprite);
	w.le32((uint32)place[0]).le32((uint32)place[1]).le32((uint32)place[2]);
	w.le16(0).le16(0).le32(0).le32(256);
}

class MemoryOut : public Common::OutSaveFile {
public:
	// Opening empties the stored file at once, so a save whose writes then fail leaves an empty
	// entry behind. The referenced bytes must outlive the stream.
	MemoryOut(Bytes &file, bool fail) : _file(file), _fail(fail) { _file.clear(); }
	uint32 write(const void *data, uint32 size) override {
		if (_fail) {
			_failed = true;
			return 0;
		}
		_file.insert(_file.end(), (const byte *)data, (const byte *)data + size);
		return size;
	}
	bool ioFailed() const override { return _failed; }

private:
	Bytes &_file;
	bool _fail;
	bool _failed = false;
};

class MemoryIn : public Common::InSaveFile {
public:
	explicit MemoryIn(const Bytes &file) : _file(file) {}
	bool eos() const override { return _pos >= _file.size(); }
	uint32 read(void *data, uint32 size) override {
		// A read past the end delivers what is left and marks the stream failed: with 10 bytes
		// stored and 8 already read, asking for 4 returns 2.
		const uint32 n = (uint32)std::min<size_t>(size, _file.size() - _pos);
		if (n)
			memcpy(data, _file.data() + _pos, n);
		_pos += n;
		if (n < size)
			_failed = true;
		return n;
	}
	bool ioFailed() const override { return _failed; }
	uint32 pos() const override { return (uint32)_pos; }
	uint32 size() const override { return (uint32)_file.size(); }
	void seek(int32 offset, int whence) override {
		_pos = whence == SEEK_END ? _file.size() - offset : whence == SEEK_CUR ? _pos + offset : (size_t)offset;
	}

private:
	Bytes _file;
	size_t _pos = 0;
	bool _failed = false;
};

} // End of anonymous namespace

SaveSpec::SaveSpec() : actors(kFirstGameActors), objects(kFirstGameObjects) {}

Bytes saveBytes(const SaveSpec &spec) {
	ByteWriter w;
	w.tag(spec.tag);
	w.le32(0);
	if (spec.swappedVersion)
		w.be32(spec.version);
	else
		w.le32(spec.version);
	w.raw(spec.name.data(), std::min<size_t>(spec.name.size(), 28));
	// Pads the name to its fixed 28 bytes: "a save" takes 6 and is followed by 22 zeros.
	w.fill(0, 28 - std::min<size_t>(spec.name.size(), 28));
	if (spec.version >= 5)
		w.text(spec.title.c_str(), 80);
	w.le32((uint32)spec.outsetScene).le32((uint32)spec.currentScene);
	if (spec.secondGame) {
		w.le32(spec.globalFlags);
		for (int16 point : spec.points)
			w.le16((uint16)point);
	}
	w.le16((unsigned)spec.items.size());
	for (uint16 item : spec.items)
		w.le16(item);
	w.le16((uint16)spec.leaderState);
	for (size_t i = 0; i < spec.actors.size(); ++i) {
		const SaveActorSpec &a = spec.actors[i];
		objectRecord(w, i == 0 ? 1 : 0, a.scene, 0, a.place);
		w.le16(0).le32(0).le32((uint32)a.facing).le32(0).le32(0).le16(0).le32(0).u8(0).u8(0).u8(0);
		if (spec.version >= 2)
			w.le16((uint16)a.fall[0]).le16((uint16)a.fall[1]).le16((uint16)a.fall[2]);
		if (spec.version >= 3)
			w.u8(a.pursuer[0]).u8(a.pursuer[1]).u8(a.pursuer[2]);
		w.le32(0);
		w.le32((uint32)a.tileDirections.size()).raw(a.tileDirections);
		w.le32((uint32)a.walkSteps.size());
		for (const auto &step : a.walkSteps)
			w.le16((uint16)step.first).le16((uint16)step.second);
		// Both numbers are taken from the spec as given, so they can disagree with the steps
		// written above.
		w.le32((uint32)a.walkStepsUsed).le32((uint32)a.walkStepIndex);
		w.fill(0, 24);
		w.le32(0);
	}
	for (const SaveObjectSpec &o : spec.objects)
		objectRecord(w, 0, o.scene, o.sprite, o.place);
	// A commonSize of 0 or more replaces the true count without changing the bytes that follow,
	// which lets a spec describe a save whose count does not match its data.
	w.le16((uint16)(spec.commonSize >= 0 ? spec.commonSize : (int32)spec.common.size())).raw(spec.common);
	w.le16((uint16)spec.mapX).le16((uint16)spec.mapY);
	return w.bytes();
}

Common::OutSaveFile *MemorySaves::openForSaving(const char *filename) {
	if (refuseOpen)
		return nullptr;
	return new MemoryOut(files[filename], failWrites);
}

Common::InSaveFile *MemorySaves::openForLoading(const char *filename) {
	auto it = files.find(filename);
	return it == files.end() ? nullptr : new MemoryIn(it->second);
}

void MemorySaves::listSavefiles(const char *, bool *marks, int num) {
	// As the program's own manager: every slot may hold one.
	for (int i = 0; i < num; ++i)
		marks[i] = true;
}

} // End of namespace SagaFixture
