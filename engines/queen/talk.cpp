#include "engines/queen/talk.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/walk.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Queen {

namespace {

// The speech animation rows. The closing "*" row serves any speaker and
// state without a row of its own.
const SpeechParameters kSpeechParameters[] = {
	{ "JOE", 0, 1, 1, 10, 2, 3, "", 0 },
	{ "JOE", 0, 3, 3, 28, 2, 3, "", 0 },
	{ "JOE", 0, 4, 5, 38, 1, 0, "", 0 },
	{ "JOE", 1, 1, 1, 45, -1, 0, "", 0 },
	{ "JOE", 1, 3, 3, 28, 2, 3, "", 0 },
	{ "JOE", 1, 4, 5, 38, 1, 0, "", 0 },
	{ "JOE", 2, 1, 1, 46, -1, 0, "", 0 },
	{ "JOE", 2, 3, 3, 28, 2, 3, "", 0 },
	{ "JOE", 2, 4, 5, 38, 1, 0, "", 0 },
	{ "JOE", 5, 1, 2, 0, 0, 0, "", 0 },
	{ "JOE", 5, 3, 4, 0, 0, 0, "", 0 },
	{ "JOE", 5, 4, 6, 0, 0, 0, "", 0 },
	{ "JOE", 13, 1, 1, 10, 2, 3, "T012,013,019,019,019,019,019,019,019,019,019,019,013,010,000", 0 },
	{ "JOE", 14, 1, 1, 10, 2, 3, "", 0 },
	{ "JOE", 14, 3, 3, 28, 2, 3, "", 0 },
	{ "LOLA", 6, 0, 31, 0, 0, 0, "047,048,049,050,000", 33 },
	{ "WITCH", 3, 0, 39, 40, 2, 6, "T047,048,049,050,051,000", 40 },
	{ "NAOMI", 7, 0, 1, 12, -1, 0, "T008,008,008,002,000", 2 },
	{ "X11_RITA", 1, 0, 1, 2, 1, 0, "003,004,000", 4 },
	{ "JOE-E", 0, 0, 1, 2, 4, 0, "", 0 },
	{ "*", 0, 0, 0, 0, 0, 0, "", 0 }
};

bool sameName(const char *a, const char *b) {
	return Common::String(a).equalsIgnoreCase(b);
}

bool stateIndexValid(int index) {
	return index >= 0 && index < GAME_STATE_COUNT;
}

int16 readWord(const byte *data, uint32 size, uint32 offset) {
	if (offset + 2 > size)
		return 0;
	return (int16)READ_BE_UINT16(data + offset);
}

// The two-letter speech commands.
struct SpeechCommand {
	char first, second;
	Talk::SpeechCode code;
	int grabPose;  // the pose Joe plays first (Logic::playJoeGrabPose), 0 none
};

const SpeechCommand kSpeechCommands[] = {
	{ 'A', 'O', Talk::SPEECH_KEEP_ANIMATION, 0 },
	{ 'F', 'L', Talk::SPEECH_FACE_LEFT, 0 },
	{ 'F', 'F', Talk::SPEECH_FACE_FRONT, 0 },
	{ 'F', 'B', Talk::SPEECH_FACE_BACK, 0 },
	{ 'F', 'R', Talk::SPEECH_FACE_RIGHT, 0 },
	{ 'G', 'D', Talk::SPEECH_NO_SEGMENT, 1 },  // Joe grabs down
	{ 'G', 'M', Talk::SPEECH_NO_SEGMENT, 3 },  // Joe grabs at middle height
	{ 'W', 'T', Talk::SPEECH_PAUSE, 0 },
};

// The facing a facing command turns Joe to.
uint16 facingOfCommand(int command) {
	switch (command) {
	case Talk::SPEECH_FACE_LEFT: return DIR_LEFT;
	case Talk::SPEECH_FACE_RIGHT: return DIR_RIGHT;
	case Talk::SPEECH_FACE_FRONT: return DIR_FRONT;
	case Talk::SPEECH_FACE_BACK: return DIR_BACK;
	default: return 0;
	}
}

} // namespace

Talk::Talk(QueenEngine *vm)
	: _vm(vm), _fileData(0), _fileSize(0), _levelCount(0), _uniqueKey(0), _talkKey(0), _jMax(0), _pMax(0),
	  _person1PtrOff(0), _cutawayPtrOff(0), _person2PtrOff(0), _joePtrOff(0), _speakingHead(false), _headStringShown(false),
	  _oldSelectedSentenceIndex(0), _oldSelectedSentenceValue(0), _talkedBefore(false), _facingCommand(0) {
	memset(_itemRule, 0, sizeof(_itemRule));
	memset(_dialogueTree, 0, sizeof(_dialogueTree));
	memset(_person2String, 0, sizeof(_person2String));
	memset(_talkString, 0, sizeof(_talkString));
	memset(_joeVoiceFilePrefix, 0, sizeof(_joeVoiceFilePrefix));
	memset(_optionRow, 0, sizeof(_optionRow));
	memset(_shownOption, 0, sizeof(_shownOption));
	memset(&_person, 0, sizeof(_person));
}

Talk::~Talk() {
	delete[] _fileData;
}

void Talk::talk(const char *filename, uint16 personInRoom, char *cutawayFilename, QueenEngine *vm) {
	debug(6, "----- talk(\"%s\") -----", filename);
	Talk *t = new Talk(vm);
	if (t->load(filename)) {
		// Escape ends any conversation, whether or not a scene that could be
		// skipped ran before it; afterwards the setting is the scene's again.
		Input *input = vm->input();
		const bool couldQuit = input && input->canQuit();
		if (input)
			input->canQuit(true);
		t->runTalk(personInRoom, cutawayFilename);
		if (input)
			input->canQuit(couldQuit);
	} else if (cutawayFilename) {
		cutawayFilename[0] = '\0';
	}
	delete t;
}

