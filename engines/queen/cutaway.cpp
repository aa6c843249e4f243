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

#include <stdio.h>
#include <string.h>

namespace Queen {

namespace {

// The file's first 20 bytes are a header the game never reads.
const uint32 kSkippedHeaderBytes = 20;
const uint32 kObjectRecordSize = 17 * 2;
const int16 kAnimListEnd = -2;
const int16 kMaxAnimHeader = 1000;
const uint32 kCutawayBank = 8;
const uint32 kJoeBank = 7;
const uint32 kDefaultBank = 15;
const uint32 kJoeCutawayFrame = 31;
const int kVerbSkipText = 101;

} // namespace

int16 Cutaway::Reader::word(uint32 offset) {
	if (_failed || offset > _size || _size - offset < 2) {
		_failed = true;
		return 0;
	}
	return (int16)READ_BE_UINT16(_data + offset);
}

Common::String Cutaway::Reader::string(uint32 &offset, uint maxLength) {
	if (_failed || offset >= _size) {
		_failed = true;
		return Common::String();
	}
	const uint length = _data[offset];
	if (length > maxLength)
		error("String too long. Length = %i, maxLength = %i", length, maxLength);
	if (_size - offset - 1 < length) {
		_failed = true;
		return Common::String();
	}
	// A length of 0 would make the string constructor read to the next NUL.
	Common::String s = length ? Common::String((const char *)_data + offset + 1, length) : Common::String();
	offset += 1 + length;
	// Strings after a non-empty one start on an even offset.
	if (length > 0 && (offset & 1))
		++offset;
	return s;
}

void Cutaway::run(const char *filename, char *nextFilename, QueenEngine *vm) {
	Cutaway cutaway(filename, vm);
	cutaway.run(nextFilename);
}

Cutaway::Cutaway(const char *filename, QueenEngine *vm)
	: _vm(vm), _data(0), _dataSize(0), _loaded(false), _comPanel(0), _cutawayObjectCount(0), _canQuit(true),
	  _finalRoom(0), _anotherCutaway(false), _gameStatePtr(0), _nextSentenceOff(0), _bankNamesPtr(0), _objectPtr(0),
	  _talkTo(0), _songBeforeComic(0), _currentImage(0), _lastSong(0), _quitSpecialMove(0), _quit(false) {
	memset(_finalPosition, 0, sizeof(_finalPosition));
	_vm->input()->cutawayQuitReset();
	load(filename);
}

Cutaway::~Cutaway() {
	for (uint i = 0; i < _anims.size(); ++i)
		delete[] _anims[i];
	delete[] _data;
}

void Cutaway::load(const char *filename) {
	debug(6, "----- Cutaway::load(\"%s\") -----", filename);
	Resource *res = _vm->resource();
	if (!res->fileExists(filename)) {
		warning("Cutaway '%s' is missing", filename);
		return;
	}
	_data = res->loadFile(filename, kSkippedHeaderBytes, &_dataSize);
	if (!_data) {
		warning("Cutaway '%s' could not be read", filename);
		return;
	}
	if (Common::String(filename).equalsIgnoreCase("COMIC.CUT"))
		_songBeforeComic = _vm->sound()->lastOverride();

	const size_t nameLength = strlen(filename);
	if (nameLength > 4)
		_basename = Common::String(filename, MIN<size_t>(nameLength - 4, MAX_FILENAME_LENGTH));

	Reader r(_data, _dataSize);
	_comPanel = r.word(0);
	debug(6, "_comPanel = %i", _comPanel);
	_cutawayObjectCount = r.word(2);
	_canQuit = true;
	if (_cutawayObjectCount < 0) {
		_cutawayObjectCount = -_cutawayObjectCount;
		_canQuit = false;
	}
	debug(6, "_cutawayObjectCount = %i", _cutawayObjectCount);
	const int16 flags1 = r.word(4);
	debug(6, "flags1 = %i", flags1);
	if (flags1 < 0) {
		_finalRoom = -flags1;
		_vm->logic()->entryObj(0);
	}
	_anotherCutaway = (flags1 == 1);
	debug(6, "[Cutaway::load] _finalRoom      = %i", _finalRoom);
	debug(6, "[Cutaway::load] _anotherCutaway = %i", _anotherCutaway);
	_gameStatePtr = (uint16)r.word(6);
	_nextSentenceOff = (uint16)r.word(8);
	_bankNamesPtr = (uint16)r.word(10);
	_objectPtr = 12;
	if (r.failed()) {
		warning("Cutaway '%s': header cut short", filename);
		return;
	}
	if (_cutawayObjectCount > MAX_OBJECT_COUNT) {
		warning("Cutaway '%s': %d objects", filename, _cutawayObjectCount);
		return;
	}

	// Bank names, the talk file and the person to talk to.
	uint32 offset = _bankNamesPtr;
	const int16 bankNameCount = r.word(offset);
	offset += 2;
	debug(6, "Bank name count = %i", bankNameCount);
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
	_talkFile = r.string(offset, MAX_FILENAME_LENGTH);
	debug(6, "Talk file = '%s'", _talkFile.c_str());
	_talkTo = r.word(offset);
	debug(6, "_talkTo = %i", _talkTo);

	uint32 sentenceOffset = _nextSentenceOff;
	_entryString = r.string(sentenceOffset, MAX_STRING_LENGTH);
	_nextSentenceOff = (uint16)sentenceOffset;
	debug(6, "Entry string = '%s'", _entryString.c_str());
	if (r.failed()) {
		warning("Cutaway '%s': bank names or strings reach past the end", filename);
		return;
	}

	if (!readObjects(r) || !readGameStates(r)) {
		warning("Cutaway '%s': records reach past the end", filename);
		return;
	}

	if (!_bankNames[0].empty()) {
		debug(6, "Loading bank '%s'", _bankNames[0].c_str());
		if (res->fileExists(_bankNames[0].c_str()))
			_vm->bankMan()->load(_bankNames[0].c_str(), kCutawayBank);
		else
			warning("Cutaway '%s': no bank '%s'", filename, _bankNames[0].c_str());
	}

	Logic *logic = _vm->logic();
	logic->joeCutFacing(logic->joeFacing());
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

bool Cutaway::readObjects(Reader &r) {
	const bool noSongs = (_vm->resource()->isDemo() && _vm->resource()->getPlatform() == Common::kPlatformPC) ||
	                     (_vm->resource()->isInterview() && _vm->resource()->getPlatform() == Common::kPlatformAmiga);
	uint32 offset = _objectPtr;
	uint32 sentenceOffset = _nextSentenceOff;
	for (int i = 0; i < _cutawayObjectCount; ++i) {
		CutawayObject object;
		memset(&object, 0, sizeof(object));
		int16 *fields[] = { &object.objectNumber, &object.moveToX, &object.moveToY, &object.bank, &object.animList,
		                    &object.execute, &object.limitBobX1, &object.limitBobY1, &object.limitBobX2,
		                    &object.limitBobY2, &object.specialMove, &object.animType, &object.fromObject,
		                    &object.bobStartX, &object.bobStartY, &object.room, &object.scale };
		for (uint f = 0; f < ARRAYSIZE(fields); ++f)
			*fields[f] = r.word(offset + 2 * f);
		offset += kObjectRecordSize;
		if (object.limitBobX1 < 0) {
			object.song = -object.limitBobX1;
			object.limitBobX1 = 0;
		}
		object.personCount = r.word(offset);
		offset += 2;
		if (object.personCount > MAX_PERSON_COUNT)
			error("[Cutaway::turnOnPeople] object.personCount > MAX_PERSON_COUNT");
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
		const bool isPerson = !object.animList && object.objectNumber >= 0 &&
		                      (object.objectNumber == 0 ||
		                       (_vm->logic()->objectData(object.objectNumber) &&
		                        (_vm->logic()->objectData(object.objectNumber)->image == -3 ||
		                         _vm->logic()->objectData(object.objectNumber)->image == -4)));
		const bool isAnimation = !isPerson && object.fromObject <= 0 && object.objectNumber > -2 && object.execute != 0;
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
				if (header > kMaxAnimHeader)
					error("Header too large");
				if (frameCount == MAX_FRAMES_PER_ANIM) {
					warning("Cutaway: more than %d frames for object %d", MAX_FRAMES_PER_ANIM, object.objectNumber);
					r.fail();
					break;
				}
				CutawayAnim &a = frames[frameCount++];
				memset(&a, 0, sizeof(a));
				a.header = header;
				a.unpackFrame = r.word(offset);
				a.flip = a.unpackFrame < 0;
				if (a.flip)
					a.unpackFrame = -a.unpackFrame;
				a.speed = r.word(offset + 2) / 3 + 1;
				const int16 bank = r.word(offset + 4);
				if (bank == 0)
					a.bank = kDefaultBank;
				else if (bank == 13)
					a.bank = kJoeBank;
				else {
					assert(bank - 1 < MAX_BANK_NAME_COUNT);
					a.bank = kCutawayBank;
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
		_anims.push_back(frames);
		_animCounts.push_back(frameCount);
		_sentences.push_back(r.string(sentenceOffset, MAX_STRING_LENGTH));
		_objects.push_back(object);
		if (r.failed())
			return false;
	}
	return true;
}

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
	if (quitReader.failed()) {
		warning("Cutaway: quit section reaches past the end");
		_quitRecords.clear();
		_quitSpecialMove = _lastSong = 0;
	}
	return !r.failed();
}

Cutaway::ObjectType Cutaway::classifyObject(const CutawayObject &object) {
	Logic *logic = _vm->logic();
	ObjectData *od = object.objectNumber > 0 ? logic->objectData(object.objectNumber) : 0;
	ObjectType type = OBJECT_TYPE_ANIMATION;
	if (object.objectNumber > 0 && !object.animList && od && (od->image == -3 || od->image == -4))
		type = OBJECT_TYPE_PERSON;
	if (object.objectNumber == 0 && !object.animList)
		type = OBJECT_TYPE_PERSON;
	if (object.fromObject > 0) {
		ObjectData *from = logic->objectData(object.fromObject);
		if (od && object.fromObject == object.objectNumber) {
			od->name = ABS(od->name);
		} else if (od && from) {
			*od = *from;
		}
		if (od)
			_vm->graphics()->refreshObject(object.objectNumber);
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

void Cutaway::applyGameStates() {
	Logic *logic = _vm->logic();
	for (uint i = 0; i < _gameStates.size(); ++i) {
		const GameStateRecord &g = _gameStates[i];
		bool apply;
		if (g.stateIndex > 0) {
			apply = logic->gameState(g.stateIndex) == g.stateValue;
		} else {
			logic->gameState(ABS(g.stateIndex), g.stateValue);
			apply = true;
		}
		if (!apply)
			continue;
		if (g.objectIndex > 0) {
			ObjectData *od = logic->objectData(g.objectIndex);
			if (od) {
				od->name = ABS(od->name);
				ObjectData *from = g.fromObject > 0 ? logic->objectData(g.fromObject) : 0;
				if (from)
					*od = *from;
				_vm->graphics()->refreshObject(g.objectIndex);
			}
		} else if (g.objectIndex < 0) {
			ObjectData *od = logic->objectData(-g.objectIndex);
			if (od) {
				od->name = -ABS(od->name);
				_vm->graphics()->refreshObject(-g.objectIndex);
			}
		}
		if (g.areaRoom > 0) {
			Area *area = _vm->grid()->area(g.areaRoom, ABS(g.areaNumber));
			if (area) {
				if (g.areaNumber > 0)
					area->neighbourMask = ABS(area->neighbourMask);
				else
					area->neighbourMask = -ABS(area->neighbourMask);
			}
		}
	}
}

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
	return area ? (int16)area->scaleForY(y) : 100;
}

uint16 Cutaway::makeComplexAnimation(uint16 start, const CutawayAnim *frames, int count) {
	debug(6, "[Cutaway::makeComplexAnimation] currentImage = %i", start);
	assert(count < 30);
	uint16 number[256];
	memset(number, 0, sizeof(number));
	for (int i = 0; i < count; ++i)
		if (frames[i].unpackFrame > 0 && frames[i].unpackFrame < 256)
			number[frames[i].unpackFrame] = 1;
	uint16 used = 0;
	for (int f = 1; f < 256; ++f)
		if (number[f])
			number[f] = ++used;
	if ((uint32)start + used >= MAX_FRAMES_NUMBER) {
		warning("Cutaway: %d frames after slot %d do not fit", used, start);
		return start;
	}
	AnimStep steps[30];
	for (int i = 0; i < count; ++i) {
		const int f = frames[i].unpackFrame;
		steps[i].frame = (int16)(start + ((f > 0 && f < 256) ? number[f] : 0));
		steps[i].speed = frames[i].speed;
	}
	steps[count].frame = 0;
	steps[count].speed = 0;

	BankManager *bankMan = _vm->bankMan();
	const uint32 bank = count > 0 ? frames[0].bank : kDefaultBank;
	if (bankMan->isLoaded(bank)) {
		for (int f = 1; f < 256; ++f)
			if (number[f])
				bankMan->unpack(f, start + number[f], bank);
	} else {
		warning("Cutaway: bank slot %d is not loaded", bank);
	}
	// Only Joe's bob is known here; other objects' bobs come from the
	// room's object tables.
	if (count > 0 && frames[0].header <= 0)
		_vm->graphics()->startCutawayFrames(0, frames[0].flip, steps, count + 1);
	return (uint16)(start + used);
}

void Cutaway::applyQuitSection() {
	Logic *logic = _vm->logic();
	_vm->graphics()->haltAllBobs();
	for (uint i = 0; i < _quitRecords.size(); ++i) {
		const QuitRecord &q = _quitRecords[i];
		ObjectData *od = logic->objectData(q.objectIndex);
		if (!od || q.fromObject <= 0)
			continue;
		if (q.fromObject == q.objectIndex) {
			od->name = ABS(od->name);
		} else {
			ObjectData *from = logic->objectData(q.fromObject);
			if (from)
				*od = *from;
		}
		if (q.room == (int16)logic->currentRoom())
			_vm->graphics()->refreshObject(q.objectIndex);
	}
}

void Cutaway::waitFrames(int count) {
	for (int i = 0; i < count && !_quit; ++i) {
		_vm->runFrame(false);
		if (_canQuit && _vm->input()->cutawayQuit())
			_quit = true;
	}
}

void Cutaway::showText(int i, ObjectType type, const CutawayObject &object, const Common::String &sentence) {
	int spaces = MAX<int>(sentence.size(), 50);
	if (type == OBJECT_TYPE_TEXT_DISPLAY)
		spaces *= 3;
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
	_vm->graphics()->placeBobSpeech(bob, sentence.c_str(), x, object.bobStartY, (uint8)object.specialMove, flags);

	Sound *sound = _vm->sound();
	const bool spoken = (type == OBJECT_TYPE_TEXT_SPEAK || type == OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK) && sound->speechOn();
	if (spoken) {
		char voice[12];
		snprintf(voice, sizeof(voice), "%-5.5s%02i1", _basename.c_str(), i);
		for (char *p = voice; *p; ++p)
			if (*p == ' ')
				*p = '_';
		sound->playSpeech(voice);
		if (type == OBJECT_TYPE_TEXT_SPEAK && !_vm->subtitles())
			display->eraseTextRows(0, 150);
	}

	for (;;) {
		waitFrames(1);
		if (_quit)
			return;
		if (_vm->input()->keyVerb() == kVerbSkipText) {
			_vm->input()->clearKeyVerb();
			break;
		}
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

void Cutaway::playAnimation(int i) {
	Graphics *graphics = _vm->graphics();
	BankManager *bankMan = _vm->bankMan();
	const CutawayObject &object = _objects[i];
	if (object.animType == 1) {
		debug(6, "----- Complex cutaway animation (animType = %i) -----", object.animType);
		_currentImage = makeComplexAnimation(_currentImage, _anims[i], (int)_animCounts[i]);
		if ((object.bobStartX || object.bobStartY) && _animCounts[i] > 0 && _anims[i][0].header <= 0)
			graphics->bob(0)->setPosition(object.bobStartX, object.bobStartY);
		return;
	}
	debug(6, "----- Normal cutaway animation (animType = %i) -----", object.animType);
	for (uint f = 0; f < _animCounts[i] && !_quit; ++f) {
		const CutawayAnim &a = _anims[i][f];
		// Only Joe's frames are placed here: other objects need their bob
		// and frame slot from the room's object tables.
		if (a.header > 0) {
			debug(6, "Cutaway: frames of object %d skipped", a.header);
			continue;
		}
		Bob *bob = graphics->bob(0);
		bob->active = true;
		if (bob->animating) {
			bob->animating = false;
			bob->frameNum = kJoeCutawayFrame;
		}
		if (a.unpackFrame == 0) {
			bob->active = false;
		} else {
			if (bankMan->isLoaded(a.bank))
				bankMan->unpack(a.unpackFrame, kJoeCutawayFrame, a.bank);
			else
				warning("Cutaway: bank slot %d is not loaded", a.bank);
			if (a.cx || a.cy)
				bob->setPosition(a.cx, a.cy);
			bob->scale = (uint16)scaleForObject(object);
			bob->xflip = a.flip;
			bob->frameNum = kJoeCutawayFrame;
		}
		waitFrames(a.speed);
		if (a.song > 0)
			_vm->sound()->playSong(a.song);
	}
}

void Cutaway::run(char *nextFilename) {
	nextFilename[0] = '\0';
	if (!_loaded)
		return;
	Input *input = _vm->input();
	Logic *logic = _vm->logic();
	_currentImage = _vm->graphics()->numFrames();
	input->cutawayRunning(true);
	input->canQuit(_canQuit);

	for (int i = 0; i < _cutawayObjectCount && !_quit; ++i) {
		const CutawayObject &object = _objects[i];
		const ObjectType type = classifyObject(object);
		if (object.song > 0)
			_vm->sound()->playSong(object.song);
		switch (type) {
		case OBJECT_TYPE_ANIMATION:
			playAnimation(i);
			break;
		case OBJECT_TYPE_PERSON:
		case OBJECT_TYPE_NO_ANIMATION:
			break;
		case OBJECT_TYPE_TEXT_SPEAK:
		case OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK:
		case OBJECT_TYPE_TEXT_DISPLAY:
			showText(i, type, object, _sentences[i]);
			break;
		}
	}

	_vm->display()->eraseTextRows(0, 198);
	if (_quit)
		applyQuitSection();
	// Joe ends where the file says when the scene stays in the room shown;
	// these three rooms place him themselves.
	const int16 room = _finalPosition[0];
	if (room != 0 && room == logic->currentRoom() && room != 37 && room != 105 && room != 106 &&
	    (_finalPosition[1] || _finalPosition[2]))
		_vm->graphics()->bob(0)->setPosition(_finalPosition[1], _finalPosition[2]);
	applyGameStates();
	if (_talkFile.size() >= 4 && Common::String(_talkFile.c_str() + _talkFile.size() - 4).equalsIgnoreCase(".DOG")) {
		nextFilename[0] = '\0';
		assert(_talkTo > 0);
	}

	if (_quit) {
		_vm->sound()->stopSpeech();
		_vm->sound()->stopSfx();
	}
	input->cutawayRunning(false);
	input->cutawayQuitReset();
	input->quickSaveReset();
	input->quickLoadReset();
	if (_songBeforeComic > 0)
		_vm->sound()->playSong(_songBeforeComic);
	else if (_lastSong > 0)
		_vm->sound()->playSong(_lastSong);
}

} // End of namespace Queen
