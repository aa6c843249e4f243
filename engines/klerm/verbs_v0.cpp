// The interface of version 0: its verbs are the engine's own, the sentence
// is built in engine fields from the player's clicks (a verb, then an
// object clicked once to choose it and again to act), and the player
// switches between three kids with F1 to F3 or the "New Kid" verb.

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/verbs.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// The first four are verb ids, which equal slot numbers in this version. The last two are counts:
// the standard verbs fill slots 1 to 15, the kid chooser slots 1 to 3.
enum {
	kGiveVerb = 3,
	kNewKidVerb = 7,
	kWalkToVerb = 13,
	kWhatIsVerb = 15,
	kNumStandardVerbs = 15,
	kNumKidVerbs = 3
};

// The game variables of the interface: the actor given to, the verb the
// fallback script handles, and the three kids' actors from 97 on.
const int kGivenToActorVar = 5, kFallbackVerbVar = 9, kFirstKidVar = 97;
const int kFallbackVerbScript = 3;
const int kKeyF1 = 315, kKeyF3 = 317;
// checkExecVerbs() ignores click codes below this, so keys do not reach the verbs there.
const int kMouseClick = 0x4000;
// The user states of the kid chooser and of normal play.
const byte kNewKidUserState = 191, kPlayUserState = 247;
// The mode of the cursor command in normal play.
const int kPlayMode = 3;
const byte kVerbColor = 5, kVerbHighlightColor = 7, kVerbDimColor = 11;
const int kSentenceLineChars = 40;
const byte kSentenceLineColor = 16;
// Which bits of a code block's byte 11 give an object's preposition.
const int kPrepositionByte = 11, kPrepositionShift = 5;

// A preposition of 0 means none, 1 to 4 pick a text, and 255 makes drawSentenceLine() read it from
// the chosen object's code block.
struct StandardVerb {
	byte x, y;
	byte preposition;
	const char *name;
	const char *germanName;
	byte germanX, germanY;
};

// Slots 1 to 15, verb id = slot; places in 8-pixel units. The German names
// use the characters of the game's own font.
const StandardVerb kStandardVerbs[kNumStandardVerbs] = {
	{8, 0, 0, "Open", "Ziehe", 0, 1},
	{8, 1, 0, "Close", "Dr[cke", 0, 0},
	{0, 2, 4, "Give", "Lese", 7, 2},
	{32, 0, 0, "Turn on", "Schlie*e auf", 23, 0},
	{32, 1, 0, "Turn off", "Ein", 37, 1},
	{32, 2, 2, "Fix", "Aus", 37, 0},
	{24, 0, 0, "New Kid", "Person", 34, 2},
	{24, 1, 2, "Unlock", "Schlie*e", 13, 1},
	{0, 0, 0, "Push", "Nimm", 7, 1},
	{0, 1, 0, "Pull", "Gebe", 0, 2},
	{24, 2, 255, "Use", "Repariere", 23, 1},
	{8, 2, 0, "Read", "}ffne", 7, 0},
	{15, 0, 0, "Walk to", "Gehe zu", 13, 0},
	{15, 1, 0, "Pick up", "Was ist", 13, 2},
	{15, 2, 0, "What is", "Benutz", 23, 2},
};

} // End of anonymous namespace

// The base reset runs first, so the standard verbs set afterwards are what the slots hold at the
// end.
void KlermEngine_v0::resetKlerm() {
	KlermEngine_v2::resetKlerm();
	resetV0Verbs();
}

void KlermEngine_v0::resetV0Verbs() {
	setStandardVerbs();
}

// The verb id is made equal to the slot, which lets drawSentenceLine() use _activeVerb as a slot
// index. Position is in pixels. Only the left and top edges are set here; drawVerb() fills in
// right and bottom from the text it has drawn.
void KlermEngine_v0::setV0Verb(int slot, int x, int y, byte preposition, const byte *name) {
	VerbSlot &vs = _verbs[slot];
	vs.verbId = slot;
	vs.color = kVerbColor;
	vs.highlightColor = kVerbHighlightColor;
	vs.dimColor = kVerbDimColor;
	vs.type = kTextVerbType;
	vs.charset = _textSlots[0]._default.charset;
	vs.mode = kVerbShown;
	vs.key = 0;
	vs.preposition = preposition;
	vs.saveId = 0;
	vs.centered = 0;
	vs.imageObject = 0;
	vs.rect.left = x;
	vs.rect.top = y;
	if (!name)
		name = (const byte *)"";
	// The length includes the closing zero, which drawSentenceLine() needs to read the name as a C
	// string.
	copyStringToResource(rtVerb, slot, name, strlen((const char *)name) + 1);
}