bool Talk::speak(const char *sentence, Person *person, const char *voiceFilePrefix, QueenEngine *vm) {
	Talk *t = new Talk(vm);
	bool result = t->speakSentence(sentence, person, voiceFilePrefix);
	delete t;
	return result;
}

bool Talk::readCountedString(const byte *data, uint32 size, uint32 &offset, char *buf, int maxLength, int align) {
	assert((align & 1) == 0);
	buf[0] = '\0';
	if (offset >= size) {
		warning("Talk: counted string at %u lies past the end of its %u bytes", offset, size);
		return false;
	}
	int len = data[offset];
	if (len > maxLength) {
		warning("String too long. Length = %i, maxLength = %i", len, maxLength);
		offset = size;
		return false;
	}
	if (offset + 1 + len > size) {
		warning("Talk: counted string of %i bytes at %u reaches past the end of its %u bytes", len, offset, size);
		offset = size;
		return false;
	}
	memcpy(buf, data + offset + 1, len);
	buf[len] = '\0';
	offset += 1;
	if (len > 0) {
		offset += len;
		offset = (offset + align - 1) & ~(uint32)(align - 1);
	}
	return true;
}

const SpeechParameters *Talk::findSpeechParameters(const char *name, int state, int faceDirection) {
	const SpeechParameters *p = kSpeechParameters;
	for (; strcmp(p->name, "*") != 0; ++p) {
		if (sameName(p->name, name) && p->state == state && p->faceDirection == faceDirection)
			return p;
	}
	return p;
}

bool Talk::loadData(byte *data, uint32 size) {
	delete[] _fileData;
	_fileData = data;
	_fileSize = size;
	if (!data || size < 32) {
		warning("Talk: dialogue data of %u bytes is shorter than its header", size);
		return false;
	}
	int levels = abs(readWord(data, size, 0));
	if (levels > LEVEL_COUNT - 1) {
		warning("Talk: dialogue with %i levels, at most %i are supported", levels, LEVEL_COUNT - 1);
		return false;
	}
	_levelCount = levels;
	_joePtrOff = 32 + levels * 96;
	if (_joePtrOff > size) {
		warning("Talk: dialogue tree of %i levels does not fit %u bytes", levels, size);
		return false;
	}
	_uniqueKey = readWord(data, size, 2);
	_talkKey = readWord(data, size, 4);
	_jMax = readWord(data, size, 6);
	_pMax = readWord(data, size, 8);
	for (int r = 0; r < 2; ++r)
		for (int i = 0; i < 3; ++i)
			_itemRule[r][i] = readWord(data, size, 10 + r * 6 + i * 2);
	_person1PtrOff = (uint16)readWord(data, size, 22);
	_cutawayPtrOff = (uint16)readWord(data, size, 24);
	_person2PtrOff = (uint16)readWord(data, size, 26);
	memset(_dialogueTree, 0, sizeof(_dialogueTree));
	for (int level = 1; level <= levels; ++level) {
		for (int n = 0; n < NODE_COUNT; ++n) {
			uint32 at = 32 + (level - 1) * 96 + n * 16;
			DialogueNode &d = _dialogueTree[level][n];
			d.head = readWord(data, size, at + 2);
			d.dialogueNodeValue1 = readWord(data, size, at + 6);
			d.gameStateIndex = readWord(data, size, at + 10);
			d.gameStateValue = readWord(data, size, at + 14);
		}
	}
	return true;
}

byte *Talk::loadDogFile(const char *filename, uint32 *size) {
	static const struct {
		const char *name;
		int language;
	} kOverrides[] = {
		{ "CHIEF1.DOG", Common::FR_FRA },
		{ "CHIEF2.DOG", Common::FR_FRA },
		{ "BUD1.DOG", Common::IT_ITA }
	};
	for (uint i = 0; i < ARRAYSIZE(kOverrides); ++i) {
		if (!sameName(filename, kOverrides[i].name) || language() != kOverrides[i].language)
			continue;
		Common::File f;
		if (!f.open(filename))
			break;
		uint32 total = f.size();
		if (total < DOG_HEADER_SIZE) {
			warning("Talk: dog file '%s' of %u bytes is shorter than its header", filename, total);
			return 0;
		}
		debug(6, "Loading dog file '%s' from game data path", filename);
		f.seek(DOG_HEADER_SIZE);
		*size = total - DOG_HEADER_SIZE;
		byte *data = new byte[*size ? *size : 1];
		if (f.read(data, *size) != *size) {
			warning("Talk: dog file '%s' could not be read whole", filename);
			delete[] data;
			return 0;
		}
		return data;
	}
	// Names in the data file's table have 1 to 12 characters.
	const size_t nameLength = strlen(filename);
	if (nameLength == 0 || nameLength > 12 || !_vm->resource()->fileExists(filename))
		return 0;
	return _vm->resource()->loadFile(filename, DOG_HEADER_SIZE, size);
}

bool Talk::load(const char *filename) {
	uint32 size = 0;
	byte *data = loadDogFile(filename, &size);
	if (!data) {
		warning("Talk: dialogue '%s' could not be loaded", filename);
		return false;
	}
	return loadData(data, size);
}

void Talk::findDialogueString(uint32 offset, int16 id, int16 max, char *str) {
	str[0] = '\0';
	char buf[MAX_STRING_SIZE];
	for (int i = 0; i < max && offset < _fileSize; ++i) {
		int16 recordId = readWord(_fileData, _fileSize, offset + 2);
		uint32 at = offset + 4;
		if (offset + 4 > _fileSize || !readCountedString(_fileData, _fileSize, at, buf, MAX_STRING_LENGTH, 4))
			return;
		if (recordId == id) {
			strcpy(str, buf);
			return;
		}
		offset = at;
	}
}

