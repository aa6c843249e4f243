/*
 * Lists, writes and reads the saved games, one file per slot, named by calcSaveFileName.
 * fillSaveList scans the slots and packs the readable ones into _saveFiles, which getSaveFileName,
 * locateSaveFile and getNewSaveSlotNumber then consult, so it has to run before them. save writes
 * a header, a title field and then the state of the scene, interface, actors, scripts and map;
 * load reads the same fields in the same order, so the two must change together. load gathers
 * everything into locals before it touches the game, then commits it and enters the saved scenes.
 */
#include "engines/saga/saga.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/savefile.h"
#include "common/text_field.h"
#include "common/stream.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/music.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include <initializer_list>
#include <stdio.h>
#include <string.h>

namespace Saga {

namespace {

const uint32 kSaveTag = 0x53414741; // "SAGA"
// The first version with the game's title after the name.
const uint32 kTitleVersion = 5;
// Versions before this stored the variables as the machine held them.
const uint32 kEndianSafeVersion = 4;
// A version this large was stored with its bytes the other way round: 3 written big-endian is read
// here as 0x03000000, and swapBytes in load turns it back into 3.
const uint32 kSwappedVersion = 0x1000000;
// No saved game of either game comes near this; a longer file is damaged.
const uint32 kMaxSaveFileSize = 4 * 1024 * 1024;
const int kNewSaveTextNumber = 44;

uint32 swapBytes(uint32 value) {
	return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// The bytes of a file name field: at most kSaveNameLength, the rest NULs.
// The name may be the field itself (the last save's name saved again).
void copySaveName(char *to, const char *from) {
	// The whole local array is copied, so the destination must have room for kSaveNameLength + 1
	// bytes.
	char name[kSaveNameLength + 1];
	Common::copyTerminated(name, from, sizeof(name));
	memcpy(to, name, sizeof(name));
}

// The tag is big-endian while size and version are little-endian. Errors are not reported here:
// the caller asks the stream for ioFailed afterwards.
void readHeader(Common::ReadStream &in, SaveGameHeader &header) {
	header.type = in.readUint32BE();
	header.size = in.readUint32LE();
	header.version = in.readUint32LE();
	memset(header.name, 0, sizeof(header.name));
	in.read(header.name, kSaveNameLength);
}

// The whole file, so that every count can be checked against what follows
// it before anything is taken.
bool readWholeFile(Common::InSaveFile *file, Common::Array<byte> &bytes) {
	byte chunk[4096];
	for (;;) {
		const uint32 got = file->read(chunk, sizeof(chunk));
		bytes.appendGrowing(chunk, got);
		if (bytes.size() > kMaxSaveFileSize)
			return false;
		// A short read marks the end. It may raise the failure flag too, so a failure counts only
		// when the end was not reached. A file of exactly 8192 bytes takes a third read, which
		// returns 0.
		if (got < sizeof(chunk))
			return !file->ioFailed() || file->eos();
	}
}

} // End of anonymous namespace

// The name lives in one member buffer that the next call overwrites, so use it or copy it before
// calling again. Slot 7 of the target "game" gives "game.s07"; fillSaveList relies on the number
// being two digits when it cuts two characters off.
const char *SagaEngine::calcSaveFileName(uint slot) {
	snprintf(_saveFileName, sizeof(_saveFileName), "%s.s%02u", _target.c_str(), slot);
	return _saveFileName;
}

void SagaEngine::fillSaveList() {
	_saveFilesMaxCount = _saveFilesCount = 0;
	if (!_saveFileManager)
		return;
	// The listing prefix is a file name with its number cut off.
	Common::String prefix = calcSaveFileName(kMaxSaveFiles);
	prefix = Common::String(prefix.c_str(), prefix.size() - 2);
	memset(_saveMarks, 0, sizeof(_saveMarks));
	_saveFileManager->listSavefiles(prefix.c_str(), _saveMarks, kMaxSaveFiles);
	_saveFilesMaxCount = 0;
	for (uint slot = 0; slot < kMaxSaveFiles; ++slot) {
		// This counts the marked slots, while _saveFilesCount counts those whose header could be
		// read. The list is full when the two are equal.
		if (_saveMarks[slot])
			_saveFilesMaxCount++;
		_saveFiles[slot].name[0] = 0;
		_saveFiles[slot].slotNumber = kEmptySaveSlot;
	}
	_saveFilesCount = 0;
	for (uint slot = 0; slot < kMaxSaveFiles; ++slot) {
		if (!_saveMarks[slot])
			continue;
		const char *name = calcSaveFileName(slot);
		Common::InSaveFile *in = _saveFileManager->openForLoading(name);
		if (!in)
			continue;
		SaveGameHeader header;
		readHeader(*in, header);
		const bool failed = in->ioFailed();
		delete in;
		if (failed || header.type != kSaveTag) {
			warning("SagaEngine::load wrong save %s format", name);
			continue;
		}
		// Entries are packed in rising slot order, and a skipped slot leaves no gap. The index in
		// the list is therefore not the slot number, which is kept beside the name.
		copySaveName(_saveFiles[_saveFilesCount].name, header.name);
		_saveFiles[_saveFilesCount].slotNumber = slot;
		_saveFilesCount++;
	}
}

// Rows run from the highest slot down. With three saves and room for more, row 0 is the new-save
// entry, row 1 is _saveFiles[2] and row 3 is _saveFiles[0]. With a full list of three there is no
// new-save entry and row 0 is _saveFiles[2].
const SaveFileData *SagaEngine::getSaveFileName(uint displayIndex) {
	if (displayIndex >= _saveFilesMaxCount)
		error("getSaveFileName wrong idx");
	if (isSaveListFull())
		return &_saveFiles[_saveFilesCount - displayIndex - 1];
	if (displayIndex == 0) {
		if (!_newSaveEntry.name[0]) {
			copySaveName(_newSaveEntry.name, interfaceText(kNewSaveTextNumber));
			_newSaveEntry.slotNumber = kEmptySaveSlot;
		}
		return &_newSaveEntry;
	}
	return &_saveFiles[_saveFilesCount - displayIndex];
}

// The inverse of getSaveFileName's mapping. Of two saves with the same name the one in the lower
// slot is found, and displayIndex is left as it was when nothing matches.
bool SagaEngine::locateSaveFile(const char *saveName, uint &displayIndex) const {
	for (uint i = 0; i < _saveFilesCount; ++i) {
		if (strcmp(saveName, _saveFiles[i].name) == 0) {
			displayIndex = isSaveListFull() ? _saveFilesCount - i - 1 : _saveFilesCount - i;
			return true;
		}
	}
	return false;
}

// Returns the lowest marked slot without an entry in _saveFiles. A file whose header was refused
// has no entry, so its slot can be returned too.
uint SagaEngine::getNewSaveSlotNumber() const {
	if (isSaveListFull())
		error("getNewSaveSlotNumber save list is full");
	for (uint slot = 0; slot < kMaxSaveFiles; ++slot) {
		if (!_saveMarks[slot])
			continue;
		bool used = false;
		for (uint i = 0; i < _saveFilesCount && !used; ++i)
			used = _saveFiles[i].slotNumber == slot;
		if (!used)
			return slot;
	}
	error("getNewSaveSlotNumber save list is full");
}

bool SagaEngine::save(const char *fileName, const char *saveName) {
	Common::OutSaveFile *out = _saveFileManager ? _saveFileManager->openForSaving(fileName) : 0;
	if (!out) {
		warning("SagaEngine::save cannot open %s", fileName);
		return false;
	}
	_saveHeader.type = kSaveTag;
	_saveHeader.size = 0;
	_saveHeader.version = kCurrentSaveVersion;
	copySaveName(_saveHeader.name, saveName);
	out->writeUint32BE(_saveHeader.type);
	out->writeUint32LE(_saveHeader.size);
	out->writeUint32LE(_saveHeader.version);
	out->write(_saveHeader.name, kSaveNameLength);

	char title[kSaveTitleLength];
	Common::copyToField(title, _gameTitle.c_str(), sizeof(title));
	out->write(title, sizeof(title));

	out->writeSint32LE(_scene->getOutsetSceneNumber());
	out->writeSint32LE(_scene->currentSceneNumber());
	if (getGameType() == kGameTypeSecond) {
		out->writeUint32LE(_globalFlags);
		for (int i = 0; i < kMaxChapterPoints; ++i)
			out->writeSint16LE(_chapterPoints[i]);
	}
	_interface->saveState(*out);
	_actor->saveState(*out);
	// The variables are kept little-endian in the buffer on every machine,
	// so its bytes go out as they are.
	out->writeSint16LE((int16)_script->commonBufferSize());
	out->write(_script->commonBuffer(), (uint32)_script->commonBufferSize());
	out->writeSint16LE(_isoMap->mapPosition().x);
	out->writeSint16LE(_isoMap->mapPosition().y);
	// Finalizing before the check lets a failure in the last buffered bytes show up in the result.
	out->finalize();
	const bool failed = out->ioFailed();
	delete out;
	if (failed)
		warning("SagaEngine::save could not write %s", fileName);
	return !failed;
}

bool SagaEngine::load(const char *fileName) {
	Common::InSaveFile *file = _saveFileManager ? _saveFileManager->openForLoading(fileName) : 0;
	if (!file) {
		warning("SagaEngine::load cannot open %s", fileName);
		return false;
	}
	Common::Array<byte> bytes;
	const bool whole = readWholeFile(file, bytes);
	delete file;
	if (!whole) {
		warning("SagaEngine::load %s cannot be read", fileName);
		return false;
	}
	Common::MemoryReadStream in(bytes.begin(), (uint32)bytes.size());

	// Everything is read and checked first: a save refused halfway would
	// leave the game in neither state.
	SaveGameHeader header;
	readHeader(in, header);
	if (header.version >= kSwappedVersion)
		header.version = swapBytes(header.version);
	debug(2, "Save version: %x", header.version);
	if (in.ioFailed() || header.type != kSaveTag) {
		warning("SagaEngine::load wrong format");
		return false;
	}
	if (header.version < kEndianSafeVersion)
		warning("This savegame is not endian-safe. There may be problems");
	if (header.version >= kTitleVersion) {
		char title[kSaveTitleLength + 1];
		memset(title, 0, sizeof(title));
		in.read(title, kSaveTitleLength);
		debug(0, "Save is for: %s", title);
	}
	const int32 outsetScene = in.readSint32LE();
	const int32 currentScene = in.readSint32LE();
	// Starting from the current values lets the first game, whose saves hold neither flags nor
	// points, go through the commit below unchanged.
	uint32 globalFlags = _globalFlags;
	int16 points[kMaxChapterPoints];
	memcpy(points, _chapterPoints, sizeof(points));
	if (getGameType() == kGameTypeSecond) {
		globalFlags = in.readUint32LE();
		for (int i = 0; i < kMaxChapterPoints; ++i)
			points[i] = in.readSint16LE();
	}
	uint16 items[kInventorySize];
	int itemCount = 0;
	if (!_interface->loadState(in, items, itemCount))
		return false;
	// loadScene treats a number outside the table as fatal, so it has to be caught here, while the
	// save can still be refused.
	for (int32 scene : { outsetScene, currentScene }) {
		if (scene < 0 || scene >= _scene->sceneCount()) {
			warning("SagaEngine::load scene %d is not in the scene table", scene);
			return false;
		}
	}
	SavedActorState actors;
	if (!_actor->loadState(in, header.version, actors))
		return false;
	const int16 commonSize = in.readSint16LE();
	// The sign is tested first, because the cast would turn a negative size into a huge one. A
	// size beyond the bytes left is refused before memory is taken for it. One smaller than the
	// game's buffer is accepted, and the rest of the buffer is zeroed below.
	if (in.ioFailed() || commonSize < 0 || commonSize > _script->commonBufferSize() ||
			(uint32)commonSize > in.size() - in.pos()) {
		warning("SagaEngine::load %d bytes of variables, the game has %d", commonSize, _script->commonBufferSize());
		return false;
	}
	Common::Array<byte> common;
	common.resize(commonSize);
	in.read(common.begin(), commonSize);
	const int16 mapX = in.readSint16LE();
	const int16 mapY = in.readSint16LE();
	if (in.ioFailed()) {
		warning("SagaEngine::load %s ends early", fileName);
		return false;
	}

	// From here on the save is no longer refused. The state goes in before the scene changes,
	// because the scenes' scripts work on these variables.
	_saveHeader = header;
	_globalFlags = globalFlags;
	memcpy(_chapterPoints, points, sizeof(points));
	_interface->restoreItems(items, itemCount);
	_actor->restoreState(actors);
	memset(_script->commonBuffer(), 0, _script->commonBufferSize());
	if (commonSize > 0)
		memcpy(_script->commonBuffer(), common.begin(), commonSize);
	_isoMap->setMapPosition(mapX, mapY);

	// The scenes change silently; the music comes back at its volume.
	const int volume = _music->getVolume();
	_music->setVolume(0, 1);
	_scene->clearSceneQueue();
	_scene->changeScene((int16)outsetScene, -1, kTransitionNoFade, kNoChapterChange);
	// The outset scene's events have to run now: the next changeScene ends that scene, and
	// endScene clears what is still queued.
	_events->process(0);
	if (currentScene != outsetScene) {
		_render->setFlag(RF_DISABLE_ACTORS);
		// endScene keeps the back buffer as the backdrop when the outset scene is isometric, so
		// that scene is drawn first, with the actors left out of the picture.
		_render->drawScene();
		_render->clearFlag(RF_DISABLE_ACTORS);
		_scene->changeScene((int16)currentScene, -1, kTransitionNoFade, kNoChapterChange);
	}
	_music->setVolume(volume, 1);
	_interface->redraw();
	return true;
}

} // End of namespace Saga