// Also takes the screen back from the kid chooser. All the slots are killed before any is filled,
// so that old text is wiped from the screen before new verbs take its place.
void KlermEngine_v0::setStandardVerbs() {
	const int slots = MIN<int>(kNumStandardVerbs, _numVerbs - 1);
	for (int slot = 1; slot <= slots; slot++)
		killVerb(slot);
	const bool german = _language == Common::DE_DEU;
	const int top = _virtScreens[kVerbVirtScreen].topline;
	for (int slot = 1; slot <= slots; slot++) {
		const StandardVerb &v = kStandardVerbs[slot - 1];
		const int x = german ? v.germanX : v.x, y = german ? v.germanY : v.y;
		// The added 8 pixels leave room for the sentence line above the verbs. "Fix" at column 32,
		// row 2 lands at x 256, 24 pixels below the top line.
		setV0Verb(slot, x * 8, top + y * 8 + 8, v.preposition, (const byte *)(german ? v.germanName : v.name));
	}
}

void KlermEngine_v0::setNewKidVerbs() {
	const int slots = MIN<int>(kNumStandardVerbs, _numVerbs - 1);
	// All the standard slots go, not just the three reused ones; otherwise verbs 4 to 15 could
	// still be clicked and be taken for kids.
	for (int slot = 1; slot <= slots; slot++)
		killVerb(slot);
	const int top = _virtScreens[kVerbVirtScreen].topline;
	for (int slot = 1; slot <= kNumKidVerbs && slot < _numVerbs; slot++) {
		// Slot 1 reads variable 97, slot 3 variable 99, so a slot is the kid's number plus one.
		Actor *a = derefActor(VAR(kFirstKidVar - 1 + slot), "setNewKidVerbs");
		setV0Verb(slot, 64 * slot, top + 8, 0, a->getActorName());
	}
	setUserState(kNewKidUserState);
}

// Takes a kid from 0 to 2. VAR_EGO is set first because the camera call reads the new actor from
// it.
void KlermEngine_v0::switchToKid(int kid) {
	VAR(VAR_EGO) = VAR(kFirstKidVar + kid);
	actorFollowCamera(VAR(VAR_EGO));
	setStandardVerbs();
	setUserState(kPlayUserState);
}

void KlermEngine_v0::selectKid(int kid) {
	switchToKid(kid);
}

// An object with its own handler for the verb runs it; otherwise the fallback script gets the verb
// through a variable, which must be set before the script starts. "Walk to" and "What is" have no
// fallback. The sentence is cleared in each case.
void KlermEngine_v0::runObjectVerb(int obj, int verb) {
	if (findVerbHandlerOffset(obj, verb)) {
		runObjectScript(obj, verb, false, false, nullptr);
	} else if (verb != kWalkToVerb && verb != kWhatIsVerb) {
		_klermVars[kFallbackVerbVar] = verb;
		runScript(kFallbackVerbScript, false, false, nullptr);
	}
	resetSentence();
}

void KlermEngine_v0::processInput() {
	// F1 gives kid 0 and F3 kid 2, without passing through the chooser. The key is not cleared
	// here, so the base class still sees it.
	if (_keyPressed >= kKeyF1 && _keyPressed <= kKeyF3)
		selectKid(_keyPressed - kKeyF1);
	KlermEngine_v2::processInput();
}

void KlermEngine_v0::clickInventoryItem(int obj) {
	// The first click chooses the item, the second acts with it.
	if (obj == _activeInventory) {
		// "Give" waits for a click on an actor, handled in checkExecVerbs(). For other verbs a
		// chosen room object takes precedence: its script is run, with the item still held in
		// _activeInventory.
		if (_activeVerb != kGiveVerb && _activeVerb != kWalkToVerb)
			runObjectVerb(_activeObject ? _activeObject : obj, _activeVerb);
	} else {
		_activeInventory = obj;
	}
}