void Talk::openingLine() {
	char joeString[MAX_STRING_SIZE] = "";
	char joe2String[MAX_STRING_SIZE] = "";
	uint32 at = _joePtrOff + 4;
	if (readWord(_fileData, _fileSize, _joePtrOff + 2) == 0 && _joePtrOff + 4 <= _fileSize)
		readCountedString(_fileData, _fileSize, at, joeString, MAX_STRING_LENGTH, 2);
	at = _person2PtrOff;
	if (readCountedString(_fileData, _fileSize, at, _person2String, MAX_STRING_LENGTH, 2))
		readCountedString(_fileData, _fileSize, at, joe2String, MAX_STRING_LENGTH, 2);

	char prefix[MAX_STRING_SIZE];
	if (!_talkedBefore) {
		snprintf(prefix, sizeof(prefix), "%2dSSSSJ", _talkKey);
		if (joeString[0] != '0')
			speakSentence(joeString, 0, prefix);
	} else {
		snprintf(prefix, sizeof(prefix), "%2dXXXXJ", _talkKey);
		if (joe2String[0] != '0')
			speakSentence(joe2String, 0, prefix);
	}
}

void Talk::retireOption(int oldLevel, int selected) {
	DialogueNode &d = _dialogueTree[oldLevel][selected];
	if (oldLevel == 1 && selected >= 1 && selected <= 4 && d.dialogueNodeValue1 != -1) {
		TalkSelected *ts = _vm->logic()->talkSelected(_uniqueKey);
		_oldSelectedSentenceIndex = selected;
		_oldSelectedSentenceValue = ts->values[selected - 1];
		ts->values[selected - 1] = -1;
	}
	d.head = -1;
	d.dialogueNodeValue1 = -1;
}

void Talk::runTalk(uint16 personInRoom, char *cutawayFilename) {
	Logic *logic = _vm->logic();
	_oldSelectedSentenceIndex = 0;
	_oldSelectedSentenceValue = 0;
	cutawayFilename[0] = '\0';
	if (_uniqueKey < 0 || _uniqueKey >= TALK_SELECTED_COUNT) {
		warning("Talk: dialogue key %i is not a conversation slot", _uniqueKey);
		return;
	}
	// The game state may rule out every actor of the person (a scene can
	// change it just before the talk): nobody to talk to.
	if (!preparePerson(personInRoom, &_person) || !_person.actor) {
		warning("Invalid person object");
		return;
	}

	TalkSelected *ts = logic->talkSelected(_uniqueKey);
	_talkedBefore = ts->hasTalkedTo;
	for (int i = 0; i < 4; ++i) {
		DialogueNode &d = _dialogueTree[1][i + 1];
		if (ts->values[i] > 0) {
			d.head = ts->values[i];
		} else if (ts->values[i] == -1 && d.gameStateIndex >= 0) {
			d.head = d.dialogueNodeValue1 = d.gameStateIndex = d.gameStateValue = -1;
		}
	}

	openingLine();
	_vm->display()->showMouseCursor(true);

	int level = 1;
	int16 head = _dialogueTree[1][0].head;
	int16 retval = 0;
	char prefix[MAX_STRING_SIZE];
	while (!talkQuit()) {
		if (_talkedBefore && head == 1) {
			strcpy(_talkString[0], _person2String);
			snprintf(_joeVoiceFilePrefix[0], MAX_STRING_SIZE, "%2dXXXXP", _talkKey);
		} else {
			findDialogueString(_person1PtrOff, head, _pMax, _talkString[0]);
			snprintf(_joeVoiceFilePrefix[0], MAX_STRING_SIZE, "%2d%4xP", _talkKey, (uint16)head);
			if (_talkString[0][0] == '\0' && retval > 1) {
				findDialogueString(_person1PtrOff, retval, _pMax, _talkString[0]);
				snprintf(_joeVoiceFilePrefix[0], MAX_STRING_SIZE, "%2d%4xP", _talkKey, (uint16)retval);
			}
		}

		int choicesLeft = 0;
		int lastChoice = 0;
		for (int i = 1; i <= 4; ++i) {
			const DialogueNode &d = _dialogueTree[level][i];
			// A head of 0 is an unused node, not Joe's first line (id 0).
			_talkString[i][0] = '\0';
			if (d.head > 0)
				findDialogueString(_joePtrOff, d.head, _jMax, _talkString[i]);
			if (d.gameStateIndex < 0) {
				int slot = -d.gameStateIndex;
				if (!stateIndexValid(slot) || logic->gameState(slot) != d.gameStateValue)
					_talkString[i][0] = '\0';
			}
			snprintf(_joeVoiceFilePrefix[i], MAX_STRING_SIZE, "%2d%4xJ", _talkKey, (uint16)d.head);
			if (_talkString[i][0]) {
				++choicesLeft;
				lastChoice = i;
			}
		}
		debug(6, "choicesLeft = %i", choicesLeft);

		int selected;
		if (choicesLeft == 1) {
			speakSentence(_talkString[0], &_person, _joeVoiceFilePrefix[0]);
			if (talkQuit())
				break;
			speakSentence(_talkString[lastChoice], 0, _joeVoiceFilePrefix[lastChoice]);
			selected = lastChoice;
		} else if (_person.actor->bobNum > 0) {
			speakSentence(_talkString[0], &_person, _joeVoiceFilePrefix[0]);
			selected = chooseOption();
		} else {
			warning("bobBum is %i", _person.actor->bobNum);
			selected = 0;
		}
		if (talkQuit())
			break;
		if (selected < 0 || selected >= NODE_COUNT)
			selected = 0;

		retval = _dialogueTree[level][selected].dialogueNodeValue1;
		head = _dialogueTree[level][selected].head;
		int oldLevel = level;
		level = 0;
		for (int i = 1; i <= _levelCount; ++i)
			if (_dialogueTree[i][0].head == head)
				level = i;

		if (level == 0) {
			for (int i = 1; i <= _levelCount; ++i)
				for (int n = 0; n < NODE_COUNT; ++n)
					if (_dialogueTree[i][n].head == retval)
						level = i;
			retireOption(oldLevel, selected);
		} else {
			int16 value = _dialogueTree[level][0].dialogueNodeValue1;
			if (value > 0) {
				if (oldLevel == 1 && selected >= 1 && selected <= 4) {
					_oldSelectedSentenceIndex = selected;
					_oldSelectedSentenceValue = ts->values[selected - 1];
					ts->values[selected - 1] = value;
				}
				_dialogueTree[oldLevel][selected].head = value;
				_dialogueTree[level][0].dialogueNodeValue1 = -1;
			} else {
				retireOption(oldLevel, selected);
			}
		}

		const DialogueNode *changes[2] = { &_dialogueTree[level][0], &_dialogueTree[oldLevel][selected] };
		for (int c = 0; c < 2; ++c) {
			if (changes[c]->gameStateIndex <= 0)
				continue;
			if (stateIndexValid(changes[c]->gameStateIndex))
				logic->gameState(changes[c]->gameStateIndex, changes[c]->gameStateValue);
			else
				warning("Talk: dialogue sets game state %i, which does not exist", changes[c]->gameStateIndex);
		}

		if (retval == -1) {
			findDialogueString(_person1PtrOff, head, _pMax, _talkString[0]);
			if (_talkString[0][0]) {
				snprintf(prefix, sizeof(prefix), "%2d%4xP", _talkKey, (uint16)head);
				speakSentence(_talkString[0], &_person, prefix);
			}
			break;
		}
		if (level == 0) {
			// Nowhere to go on: the tree leads nowhere from this choice.
			warning("Talk: choice %i leads to no level", selected);
			break;
		}
	}

	cutawayFilename[0] = '\0';
	for (int r = 0; r < 2; ++r) {
		int slot = _itemRule[r][0];
		if (slot > 0 && stateIndexValid(slot) && logic->gameState(slot) == _itemRule[r][1]) {
			if (_itemRule[r][2] > 0)
				addItem(_itemRule[r][2]);
			else
				removeItem(-_itemRule[r][2]);
		}
	}

	if (_vm->grid())
		_vm->grid()->preparePanelZones();

	uint32 at = _cutawayPtrOff;
	int16 cutSlot = readWord(_fileData, _fileSize, at);
	int16 cutValue = readWord(_fileData, _fileSize, at + 2);
	at += 4;
	if (stateIndexValid(cutSlot) && logic->gameState(cutSlot) == cutValue) {
		char name[MAX_STRING_SIZE];
		// The section allows 20 characters, but the callers' 20 bytes must
		// also hold the closing zero: a longer name is refused, not cut.
		if (readCountedString(_fileData, _fileSize, at, name, CUTAWAY_NAME_SIZE - 1, 2)) {
			strcpy(cutawayFilename, name);
			if (name[0])
				talkQuitReset();
		}
	}

	if (talkQuit()) {
		if (_oldSelectedSentenceIndex > 0)
			ts->values[_oldSelectedSentenceIndex - 1] = (int16)_oldSelectedSentenceValue;
		talkQuitReset();
		_vm->display()->eraseTextRows(0, 198);
		joeSays(15);
	} else {
		ts->hasTalkedTo = true;
	}

	joeFace();
	if (cutawayFilename[0] == '\0' && _person.actor->bobNum > 0 && _person.actor->bobNum < MAX_BOBS_NUMBER) {
		Bob *pbs = _vm->graphics()->bob(_person.actor->bobNum);
		pbs->x = _person.actor->x;
		pbs->y = _person.actor->y;
		_vm->graphics()->restartPersonFrames(_person.actor->bobNum);
	}
	logic->joeWalk(WALK_NORMAL);
}

