/*
 * Plays a scripted scene from a big-endian data file. The constructor parses the file into
 * parallel lists, one entry per record, and run then walks those records, switching rooms, moving
 * bobs, speaking lines and polling for a skip between steps. Whether a frame list follows a record
 * depends on the live object table, so the raw data and each record's offsets are kept and run may
 * parse the rest again midway. After the last record, or a skip, stop settles the room and Joe,
 * the game states are applied, and a closing dialogue may name what plays next. The quit section
 * takes effect only when the scene was skipped.
 */
#include "engines/queen/cutaway.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/talk.h"
#include "engines/queen/walk.h"

#include <stdio.h>
#include <string.h>

namespace Queen {

namespace {

// The file's first 20 bytes are a header the game never reads.
const uint32 kSkippedHeaderBytes = 20;
// Seventeen 16-bit words, one for each entry of the field table in readObjects. The person count
// and the person numbers come after them and are not part of this size.
const uint32 kObjectRecordSize = 17 * 2;
// Stands where the next frame's header would be and closes the list.
const int16 kAnimListEnd = -2;
// A header above this is taken as a sign of damaged data and ends the reading.
const int16 kMaxAnimHeader = 1000;
// Every named bank of a scene goes into this one slot, so loading a name replaces the bank loaded
// before it.
const uint32 kCutawayBank = 8;
const uint32 kJoeBank = 7;
const uint32 kDefaultBank = 15;
// Frame slot of bob 0 during a scene. Bobs 1 to 3 use the slots right after it, 32 to 34, as
// playAnimation adds the bob number to this.
const uint32 kJoeCutawayFrame = 31;
const int kVerbSkipText = 101;

// Names in the data file's table have 1 to 12 characters.
bool validEntryName(const char *name) {
	// Only the length is checked here; whether such a file exists has to be asked of the resource
	// object.
	const size_t length = strlen(name);
	return length >= 1 && length <= Cutaway::MAX_FILENAME_LENGTH;
}

} // namespace

void Cutaway::dumpCutawayObject(int index, const CutawayObject &object) {
	debug(6, "----- CutawayObject[%i] -----", index);
	const char *name;
	// The dump sees the record before run rewrites -1 to 0, so Joe's fading records appear under
	// this label and not under his name.
	if (object.objectNumber == -1) {
		name = "MESSAGE";
	} else if (object.objectNumber == 0) {
		name = "Joe";
	} else if (object.objectNumber < 0) {
		name = "Unknown!";
	} else {
		const ObjectData *od = objectOrNull(object.objectNumber);
		name = (od && od->name > 0) ? _vm->logic()->objectNameText(od->name).c_str() : "";
	}
	debug(6, "objectNumber = %i (%s)", object.objectNumber, name);
	const struct {
		const char *label;
		int16 value;
	} fields[] = {
		{ "moveToX", object.moveToX }, { "moveToY", object.moveToY }, { "bank", object.bank },
		{ "animList", object.animList }, { "execute", object.execute }, { "limitBobX1", object.limitBobX1 },
		{ "limitBobY1", object.limitBobY1 }, { "limitBobX2", object.limitBobX2 }, { "limitBobY2", object.limitBobY2 },
		{ "specialMove", object.specialMove }, { "animType", object.animType }, { "fromObject", object.fromObject },
		{ "bobStartX", object.bobStartX }, { "bobStartY", object.bobStartY }, { "room", object.room },
		{ "scale", object.scale }, { "song", object.song }, { "personCount", object.personCount },
	};
	for (uint f = 0; f < ARRAYSIZE(fields); ++f)
		debug(6, "%s = %i", fields[f].label, fields[f].value);
}

// Called from resolveFrames once the bob and its frame slot have been filled in, so the values
// printed are the resolved ones.
void Cutaway::dumpCutawayAnim(const CutawayAnim &anim) {
	debug(6, "----- CutawayAnim -----");
	const struct {
		const char *label;
		int value;
	} fields[] = {
		{ "object", anim.object }, { "unpackFrame", anim.unpackFrame }, { "speed", anim.speed },
		{ "bank", anim.bank }, { "mx", anim.mx }, { "my", anim.my }, { "cx", anim.cx }, { "cy", anim.cy },
		{ "scale", anim.scale }, { "originalFrame", anim.originalFrame }, { "song", anim.song },
		{ "flip", anim.flip },
	};
	for (uint f = 0; f < ARRAYSIZE(fields); ++f)
		debug(6, "%s = %i", fields[f].label, fields[f].value);
}

// Failure sticks: after one bad read each later read gives 0, so callers can read a run of words
// and test failed() once. The offset is compared with the size before the subtraction, which is
// unsigned and would wrap. With 10 bytes, offset 8 is the last that works; at 9 only one byte is
// left.
int16 Cutaway::Reader::word(uint32 offset) {
	if (_failed || offset > _size || _size - offset < 2) {
		_failed = true;
		return 0;
	}
	return (int16)READ_BE_UINT16(_data + offset);
}

// Reads a text stored as a count byte and its characters, and moves offset to what follows. With a
// count of 4 at offset 10 the text fills 11 to 14 and offset goes from 10 to 15, then to 16. An
// empty text moves it by just one byte. On failure offset stays where it was.
Common::String Cutaway::Reader::string(uint32 &offset, uint maxLength) {
	if (_failed || offset >= _size) {
		_failed = true;
		return Common::String();
	}
	const uint length = _data[offset];
	if (length > maxLength) {
		warning("String too long. Length = %i, maxLength = %i", length, maxLength);
		_failed = true;
		return Common::String();
	}
	// The extra 1 is the count byte itself. The check above has shown offset to be below the size,
	// so this cannot wrap.
	if (_size - offset - 1 < length) {
		_failed = true;
		return Common::String();
	}
	// A zero byte inside the counted text ends it; a length of 0 would make
	// the string constructor read to the next zero byte.
	const char *text = (const char *)_data + offset + 1;
	const void *zero = memchr(text, 0, length);
	const uint textLength = zero ? (uint)((const char *)zero - text) : length;
	Common::String s = textLength ? Common::String(text, textLength) : Common::String();
	// Steps over the counted length, not the shortened one, or a zero byte inside the text would
	// throw off the strings after it.
	offset += 1 + length;
	// Strings after a non-empty one start on an even offset.
	if (length > 0 && (offset & 1))
		++offset;
	return s;
}

// Plays one scene from start to end with an object that lives only for this call; its data and
// frame lists are freed on return.
void Cutaway::run(const char *filename, char *nextFilename, QueenEngine *vm) {
	Cutaway cutaway(filename, vm);
	cutaway.run(nextFilename);
}

Cutaway::Cutaway(const char *filename, QueenEngine *vm)
	: _vm(vm), _data(0), _dataSize(0), _loaded(false), _comPanel(0), _cutawayObjectCount(0), _canQuit(true),
	  _finalRoom(0), _anotherCutaway(false), _gameStatePtr(0), _nextSentenceOff(0), _bankNamesPtr(0), _objectPtr(0),
	  _talkTo(0), _songBeforeComic(0), _currentImage(0), _lastSong(0), _quitSpecialMove(0), _quit(false),
	  _startRoom(0), _shownRoom(0), _roomFade(false), _personDataCount(0), _personFaceCount(0) {
	memset(_finalPosition, 0, sizeof(_finalPosition));
	memset(_personData, 0, sizeof(_personData));
	memset(_personFace, 0, sizeof(_personFace));
	// Must come before the scene starts, or a skip request left from an earlier one would end this
	// one at its first check.
	_vm->input()->cutawayQuitReset();
	load(filename);
}

// The frame arrays and the raw file belong to this object. The file is held until now because run
// may read records from it again.
Cutaway::~Cutaway() {
	for (uint i = 0; i < _anims.size(); ++i)
		delete[] _anims[i];
	delete[] _data;
}

// Parses the whole file and sets _loaded as its last step. Each early return leaves _loaded false,
// and run then does nothing but empty the next file name.
void Cutaway::load(const char *filename) {
	debug(6, "----- Cutaway::load(\"%s\") -----", filename);
	Resource *res = _vm->resource();
	// Names come from other game files too (a dialogue's closing cutaway).
	if (!validEntryName(filename) || !res->fileExists(filename)) {
		warning("Cutaway '%s' is missing", filename);
		return;
	}
	// Offsets stored in the file count from the end of the skipped header, so they index _data
	// directly.
	_data = res->loadFile(filename, kSkippedHeaderBytes, &_dataSize);
	if (!_data) {
		warning("Cutaway '%s' could not be read", filename);
		return;
	}
	if (Common::String(filename).equalsIgnoreCase("COMIC.CUT"))
		_songBeforeComic = _vm->sound()->lastOverride();

	// Drops the four characters of the extension: "c41f.cut" gives "c41f". The result builds the
	// voice file names and is compared in switchRoom. The length test keeps the unsigned
	// subtraction from wrapping.
	const size_t nameLength = strlen(filename);
	if (nameLength > 4)
		_basename = Common::String(filename, MIN<size_t>(nameLength - 4, MAX_FILENAME_LENGTH));

	// The header is six words at offsets 0 to 10, which is why the object records start at 12.
	Reader r(_data, _dataSize);
	_comPanel = r.word(0);
	debug(6, "_comPanel = %i", _comPanel);
	// A negative count marks a scene that cannot be skipped. Taken as an
	// int, so that -32768 turns into a positive count instead of staying
	// negative.
	int objectCount = r.word(2);
	_canQuit = true;
	if (objectCount < 0) {
		objectCount = -objectCount;
		_canQuit = false;
	}
	debug(6, "_cutawayObjectCount = %i", objectCount);
	// One word with two meanings: a negative value is the room to end in, so -37 sets _finalRoom
	// to 37, and exactly 1 says that another cutaway follows. Other values set neither.
	const int16 flags1 = r.word(4);
	debug(6, "flags1 = %i", flags1);
	if (flags1 < 0) {
		_finalRoom = -flags1;
		_vm->logic()->entryObj(0);
	}
	_anotherCutaway = (flags1 == 1);
	debug(6, "[Cutaway::load] _finalRoom      = %i", _finalRoom);
	debug(6, "[Cutaway::load] _anotherCutaway = %i", _anotherCutaway);
	// The three section offsets are unsigned. Without the cast an offset above 32767 would turn
	// into a huge 32-bit number and fail the reads.
	_gameStatePtr = (uint16)r.word(6);
	_nextSentenceOff = (uint16)r.word(8);
	_bankNamesPtr = (uint16)r.word(10);
	_objectPtr = 12;
	if (r.failed()) {
		warning("Cutaway '%s': header cut short", filename);
		return;
	}
	// Set only after the whole header was read, as readObjects takes it as its loop limit.
	_cutawayObjectCount = objectCount;

	// Bank names, the talk file and the person to talk to.
	uint32 offset = _bankNamesPtr;
	const int16 bankNameCount = r.word(offset);
	offset += 2;
	debug(6, "Bank name count = %i", bankNameCount);
	// Empty names take no slot, so the stored names close up: after an empty first name, the
	// second one becomes bank number 1.
	int used = 0;
	for (int i = 0; i < bankNameCount && !r.failed(); ++i) {
		Common::String name = r.string(offset, MAX_FILENAME_LENGTH);
		if (name.empty())
			continue;
		if (used == MAX_BANK_NAME_COUNT) {
			warning("Cutaway '%s': more than %d bank names", filename, MAX_BANK_NAME_COUNT);
			r.fail();
			break;
		}
		debug(6, "Bank name %i = '%s'", used, name.c_str());
		_bankNames[used++] = name;
	}
	debug(6, "Getting talk file");
	// The talk file's name and the object number follow directly after the bank names, so this
	// works only with offset left where the loop ended.
	_talkFile = r.string(offset, MAX_FILENAME_LENGTH);
	debug(6, "Talk file = '%s'", _talkFile.c_str());
	_talkTo = r.word(offset);
	debug(6, "_talkTo = %i", _talkTo);

	// The entry string is the first of the sentences. _nextSentenceOff is moved past it so that it
	// points at the sentence of the first record.
	uint32 sentenceOffset = _nextSentenceOff;
	_entryString = r.string(sentenceOffset, MAX_STRING_LENGTH);
	_nextSentenceOff = (uint16)sentenceOffset;
	debug(6, "Entry string = '%s'", _entryString.c_str());
	if (r.failed()) {
		warning("Cutaway '%s': bank names or strings reach past the end", filename);
		return;
	}

	if (!readObjects(r, 0, _objectPtr, _nextSentenceOff) || !readGameStates(r)) {
		warning("Cutaway '%s': records reach past the end", filename);
		return;
	}

	// Only the first named bank is loaded up front; resolveFrames loads others as frames ask for
	// them. A missing bank gives a warning and the scene still plays.
	if (!_bankNames[0].empty()) {
		debug(6, "Loading bank '%s'", _bankNames[0].c_str());
		if (res->fileExists(_bankNames[0].c_str()))
			_vm->bankMan()->load(_bankNames[0].c_str(), kCutawayBank);
		else
			warning("Cutaway '%s': no bank '%s'", filename, _bankNames[0].c_str());
	}

	Logic *logic = _vm->logic();
	logic->joeCutFacing(logic->joeFacing());
	// Joe is shown standing the way he faces before the scene moves him.
	logic->joeFace();
	// An entry string of exactly "*FL", "*FR", "*FF" or "*FB" overrides the facing stored above
	// with 1 to 4. It comes after joeFace, so Joe is first drawn with the facing he had before the
	// scene.
	if (_entryString.size() == 3 && _entryString[0] == '*' && _entryString[1] == 'F') {
		switch (_entryString[2]) {
		case 'L':
			logic->joeCutFacing(1);
			break;
		case 'R':
			logic->joeCutFacing(2);
			break;
		case 'F':
			logic->joeCutFacing(3);
			break;
		case 'B':
			logic->joeCutFacing(4);
			break;
		default:
			break;
		}
	}
	_loaded = true;
}

// Tells whether the file holds a frame list behind this record. The file carries no mark for it:
// the answer comes from the record and from the object's present image, where -3 and -4 mean a
// person. A wrong answer would shift the offset of each later record, so run asks again before
// playing one.
bool Cutaway::framesFollow(const CutawayObject &object) {
	// A record of -1 is Joe's, with a fade.
	const int16 number = object.objectNumber == -1 ? 0 : object.objectNumber;
	const ObjectData *od = objectOrNull(number);
	const bool isPerson = !object.animList && number >= 0 && (number == 0 || (od && (od->image == -3 || od->image == -4)));
	const bool isText = number <= -2 && number >= -4;
	return !isPerson && object.fromObject <= 0 && !isText && object.execute != 0;
}

// Parses the records from index from to the end, with both offsets standing at that record's data
// and sentence. Records already held from there on are dropped first. The seven lists grow
// together, so one index serves them all. On false, the records before the one that broke off are
// still there.
bool Cutaway::readObjects(Reader &r, int from, uint32 offset, uint32 sentenceOffset) {
	// In these two releases a frame has no song word: it takes 18 bytes with its header instead of
	// 20. Reading the wrong size would put each later frame out of step.
	const bool noSongs = (_vm->resource()->isDemo() && _vm->resource()->getPlatform() == Common::kPlatformPC) ||
	                     (_vm->resource()->isInterview() && _vm->resource()->getPlatform() == Common::kPlatformAmiga);
	dropRecordsFrom(from);
	for (int i = from; i < _cutawayObjectCount; ++i) {
		// Kept with the record so that run can start reading again exactly here.
		const uint32 recordOffset = offset, recordSentenceOffset = sentenceOffset;
		CutawayObject object;
		memset(&object, 0, sizeof(object));
		// The order is the order of the words in the file, as the loop below reads them one after
		// the other.
		int16 *fields[] = { &object.objectNumber, &object.moveToX, &object.moveToY, &object.bank, &object.animList,
		                    &object.execute, &object.limitBobX1, &object.limitBobY1, &object.limitBobX2,
		                    &object.limitBobY2, &object.specialMove, &object.animType, &object.fromObject,
		                    &object.bobStartX, &object.bobStartY, &object.room, &object.scale };
		for (uint f = 0; f < ARRAYSIZE(fields); ++f)
			*fields[f] = r.word(offset + 2 * f);
		offset += kObjectRecordSize;
		// A negative left limit is really a song number: -5 becomes song 5. The limit is then set
		// to 0, which limitBob takes as no limit.
		if (object.limitBobX1 < 0) {
			object.song = -object.limitBobX1;
			object.limitBobX1 = 0;
		}
		object.personCount = r.word(offset);
		offset += 2;
		// The count must be checked before the loop, which writes into the fixed person array of
		// the record.
		if (object.personCount > MAX_PERSON_COUNT) {
			warning("[Cutaway::turnOnPeople] object.personCount > MAX_PERSON_COUNT");
			return false;
		}
		if (object.personCount < 0) {
			warning("Cutaway: negative person count %d", object.personCount);
			return false;
		}
		for (int p = 0; p < object.personCount; ++p) {
			object.person[p] = r.word(offset);
			offset += 2;
		}
		if (r.failed())
			return false;

		// Frames follow only for animated records: not a person, not a text,
		// no from object, and run.
		const bool isAnimation = framesFollow(object);
		// Allocated even for records without frames, so that _anims keeps the same indexes as the
		// other lists.
		CutawayAnim *frames = new CutawayAnim[MAX_FRAMES_PER_ANIM];
		uint frameCount = 0;
		if (isAnimation) {
			for (;;) {
				const int16 header = r.word(offset);
				offset += 2;
				if (r.failed())
					break;
				if (header == kAnimListEnd)
					break;
				if (header > kMaxAnimHeader) {
					warning("Header too large");
					r.fail();
					break;
				}
				if (frameCount == MAX_FRAMES_PER_ANIM) {
					warning("Cutaway: more than %d frames for object %d", MAX_FRAMES_PER_ANIM, object.objectNumber);
					r.fail();
					break;
				}
				CutawayAnim &a = frames[frameCount++];
				memset(&a, 0, sizeof(a));
				a.header = header;
				a.unpackFrame = r.word(offset);
				// A negative frame number asks for the mirrored frame: -12 is frame 12 with flip
				// set.
				a.flip = a.unpackFrame < 0;
				if (a.flip)
					a.unpackFrame = -a.unpackFrame;
				// Turned into a number of game frames to wait. The 1 added keeps short times from
				// vanishing: 0 gives 1, 10 gives 4.
				a.speed = r.word(offset + 2) / 3 + 1;
				// 0 and 13 stand for fixed banks; the others count the scene's bank names from 1,
				// so bank 2 is _bankNames[1]. bankName stays -1 when there is nothing to load.
				const int16 bank = r.word(offset + 4);
				a.bankName = -1;
				if (bank == 0) {
					a.bank = kDefaultBank;
				} else if (bank == 13) {
					a.bank = kJoeBank;
				} else if (bank >= 1 && bank <= MAX_BANK_NAME_COUNT) {
					a.bank = kCutawayBank;
					a.bankName = bank - 1;
				} else {
					warning("Assertion failed anim.bank - 1 < MAX_BANK_NAME_COUNT (%s, %d): object %d names bank %d", __FILE__,
					        __LINE__, object.objectNumber, bank);
					// The array is not in _anims yet, so nothing else would free it.
					delete[] frames;
					return false;
				}
				a.mx = r.word(offset + 6);
				a.my = r.word(offset + 8);
				a.cx = r.word(offset + 10);
				a.cy = r.word(offset + 12);
				a.scale = r.word(offset + 14);
				offset += 16;
				if (!noSongs) {
					a.song = r.word(offset);
					offset += 2;
				}
			}
		}
		// From here _anims owns the array. It is stored even after a failed read, so that
		// dropRecordsFrom below frees it with the rest of the record.
		_anims.push_back(frames);
		_animCounts.push_back(frameCount);
		_sentences.push_back(r.string(sentenceOffset, MAX_STRING_LENGTH));
		_objects.push_back(object);
		_recordOffsets.push_back(recordOffset);
		_sentenceOffsets.push_back(recordSentenceOffset);
		_framesRead.push_back(isAnimation);
		if (r.failed()) {
			// The record that broke off is not played.
			dropRecordsFrom(i);
			return false;
		}
	}
	return true;
}

// Shortens the seven lists together, from the end, and frees the frame arrays that go. A list left
// out here would no longer match the others by index.
void Cutaway::dropRecordsFrom(int from) {
	while ((int)_objects.size() > from) {
		delete[] _anims.remove_at(_anims.size() - 1);
		_animCounts.remove_at(_animCounts.size() - 1);
		_sentences.remove_at(_sentences.size() - 1);
		_objects.remove_at(_objects.size() - 1);
		_recordOffsets.remove_at(_recordOffsets.size() - 1);
		_sentenceOffsets.remove_at(_sentenceOffsets.size() - 1);
		_framesRead.remove_at(_framesRead.size() - 1);
	}
}

// Reads the tail of the file in its fixed order: the game state records of six words each, the
// final room, x and y, then the quit section. False means that the part before the quit section
// was cut short.
bool Cutaway::readGameStates(Reader &r) {
	uint32 offset = _gameStatePtr;
	const int16 count = r.word(offset);
	offset += 2;
	if (count < 0) {
		r.fail();
		return false;
	}
	for (int i = 0; i < count && !r.failed(); ++i) {
		GameStateRecord g;
		g.stateIndex = r.word(offset);
		g.stateValue = r.word(offset + 2);
		g.objectIndex = r.word(offset + 4);
		g.areaRoom = r.word(offset + 6);
		g.areaNumber = r.word(offset + 8);
		g.fromObject = r.word(offset + 10);
		offset += 12;
		_gameStates.push_back(g);
	}
	for (int i = 0; i < 3; ++i)
		_finalPosition[i] = r.word(offset + 2 * i);
	offset += 6;
	// The quit section is read only for a skipped cutaway; a damaged one
	// leaves it empty.
	Reader quitReader = r;
	// Failures are marked on the copy only, so a broken quit section does not make the result
	// below false.
	const int16 quitCount = quitReader.word(offset);
	offset += 2;
	for (int i = 0; i < quitCount && !quitReader.failed(); ++i) {
		QuitRecord q;
		q.objectIndex = quitReader.word(offset);
		q.fromObject = quitReader.word(offset + 2);
		q.x = quitReader.word(offset + 4);
		q.y = quitReader.word(offset + 6);
		q.room = quitReader.word(offset + 8);
		q.frame = quitReader.word(offset + 10);
		q.bank = quitReader.word(offset + 12);
		offset += 14;
		_quitRecords.push_back(q);
	}
	_quitSpecialMove = quitReader.word(offset);
	_lastSong = quitReader.word(offset + 2);
	// A half-read section is dropped whole, so a skip does not place just some of the objects.
	if (quitReader.failed()) {
		warning("Cutaway: quit section reaches past the end");
		_quitRecords.clear();
		_quitSpecialMove = _lastSong = 0;
	}
	return !r.failed();
}

// Object numbers run from 1 to numObjects. 0 (Joe) and the negative text numbers give null, so
// callers must handle those first.
ObjectData *Cutaway::objectOrNull(int index) {
	Logic *logic = _vm->logic();
	if (index < 1 || index > logic->numObjects())
		return 0;
	return logic->objectData(index);
}

bool Cutaway::validRoom(int room) const {
	return room >= 1 && room <= _vm->logic()->numRooms();
}

// Once true it stays true for the rest of the scene, whatever the input object says later. A scene
// with _canQuit false does not turn it on. The playing methods call this after each wait and
// return early.
bool Cutaway::quitRequested() {
	if (!_quit && _canQuit && _vm->input()->cutawayQuit())
		_quit = true;
	return _quit;
}

// Runs game frames until count is reached or a skip is asked for. Callers must test for the skip
// themselves, since both cases return alike.
void Cutaway::waitFrames(int count) {
	for (int i = 0; i < count && !quitRequested(); ++i)
		_vm->runFrame(false);
}

// Decides how run plays a record, and also acts on it: a from object changes the object table and
// refreshes the bob. It should therefore be called once per record. Later tests override earlier
// ones, so the text numbers -2 to -4 win over the rest.
Cutaway::ObjectType Cutaway::classifyObject(const CutawayObject &object) {
	Logic *logic = _vm->logic();
	ObjectData *od = object.objectNumber > 0 ? objectOrNull(object.objectNumber) : 0;
	if (object.objectNumber > 0 && !od)
		warning("Cutaway: there is no object %d", object.objectNumber);
	ObjectType type = OBJECT_TYPE_ANIMATION;
	if (object.objectNumber > 0 && !object.animList && od && (od->image == -3 || od->image == -4))
		type = OBJECT_TYPE_PERSON;
	if (object.objectNumber == 0 && !object.animList)
		type = OBJECT_TYPE_PERSON;
	if (object.fromObject > 0) {
		if (od) {
			// An object that names itself as its source is only switched on: a positive name marks
			// an object as shown, a negative one as hidden.
			if (object.fromObject == object.objectNumber)
				od->name = ABS(od->name);
			else
				logic->copyObjectRecord(object.fromObject, object.objectNumber);
			_vm->graphics()->refreshObject(object.objectNumber);
		}
		type = OBJECT_TYPE_NO_ANIMATION;
	}
	switch (object.objectNumber) {
	case -2:
		type = OBJECT_TYPE_TEXT_SPEAK;
		break;
	case -3:
		type = OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK;
		break;
	case -4:
		type = OBJECT_TYPE_TEXT_DISPLAY;
		break;
	default:
		break;
	}
	if (type == OBJECT_TYPE_ANIMATION && !object.execute)
		type = OBJECT_TYPE_NO_ANIMATION;
	return type;
}

// Carries out the scene's lasting effects. A positive stateIndex is a test and a zero or negative
// one an assignment: 12 with value 1 goes on only if state 12 equals 1, while -12 sets state 12 to
// 1 and goes on. Records run in file order, so one may test what an earlier one set.
void Cutaway::applyGameStates() {
	Logic *logic = _vm->logic();
	for (uint i = 0; i < _gameStates.size(); ++i) {
		const GameStateRecord &g = _gameStates[i];
		// Widened first: the lowest 16-bit number has no 16-bit opposite.
		const int slot = ABS((int)g.stateIndex);
		if (slot >= GAME_STATE_COUNT) {
			warning("Cutaway: there is no game state %d", slot);
			continue;
		}
		bool apply;
		if (g.stateIndex > 0) {
			apply = logic->gameState(slot) == g.stateValue;
		} else {
			logic->gameState(slot, g.stateValue);
			apply = true;
		}
		if (!apply)
			continue;
		// The sign picks the action: 30 shows object 30, -30 hides it, and 0 leaves the objects
		// alone.
		if (g.objectIndex > 0) {
			ObjectData *od = objectOrNull(g.objectIndex);
			if (od) {
				od->name = ABS(od->name);
				// The copy keeps the object shown and its walk-off, as a
				// record's from object does.
				if (g.fromObject > 0)
					logic->copyObjectRecord(g.fromObject, g.objectIndex);
				_vm->graphics()->refreshObject(g.objectIndex);
			}
		} else if (g.objectIndex < 0) {
			ObjectData *od = objectOrNull(-g.objectIndex);
			if (od) {
				od->name = -ABS(od->name);
				_vm->graphics()->refreshObject(-g.objectIndex);
			}
		}
		if (g.areaRoom > 0) {
			Area *area = _vm->grid()->area(g.areaRoom, ABS((int)g.areaNumber));
			if (area) {
				// The sign of areaNumber becomes the sign of the area's mask, while its magnitude
				// names the area. ABS first makes a repeated record harmless.
				if (g.areaNumber > 0)
					area->neighbourMask = ABS(area->neighbourMask);
				else
					area->neighbourMask = -ABS(area->neighbourMask);
			}
		}
	}
}

// A scale given in the record wins. Without one, only Joe gets a computed scale, from the area he
// stands in; other objects, and Joe outside an area, get 100.
int16 Cutaway::scaleForObject(const CutawayObject &object) {
	if (object.scale > 0)
		return object.scale;
	if (object.objectNumber != 0)
		return 100;
	int16 x, y;
	if (object.bobStartX > 0 || object.bobStartY > 0) {
		x = object.bobStartX;
		y = object.bobStartY;
	} else {
		x = _vm->graphics()->bob(0)->x;
		y = _vm->graphics()->bob(0)->y;
	}
	Grid *grid = _vm->grid();
	const uint16 areaNum = grid->findAreaForPos(GS_ROOM, (uint16)x, (uint16)y);
	const Area *area = areaNum ? grid->area(_vm->logic()->currentRoom(), areaNum) : 0;
	if (!area)
		return 100;
	const int16 height = area->box.yDiff();
	if (height == 0)
		return 100;
	// Blends from scaleAtBottom at box.y1 to scaleAtTop one box height further down. With y1 100,
	// height 50, y 125 and scales of 100 and 60, the share is 50 and the result 100 + 50 * -40 /
	// 100 = 80. A height of 0 was turned away above, as it would divide by zero.
	const int16 scale = (int16)(area->scaleAtBottom +
	                            ((y - area->box.y1) * 100 / height) * (area->scaleAtTop - area->scaleAtBottom) / 100);
	return scale ? scale : 100;
}

void Cutaway::limitBob(const CutawayObject &object) {
	if (object.limitBobX1 == 0)
		return;
	if (object.objectNumber < 0) {
		warning("QueenCutaway::limitBob called with objectNumber = %i", object.objectNumber);
		return;
	}
	if (object.objectNumber > _vm->logic()->numObjects()) {
		warning("Failed to find bob");
		return;
	}
	// Bob 0 is Joe's; an object without a bob of its own has none.
	const uint16 bobNum = _vm->logic()->bobForObject(object.objectNumber);
	if (bobNum >= MAX_BOBS_NUMBER || (bobNum == 0 && object.objectNumber != 0)) {
		warning("Failed to find bob");
		return;
	}
	Bob *bob = _vm->graphics()->bob(bobNum);
	bob->box.x1 = object.limitBobX1;
	bob->box.y1 = object.limitBobY1;
	bob->box.x2 = object.limitBobX2;
	bob->box.y2 = object.limitBobY2;
}

// Unpacks the different frames of a list into the slots after start, hands the steps to the
// graphics object and returns the last slot used. Frames 12, 5, 12 with start 40 put frame 5 in
// slot 41 and 12 in slot 42; the steps are 42, 41, 42 and the result is 42. When the list does not
// fit, start comes back and nothing was unpacked.
uint16 Cutaway::makeComplexAnimation(uint16 start, const CutawayAnim *frames, int frameCount) {
	debug(6, "[Cutaway::makeComplexAnimation] currentImage = %i", start);
	assert(frameCount < 30);
	const int count = frameCount;
	uint16 number[256];
	memset(number, 0, sizeof(number));
	for (int i = 0; i < count; ++i)
		if (frames[i].unpackFrame > 0 && frames[i].unpackFrame < 256)
			number[frames[i].unpackFrame] = 1;
	uint16 used = 0;
	// Slots are given in order of frame number, not of playing, and a frame used twice gets one
	// slot.
	for (int f = 1; f < 256; ++f)
		if (number[f])
			number[f] = ++used;
	if ((uint32)start + used >= MAX_FRAMES_NUMBER) {
		warning("Cutaway: %d frames after slot %d do not fit", used, start);
		return start;
	}
	if (count > 0 && frames[0].object >= MAX_CUSTOM_ANIMS) {
		warning("Cutaway: bob %d cannot play a frame list", frames[0].object);
		return start;
	}
	AnimStep steps[MAX_ANIM_STEPS];
	for (int i = 0; i < count; ++i) {
		const int f = frames[i].unpackFrame;
		steps[i].frame = (int16)(start + ((f > 0 && f < 256) ? number[f] : 0));
		steps[i].speed = frames[i].speed;
	}
	// A zero entry closes the list, so the step array needs one place more than there are frames.
	steps[count].frame = 0;
	steps[count].speed = 0;

	BankManager *bankMan = _vm->bankMan();
	// The first frame speaks for the whole list: its bank, its bob and its flip are used for each
	// step.
	const uint32 bank = count > 0 ? frames[0].bank : kDefaultBank;
	if (bankMan->isLoaded(bank)) {
		for (int f = 1; f < 256; ++f)
			if (number[f])
				bankMan->unpack(f, start + number[f], bank);
	} else {
		warning("Cutaway: bank slot %d is not loaded", bank);
	}
	if (count > 0)
		_vm->graphics()->startCutawayFrames(frames[0].object, frames[0].flip, steps, count);
	return (uint16)(start + used);
}

// n counts from 0, the numbers in the file from 1, hence the n + 1 in the warning. On failure the
// slot keeps what it held, and callers go on.
void Cutaway::loadCutawayBank(int n) {
	if (n < 0 || n >= MAX_BANK_NAME_COUNT || _bankNames[n].empty()) {
		warning("Cutaway: there is no bank name %d", n + 1);
		return;
	}
	const char *name = _bankNames[n].c_str();
	if (_vm->resource()->fileExists(name))
		_vm->bankMan()->load(name, kCutawayBank);
	else
		warning("Cutaway: no bank '%s'", name);
}

// Turns the object numbers of record i into bobs and frame slots and returns how many frames are
// left. Frames whose object has no usable bob here are skipped, so the result can be shorter than
// the stored list. out needs room for MAX_FRAMES_PER_ANIM entries.
int Cutaway::resolveFrames(int i, CutawayAnim *out) {
	Logic *logic = _vm->logic();
	int kept = 0;
	for (uint f = 0; f < _animCounts[i]; ++f) {
		// Works on a copy: bobs and slots depend on the current room, so the stored frame stays as
		// it was read.
		CutawayAnim a = _anims[i][f];
		debug(6, "[Cutaway::getCutawayAnim] header=%i", a.header);
		if (a.header == 0 || a.header == -1) {
			a.object = 0;
			a.originalFrame = kJoeCutawayFrame;
		} else if (a.header < 0 || a.header > logic->numObjects()) {
			warning("Cutaway: frames for object %d, which the tables do not have", a.header);
			continue;
		} else {
			const uint16 bobNum = logic->bobForObject(a.header);
			const uint16 frame = logic->frameForObject(a.header);
			if (bobNum == 0 || bobNum >= MAX_BOBS_NUMBER || frame == 0 || frame >= MAX_FRAMES_NUMBER) {
				warning("Cutaway: object %d has no bob in room %d", a.header, logic->currentRoom());
				continue;
			}
			a.object = (int16)bobNum;
			a.originalFrame = frame;
		}
		// The named bank is loaded as the list is read, so the last one
		// named is the one the frames are cut from.
		if (a.bankName >= 0)
			loadCutawayBank(a.bankName);
		dumpCutawayAnim(a);
		out[kept++] = a;
	}
	return kept;
}

// Plays one frame list. With animType 1 the list is given to the graphics object, which steps it
// by itself; otherwise the frames are shown here one by one, each with its own wait. In both cases
// the moves are started first, and the method ends only when the bobs have arrived or the scene is
// skipped.
void Cutaway::playAnimation(int i, const CutawayObject &object) {
	Graphics *graphics = _vm->graphics();
	BankManager *bankMan = _vm->bankMan();
	Logic *logic = _vm->logic();
	CutawayAnim frames[MAX_FRAMES_PER_ANIM];
	const int count = resolveFrames(i, frames);
	// With no frames left, frames[0] below would be read without having been set.
	if (quitRequested() || count == 0)
		return;

	if (object.animType == 1) {
		debug(6, "----- Complex cutaway animation (animType = %i) -----", object.animType);
		if (count > MAX_COMPLEX_FRAMES) {
			warning("Assertion failed frameCount < 30 (%s, %d): a frame list of %d frames", __FILE__, __LINE__, count);
			return;
		}
		// In these two rooms, bob 1's frames go over the person's own slots. Passing personBase -
		// 1 makes personBase the first slot written. The result is not stored, since no slots past
		// _currentImage were taken.
		const uint16 room = logic->currentRoom();
		const uint16 personBase = graphics->personFrameBase(1);
		if ((room == 47 || room == 63) && frames[0].object == 1 && personBase > 0)
			makeComplexAnimation(personBase - 1, frames, count);
		else
			_currentImage = makeComplexAnimation(_currentImage, frames, count);
		if (object.bobStartX || object.bobStartY)
			graphics->bob(frames[0].object)->setPosition(object.bobStartX, object.bobStartY);
	} else {
		debug(6, "----- Normal cutaway animation (animType = %i) -----", object.animType);
	}

	for (int f = 0; f < count; ++f) {
		const CutawayAnim &a = frames[f];
		if (!a.mx && !a.my)
			continue;
		Bob *bob = graphics->bob(a.object);
		bob->frameNum = a.originalFrame;
		// mx and my are the point to go to. specialMove gives the speed here, 4 if it is not set;
		// run has cleared it if it was used to start a special move.
		bob->move(a.mx, a.my, object.specialMove > 0 ? object.specialMove : 4);
		// The camera follows Joe across this room's second screen.
		if (logic->currentRoom() == 43) {
			Bob *joe = graphics->bob(0);
			if (joe->x < 320)
				joe->move(joe->x + 346, joe->y, 4);
		}
	}

	if (object.animType != 1) {
		for (int f = 0; f < count; ++f) {
			const CutawayAnim &a = frames[f];
			const bool person = a.object >= 1 && a.object <= 3;
			Bob *bob = graphics->bob(a.object);
			bob->active = true;
			if (bob->animating) {
				bob->animating = false;
				bob->frameNum = a.originalFrame;
			}
			// Bobs 0 to 3 show slots 31 to 34. For bobs 1 to 3 that is replaced further down by
			// their own slot, unless they are shown as walking people.
			if (a.object <= 3)
				bob->frameNum = kJoeCutawayFrame + a.object;
			// Frame number 0 hides the bob, but its waiting time and song below still count.
			if (a.unpackFrame == 0) {
				bob->active = false;
			} else {
				if (object.animType == 0 || object.animType == 2) {
					// A walking person keeps the frames its walk unpacks.
					if (!(person && (a.mx > 0 || a.my > 0))) {
						if (bankMan->isLoaded(a.bank))
							bankMan->unpack(a.unpackFrame, a.originalFrame, a.bank);
						else
							warning("Cutaway: bank slot %d is not loaded", a.bank);
					}
				}
				if (a.object == 0)
					bob->scale = (uint16)scaleForObject(object);
				if (a.cx || a.cy)
					bob->setPosition(a.cx, a.cy);
				// A person on the move keeps the flip and frame of the walk; setting them here
				// would break its steps.
				if (!(person && (a.mx || a.my))) {
					bob->xflip = a.flip;
					if (!person)
						bob->frameNum = a.originalFrame;
				}
			}
			waitFrames(a.speed);
			if (quitRequested())
				return;
			// Played after the frame's wait, so a skip during the wait also leaves out its song.
			if (a.song > 0)
				_vm->sound()->playSong(a.song);
		}
	}

	// A bob switched off mid-move stands still, so only shown bobs are
	// waited for.
	for (;;) {
		bool moving = false;
		for (int f = 0; f < count && !moving; ++f) {
			const Bob *bob = graphics->bob(frames[f].object);
			moving = bob->moving && bob->active;
		}
		if (!moving || quitRequested())
			break;
		_vm->runFrame(false);
	}
}

// Builds the first seven characters of a voice file's name: the scene's name cut or padded to
// five, blanks turned into underscores, then the record number. Record 7 of "c41f" gives
// "c41f_07".
Common::String Cutaway::voicePrefix(int i) const {
	char voice[16];
	snprintf(voice, sizeof(voice), "%-5.5s%02i", _basename.c_str(), i);
	for (char *p = voice; *p; ++p)
		if (*p == ' ')
			*p = '_';
	return Common::String(voice);
}

// Remembers a speaker's image the first time he speaks, for applyQuitSection to put back after a
// skip. Entries start at 1 and slot 0 stays unused, so one person fewer than the array size fits.
// index must name an existing object, since it is looked up without a null test.
void Cutaway::addPersonFace(int16 index) {
	for (int f = 1; f <= _personFaceCount; ++f)
		if (_personFace[f].index == index)
			return;
	if (_personFaceCount + 1 >= MAX_PERSON_FACE_COUNT) {
		warning("Assertion failed _personFaceCount < MAX_PERSON_FACE_COUNT (%s, %d): more than %d people speak", __FILE__,
		        __LINE__, MAX_PERSON_FACE_COUNT - 1);
		return;
	}
	++_personFaceCount;
	_personFace[_personFaceCount].index = index;
	_personFace[_personFaceCount].image = objectOrNull(index)->image;
}

// Moves Joe or a person and then lets him say the sentence, or starts the credits instead. i
// counts from 1 here, unlike in playAnimation, because it goes into the voice file name. For Joe
// the speaker stays null.
void Cutaway::playPersonRecord(int i, const CutawayObject &object, const Common::String &sentence) {
	Logic *logic = _vm->logic();
	Person person;
	const Person *speaker = 0;
	if (object.objectNumber == 0) {
		if (object.moveToX || object.moveToY)
			_vm->walk()->moveJoe(0, object.moveToX, object.moveToY, true);
	} else {
		const uint16 room = logic->currentRoom();
		const uint16 base = logic->roomData(room);
		ObjectData *od = objectOrNull(object.objectNumber);
		// People are addressed by their place in the room: with a base of 200, object 203 is
		// person 3. The range test keeps out objects of other rooms, for which that number would
		// be meaningless.
		if (!od || object.objectNumber <= base || object.objectNumber > logic->roomData(room + 1) ||
		    !logic->preparePerson((uint16)(object.objectNumber - base), "", true, &person) ||
		    person.actor->bobNum < 1 || person.actor->bobNum >= MAX_BOBS_NUMBER) {
			warning("Cutaway: object %d is no person of room %d", object.objectNumber, room);
			return;
		}
		speaker = &person;
		if (object.bobStartX || object.bobStartY) {
			Bob *bob = _vm->graphics()->bob(person.actor->bobNum);
			bob->scale = (uint16)scaleForObject(object);
			bob->setPosition(object.bobStartX, object.bobStartY);
		}
		if (object.moveToX || object.moveToY)
			_vm->walk()->movePerson(person.actor, person.name, object.moveToX, object.moveToY, _currentImage + 1,
			                        od->image);
	}
	if (quitRequested())
		return;
	// A lone "*" marks a record that moves the person without a word.
	if (sentence == "*")
		return;
	// "#" and a file name start a credits script; nothing is spoken.
	if (sentence.size() > 0 && sentence[0] == '#') {
		const char *script = sentence.c_str() + 1;
		if (!validEntryName(script)) {
			warning("Cutaway: credits script '%s' cannot be a file name", script);
			return;
		}
		debug(4, "Starting credits '%s'", script);
		logic->runCredits(script);
		return;
	}
	// Noted before speaking, so a skip in the middle of the line finds the image to restore.
	if (object.objectNumber > 0)
		addPersonFace(object.objectNumber);
	logic->personSays(sentence.c_str(), speaker, voicePrefix(i).c_str());
}

// Shows a text that belongs to no person and holds it until its voice ends, its time runs out or
// the player goes on. Time comes from length: 60 characters at talk speed 30 give 60 * 2 / 10 = 12
// frames, and three times as much, 36, for a text that is only displayed. Texts below 50
// characters count as 50.
void Cutaway::showText(int i, ObjectType type, const CutawayObject &object, const Common::String &sentence) {
	int spaces = MAX<int>(sentence.size(), 50);
	if (type == OBJECT_TYPE_TEXT_DISPLAY)
		spaces *= 3;
	// At least 1, as it divides the time below.
	const int talkSpeed = MAX(_vm->talkSpeed() / 3, 1);
	spaces = spaces * 2 / talkSpeed;

	Display *display = _vm->display();
	int16 x;
	int flags;
	if (type == OBJECT_TYPE_TEXT_DISPLAY) {
		x = display->centredTextX(sentence.c_str());
		flags = 2;
	} else {
		x = object.bobStartX;
		flags = 1;
	}
	Bob *bob = _vm->graphics()->bob(ABS(object.objectNumber));
	// For text records specialMove is no move: run starts one only for object numbers from 0 up,
	// so the value arrives here unused and is passed on with the speech.
	_vm->graphics()->placeBobSpeech(bob, sentence.c_str(), x, object.bobStartY, (uint8)object.specialMove, flags);

	Sound *sound = _vm->sound();
	const bool spoken = (type == OBJECT_TYPE_TEXT_SPEAK || type == OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK) && sound->speechOn();
	if (spoken) {
		// The prefix gets a "1" added: record 7 of "c41f" plays "c41f_071".
		sound->playSpeech((voicePrefix(i) + "1").c_str());
		if (type == OBJECT_TYPE_TEXT_SPEAK && !_vm->subtitles())
			display->eraseTextRows(0, 150);
	}

	for (;;) {
		waitFrames(1);
		// Leaves the text on the screen; run erases the rows after its loop.
		if (_quit)
			return;
		if (_vm->input()->keyVerb() == kVerbSkipText) {
			_vm->input()->clearKeyVerb();
			break;
		}
		// The time limit counts only without a voice file. If there is one, the text stays as long
		// as the voice, however short the text is.
		if (spoken && sound->speechSfxExists()) {
			if (!sound->isSpeechActive())
				break;
		} else if (--spaces <= 0) {
			break;
		}
	}
	display->eraseTextRows(0, 198);
	waitFrames(1);
}

// Puts back the names and images saved by switchRoom. The list is not emptied, so calling this
// twice writes the same values again.
void Cutaway::restorePersonData() {
	for (int i = 0; i < _personDataCount; ++i) {
		ObjectData *od = objectOrNull(_personData[i].index);
		if (od) {
			od->name = _personData[i].name;
			od->image = _personData[i].image;
		}
	}
}

// Shows another room with just the people the record lists. Their names are switched on or off in
// the object table for displayRoom and put back right after it, so the table keeps its real state.
// The room must already be the current one, as run sets it before this call.
void Cutaway::switchRoom(const CutawayObject &object) {
	Logic *logic = _vm->logic();
	debug(6, "Changing from room %i to room %i", _shownRoom, object.room);
	restorePersonData();
	// The old entries had to be restored first; emptying the list sooner would lose the saved
	// names.
	_personDataCount = 0;

	// The room the scene ends in is shown as the object table has it, without the record's list.
	if (_finalRoom != object.room) {
		const uint32 base = logic->roomData(object.room);
		const uint32 last = MIN<uint32>(base + _vm->grid()->objMax(object.room), logic->numObjects());
		for (uint32 obj = base + 1; obj <= last; ++obj) {
			ObjectData *od = logic->objectData(obj);
			if (od->image != -3 && od->image != -4)
				continue;
			if (_personDataCount == MAX_PERSON_COUNT) {
				warning("Assertion failed _personDataCount < MAX_PERSON_COUNT (%s, %d): room %d has more than %d people",
				        __FILE__, __LINE__, object.room, MAX_PERSON_COUNT);
				break;
			}
			PersonData &p = _personData[_personDataCount++];
			p.index = (int16)obj;
			p.name = od->name;
			p.image = od->image;
			// Also decides who is hidden: a person not on the list gets a negative name, even if
			// he was shown before.
			bool listed = false;
			for (int k = 0; k < object.personCount; ++k)
				if (object.person[k] == (int16)obj)
					listed = true;
			if (listed) {
				debug(7, "[%i] Turn on person %i", (int)obj, (int)obj);
				od->name = ABS(od->name);
			} else {
				od->name = -ABS(od->name);
			}
		}
	}

	// Position 0, 0 means that Joe is not in the room. He is placed only if the record lists -1
	// among its people, and the fade mode below depends on it.
	logic->joePos(0, 0);
	for (int k = 0; k < object.personCount; ++k)
		if (object.person[k] == -1)
			logic->joePos(object.bobStartX, object.bobStartY);

	logic->oldRoom(_startRoom);

	int comPanel = _comPanel;
	if (((_basename == "c41f" && _shownRoom == 106) || (_basename == "c62c" && _shownRoom == 105)) && object.room == 41)
		comPanel = 1;
	else if (object.room == 106 || object.room == 37 || object.room == 107)
		comPanel = 2;

	int mode;
	// With _roomFade set, the room comes up without a fade, because run fades it in itself after
	// the record has played.
	if (logic->joeX() == 0 && logic->joeY() == 0)
		mode = RDM_FADE_NOJOE;
	else
		mode = _roomFade ? RDM_NOFADE_JOE : RDM_FADE_JOE_XY;

	logic->displayRoom(logic->currentRoom(), mode, object.scale, comPanel, true);
	// Showing a room changes the number of frames in use, so frames unpacked from here on go after
	// the new room's.
	_currentImage = _vm->graphics()->numFrames();
	_shownRoom = logic->currentRoom();
	restorePersonData();
}

// Puts the room into the state a skipped scene should leave behind: bobs halted, speakers' images
// restored, then each quit record's object copied, placed and given its frame. The special move
// runs last, on top of these changes.
void Cutaway::applyQuitSection() {
	Logic *logic = _vm->logic();
	Graphics *graphics = _vm->graphics();
	logic->endCredits();
	graphics->haltAllBobs();
	for (int f = 1; f <= _personFaceCount; ++f) {
		const PersonFace &face = _personFace[f];
		ObjectData *od = objectOrNull(face.index);
		if (!od)
			continue;
		od->image = face.image;
		const uint16 bobNum = logic->bobForObject(face.index);
		// Image -3 gives a mirrored bob, -4 an unmirrored one. Bob 0 is left alone because it is
		// Joe's.
		if (bobNum != 0 && bobNum < MAX_BOBS_NUMBER)
			graphics->bob(bobNum)->xflip = (face.image != -4);
	}

	for (uint i = 0; i < _quitRecords.size(); ++i) {
		const QuitRecord &q = _quitRecords[i];
		ObjectData *od = objectOrNull(q.objectIndex);
		if (!od) {
			warning("Cutaway: the quit section names object %d", q.objectIndex);
			continue;
		}
		if (q.fromObject > 0) {
			if (q.fromObject == q.objectIndex) {
				od->name = ABS(od->name);
			} else if (ObjectData *from = objectOrNull(q.fromObject)) {
				// These facts must be taken before copyObjectRecord overwrites the object. They
				// tell whether it had a picture that its source lacks, in which case the bob in
				// this room has to be cleared.
				const bool hadImage = od->image != 0;
				const bool fromHasNone = from->image == 0;
				const bool here = od->room == logic->currentRoom();
				const uint16 bobNum = logic->bobForObject(q.objectIndex);
				logic->copyObjectRecord(q.fromObject, q.objectIndex);
				if (hadImage && fromHasNone && bobNum != 0 && bobNum < MAX_BOBS_NUMBER && here)
					graphics->bob(bobNum)->clear();
			}
			if (q.room == (int16)logic->currentRoom())
				graphics->refreshObject(q.objectIndex);
		}

		if (od->room != logic->currentRoom())
			continue;
		// Objects without a bob of their own have nothing to place: bob 0
		// is Joe's.
		const uint16 bobNum = logic->bobForObject(q.objectIndex);
		if (bobNum == 0 || bobNum >= MAX_BOBS_NUMBER)
			continue;
		Bob *bob = graphics->bob(bobNum);
		if (q.x || q.y) {
			bob->setPosition(q.x, q.y);
			if (od->image == -3 || od->image == -4)
				bob->scale = _vm->grid()->findScale(q.x, q.y);
		}
		if (q.frame) {
			uint32 bank;
			if (q.bank == 0) {
				bank = kDefaultBank;
			} else if (q.bank == 13) {
				bank = 13;
			} else {
				// The slot may hold a different bank or none, since the skipped records did not
				// load theirs, so the named bank is loaded here.
				loadCutawayBank(q.bank - 1);
				bank = kCutawayBank;
			}
			const uint16 slot = logic->frameForObject(q.objectIndex);
			// Slot 1000 stands for no picture at all: the bob is cleared and nothing is unpacked.
			if (slot == 1000) {
				bob->clear();
			} else if (slot != 0 && slot < MAX_FRAMES_NUMBER) {
				if (_vm->bankMan()->isLoaded(bank))
					_vm->bankMan()->unpack(ABS((int)q.frame), slot, bank);
				else
					warning("Cutaway: bank slot %d is not loaded", bank);
				bob->frameNum = slot;
				if (q.frame < 0)
					bob->xflip = true;
			}
		}
	}
	if (_quitSpecialMove > 0)
		logic->runSpecialMove(_quitSpecialMove);
}

// Brings the scene to its final room and position. The room change comes first, as the quit
// section only places objects of the current room.
void Cutaway::stop() {
	Logic *logic = _vm->logic();
	const int16 room = _finalPosition[0];
	const int16 x = _finalPosition[1];
	const int16 y = _finalPosition[2];
	debug(6, "[Cutaway::stop] Final position is room %i and coordinates (%i, %i)", room, x, y);

	// Room 0 asks for no change, and a room already shown needs none. A skipped scene changes
	// rooms only if no other cutaway follows and the room is also _finalRoom.
	if (!(_quit && (_anotherCutaway || room != _finalRoom)) && room != 0 && room != (int16)_shownRoom) {
		if (!validRoom(room)) {
			warning("Cutaway: the scene ends in room %d, past the last room", room);
		} else {
			debug(6, "[Cutaway::stop] Changing rooms and moving Joe");
			logic->joePos(x, y);
			logic->currentRoom(room);
			logic->oldRoom(_startRoom);
			logic->displayRoom(room, RDM_FADE_JOE_XY, 0, _comPanel, true);
		}
	}

	if (_quit)
		applyQuitSection();

	// Joe is moved directly only if the last shown room is the final one. After a change above,
	// _shownRoom still holds the old room, so he is not placed twice. Position 0, 0 means there is
	// none.
	if (room == (int16)_shownRoom && room != 37 && room != 105 && room != 106 && (x || y)) {
		debug(6, "[Cutaway::stop] Moving Joe");
		_vm->graphics()->bob(0)->setPosition(x, y);
		logic->joeScale(_vm->grid()->findScale(x, y));
		logic->joeFace();
	}
}

// Starts the closing dialogue if the talk file's name ends in ".DOG", in upper or lower case. The
// dialogue may write the next file's name. Without such a talk file, nextFilename is left as it
// was.
void Cutaway::sayLine(char *nextFilename) {
	if (_talkFile.size() < 4 || !Common::String(_talkFile.c_str() + _talkFile.size() - 4).equalsIgnoreCase(".DOG"))
		return;
	nextFilename[0] = '\0';
	Logic *logic = _vm->logic();
	const uint16 room = logic->currentRoom();
	const uint16 base = logic->roomData(room);
	if (_talkTo <= 0) {
		warning("Assertion failed _talkTo > 0 (%s, %d): '%s' is to be talked with object %d, who is not in room %d",
		        __FILE__, __LINE__, _talkFile.c_str(), _talkTo, room);
		return;
	}
	// The person must belong to the current room, since the dialogue takes his number within the
	// room, _talkTo - base.
	if (_talkTo <= (int16)base || _talkTo > (int16)logic->roomData(room + 1) || _talkTo > logic->numObjects()) {
		warning("Cutaway: '%s' is to be talked with object %d, who is not in room %d", _talkFile.c_str(), _talkTo,
		        room);
		return;
	}
	logic->talkToPerson(_talkFile.c_str(), _talkTo - base, nextFilename);
}

void Cutaway::restartRoomPeople() {
	Logic *logic = _vm->logic();
	const uint16 room = logic->currentRoom();
	const uint16 last = MIN<uint16>(logic->roomData(room + 1), logic->numObjects());
	uint32 k = 0;
	for (uint16 obj = logic->roomData(room); obj <= last; ++obj) {
		const ObjectData *od = logic->objectData(obj);
		if (od->image != -3 && od->image != -4)
			continue;
		// Hidden people are counted too: k is the person's place in the room and must not shift
		// when someone before him is hidden.
		++k;
		if (od->name > 0)
			_vm->graphics()->restartPersonFrames(k);
	}
}

// Plays the loaded scene and leaves in nextFilename what should follow, or an empty text. The name
// is emptied before the _loaded test, so a caller can read it even if the scene could not be
// loaded.
void Cutaway::run(char *nextFilename) {
	nextFilename[0] = '\0';
	if (!_loaded)
		return;
	Input *input = _vm->input();
	Logic *logic = _vm->logic();
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();

	_currentImage = graphics->numFrames();
	const int16 initialJoeX = graphics->bob(0)->x;
	const int16 initialJoeY = graphics->bob(0)->y;
	debug(6, "[Cutaway::run] Joe started at (%i, %i)", initialJoeX, initialJoeY);

	input->cutawayRunning(true);
	input->canQuit(_canQuit);
	_startRoom = _shownRoom = logic->currentRoom();
	display->screenMode(_comPanel, true);
	// Paired with sceneStop below. With panel 2 and another cutaway to follow, the stop is left
	// out and the scene mode stays on for the next one.
	if (_comPanel == 0 || _comPanel == 2)
		logic->sceneStart();
	_personFaceCount = 0;

	// The second test matters because reading the file again inside the loop can leave fewer
	// records than the header announced.
	for (int i = 0; i < _cutawayObjectCount && i < (int)_objects.size(); ++i) {
		// A copy, as room, specialMove and objectNumber are changed below while framesFollow still
		// needs the record as read.
		CutawayObject object = _objects[i];
		dumpCutawayObject(i + 1, object);
		// Without a point to walk to, specialMove starts a special move. It is then cleared, or
		// playAnimation would take the number for a speed.
		if (!object.moveToX && !object.moveToY && object.specialMove > 0 && object.objectNumber >= 0) {
			logic->runSpecialMove(object.specialMove);
			object.specialMove = 0;
		}
		if (object.room == 0) {
			object.room = logic->currentRoom();
		} else if (validRoom(object.room)) {
			logic->currentRoom(object.room);
		} else {
			warning("Assertion failed room <= _numRooms (%s, %d): object %d plays in room %d, past the last room", __FILE__,
			        __LINE__, i + 1, object.room);
			continue;
		}
		limitBob(object);
		if (object.objectNumber == -1) {
			_roomFade = true;
			object.objectNumber = 0;
		} else {
			_roomFade = false;
		}
		if (object.room != _shownRoom)
			switchRoom(object);

		// What went before may have made this object a person or made it
		// stop being one: the file is read on from here as it now reads.
		if (framesFollow(_objects[i]) != _framesRead[i]) {
			// A new reader, so no earlier failure is carried over. Both offsets go back to the
			// start of this very record.
			Reader r(_data, _dataSize);
			// Records that cannot be read end the scene where they start.
			if (!readObjects(r, i, _recordOffsets[i], _sentenceOffsets[i]))
				warning("Cutaway: records reach past the end");
			// The record itself could not be read again; the lists end before i, and indexing them
			// would go past the end.
			if (i >= (int)_objects.size())
				break;
		}
		const Common::String sentence = _sentences[i];
		const ObjectType type = classifyObject(object);
		if (object.song > 0)
			_vm->sound()->playSong(object.song);
		// Voice files number the records from 1.
		switch (type) {
		case OBJECT_TYPE_ANIMATION:
			playAnimation(i, object);
			break;
		case OBJECT_TYPE_PERSON:
			playPersonRecord(i + 1, object, sentence);
			break;
		case OBJECT_TYPE_NO_ANIMATION:
			break;
		case OBJECT_TYPE_TEXT_SPEAK:
		case OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK:
		case OBJECT_TYPE_TEXT_DISPLAY:
			showText(i + 1, type, object, sentence);
			break;
		default:
			warning("Unhandled object type: %i", type);
			break;
		}
		if (quitRequested())
			break;
		// The second half of a fading record: switchRoom left out the fade, so one frame is run to
		// draw the room and the palette is faded in with Joe where he now stands.
		if (_roomFade) {
			_vm->runFrame(false);
			const Bob *joe = graphics->bob(0);
			display->palFadeIn(logic->currentRoom(), joe->active, joe->x, joe->y);
			_roomFade = false;
		}
	}

	display->eraseTextRows(0, 198);
	// The order counts: stop sets the final room and may load a bank for the quit section, so the
	// bank is closed only after it. The dialogue comes last and finds the room and the game states
	// settled.
	stop();
	applyGameStates();
	_vm->bankMan()->close(kCutawayBank);
	sayLine(nextFilename);

	if (_comPanel == 0 || (_comPanel == 2 && !_anotherCutaway)) {
		logic->sceneStop();
		_comPanel = 0;
	}

	// The ending credits keep their own room.
	if (nextFilename[0] == '\0' && !_anotherCutaway && logic->currentRoom() != 110) {
		display->fullscreen(false);
		// With a final room the player stays where stop has put him. Otherwise the game goes back
		// to the entry object's room if there is one, or else to the room where the scene began,
		// with Joe at his old position.
		if (_finalRoom) {
			logic->newRoom(0);
			logic->entryObj(0);
		} else {
			restorePersonData();
			const ObjectData *entry = objectOrNull(logic->entryObj());
			debug(6, "_vm->logic()->entryObj() = %i", logic->entryObj());
			if (entry) {
				_startRoom = entry->room;
			} else {
				debug(6, "[Cutaway::run] Moving joe to (%i, %i)", initialJoeX, initialJoeY);
				logic->joePos(initialJoeX, initialJoeY);
			}
			if (_startRoom != logic->currentRoom()) {
				if (validRoom(_startRoom)) {
					logic->currentRoom(_startRoom);
					logic->enterNewRoom();
					// The room has just been entered; a request left standing for the same room
					// would enter it again.
					if (logic->newRoom() == logic->currentRoom())
						logic->newRoom(0);
				} else {
					warning("Assertion failed room >= 1 && room <= _numRooms (%s, %d): the scene returns to room %d, past the "
					        "last room",
					        __FILE__, __LINE__, _startRoom);
				}
			}
			logic->joePos(0, 0);
		}
		logic->joeCutFacing(0);
		_comPanel = 0;
		restartRoomPeople();
		logic->dropHotelItems();
	}

	// A move or animation cut off by a skip would otherwise go on after the scene.
	Bob *joe = graphics->bob(0);
	joe->animating = false;
	joe->moving = false;

	if (_quit) {
		if (_vm->sound()->isSpeechActive())
			_vm->sound()->stopSpeech();
		_vm->sound()->stopSfx();
	}
	// Undoes the settings from the start of run, and drops skip, save and load requests made
	// during the scene so they do not act afterwards.
	input->cutawayRunning(false);
	input->cutawayQuitReset();
	input->quickSaveReset();
	input->quickLoadReset();
	// The song to go back to belongs to the quit section, so only a skipped
	// scene has one.
	if (_songBeforeComic > 0)
		_vm->sound()->playSong(_songBeforeComic);
	else if (_quit && _lastSong > 0)
		_vm->sound()->playSong(_lastSong);
}

} // End of namespace Queen
