/*
 * Finds game objects and lines of text by a 32-bit id whose upper half is a section and whose
 * lower half is a number within it. A use count per section decides when its compacts are opened
 * through ResMan. Objects are handed out as pointers into the loaded resource, so a write through
 * one changes the section's own data. Texts are held line by line instead: lockText takes a
 * reference on the text resource and dropTextLine gives it back.
 */
#include "engines/sword1/objectman.h"

#include "common/debug.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"

#include <string.h>

namespace Sword1 {

namespace {

// Live from the start of every game: the player's and the engine's own
// sections.
const int kResidentSections[] = { 128, 129, 130, 131, 133, 134, 145, 146, 149 };

const char kMissingText[] = "Error: Text not found.";

// Compact sections are put into machine order as they are loaded, so their words are read as they
// stand. Text resources keep the order of their file and go through ResMan::getUint32 instead.
uint32 nativeWord(const byte *p) {
	uint32 v;
	memcpy(&v, p, 4);
	return v;
}

} // End of anonymous namespace

ObjectMan::ObjectMan(ResMan *pResourceMan) : _resMan(pResourceMan) {
	memset(_liveList, 0, sizeof(_liveList));
	memset(_cptData, 0, sizeof(_cptData));
	memset(_cptLength, 0, sizeof(_cptLength));
}

ObjectMan::~ObjectMan() {
	for (int section = 0; section < SECTION_COUNT; section++)
		if (_liveList[section])
			closeSection(section);
}

// The resource is acquired before its length is asked, since resourceLength gives 0 for one that
// is not loaded. The 4 bytes demanded hold the object count, and fetchObject relies on them when
// it subtracts 4 from the length.
void ObjectMan::openSection(int section) {
	const uint32 id = compactListId(section);
	if (!id)
		error("Section %d has no compacts", section);
	_cptData[section] = (byte *)_resMan->acquireCompacts(id) + RESOURCE_HEADER_SIZE;
	_cptLength[section] = _resMan->resourceLength(id) - RESOURCE_HEADER_SIZE;
	if (_cptLength[section] < 4)
		error("Compact section %d is too short", section);
}

void ObjectMan::closeSection(int section) {
	_resMan->release(compactListId(section));
}

bool ObjectMan::validSectionUse(const byte *src) {
	for (int section : kResidentSections) {
		uint16 count;
		memcpy(&count, src + 2 * section, 2);
		if (!count)
			return false;
	}
	return true;
}

void ObjectMan::initialize() {
	for (int section = 0; section < SECTION_COUNT; section++)
		_liveList[section] = 0;
	// This count belongs to no mega: one that enters and leaves takes it to 2 and back to 1, so
	// the section stays open.
	for (int section : kResidentSections)
		_liveList[section] = 1;
	for (int section = 0; section < SECTION_COUNT; section++) {
		if (_liveList[section])
			openSection(section);
		else
			_cptData[section] = 0;
	}
}

bool ObjectMan::isSectionLoaded(int section) const {
	return section >= 0 && section < SECTION_COUNT && _liveList[section] != 0;
}

// A section the player left stays open until the room change releases it,
// so its data pointer, not its count, tells whether objects can be read.
void ObjectMan::checkSection(int section, const char *what) const {
	if (section < 0 || section >= SECTION_COUNT || !_cptData[section])
		error("%s: section %d is not open!", what, section);
}

void ObjectMan::enterSection(int section) {
	if (section < 0 || section >= SECTION_COUNT)
		error("enterSection: section %d does not exist", section);
	if (++_liveList[section] == 1)
		openSection(section);
}

void ObjectMan::leaveSection(int section, uint32 id) {
	if (section < 0 || section >= SECTION_COUNT || _liveList[section] == 0)
		error("mega %d is leaving empty section %d", id, section);
	_liveList[section]--;
	// The player's section stays loaded until the room change releases it.
	if (_liveList[section] == 0 && id != PLAYER_OBJECT) {
		closeSection(section);
		_cptData[section] = 0;
	}
}

void ObjectMan::releaseSection(int section) {
	if (section < 0 || section >= SECTION_COUNT || _liveList[section] || !_cptData[section])
		return;
	closeSection(section);
	// Released data may be trimmed at any allocation: no object of the
	// section is read until it is live again.
	_cptData[section] = 0;
}

uint32 ObjectMan::fetchNoObjects(int section) {
	// Unlike its objects, the count of a section the player has left is no
	// longer given: only live sections are walked for their objects.
	if (!isSectionLoaded(section))
		error("fetchNoObjects: section %d is not open!", section);
	checkSection(section, "fetchNoObjects");
	return nativeWord(_cptData[section]);
}

// For id 0x800003 the section is 0x80, or 128, and the number is 3, so the offset is read 16 bytes
// into the data, past the count and three entries. In a section of 1000 bytes the offset may be
// 660 at most, which leaves room for the 340 bytes of fields.
Compact *ObjectMan::fetchObject(uint32 id) {
	const int section = (int)(id / 0x10000);
	checkSection(section, "fetchObject");
	const uint32 number = id & 0xFFFF, length = _cptLength[section];
	const byte *data = _cptData[section];
	if (number >= nativeWord(data) || number >= (length - 4) / 4)
		error("fetchObject: object %d does not exist in section %d", number, section);
	// Offsets count from the section's byte 20; the compact's fields must
	// lie inside the resource, on a word.
	const uint32 offset = nativeWord(data + 4 + 4 * number);
	if (offset % 4 || offset > length || length - offset < COMPACT_FIELDS_SIZE)
		error("fetchObject: object %d of section %d lies outside its section", number, section);
	return (Compact *)(_cptData[section] + offset);
}

uint32 ObjectMan::compactLength(uint32 id) {
	return recordLength(fetchObject(id));
}

// Looks for the open section whose memory holds the address. A compact at offset 600 of a
// 1000-byte section gives 400: 340 bytes of fields and 60 after them.
uint32 ObjectMan::recordLength(const Compact *cpt) const {
	const byte *at = (const byte *)cpt;
	for (int section = 0; section < SECTION_COUNT; section++) {
		const byte *data = _cptData[section];
		if (data && at >= data && at < data + _cptLength[section])
			return _cptLength[section] - (uint32)(at - data);
	}
	return COMPACT_FIELDS_SIZE;
}

uint32 ObjectMan::textResource(uint32 textId) const {
	return textListId(textId / 0x10000, SwordEngine::_state.language);
}

const char *ObjectMan::textLine(uint32 resId, uint32 number, bool warn) {
	const byte *data = (const byte *)_resMan->fetchRes(resId);
	const uint32 length = _resMan->resourceLength(resId);
	if (length < RESOURCE_HEADER_SIZE + 4)
		return 0;
	uint32 count = _resMan->getUint32(data + RESOURCE_HEADER_SIZE);
	// A count larger than the table can be is cut to what fits: 44 bytes after the header have
	// room for the count itself and 10 offsets.
	if (count > (length - RESOURCE_HEADER_SIZE - 4) / 4)
		count = (length - RESOURCE_HEADER_SIZE - 4) / 4;
	if (number >= count) {
		if (warn)
			warning("ObjectMan::lockText(%d): only %d texts in file", number, count);
		number = 0;
		if (!count)
			return 0;
	}
	const uint32 offset = _resMan->getUint32(data + RESOURCE_HEADER_SIZE + 4 + 4 * number);
	if (!offset)
		return 0;
	const uint32 at = RESOURCE_HEADER_SIZE + offset;
	// The line must end inside the resource.
	if (offset >= length || at >= length || !memchr(data + at, 0, length - at))
		return 0;
	return (const char *)data + at;
}

const char *ObjectMan::lockText(uint32 textId) {
	const uint32 resId = textResource(textId);
	if (!resId) {
		warning("ObjectMan::lockText(%d): text number has no text lines", textId);
		return kMissingText;
	}
	// From here the reference is kept even if the missing-text message is returned, since
	// dropTextLine releases whenever the id has a text resource. Without a resource neither method
	// touches a reference, so one dropTextLine balances one lockText in both cases.
	_resMan->acquire(resId);
	const char *line = textLine(resId, textId & 0xFFFF, true);
	if (!line) {
		warning("ObjectMan::lockText(%d): text number has no text lines", textId);
		return kMissingText;
	}
	return line;
}

void ObjectMan::dropTextLine(uint32 textId) {
	const uint32 resId = textResource(textId);
	if (resId)
		_resMan->release(resId);
}

int ObjectMan::fnCheckForTextLine(uint32 textId) {
	const uint32 resId = textResource(textId);
	if (!resId)
		return 0;
	_resMan->acquire(resId);
	const byte *data = (const byte *)_resMan->fetchRes(resId);
	const uint32 length = _resMan->resourceLength(resId);
	int result = 0;
	const uint32 number = textId & 0xFFFF;
	if (length >= RESOURCE_HEADER_SIZE + 4) {
		const uint32 count = _resMan->getUint32(data + RESOURCE_HEADER_SIZE);
		if (number < count && number < (length - RESOURCE_HEADER_SIZE - 4) / 4)
			result = _resMan->getUint32(data + RESOURCE_HEADER_SIZE + 4 + 4 * number) != 0;
	}
	_resMan->release(resId);
	return result;
}

// With 10 texts the answer is 9. An empty resource, one too short to hold a count and a section
// without texts all give -1.
int ObjectMan::highestTextNumber(int section) {
	const uint32 resId = textListId(section, SwordEngine::_state.language);
	if (!resId)
		return -1;
	_resMan->acquire(resId);
	const byte *data = (const byte *)_resMan->fetchRes(resId);
	const uint32 length = _resMan->resourceLength(resId);
	const int result = length >= RESOURCE_HEADER_SIZE + 4 ? (int)_resMan->getUint32(data + RESOURCE_HEADER_SIZE) - 1 : -1;
	_resMan->release(resId);
	return result;
}

void ObjectMan::storeSectionUse(byte *dest) const {
	memcpy(dest, _liveList, sizeof(_liveList));
}

// A live section is closed before its count is overwritten, because the old count is what tells
// that a reference is held. However high the restored count is, the section is opened once, to
// match the single close when the count falls to 0.
void ObjectMan::restoreSectionUse(const byte *src) {
	for (int section = 0; section < SECTION_COUNT; section++) {
		if (_liveList[section]) {
			closeSection(section);
			_cptData[section] = 0;
		}
		memcpy(&_liveList[section], src + 2 * section, 2);
		if (_liveList[section]) {
			// A restored count for a section without compacts would open
			// nothing; it is dropped instead.
			if (!compactListId(section)) {
				warning("restoreSectionUse: section %d has no compacts", section);
				_liveList[section] = 0;
				continue;
			}
			openSection(section);
		}
	}
}

} // End of namespace Sword1