uint16 Talk::wrapOption(const char *text, char lines[5][MAX_STRING_SIZE]) {
	for (int i = 0; i < 5; ++i)
		lines[i][0] = '\0';
	char whole[MAX_STRING_SIZE];
	strncpy(whole, text, MAX_STRING_LENGTH);
	whole[MAX_STRING_LENGTH] = '\0';
	char *star = strchr(whole, '*');
	if (star)
		*star = '\0';
	Display *display = _vm->display();
	if (language() == Common::EN_ANY || display->textWidth(whole) < MAX_TEXT_WIDTH + 1) {
		strcpy(lines[0], whole);
		return 1;
	}

	const bool hebrew = language() == Common::HB_ISR;
	const uint16 spaceWidth = display->charWidth(' ');
	uint16 lineCount = 0;
	uint16 width = 0;
	// Words one at a time, from the start (or from the end in Hebrew).
	char *words[MAX_STRING_SIZE];
	int wordCount = 0;
	for (char *w = strtok(whole, " "); w; w = strtok(0, " "))
		words[wordCount++] = w;
	for (int k = 0; k < wordCount; ++k) {
		const char *word = hebrew ? words[wordCount - 1 - k] : words[k];
		uint16 wordWidth = display->textWidth(word) + spaceWidth;
		uint16 limit = lineCount == 0 ? MAX_TEXT_WIDTH : MAX_TEXT_WIDTH - OPTION_TEXT_MARGIN;
		if (lines[lineCount][0] && width + wordWidth > limit) {
			if (lineCount == 4)
				break;
			++lineCount;
			width = 0;
		}
		char *line = lines[lineCount];
		size_t used = strlen(line), add = strlen(word);
		if (used + add + 2 > MAX_STRING_SIZE)
			continue;
		if (hebrew) {
			char tmp[MAX_STRING_SIZE];
			snprintf(tmp, sizeof(tmp), used ? "%s %s" : "%s%s", word, line);
			strcpy(line, tmp);
		} else {
			if (used)
				strcat(line, " ");
			strcat(line, word);
		}
		width += wordWidth;
	}
	return lineCount + 1;
}