// Tries the targets in a fixed order: inventory, kid chooser, verbs, actor to give to, object, and
// last the bare floor. Each stage that takes the click returns, so moving one changes what a click
// on overlapping targets does.
void KlermEngine_v0::checkExecVerbs() {
	if (_userPut <= 0 || _clickStatus < kMouseClick)
		return;
	VirtScreen *zone = findVirtScreen(_mousePos.y);
	if (!zone)
		return;
	if (zone->number == kVerbVirtScreen) {
		if (_mousePos.y <= zone->topline + 8)
			return;
		// The three verb rows start 8, 16 and 24 pixels below the top line, so the inventory
		// begins past 32.
		if (_mousePos.y > zone->topline + 32) {
			clickInventoryArea(_mousePos.x, _mousePos.y);
			return;
		}
	}
	const int over = findVerbAtPos(_mousePos.x, _mousePos.y);
	// Must come before the normal verb test, which would read the first kid as verb 1, "Open". A
	// click that misses the names leaves the chooser up.
	if (_activeVerb == kNewKidVerb) {
		// The chooser shows the kids as its verbs.
		if (over) {
			_activeVerb = kWalkToVerb;
			switchToKid(_verbs[over].verbId - 1);
		}
		return;
	}
	if (over) {
		_activeVerb = _verbs[over].verbId;
		if (_activeVerb == kNewKidVerb)
			setNewKidVerbs();
		return;
	}

	const int act = getActorFromPos(_virtualMousePos.x, _virtualMousePos.y);
	const int obj = findObject(_virtualMousePos.x, _virtualMousePos.y);
	// Tested before the object, so an actor standing in front of one receives the gift.
	if (act && _activeVerb == kGiveVerb && _activeInventory) {
		_klermVars[kGivenToActorVar] = act;
		runObjectVerb(_activeInventory, kGiveVerb);
		return;
	}
	if (obj) {
		const bool playing = _currentMode == kPlayMode;
		// With "Open" active, the first click on object 12 only stores it; the second finds it
		// already stored, walks there and runs the verb. "Walk to" acts on the first click.
		// Outside normal play one click runs "What is" and nobody walks.
		if (playing && _activeVerb != kWalkToVerb && obj != _activeObject) {
			_activeObject = obj;
			return;
		}
		_activeObject = obj;
		if (playing) {
			int x, y, dir;
			getObjectXYPos(obj, x, y, dir);
			derefActor(VAR(VAR_EGO), "checkExecVerbs")->startWalkActor(x, y, dir);
		}
		runObjectVerb(_activeObject, playing ? _activeVerb : kWhatIsVerb);
		return;
	}
	// Walk targets are in units of 8 pixels across and 2 down: a click at 160, 100 walks to 20,
	// 50.
	if (zone->number == kMainVirtScreen)
		derefActor(VAR(VAR_EGO), "checkExecVerbs")->startWalkActor(_virtualMousePos.x / 8, _virtualMousePos.y / 2, -1);
	resetSentence();
}

void KlermEngine_v0::handleMouseOver(bool updateInventory) {
	KlermEngine_v2::handleMouseOver(updateInventory);
	drawSentenceLine();
}

void KlermEngine_v0::drawSentenceLine() {
	// Both user states set in this file, 191 and 247, have this bit, so the line is drawn in the
	// chooser as well as in play.
	if (!(_userState & 0x20))
		return;
	const int slot = _activeVerb > 0 && _activeVerb < _numVerbs ? _activeVerb : 0;
	const byte *verbName = slot ? getResourceAddress(rtVerb, slot) : 0;
	if (!verbName)
		return;
	Common::String sentence((const char *)verbName);
	if (_activeObject > 0) {
		const byte *name = getObjOrActorName(_activeObject);
		if (name) {
			sentence += " ";
			sentence += (const char *)name;
		}
		int prep = _verbs[slot].preposition;
		if (prep == 0xFF) {
			const byte *code = getObjectCodePointer(_activeObject);
			if (!code)
				error("Assertion failed ptr");
			// The preposition is the top three bits: 0x65 gives 3. Values 5 to 7 are possible but
			// have no text, hence the range test below.
			prep = code[kPrepositionByte] >> kPrepositionShift;
		}
		if (prep > 0 && prep < 5)
			sentence += prepositionText(prep);
	}
	if (_activeInventory > 0) {
		const byte *name = getObjOrActorName(_activeInventory);
		if (name) {
			sentence += " ";
			sentence += (const char *)name;
		}
	}
	// The format string keeps a percent sign in a name from being read as a format, and a sentence
	// too long for the buffer is cut off.
	snprintf((char *)_sentenceBuf, sizeof(_sentenceBuf), "%s", sentence.c_str());

	showSentenceLine(0, kSentenceLineColor, kSentenceLineChars, 0, 8);
}

// The room passed in must be _roomResource, whose size the bounds check uses.
void KlermEngine_v0::resetRoomObject(ObjectData *od, const byte *room) {
	if (!room)
		error("Assertion failed room");
	const uint32 size = getResourceSize(rtRoom, _roomResource);
	const int kCodeHeader = 13;
	// Bytes 0 to 12 are read below; a header ending exactly at the room's end is accepted.
	if (od->OBCDoffset + kCodeHeader > size)
		error("Room %d: the code of an object at %u lies past the room", _roomResource, od->OBCDoffset);
	const byte *cd = room + od->OBCDoffset;
	od->objectNumber = cd[4];
	od->flags = cd[5];
	od->x = cd[6] * 8;
	od->y = (cd[7] & 0x7F) * 8;
	// The top bit of the y byte is the parent's state, which is why y masks it off.
	od->parentState = (cd[7] & 0x80) ? 8 : 0;
	od->width = cd[8] * 8;
	od->parent = cd[9];
	od->walkX = cd[10] * 8;
	// The upper three bits of this byte are the preposition that drawSentenceLine() reads.
	od->walkY = (cd[11] & 0x1F) * 8;
	od->facing = cd[12] & 7;
	// The height shares its byte with the facing and is already a multiple of 8: 0x2B gives facing
	// 3 and height 40.
	od->height = cd[12] & 0xF8;
	od->flObjectIndex = 0;
	if (od->parent >= _numLocalObjects) {
		warning("Object %d has parent record %d of %d", od->objectNumber, od->parent, _numLocalObjects);
		od->parent = 0;
	}
}

} // End of namespace Klerm
