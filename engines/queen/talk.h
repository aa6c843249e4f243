#ifndef QUEEN_TALK_H
#define QUEEN_TALK_H

#include "common/rect.h"
#include "common/types.h"
#include "engines/queen/logic.h"

namespace Queen {

class QueenEngine;
struct Bob;

// One row of the speech animation table: how a speaker's bob moves while a
// segment with a given command is said.
struct SpeechParameters {
	const char *name;
	int8 state, faceDirection;
	int8 body, bf, rf, af;
	const char *animation;
	int16 ff;
};

struct DialogueNode {
	int16 head;
	int16 dialogueNodeValue1;
	int16 gameStateIndex;
	int16 gameStateValue;
};

// Conversations through a .DOG dialogue tree, and every spoken sentence.
// The calls into the rest of the engine are virtual so that a conversation
// can run against a partial engine.
class Talk {
public:
	enum {
		MAX_STRING_LENGTH = 255,
		MAX_STRING_SIZE = MAX_STRING_LENGTH + 1,
		MAX_TEXT_WIDTH = 320 - 18,
		PUSHUP = 4,
		ARROW_BOB_UP = 62,
		ARROW_BOB_DOWN = 63,
		ARROW_ZONE_UP = 5,
		ARROW_ZONE_DOWN = 6,
		DOG_HEADER_SIZE = 20,
		// The callers' buffer for the name of the cutaway that follows.
		CUTAWAY_NAME_SIZE = 20,
		OPTION_TEXT_MARGIN = 24,
		LEVEL_COUNT = 18,
		NODE_COUNT = 6
	};

	// The speech commands a sentence embeds after a '*': two letters give
	// one of these, two digits the state (0 to 99) of a speech row.
	enum SpeechCode {
		SPEECH_DEFAULT = 0,
		SPEECH_FACE_LEFT = -1,
		SPEECH_FACE_RIGHT = -2,
		SPEECH_FACE_FRONT = -3,
		SPEECH_FACE_BACK = -4,
		SPEECH_ORACLE = -5,           // the oracle's own speech frames
		SPEECH_NO_OUTPUT = -6,        // the voice only, no text or frames
		SPEECH_KEEP_ANIMATION = -7,   // the person's animation keeps running
		SPEECH_PAUSE = -8,            // a pause of ten frames
		SPEECH_NO_SEGMENT = -9        // the text before it is not spoken
	};

	explicit Talk(QueenEngine *vm);
	virtual ~Talk();

	static void talk(const char *filename, uint16 personInRoom, char *cutawayFilename, QueenEngine *vm);
	static bool speak(const char *sentence, Person *person, const char *voiceFilePrefix, QueenEngine *vm);

	// A length byte and the text; a non-empty string then advances offset to
	// the next multiple of align. False with a warning (and an empty string)
	// when the string reaches past size or is longer than maxLength.
	static bool readCountedString(const byte *data, uint32 size, uint32 &offset, char *buf, int maxLength, int align);

	// The speech row for an actor, a state and a facing; the closing row
	// when none matches.
	static const SpeechParameters *findSpeechParameters(const char *name, int state, int faceDirection);

	// The command code of the two characters at sentence[index]; index moves
	// past what the command used.
	int speechCommandCode(Person *person, const char *sentence, unsigned &index);

	// Reads a .DOG file (its 20-byte header already skipped); false with a
	// warning when the header or tree does not fit the data.
	bool loadData(byte *data, uint32 size);
	bool load(const char *filename);
	void runTalk(uint16 personInRoom, char *cutawayFilename);
	bool speakSentence(const char *sentence, Person *person, const char *voiceFilePrefix);

	uint16 wrapOption(const char *text, char lines[5][MAX_STRING_SIZE]);
	int16 chooseOption();
	uint spaceCount(const char *segment) const;

	const DialogueNode &node(int level, int n) const { return _dialogueTree[level][n]; }
	int levelCount() const { return _levelCount; }
	int talkKey() const { return _talkKey; }
	int uniqueKey() const { return _uniqueKey; }
	const char *talkString(int i) const { return _talkString[i]; }

protected:
	// Engine services.
	virtual void update(bool checkPlayerInput);
	virtual bool talkQuit() const;
	virtual void talkQuitReset();
	virtual bool cutawayQuit() const;
	virtual bool cutawayRunning() const;
	virtual int keyVerb() const;
	virtual void clearKeyVerb();
	virtual int mouseButton() const;
	virtual void clearMouseButton();
	virtual Common::Point mousePos() const;
	virtual void playSpeech(const char *name);
	virtual void stopSpeech();
	virtual bool speechActive() const;
	virtual bool speechOn() const;
	virtual bool speechFileExists() const;
	virtual void playRoomSfx();
	virtual bool preparePerson(uint16 noun, Person *out);
	virtual uint16 personObject(uint16 noun);
	virtual void joeFace();
	virtual void playJoeGrabPose(int pose);
	virtual void joeSays(int reply);
	virtual void addItem(int16 item);
	virtual void removeItem(int16 item);
	virtual void moveJoe(int16 x, int16 y);
	virtual void movePerson(Person *person, int16 x, int16 y);
	virtual byte *loadDogFile(const char *filename, uint32 *size);
	virtual int language() const;
	virtual int platform() const;
	// 0 to max, both included.
	virtual uint random(uint max);

	void openingLine();
	void findDialogueString(uint32 offset, int16 id, int16 max, char *str);
	void retireOption(int oldLevel, int selected);
	void saySegment(const char *segment, int length, Person *person, int command, const char *voiceFilePrefix, int index);
	void defaultAnimation(const char *segment, bool isJoe, const SpeechParameters *parameters, uint16 startFrame, uint16 bankNum);
	void playStepString(const SpeechParameters *parameters, uint16 startFrame, uint16 bankNum);
	void playHeadString(const SpeechParameters *parameters, uint16 bobNum, uint16 bankNum);
	// The three-digit frame number at s; a number above 500 stands for the
	// number less 500 and plays the room's sound effect.
	int animationFrame(const char *s);
	bool canDraw(uint16 slot, uint16 bank) const;
	void drawOver(uint16 frame, uint16 slot, uint16 bank);
	void unpack(uint16 frame, uint16 slot, uint16 bank);
	// Without a talking head the text goes above the speaker's bob.
	void showText(const char *text, const Bob *speaker, int16 x, int16 y, uint8 color);
	void recolourOption(int16 option, uint8 color);

	QueenEngine *_vm;
	byte *_fileData;
	uint32 _fileSize;
	int _levelCount;
	int16 _uniqueKey;
	int16 _talkKey;
	int16 _jMax, _pMax;
	int16 _itemRule[2][3];
	uint16 _person1PtrOff, _cutawayPtrOff, _person2PtrOff;
	uint32 _joePtrOff;
	bool _speakingHead;
	// Bob 2 shows the head string of the line spoken last; only then is it
	// this talk's to switch off, for a room may keep a person on bob 2.
	bool _headStringShown;
	DialogueNode _dialogueTree[LEVEL_COUNT][NODE_COUNT];
	char _person2String[MAX_STRING_SIZE];
	int _oldSelectedSentenceIndex;
	int _oldSelectedSentenceValue;
	char _talkString[5][MAX_STRING_SIZE];
	char _joeVoiceFilePrefix[5][MAX_STRING_SIZE];
	// Rows of each option in the panel, for recolouring: first row, rows.
	int16 _optionRow[5][2];
	int16 _shownOption[5];
	bool _talkedBefore;
	Person _person;
	int _facingCommand;
};

} // End of namespace Queen

#endif