void Talk::recolourOption(int16 option, uint8 color) {
	if (option <= 0 || option > 4)
		return;
	// The option's rows are set again in the new colour; the next frame
	// draws them.
	Display *display = _vm->display();
	for (int r = 0; r < _optionRow[option][1]; ++r) {
		int y = _optionRow[option][0] + r * 10;
		if (y < 0 || y >= GAME_SCREEN_HEIGHT)
			continue;
		Common::String text = display->textAt(y);
		uint16 x = display->textXAt(y);
		uint8 old = display->textCurrentColor();
		display->textCurrentColor(color);
		display->setText(x, y, text.c_str());
		display->textCurrentColor(old);
	}
}

int16 Talk::chooseOption() {
	Display *display = _vm->display();
	Graphics *graphics = _vm->graphics();
	Grid *grid = _vm->grid();
	const bool english = language() == Common::EN_ANY;
	display->textCurrentColor(display->getInkColor(5));
	graphics->setupInventoryArrows();
	graphics->bob(ARROW_BOB_UP)->active = false;
	graphics->bob(ARROW_BOB_DOWN)->active = false;

	int start = 1;
	int16 selected = 0;
	bool rebuild = true;
	int optionCount = 0;
	int16 oldZone = 0;
	char lines[5][MAX_STRING_SIZE];
	while (true) {
		if (rebuild) {
			rebuild = false;
			grid->clear(GS_PANEL);
			if (!english) {
				grid->setZone(GS_PANEL, ARROW_ZONE_UP, 303, 0, 319, 24);
				grid->setZone(GS_PANEL, ARROW_ZONE_DOWN, 303, 25, 319, 49);
			}
			display->eraseTextRows(151, 199);
			memset(_optionRow, 0, sizeof(_optionRow));
			memset(_shownOption, 0, sizeof(_shownOption));
			optionCount = 0;
			// An option that starts on one of the four rows is offered even
			// when its last lines fall below them; the down arrow leads to
			// the rest.
			int y = 1;
			int linesNeeded = 0;
			for (int i = start; i <= 4; ++i) {
				if (!_talkString[i][0])
					continue;
				uint16 n = wrapOption(_talkString[i], lines);
				linesNeeded += n;
				if (y > 4)
					continue;
				grid->setZone(GS_PANEL, i, 0, y * 10 - PUSHUP, english ? 319 : 302, (y + n) * 10 - PUSHUP);
				_optionRow[i][0] = 146 + y * 10;
				uint16 drawn = 0;
				for (; drawn < n && y < 5; ++drawn, ++y)
					display->setText(drawn == 0 ? 0 : OPTION_TEXT_MARGIN, 146 + y * 10, lines[drawn]);
				_optionRow[i][1] = drawn;
				_shownOption[++optionCount] = i;
			}
			if (!english) {
				graphics->bob(ARROW_BOB_UP)->active = start > 1;
				graphics->bob(ARROW_BOB_DOWN)->active = linesNeeded > 4;
			}
			clearKeyVerb();
		}
		if (optionCount == 0) {
			selected = -1;
			break;
		}
		if (talkQuit()) {
			selected = -1;
			break;
		}
		// A frame without the command part's input step: that step would take
		// the click (and act on the verb under it) before the option is read.
		update(false);
		Common::Point mouse = mousePos();
		int16 zone = grid->findZoneForPos(GS_PANEL, mouse.x, mouse.y);
		int button = mouseButton();
		clearMouseButton();
		if (zone == ARROW_ZONE_UP || zone == ARROW_ZONE_DOWN) {
			recolourOption(oldZone, display->getInkColor(5));
			if (button) {
				if (zone == ARROW_ZONE_UP && graphics->bob(ARROW_BOB_UP)->active)
					--start;
				else if (zone == ARROW_ZONE_DOWN && graphics->bob(ARROW_BOB_DOWN)->active)
					++start;
			}
			rebuild = true;
			oldZone = 0;
			continue;
		}
		if (zone != oldZone) {
			debug(6, "Changed zone. oldZone = %i, zone = %i", oldZone, zone);
			recolourOption(zone, display->getInkColor(6));
			recolourOption(oldZone, display->getInkColor(5));
			oldZone = zone;
		}
		int verb = keyVerb();
		if (verb >= 13 && verb <= 16) {
			int place = verb - 12;
			clearKeyVerb();
			if (place <= optionCount) {
				selected = _shownOption[place];
				break;
			}
		}
		if (button && zone >= 1 && zone <= 4 && _optionRow[zone][1] > 0) {
			selected = zone;
			break;
		}
	}
	debug(6, "Selected sentence %i", selected);
	graphics->bob(ARROW_BOB_UP)->active = false;
	graphics->bob(ARROW_BOB_DOWN)->active = false;
	if (selected > 0) {
		display->eraseTextRows(0, 198);
		speakSentence(_talkString[selected], 0, _joeVoiceFilePrefix[selected]);
	}
	display->eraseTextRows(151, 151);
	return selected;
}

uint Talk::spaceCount(const char *segment) const {
	uint length = strlen(segment);
	if (length < 10)
		length = 10;
	int speed = _vm->talkSpeed() / 3;
	if (speed < 1)
		speed = 1;
	return length * 2 / speed;
}

