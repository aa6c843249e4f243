#include "common/debug.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/touche/graphics.h"
#include "engines/touche/touche.h"

#include <stdio.h>
#include <string.h>

namespace Touche {

namespace {

enum {
	kDescriptionField = 32,
	kHeaderSize = 4 + kDescriptionField,
	kMaxSaveSize = 1 << 20,
	kEndMark = 0x55AA55AA,
	kSavedFlags = 1024,
	kKeyCharBytes = 302
};

// Sizes of one record of each saved program table, in file order: hit
// boxes, background regions, room areas, walks, points.
const int kTableRecordBytes[5] = { 42, 20, 20, 10, 8 };

// What follows the tables, up to the end mark: the update log, the sequence
// slots, the flags, the item lists, the key characters, the item states,
// the talk entries and the talk ring's ends.
const uint32 kTailBytes = 200 + 7 * 4 + kSavedFlags * 2 + (100 + 100 + 6) * 2 + NUM_KEYCHARS * kKeyCharBytes +
                          NUM_INVENTORY_ITEMS * 2 + NUM_TALK_ENTRIES * 6 + 4;

void writeRect(Common::WriteStream *s, const Common::Rect &r) {
	s->writeUint16LE(r.left);
	s->writeUint16LE(r.top);
	s->writeUint16LE(r.right);
	s->writeUint16LE(r.bottom);
}

void readRect(Common::ReadStream *s, Common::Rect &r) {
	r.left = s->readSint16LE();
	r.top = s->readSint16LE();
	r.right = s->readSint16LE();
	r.bottom = s->readSint16LE();
}

// The stored value of a 16-bit field; reads and writes share one list of
// fields per record.
struct FieldIO {
	Common::WriteStream *out;
	Common::ReadStream *in;
	void s16(int16 &v) {
		if (out)
			out->writeUint16LE((uint16)v);
		else
			v = in->readSint16LE();
	}
	void u16(uint16 &v) {
		if (out)
			out->writeUint16LE(v);
		else
			v = in->readUint16LE();
	}
	void rect(Common::Rect &r) {
		if (out)
			writeRect(out, r);
		else
			readRect(in, r);
	}
	void area(Area &a) {
		rect(a.r);
		s16(a.sourceX);
		s16(a.sourceY);
	}
};

void hitBoxFields(FieldIO &io, ProgramHitBoxRecord &h) {
	io.s16(h.item);
	io.s16(h.talkNum);
	io.u16(h.state);
	io.s16(h.labelNum);
	io.s16(h.defaultLabelNum);
	for (int i = 0; i < 8; ++i)
		io.s16(h.actions[i]);
	io.rect(h.rects[0]);
	io.rect(h.rects[1]);
}

void backgroundFields(FieldIO &io, ProgramBackgroundRecord &b) {
	io.area(b.area);
	io.s16(b.type);
	io.s16(b.offset);
	io.s16(b.parallaxMul);
	io.s16(b.parallaxDiv);
}

void areaFields(FieldIO &io, ProgramAreaRecord &a) {
	io.area(a.area);
	io.s16(a.id);
	io.s16(a.state);
	io.s16(a.frameCount);
	io.s16(a.frameIndex);
}

void walkFields(FieldIO &io, ProgramWalkRecord &w) {
	io.u16(w.point1);
	io.u16(w.point2);
	io.s16(w.clipRectNum);
	io.s16(w.maskArea1);
	io.s16(w.maskArea2);
}

void pointFields(FieldIO &io, ProgramPointRecord &p) {
	io.s16(p.x);
	io.s16(p.y);
	io.s16(p.z);
	io.s16(p.pathRank);
}

// The key character's fields but its script stack position, which is
// stored as a 32-bit number in the middle of them.
void keyCharFieldsBeforeTop(FieldIO &io, KeyChar &k) {
	io.u16(k.num);
	io.u16(k.flags);
	io.s16(k.stepIndex);
	io.s16(k.hoverTextNum);
	io.s16(k.walkNum);
	io.s16(k.spriteIndex);
	io.rect(k.lastDrawnRect);
	io.rect(k.drawnRect);
	io.s16(k.xPos);
	io.s16(k.yPos);
	io.s16(k.zPos);
	io.s16(k.lastX);
	io.s16(k.lastY);
	io.s16(k.lastZ);
	io.s16(k.lastWalkNum);
	io.u16(k.textColor);
	for (int i = 0; i < 4; ++i)
		io.s16(k.inventoryItems[i]);
	io.s16(k.money);
	io.s16(k.pointNum);
	io.s16(k.walkBox);
	io.s16(k.lastPointNum);
	io.s16(k.anim);
	io.s16(k.facing);
	io.s16(k.stepDelay);
	for (int i = 0; i < 16; ++i)
		io.s16(k.animQueue[i]);
	io.s16(k.animQueueTail);
	io.s16(k.animQueueHead);
	io.s16(k.talkAnimFirst);
	io.s16(k.talkAnimCount);
	io.s16(k.idleAnimFirst);
	io.s16(k.idleAnimCount);
	io.s16(k.rareAnimFirst);
	io.s16(k.rareAnimCount);
	io.s16(k.followedKeyChar);
	io.s16(k.followedPoint);
	io.u16(k.sequenceSlot);
	io.u16(k.sequenceOffset);
	io.s16(k.pathIndex);
	for (int i = 0; i < kMaxPathPoints; ++i)
		io.s16(k.pathPoints[i]);
	io.u16(k.scriptStart);
	io.u16(k.scriptResume);
}

void keyCharFieldsAfterTop(FieldIO &io, KeyChar &k) {
	io.s16(k.scriptDelay);
	io.s16(k.awaitedKeyChar);
	for (int i = 0; i < 3; ++i)
		io.s16(k.awaitedState[i]);
	for (int i = 0; i < kKeyCharStackSize; ++i)
		io.s16(k.scriptStack[i]);
}

template<class Record>
void writeTable(Common::WriteStream *s, Common::Array<Record> &table, void (*fields)(FieldIO &, Record &)) {
	if (table.size() >= 0xFFFF)
		error("Assertion failed count < 0xFFFF (%s, %d)", "engines/touche/saveload", __LINE__);
	s->writeUint16LE(table.size());
	FieldIO io = { s, 0 };
	for (uint i = 0; i < table.size(); ++i)
		fields(io, table[i]);
}

// A table saved from another release of the data file (its count differs
// from the program's) is skipped: its records would not fit the room.
template<class Record>
void readTable(Common::SeekableReadStream *s, Common::Array<Record> &table, void (*fields)(FieldIO &, Record &), int recordBytes) {
	const uint16 count = s->readUint16LE();
	if (count != table.size()) {
		warning("Saved table of %d records does not match the program's %d; not restored", count, table.size());
		s->seek(count * recordBytes, SEEK_CUR);
		return;
	}
	FieldIO io = { 0, s };
	for (uint i = 0; i < count; ++i)
		fields(io, table[i]);
}

enum SaveLayout {
	kSaveWhole,
	kSaveCutShort,
	kSaveBadEndMark
};

// Follows the layout through the file's own counts: whether the whole body
// is there and ends with the end mark.
SaveLayout checkSaveLayout(const byte *data, uint32 size) {
	uint32 pos = kHeaderSize + 6 * 2;
	for (int t = 0; t < 5; ++t) {
		if (pos + 2 > size)
			return kSaveCutShort;
		pos += 2 + READ_LE_UINT16(data + pos) * kTableRecordBytes[t];
	}
	pos += kTailBytes;
	if (pos + 4 > size)
		return kSaveCutShort;
	return READ_LE_UINT32(data + pos) == kEndMark ? kSaveWhole : kSaveBadEndMark;
}

} // End of anonymous namespace

Common::String ToucheEngine::makeGameStateFileName(int slot, bool prefixOnly) const {
	if (prefixOnly)
		return _target + ".";
	char number[16];
	snprintf(number, sizeof(number), ".%d", slot);
	return _target + number;
}

bool ToucheEngine::storeGameState(int slot, const char *description) {
	if (!_saveFileManager)
		return false;
	const Common::String name = makeGameStateFileName(slot, false);
	Common::OutSaveFile *f = _saveFileManager->openForSaving(name.c_str());
	if (!f)
		return false;
	f->writeUint32LE(kSaveGameVersion);
	char field[kDescriptionField];
	memset(field, 0, sizeof(field));
	strncpy(field, description, sizeof(field) - 1);
	f->write(field, sizeof(field));
	writeGameStateBody(f);
	f->finalize();
	const bool failed = f->ioFailed();
	delete f;
	if (failed) {
		warning("Can't write file '%s'", name.c_str());
		return false;
	}
	return true;
}

void ToucheEngine::writeGameStateBody(Common::WriteStream *s) {
	returnMoneyInHand();
	s->writeUint16LE(_episodeNum);
	s->writeUint16LE(_playingMusicNum);
	s->writeUint16LE(_roomNum);
	s->writeUint16LE(_flagsTable[kFlagScrollX]);
	s->writeUint16LE(_flagsTable[kFlagScrollY]);
	s->writeUint16LE(_inputDisableCount);
	writeTable(s, _programHitBoxesTable, hitBoxFields);
	writeTable(s, _programBackgroundsTable, backgroundFields);
	writeTable(s, _programAreasTable, areaFields);
	writeTable(s, _programWalksTable, walkFields);
	writeTable(s, _programPointsTable, pointFields);
	s->write(_roomAreaUpdateLog, sizeof(_roomAreaUpdateLog));
	for (int i = 0; i < NUM_SEQUENCES; ++i) {
		s->writeUint16LE(_sequenceSlots[i].sprite);
		s->writeUint16LE(_sequenceSlots[i].seq);
	}
	for (int i = 0; i < kSavedFlags; ++i)
		s->writeUint16LE(_flagsTable[i]);
	for (int i = 0; i < 100; ++i)
		s->writeUint16LE(_inventoryList0[i]);
	for (int i = 0; i < 100; ++i)
		s->writeUint16LE(_inventoryList1[i]);
	for (int i = 0; i < 6; ++i)
		s->writeUint16LE(_inventoryList2[i]);
	FieldIO io = { s, 0 };
	for (int i = 0; i < NUM_KEYCHARS; ++i) {
		KeyChar &k = _keyCharsTable[i];
		keyCharFieldsBeforeTop(io, k);
		s->writeUint32LE((uint32)(int32)(k.scriptTop - (kKeyCharStackSize - 1)));
		keyCharFieldsAfterTop(io, k);
	}
	for (int i = 0; i < NUM_INVENTORY_ITEMS; ++i)
		s->writeUint16LE(_itemStateTable[i]);
	for (int i = 0; i < NUM_TALK_ENTRIES; ++i) {
		s->writeUint16LE(_talkLines[i].scriptKeyChar);
		s->writeUint16LE(_talkLines[i].speakerKeyChar);
		s->writeUint16LE(_talkLines[i].textNum);
	}
	s->writeUint16LE(_talkListEnd);
	s->writeUint16LE(_talkListHead);
	s->writeUint32LE(kEndMark);
}

bool ToucheEngine::restoreGameState(int slot) {
	if (!_saveFileManager)
		return false;
	const Common::String name = makeGameStateFileName(slot, false);
	Common::InSaveFile *f = _saveFileManager->openForLoading(name.c_str());
	if (!f)
		return false;
	// The whole file is read and its layout checked before anything of the
	// game changes: a damaged save is refused and the game goes on.
	// The stream's size is where the buffer starts (a packed save's may be
	// less than what it unpacks to); it grows up to one byte past the
	// largest save, which tells a file too large.
	ByteBuffer buffer;
	buffer.allocate(MIN<uint32>(f->size(), kMaxSaveSize) + 1);
	uint32 size = 0;
	for (;;) {
		if (size == buffer.size()) {
			if (size > kMaxSaveSize)
				break;
			buffer.grow(MIN<uint32>(size * 2, kMaxSaveSize + 1));
		}
		const uint32 n = f->read(buffer.data() + size, buffer.size() - size);
		if (n == 0)
			break;
		size += n;
	}
	delete f;
	const byte *data = buffer.data();
	// A file that ends within its version field is judged by the bytes it
	// has, the missing ones read as 0; the layout check then finds it cut
	// short.
	const int version = (size > 0 ? data[0] : 0) | (size > 1 ? data[1] << 8 : 0);
	if (version <= 5) {
		warning("Unsupported gamestate version %d (index %d)", version, slot);
		return false;
	}
	// A file cut short lacks its end mark as well: both are reported.
	const SaveLayout layout = size > kMaxSaveSize ? kSaveBadEndMark : checkSaveLayout(data, size);
	if (layout != kSaveWhole) {
		warning("Corrupted gamestate data in '%s'; not loaded", name.c_str());
		if (layout == kSaveCutShort)
			warning("Can't read file '%s'", name.c_str());
		return false;
	}
	Common::MemoryReadStream stream(data, size);
	stream.seek(kHeaderSize);
	const bool ok = readGameStateBody(&stream);
	if (!ok || stream.ioFailed()) {
		warning("Can't read file '%s'", name.c_str());
		return false;
	}
	return true;
}

bool ToucheEngine::readGameStateBody(Common::SeekableReadStream *s) {
	returnMoneyInHand();
	resetDirtyRects();
	_flagsTable[kFlagHeldRoomPalette] = 0;
	blankView();
	_episodeNum = s->readUint16LE();
	_requestedMusicNum = s->readUint16LE();
	_roomNum = s->readUint16LE();
	res_loadRoom(_roomNum);
	const int16 scrollX = s->readSint16LE();
	const int16 scrollY = s->readSint16LE();
	_inputDisableCount = s->readUint16LE();
	res_loadProgram(_episodeNum);
	setupEpisode(-1);
	readTable(s, _programHitBoxesTable, hitBoxFields, kTableRecordBytes[0]);
	readTable(s, _programBackgroundsTable, backgroundFields, kTableRecordBytes[1]);
	readTable(s, _programAreasTable, areaFields, kTableRecordBytes[2]);
	readTable(s, _programWalksTable, walkFields, kTableRecordBytes[3]);
	readTable(s, _programPointsTable, pointFields, kTableRecordBytes[4]);
	// Walks that a save names past the program's points cannot be walked.
	for (uint i = 0; i < _programWalksTable.size(); ++i) {
		ProgramWalkRecord &w = _programWalksTable[i];
		if ((w.point1 & 0x0FFF) >= _programPointsTable.size() || (w.point2 & 0x0FFF) >= _programPointsTable.size()) {
			warning("Saved walk %d joins points past the program's; locked", i);
			w.point1 = w.point2 = 0x4000;
		}
	}
	s->read(_roomAreaUpdateLog, sizeof(_roomAreaUpdateLog));
	const int logged = _roomAreaUpdateLog[0];
	// Byte 0 is the next entry's index: 200 replays all of entries 1..199.
	if (logged < 1 || logged > 200) {
		warning("Saved room area log of %d entries; emptied", logged - 1);
		_roomAreaUpdateLog[0] = 1;
	}
	for (int i = 1; i < _roomAreaUpdateLog[0]; ++i)
		updateRoomAreas(_roomAreaUpdateLog[i], -1);
	for (int i = 0; i < NUM_SEQUENCES; ++i) {
		_sequenceSlots[i].sprite = s->readSint16LE();
		_sequenceSlots[i].seq = s->readSint16LE();
	}
	for (int i = 0; i < kSavedFlags; ++i)
		_flagsTable[i] = s->readSint16LE();
	for (int i = 0; i < 100; ++i)
		_inventoryList0[i] = s->readSint16LE();
	for (int i = 0; i < 100; ++i)
		_inventoryList1[i] = s->readSint16LE();
	for (int i = 0; i < 6; ++i)
		_inventoryList2[i] = s->readSint16LE();
	FieldIO io = { 0, s };
	for (int i = 0; i < NUM_KEYCHARS; ++i) {
		KeyChar &k = _keyCharsTable[i];
		keyCharFieldsBeforeTop(io, k);
		int32 top = (int32)s->readUint32LE();
		if (top < -(kKeyCharStackSize - 1) || top > 0) {
			warning("Saved stack position %d of key character %d; the script restarts", top, i);
			top = 0;
			k.scriptResume = k.scriptStart;
		}
		k.scriptTop = (int16)(kKeyCharStackSize - 1 + top);
		keyCharFieldsAfterTop(io, k);
	}
	for (int i = 0; i < NUM_INVENTORY_ITEMS; ++i)
		_itemStateTable[i] = s->readSint16LE();
	for (int i = 0; i < NUM_TALK_ENTRIES; ++i) {
		_talkLines[i].scriptKeyChar = s->readSint16LE();
		_talkLines[i].speakerKeyChar = s->readSint16LE();
		_talkLines[i].textNum = s->readSint16LE();
	}
	_talkListEnd = s->readUint16LE();
	_talkListHead = s->readUint16LE();
	if (_talkListEnd >= NUM_TALK_ENTRIES || _talkListHead >= NUM_TALK_ENTRIES) {
		warning("Saved talk ring %d..%d; emptied", _talkListHead, _talkListEnd);
		_talkListHead = _talkListEnd = 0;
	}
	s->readUint32LE();
	_flagsTable[kFlagScrollX] = scrollX;
	_flagsTable[kFlagScrollY] = scrollY;
	for (int i = 0; i < NUM_SEQUENCES; ++i) {
		if (_sequenceSlots[i].seq != -1)
			res_loadSequence(_sequenceSlots[i].seq, i);
		if (_sequenceSlots[i].sprite != -1)
			res_loadSprite(_sequenceSlots[i].sprite, i);
	}
	_currentKeyCharNum = _flagsTable[kFlagCurrentKeyChar];
	if (_currentKeyCharNum < 0 || _currentKeyCharNum >= NUM_KEYCHARS) {
		warning("Saved player key character %d; key character 0 plays", _currentKeyCharNum);
		_currentKeyCharNum = 0;
	}
	for (int i = 0; i < 3; ++i)
		_inventories[i].firstShown = 0;
	drawInventory(_currentKeyCharNum, true);
	copyRoomToOffscreen();
	copyViewToScreen();
	if (_flagsTable[kFlagSpeechGroup] != 0)
		res_loadSpeech(_flagsTable[kFlagSpeechGroup]);
	debug(0, "Loaded state, current episode %d", _episodeNum);
	return true;
}

void ToucheEngine::readGameStateTitle(int slot, char *buffer, int length) {
	if (!_saveFileManager)
		return;
	const Common::String name = makeGameStateFileName(slot, false);
	Common::InSaveFile *f = _saveFileManager->openForLoading(name.c_str());
	if (!f)
		return;
	const int version = f->readUint16LE();
	if (version > 5) {
		f->readUint16LE();
		const int n = MIN(length, (int)kDescriptionField);
		memset(buffer, 0, n);
		f->read(buffer, n);
		buffer[length] = 0;
	}
	delete f;
}

} // End of namespace Touche
