#ifndef QUEEN_CUTAWAY_H
#define QUEEN_CUTAWAY_H

#include "common/str.h"
#include "common/types.h"

namespace Queen {

class QueenEngine;
struct ObjectData;

// A scripted scene from a .CUT file: objects animated, people walking and
// speaking, texts shown, and the game-state changes made at its end. The
// whole file is read and checked before anything plays.
class Cutaway {
public:
	enum {
		MAX_PERSON_COUNT = 6,
		MAX_BANK_NAME_COUNT = 5,
		MAX_FILENAME_LENGTH = 12,
		MAX_STRING_LENGTH = 255,
		MAX_FRAMES_PER_ANIM = 56,
		MAX_PERSON_FACE_COUNT = 13,
		MAX_COMPLEX_FRAMES = 29
	};

	enum ObjectType {
		OBJECT_TYPE_ANIMATION = 0,
		OBJECT_TYPE_PERSON = 1,
		OBJECT_TYPE_NO_ANIMATION = 2,
		OBJECT_TYPE_TEXT_SPEAK = 3,
		OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK = 4,
		OBJECT_TYPE_TEXT_DISPLAY = 5
	};

	struct CutawayObject {
		int16 objectNumber;
		int16 moveToX, moveToY;
		int16 bank;
		int16 animList;
		int16 execute;
		int16 limitBobX1, limitBobY1, limitBobX2, limitBobY2;
		int16 specialMove;
		int16 animType;
		int16 fromObject;
		int16 bobStartX, bobStartY;
		int16 room;
		int16 scale;
		int16 song;
		int16 person[MAX_PERSON_COUNT];
		int16 personCount;
	};

	struct CutawayAnim {
		int16 header;
		// The bob and frame slot of the header's object, found when the
		// frames play (the room's tables may change before that).
		int16 object;
		uint16 originalFrame;
		int16 unpackFrame;
		int16 speed;
		int16 bank;
		int16 mx, my;
		int16 cx, cy;
		int16 scale;
		int16 song;
		bool flip;
		// For bank slot 8: which of the file's bank names it holds.
		int16 bankName;
	};

	struct GameStateRecord {
		int16 stateIndex, stateValue;
		int16 objectIndex;
		int16 areaRoom, areaNumber;
		int16 fromObject;
	};

	struct QuitRecord {
		int16 objectIndex, fromObject;
		int16 x, y;
		int16 room;
		int16 frame;
		int16 bank;
	};

	// Plays filename; nextFilename (20 bytes) receives the cutaway to play
	// next, or an empty string.
	static void run(const char *filename, char *nextFilename, QueenEngine *vm);

	Cutaway(const char *filename, QueenEngine *vm);
	~Cutaway();

	// False when the file was missing or damaged (a warning said why);
	// such a cutaway plays nothing.
	bool loaded() const { return _loaded; }
	void run(char *nextFilename);

	int16 comPanel() const { return _comPanel; }
	int objectCount() const { return _cutawayObjectCount; }
	bool canQuit() const { return _canQuit; }
	int16 finalRoom() const { return _finalRoom; }
	bool anotherCutaway() const { return _anotherCutaway; }
	const Common::String &entryString() const { return _entryString; }
	const Common::String &bankName(int i) const { return _bankNames[i]; }
	const Common::String &talkFile() const { return _talkFile; }
	int16 talkTo() const { return _talkTo; }
	const Common::String &basename() const { return _basename; }

	const CutawayObject &object(int i) const { return _objects[i]; }
	const Common::String &sentence(int i) const { return _sentences[i]; }
	uint animCount(int i) const { return _animCounts[i]; }
	const CutawayAnim &anim(int i, int frame) const { return _anims[i][frame]; }
	uint gameStateCount() const { return _gameStates.size(); }
	const GameStateRecord &gameState(int i) const { return _gameStates[i]; }
	int16 finalPositionRoom() const { return _finalPosition[0]; }
	int16 finalPositionX() const { return _finalPosition[1]; }
	int16 finalPositionY() const { return _finalPosition[2]; }
	uint quitRecordCount() const { return _quitRecords.size(); }
	const QuitRecord &quitRecord(int i) const { return _quitRecords[i]; }
	int16 quitSpecialMove() const { return _quitSpecialMove; }
	int16 lastSong() const { return _lastSong; }

	// The type of an object record; may make the object present or copy
	// its from object over it.
	ObjectType classifyObject(const CutawayObject &object);
	void applyGameStates();
	// The scale of the record's bob: its own, or for Joe the one of the
	// room area under his start point (100 outside every area).
	int16 scaleForObject(const CutawayObject &object);
	// Unpacks the distinct frames of a complex animation after start and
	// gives the list to its bob; returns the last frame slot used.
	uint16 makeComplexAnimation(uint16 start, const CutawayAnim *frames, int frameCount);