int Talk::speechCommandCode(Person *person, const char *sentence, unsigned &index) {
	const size_t length = strlen(sentence);
	if (index + 2 > length) {
		warning("Unknown command string: '%2s'", sentence + index);
		index = length;
		return 0;
	}
	const char a = sentence[index], b = sentence[index + 1];
	for (const SpeechCommand &command : kSpeechCommands) {
		if (command.first == a && command.second == b) {
			if (command.grabPose)
				playJoeGrabPose(command.grabPose);
			index += 2;
			return command.code;
		}
	}
	int code = SPEECH_DEFAULT;
	if (a == 'X' && b == 'Y') {
		if (index + 13 > length) {
			warning("Talk: walk command '%s' is cut short", sentence + index);
			index = length;
			return 0;
		}
		char digits[4];
		memcpy(digits, sentence + index + 2, 2);
		digits[2] = '\0';
		code = atoi(digits);
		memcpy(digits, sentence + index + 5, 3);
		digits[3] = '\0';
		int16 x = (int16)atoi(digits);
		memcpy(digits, sentence + index + 9, 3);
		int16 y = (int16)atoi(digits);
		if (!person || sameName(person->name ? person->name : "JOE", "JOE"))
			moveJoe(x, y);
		else
			movePerson(person, x, y);
		index += 11;
	} else if (a >= '0' && a <= '9' && b >= '0' && b <= '9') {
		code = (a - '0') * 10 + (b - '0');
	} else {
		warning("Unknown command string: '%2s'", sentence + index);
	}
	index += 2;
	return code;
}

bool Talk::speakSentence(const char *sentence, Person *person, const char *voiceFilePrefix) {
	Logic *logic = _vm->logic();
	logic->joeWalk(WALK_SPEAK);
	static const ActorData kJoeActor = { 0, 0, 0, 0, 0, 14, 0, 0, 0, 0, 7, 0 };
	Person joe;
	if (!person) {
		joe.actor = &kJoeActor;
		joe.name = "JOE";
		joe.anim = 0;
		joe.bobFrame = 0;
		person = &joe;
	}
	if (!person->name)
		person->name = "";
	debug(6, "Sentence '%s' is said by person '%s' and voice files with prefix '%s' played", sentence, person->name, voiceFilePrefix);
	if (!sentence || !*sentence)
		return false;

	const uint16 room = logic->currentRoom();
	_speakingHead = !strcmp(person->name, "FAYE-H") || !strcmp(person->name, "FRANK-H") ||
	                !strcmp(person->name, "AZURA-H") || !strcmp(person->name, "X3_RITA") ||
	                (!strcmp(person->name, "JOE") && (room == 37 || room == 106 || room == 107));

	char segment[MAX_STRING_SIZE];
	unsigned segmentStart = 0;
	int segmentIndex = 0;
	const size_t length = strlen(sentence);
	for (unsigned i = 0; i < length;) {
		if (sentence[i] != '*') {
			++i;
			continue;
		}
		int segLength = i - segmentStart;
		if (segLength > MAX_STRING_LENGTH)
			segLength = MAX_STRING_LENGTH;
		memcpy(segment, sentence + segmentStart, segLength);
		segment[segLength] = '\0';
		unsigned at = i + 1;
		int command = speechCommandCode(person, sentence, at);
		if (command != SPEECH_NO_SEGMENT)
			saySegment(segment, segLength, person, command, voiceFilePrefix, segmentIndex);
		++segmentIndex;
		segmentStart = i = at;
		if (cutawayQuit() || talkQuit())
			return false;
	}
	if (segmentStart < length) {
		int segLength = length - segmentStart;
		if (segLength > MAX_STRING_LENGTH)
			segLength = MAX_STRING_LENGTH;
		memcpy(segment, sentence + segmentStart, segLength);
		segment[segLength] = '\0';
		saySegment(segment, segLength, person, 0, voiceFilePrefix, segmentIndex);
	}
	return false;
}

bool Talk::canDraw(uint16 slot, uint16 bank) const {
	if (bank < MAX_BANKS_NUMBER && slot < MAX_FRAMES_NUMBER && _vm->bankMan()->isLoaded(bank))
		return true;
	debug(6, "Talk: no frame %u from bank %u", slot, bank);
	return false;
}

void Talk::unpack(uint16 frame, uint16 slot, uint16 bank) {
	if (canDraw(slot, bank))
		_vm->bankMan()->unpack(frame, slot, bank);
}

void Talk::drawOver(uint16 frame, uint16 slot, uint16 bank) {
	if (canDraw(slot, bank))
		_vm->bankMan()->overpack(frame, slot, bank);
}

void Talk::showText(const char *text, const Bob *speaker, int16 x, int16 y, uint8 color) {
	if (!_vm->subtitles() || !text[0])
		return;
	if (y < 0)
		y = 0;
	if (y >= GAME_SCREEN_HEIGHT)
		y = GAME_SCREEN_HEIGHT - 1;
	if (x < 0)
		x = 0;
	if (x >= GAME_SCREEN_WIDTH)
		x = GAME_SCREEN_WIDTH - 1;
	_vm->graphics()->placeBobSpeech(speaker, text, x, y, color, _speakingHead ? 1 : 0);
}

void Talk::saySegment(const char *segment, int length, Person *person, int command, const char *voiceFilePrefix, int index) {
	(void)length;
	Logic *logic = _vm->logic();
	Graphics *graphics = _vm->graphics();
	const bool isJoe = !strcmp(person->name, "JOE");
	const uint16 room = logic->currentRoom();

	char voiceFile[MAX_STRING_SIZE];
	snprintf(voiceFile, sizeof(voiceFile), "%s%1x", voiceFilePrefix, index + 1);
	if (!(language() == Common::FR_FRA && !strcmp(voiceFile, "c30e_102")))
		playSpeech(voiceFile);

	if (command == SPEECH_PAUSE) {
		for (int i = 0; i < 10 && !talkQuit(); ++i)
			update(false);
		return;
	}
	int facingCommand = SPEECH_DEFAULT;
	if (facingOfCommand(command)) {
		facingCommand = command;
		command = SPEECH_DEFAULT;
	}

	int16 bobNum = person->actor->bobNum;
	if (bobNum < 0 || bobNum >= MAX_BOBS_NUMBER) {
		warning("Talk: speaker bob %i does not exist", bobNum);
		return;
	}
	const uint16 bankNum = person->actor->bankNum;
	const uint16 slot = 31 + bobNum;
	Bob *bob = graphics->bob(bobNum);
	uint16 personFrames = 0;
	if (!isJoe) {
		if (command == SPEECH_KEEP_ANIMATION) {
			// The person's own animation keeps running on its frame slots,
			// which show frames 5 to 8 of its bank while it speaks.
			personFrames = graphics->personFrameBase(bobNum);
			if (personFrames) {
				for (int f = 5; f <= 8; ++f)
					unpack(f, personFrames + f - 5, bankNum);
			}
			command = SPEECH_ORACLE;
		} else {
			bob->animating = false;
			bob->frameNum = slot;
		}
	}

	int16 textX = bob->x, textY = bob->y;
	uint8 color = person->actor->color;
	if (_speakingHead) {
		textX = (room == 37 || room == 106) ? 15 : 150;
		textY = isJoe ? 30 : 60;
		if (platform() == Common::kPlatformAmiga) {
			if (room == 37)
				color = isJoe ? 15 : 29;
			else if (room == 106)
				color = isJoe ? 6 : 30;
			else
				color = 17;
		}
	}
	const BobFrame *bf = bob->frameNum < MAX_FRAMES_NUMBER ? _vm->bankMan()->fetchFrame(bob->frameNum) : 0;
	int height = bf ? bf->height * (bob->scale ? bob->scale : 100) / 100 : 0;
	Common::Rect focus(textX - 96, textY - height - 64, textX + 96, textY + height + 64);
	if (_vm->display())
		_vm->display()->markSpeakerArea(focus);

	if (_speakingHead && isJoe) {
		showText(segment, bob, textX, textY, color);
		defaultAnimation(segment, true, 0, slot, bankNum);
		_vm->display()->eraseTextRows(0, 198);
		update(false);
		return;
	}
	if (command == SPEECH_NO_OUTPUT)
		return;

	const SpeechParameters *p;
	if (isJoe) {
		if (room == 108)
			p = findSpeechParameters("JOE-E", command, 0);
		else {
			uint16 facing = logic->joeFacing() == 2 ? 1 : logic->joeFacing();
			p = findSpeechParameters("JOE", command, facing);
		}
	} else {
		p = findSpeechParameters(person->name, command, 0);
	}

	if (isJoe) {
		if (facingOfCommand(facingCommand))
			logic->joeFacing(facingOfCommand(facingCommand));
	} else {
		// Persons are numbered by their bob.
		const uint16 objNum = personObject(bobNum);
		ObjectData *obj = (objNum > 0 && objNum <= logic->numObjects()) ? logic->objectData(objNum) : 0;
		// A person's object image -3 shows him facing left, -4 facing right.
		switch (facingCommand) {
		case SPEECH_FACE_LEFT:
			if (obj) obj->image = -3;
			bob->xflip = true;
			break;
		case SPEECH_FACE_RIGHT:
			if (obj) obj->image = -4;
			bob->xflip = false;
			break;
		case SPEECH_FACE_FRONT:
		case SPEECH_FACE_BACK:
			bob->xflip = false;
			break;
		default:
			bob->xflip = obj && obj->image == -3;
			break;
		}
	}

	playHeadString(p, bobNum, bankNum);
	showText(segment, bob, textX, textY, color);
	if (p->animation[0] && p->animation[0] != 'E') {
		playStepString(p, slot, bankNum);
	} else {
		if (p->body > 0)
			unpack(p->body, slot, bankNum);
		if (!isJoe && !segment[0] && p->bf > 0) {
			drawOver(p->bf, slot, bankNum);
			update(false);
		}
		if (p->rf == -1) {
			if (p->bf > 0)
				drawOver(p->bf, slot, bankNum);
			const SpeechParameters *next = isJoe ? findSpeechParameters("JOE", 0, logic->joeFacing() == 2 ? 1 : logic->joeFacing())
			                                     : findSpeechParameters(person->name, 0, 0);
			p = next;
		}
		if (p->rf == -2) {
			if (p->bf > 0)
				drawOver(p->bf, slot, bankNum);
			p = isJoe ? findSpeechParameters("JOE", 14, logic->joeFacing() == 2 ? 1 : logic->joeFacing())
			          : findSpeechParameters(person->name, 14, 0);
		}
		defaultAnimation(segment, isJoe, p, slot, bankNum);
	}

	_vm->display()->eraseTextRows(0, 198);
	if (personFrames) {
		for (int f = 1; f <= 4; ++f)
			unpack(f, personFrames + f - 1, bankNum);
	}

	if (isJoe && !_speakingHead) {
		uint16 facing = logic->joeFacing();
		if (facing == 3 || facing == 4) {
			if (room != 69)
				joeFace();
		} else if (command == 0 || command == 6 || command == 7) {
			joeFace();
		} else if (command != 5) {
			if (p->rf != -1 && p->bf > 0)
				drawOver(p->bf, slot, bankNum);
			drawOver(p->ff ? p->ff : 10, slot, bankNum);
		}
	}
	update(false);
}

void Talk::defaultAnimation(const char *segment, bool isJoe, const SpeechParameters *parameters, uint16 startFrame, uint16 bankNum) {
	if (segment[0]) {
		uint frames = spaceCount(segment);
		// While a voice plays the countdown stands still, so the alternate
		// mouth frames follow the frames drawn, not the countdown.
		uint drawn = 0;
		for (uint i = 0; i < frames; ++drawn) {
			if (parameters) {
				int head = segment[0] == ' ' ? 0 : parameters->bf;
				int frame = head;
				if (parameters->rf > 0)
					frame += random(parameters->rf);
				if (head > 0) {
					if (parameters->af && (drawn & 1) == 0)
						frame += parameters->af;
					drawOver(frame, startFrame, bankNum);
				} else {
					debug(6, "[Talk::defaultAnimation] Body action");
					if (parameters->body > 0)
						unpack(parameters->body, startFrame, bankNum);
				}
				if (!_speakingHead)
					update(false);
			} else {
				update(false);
			}
			if (talkQuit())
				break;
			if (_vm->logic()->joeWalk() == WALK_SPEAK) {
				update(false);
			} else {
				update(true);
				if (_vm->logic()->joeWalk() == WALK_EXECUTE)
					break;
			}
			if (keyVerb() == 101) {
				clearKeyVerb();
				stopSpeech();
				break;
			}
			if (speechOn() && speechFileExists()) {
				if (!speechActive())
					break;
			} else {
				++i;
			}
		}
	}
	if (!isJoe && parameters && parameters->ff > 0)
		drawOver(parameters->ff, startFrame, bankNum);
}