	// Where the bob of a room object must stay while the scene plays.
	void limitBob(const CutawayObject &object);

private:
	// Reads big-endian words and counted strings at checked offsets; the
	// first read outside the data marks the reader as failed.
	class Reader {
	public:
		Reader(const uint8 *data, uint32 size) : _data(data), _size(size), _failed(false) {}
		int16 word(uint32 offset);
		// A counted string, up to a zero byte in it; advances offset past
		// it (to an even offset after a non-empty one). One longer than
		// maxLength fails the reader with a warning.
		Common::String string(uint32 &offset, uint maxLength);
		bool failed() const { return _failed; }
		void fail() { _failed = true; }

	private:
		const uint8 *_data;
		uint32 _size;
		bool _failed;
	};

	void load(const char *filename);
	// Reads the object list from record `from` on, which starts at these
	// offsets of the records and of the sentences; records from `from` on
	// that were read before are dropped first.
	bool readObjects(Reader &r, int from, uint32 offset, uint32 sentenceOffset);
	// Whether animation frames follow the record in the file: that depends
	// on whether its object is a person, which earlier records may change.
	bool framesFollow(const CutawayObject &object);
	// Debug listings of a record and of one frame, field by field.
	void dumpCutawayObject(int index, const CutawayObject &object);
	void dumpCutawayAnim(const CutawayAnim &anim);
	void dropRecordsFrom(int from);
	bool readGameStates(Reader &r);
	// The object of that number, or null when the tables have none.
	ObjectData *objectOrNull(int index);
	bool validRoom(int room) const;
	// True once the player asked to skip a scene that may be skipped.
	bool quitRequested();
	void waitFrames(int count);

	void showText(int i, ObjectType type, const CutawayObject &object, const Common::String &sentence);
	void playAnimation(int i, const CutawayObject &object);
	// Fills in the bob and frame slot of each frame; frames of objects
	// without a bob here are dropped with a warning. Returns the count kept.
	int resolveFrames(int i, CutawayAnim *out);
	void playPersonRecord(int i, const CutawayObject &object, const Common::String &sentence);
	void addPersonFace(int16 index);
	// The voice file prefix of record i: five characters of the base name
	// (padded with '_') and the record number.
	Common::String voicePrefix(int i) const;
	void switchRoom(const CutawayObject &object);
	void restorePersonData();
	// The final position, and for a skipped scene the quit section.
	void stop();
	// What a skipped scene leaves: objects as the quit section says.
	void applyQuitSection();
	void sayLine(char *nextFilename);
	// Loads bank name n (from 0) of the file into the cutaway bank.
	void loadCutawayBank(int n);
	// The people that come back to life in the room the scene leaves.
	void restartRoomPeople();

	QueenEngine *_vm;
	uint8 *_data;
	uint32 _dataSize;
	bool _loaded;

	int16 _comPanel;
	int _cutawayObjectCount;
	bool _canQuit;
	int16 _finalRoom;
	bool _anotherCutaway;
	uint16 _gameStatePtr;
	uint16 _nextSentenceOff;
	uint16 _bankNamesPtr;
	uint16 _objectPtr;
	Common::String _entryString;
	Common::String _bankNames[MAX_BANK_NAME_COUNT];
	Common::String _talkFile;
	int16 _talkTo;
	Common::String _basename;
	int16 _songBeforeComic;
	uint16 _currentImage;
	int16 _lastSong;

	Common::Array<CutawayObject> _objects;
	Common::Array<Common::String> _sentences;
	Common::Array<uint> _animCounts;
	Common::Array<CutawayAnim *> _anims;
	// Where each record and its sentence start, and whether its frames were
	// read.
	Common::Array<uint32> _recordOffsets;
	Common::Array<uint32> _sentenceOffsets;
	Common::Array<bool> _framesRead;
	Common::Array<GameStateRecord> _gameStates;
	int16 _finalPosition[3];
	Common::Array<QuitRecord> _quitRecords;
	int16 _quitSpecialMove;
	bool _quit;

	uint16 _startRoom;
	uint16 _shownRoom;
	bool _roomFade;

	// The persons of a room that a room change shows or hides, with the
	// name and image they had before.
	struct PersonData {
		int16 index;
		int16 name;
		int16 image;
	};
	PersonData _personData[MAX_PERSON_COUNT];
	int _personDataCount;

	// The persons that spoke, with their image before the scene; numbered
	// from 1.
	struct PersonFace {
		int16 index;
		int16 image;
	};
	PersonFace _personFace[MAX_PERSON_FACE_COUNT];
	int _personFaceCount;
};

} // End of namespace Queen

#endif