void Talk::playStepString(const SpeechParameters *parameters, uint16 startFrame, uint16 bankNum) {
	const char *s = parameters->animation;
	bool over = false;
	if (s[0] == 'T') {
		if (parameters->body > 0)
			drawOver(parameters->body, startFrame, bankNum);
		over = true;
		++s;
	} else if (s[0] == 'E') {
		return;
	} else if (s[0] < '0' || s[0] > '9') {
		debug(6, "Error in speak string animation: '%s'", parameters->animation);
		return;
	}
	for (; strlen(s) >= 3; s += 4) {
		const int frame = animationFrame(s);
		if (frame <= 0)
			break;
		if (over)
			drawOver(frame, startFrame, bankNum);
		else
			unpack(frame, startFrame, bankNum);
		update(false);
		if (s[3] != ',')
			break;
	}
}

void Talk::playHeadString(const SpeechParameters *parameters, uint16 bobNum, uint16 bankNum) {
	Graphics *graphics = _vm->graphics();
	Bob *head = graphics->bob(2);
	const char *s = parameters->animation;
	if (s[0] != 'E') {
		if (_headStringShown) {
			head->active = false;
			_headStringShown = false;
		}
		return;
	}
	const Bob *speaker = graphics->bob(bobNum);
	const uint16 slot = graphics->numFrames();
	for (++s; strlen(s) >= 3; s += 4) {
		const int frame = animationFrame(s);
		if (frame <= 0)
			break;
		unpack(frame, slot, bankNum);
		head->active = true;
		head->x = speaker->x;
		head->y = speaker->y;
		head->scale = 100;
		head->frameNum = slot;
		_headStringShown = true;
		update(false);
		if (s[3] != ',')
			break;
	}
}

int Talk::animationFrame(const char *s) {
	const int frame = (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
	if (frame <= 500)
		return frame;
	playRoomSfx();
	return frame - 500;
}

// Engine services.

void Talk::update(bool checkPlayerInput) { _vm->runFrame(checkPlayerInput); }
bool Talk::talkQuit() const { return _vm->input() && _vm->input()->talkQuit(); }
void Talk::talkQuitReset() { if (_vm->input()) _vm->input()->talkQuitReset(); }
bool Talk::cutawayQuit() const { return _vm->input() && _vm->input()->cutawayQuit(); }
bool Talk::cutawayRunning() const { return _vm->input() && _vm->input()->cutawayRunning(); }
int Talk::keyVerb() const { return _vm->input() ? _vm->input()->keyVerb() : 0; }
void Talk::clearKeyVerb() { if (_vm->input()) _vm->input()->clearKeyVerb(); }
int Talk::mouseButton() const { return _vm->input() ? _vm->input()->mouseButton() : 0; }
void Talk::clearMouseButton() { if (_vm->input()) _vm->input()->clearMouseButton(); }
Common::Point Talk::mousePos() const { return _vm->input() ? _vm->input()->getMousePos() : Common::Point(); }
void Talk::playSpeech(const char *name) { if (_vm->sound()) _vm->sound()->playSpeech(name); }
void Talk::stopSpeech() { if (_vm->sound()) _vm->sound()->stopSpeech(); }
bool Talk::speechActive() const { return _vm->sound() && _vm->sound()->isSpeechActive(); }
bool Talk::speechOn() const { return _vm->sound() && _vm->sound()->speechOn(); }
bool Talk::speechFileExists() const { return _vm->sound() && _vm->sound()->speechSfxExists(); }

void Talk::playRoomSfx() {
	if (_vm->sound())
		_vm->sound()->playRoomSfx();
}

bool Talk::preparePerson(uint16 noun, Person *out) {
	return _vm->logic()->preparePerson(noun, 0, false, out);
}

uint16 Talk::personObject(uint16 noun) {
	return _vm->logic()->personObject(noun);
}

void Talk::joeFace() { _vm->logic()->joeFace(); }
void Talk::playJoeGrabPose(int pose) { _vm->logic()->playJoeGrabPose(pose); }

void Talk::joeSays(int reply) { _vm->logic()->joeSays((uint16)reply); }

void Talk::addItem(int16 item) {
	if (item > 0 && item <= _vm->logic()->numItems())
		_vm->logic()->addItemToInventory(item, true);
	else
		warning("Talk: dialogue gives item %i, which does not exist", item);
}
void Talk::removeItem(int16 item) {
	if (item > 0 && item <= _vm->logic()->numItems())
		_vm->logic()->removeItemFromInventory(item, true);
	else
		warning("Talk: dialogue takes item %i, which does not exist", item);
}
void Talk::moveJoe(int16 x, int16 y) {
	if (_vm->walk())
		_vm->walk()->moveJoe(0, x, y, cutawayRunning());
}

void Talk::movePerson(Person *person, int16 x, int16 y) {
	if (_vm->walk())
		_vm->walk()->movePerson(person->actor, person->name, x, y, _vm->graphics()->numFrames(), 0);
}

int Talk::language() const { return _vm->resource()->getLanguage(); }
int Talk::platform() const { return _vm->resource()->getPlatform(); }
uint Talk::random(uint max) { return _vm->randomizer().getRandomNumber(max); }

} // End of namespace Queen
