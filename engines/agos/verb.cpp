/*
 * Keeps the fixed table of clickable screen areas, finds the one under the pointer, and turns
 * clicks into a verb with up to two items for the scripts. The pointer handlers feed
 * checkHitAreas, which records the clicked area, while the handlers set _clickRegistered: 1 for a
 * hit, -1 for a miss, 0 for nothing yet. waitForInput and waitForObjectClick poll that state and
 * leave their result in _sentenceVerb, _clickedItem1 and _clickedItem2. runSentence then copies
 * these to the command variables and runs subroutine 0, followed by 100. Drawing and pointer
 * changes raise _hitAreaChangeCount or _hitAreaRecalcForced, so that a pointer which has not moved
 * is still looked up again.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "graphics/cursorman.h"

#include <string.h>

namespace AGOS {

namespace {

enum {
	kVerbSlotCount = 12,
	kFirstVerbBox = 101,
	kUpperVerbBox = 101,
	kLowerVerbBox = 102,
	kVerbLineSwitchBox = 200,
	// Stored in _defaultVerbBox when the wanted default box is disabled. Like 0, which marks a
	// verb picked by a click, it keeps handleMouseMoved from applying a default verb.
	kNoVerbBox = 999,
	// Below this pointer row the lower default verb applies.
	kLowerScreenRow = 135,
	kSentenceSubroutine = 0,
	kAfterSentenceSubroutine = 100,
	kElvira1VerbVariable = 500,
	kVerbMask = 0x3FFF,
	// The boxes of Elvira 1's panel that light once after oe1_enableInput.
	kLastPanelVerbBox = 7,
	// Where a click landed, for the scripts.
	kClickXVar = 1, kClickYVar = 2, kPuzzlePackClickXVar = 400, kPuzzlePackClickYVar = 401,
	// Waxworks' direction verbs show pointers 4 to 7.
	kFirstDirectionVerb = 239, kLastDirectionVerb = 242, kDirectionPointerBase = 235, kLastVerbPointer = 3,
	// Simon 2 hands names to its scripts while this flag is set.
	kSimon2NamesFlag = 79, kSimon2RoomBottom = 133, kSimon2ScriptedVerbBox = 2, kSimon2NameSync = 202,
	// The Feeble Files' names and verb pointers.
	kFeebleNoNamesBox = 50, kFeebleLinkPriority = 50, kFeebleShowNamesFlag = 73, kFeebleEveryTickFlag = 99, kFeebleNoTalkFlag = 72,
	kFeebleLowNameRow = 288, kFeebleLowNameY = 273, kFeebleNameSprite = 6,
	kFeebleInventoryPointerFlag = 207, kFeebleHoverPointer = 18, kFeebleBoxSpriteBase = 43,
	kFeebleVerbBase = 300, kFeebleLastVerbPointer = 13,
	kSpriteHighlighted = 0x80,
	// Holding the left button this many passes on a drag source drags it.
	kDragStartCount = 20,
	kDragVerb = 500,
	kUpArrowBox = 0x7FFB, kDownArrowBox = 0x7FFC, kLastVerbBox = 112,
	// Waxworks' use pointer, its open and use boxes, and its buttons.
	kWaxworksUseVerb = 236, kWaxworksOpenBox = 109, kWaxworksUseBox = 117, kWaxworksButtonSync = 34,
	kNoMenuSlot = 0xFFFF,
	kSimon2ObjectPointer = 9,
	// With it set, Escape in a wait for an object ends the cutscene.
	kCutsceneFlag = 9,
	// The Feeble Files' scripts end a wait for an object through variable
	// 254: '?' runs the pending subroutines, 'K' also ends the wait.
	kFeebleRunPending = '?', kFeebleEndWait = 'K', kFeebleEndWaitVar = 60, kFeebleEndWaitValue = 9999,
	// The Feeble Files watches the pointer leave the screen's inner area.
	kFeebleEdgeFlag = 88, kFeebleWatchFlag = 87, kFeebleWideWatchFlag = 98, kFeebleEdgeVar = 254,
	// The variables whose pointer shape the early games' scripts choose.
	kWaxworksPointerVar = 51, kElvira2PointerVar = 72, kElvira1PointerVar = 438
};

const uint kFeebleVerbPointerFlags[2] = { 205, 206 };

// The Feeble Files' pointer while it waits for an object: by the first
// bit flag set, else the plain one.
struct FeebleObjectPointer {
	uint flag;
	uint16 shape, length;
};
const FeebleObjectPointer kFeebleObjectPointers[] = {
	{ 200, 11, 5 }, { 201, 12, 5 }, { 202, 13, 5 }, { 203, 14, 9 }, { 205, 17, 11 }, { 206, 16, 2 },
	{ 208, 26, 2 }, { 209, 27, 9 }, { 210, 28, 9 }
};
const FeebleObjectPointer kFeebleObjectPointer = { 0, 5, 16 };

// The sprite each Waxworks button plays when pressed.
struct WaxworksButton {
	uint16 box, sprite;
};
const WaxworksButton kWaxworksButtons[] = {
	{ 98, 110 }, { 108, 106 }, { 109, 107 }, { 115, 109 }, { 116, 113 }, { 117, 112 }, { 118, 108 }, { 119, 111 }
};

// The row is the table number from kVerbLanguages, with English as row 0, and the column is the
// box id minus 101. Box 108 therefore reads column 7, "Use". A new row needs its counterpart in
// kVerbPrepositions, since both are indexed by the same number.
const char *const kVerbNames[][kVerbSlotCount] = {
	{ "Walk to", "Look at", "Open", "Move", "Consume", "Pick up", "Close", "Use", "Talk to", "Remove", "Wear", "Give" },
	{ "Gehe zu", "Schau an", ";ffne", "Bewege", "Verzehre", "Nimm", "Schlie+e", "Benutze", "Rede mit", "Entferne", "Trage", "Gib" },
	{ "Aller vers", "Regarder", "Ouvrir", "D/placer", "Consommer", "Prendre", "Fermer", "Utiliser", "Parler ;", "Enlever", "Mettre", "Donner" },
	{ "Vai verso", "Osserva", "Apri", "Sposta", "Mangia", "Raccogli", "Chiudi", "Usa", "Parla a", "Togli", "Indossa", "Dai" },
	{ "Caminar", "Mirar", "Abrir", "Mover", "Consumir", "Coger", "Cerrar", "Usar", "Hablar", "Quitar", "Llevar", "Dar" },
	{ "Ietj _", "Qnotrft< pa", "Nt_r[t<", "Ecjdat<", "Q=fst<", "C^]t<", "Ha_r[t<", "Isqom<^ocat<", "Docorjt<", "Qp]t<", "Neft<", "Eat<" },
	{ "LJ @L", "DQZKL RL", "TZG", "DFF", "@KEL", "DXM", "QBEX", "DYZNY", "CAX @L", "DQX", "LAY", "ZO" }
};

// Only "Use" and "Give" ask for a second object.
struct VerbPrepositions {
	const char *use, *give;
};

const VerbPrepositions kVerbPrepositions[] = {
	{ "with what ?", "to whom ?" }, { "mit was ?", "zu wem ?" }, { "avec quoi ?", "; qui ?" }, { "con cosa ?", "a chi ?" },
	{ "^con qu/?", "^a qui/n?" }, { "s yfn?", "_onu ?" }, { "RM ND ?", "LNI ?" }
};

// Which verb table each language reads; any other language reads English.
struct VerbLanguage {
	int32 language;
	int table;
};

const VerbLanguage kVerbLanguages[] = {
	{ Common::DE_DEU, 1 }, { Common::FR_FRA, 2 }, { Common::IT_ITA, 3 }, { Common::ES_ESP, 4 }, { Common::RU_RUS, 5 },
	{ Common::HB_ISR, 6 }
};

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

HitArea *AGOSEngine::findHitArea(uint id) {
	// A deleted area keeps its id in its slot. The column games' scripts
	// still find it there (it counts as a box until it is disabled); the
	// pixel games look past a slot whose flags are clear.
	const bool inUseOnly = isPixelGame();
	for (HitArea &ha : _hitAreas) {
		if (ha.id == id && (ha.flags || !inUseOnly))
			return &ha;
	}
	return nullptr;
}

// A slot is free when its flags are zero. addHitArea always sets kBoxInUse, so an area it has made
// cannot be taken for a free slot, even when the caller passes no flags.
HitArea *AGOSEngine::findEmptyHitArea() {
	for (HitArea &ha : _hitAreas) {
		if (ha.flags == 0)
			return &ha;
	}
	return nullptr;
}

// Takes a table index, not an area id. Clearing the flags is enough to free the slot; the id and
// the item stay behind in it.
void AGOSEngine::freeHitAreaSlot(uint index) {
	if (index >= kHitAreaCount)
		error("Assertion failed (uint)(index) < ARRAYSIZE(_hitAreas) (%s, %d)", "engines/agos/verb", __LINE__);
	_hitAreas[index].flags = 0;
}

// An area with the same id is deleted first, so adding it again replaces it. The new one goes into
// the lowest free slot, which is at or before any emptied slot still holding that id, so
// findHitArea meets the live area first. Returns null when the table is full, by which time the
// old area is already gone.
HitArea *AGOSEngine::addHitArea(uint id, uint x, uint y, uint width, uint height, uint flags, uint verb, Item *item) {
	deleteHitArea(id);
	HitArea *ha = findEmptyHitArea();
	if (!ha) {
		warning("addHitArea: all %d hit areas are in use", kHitAreaCount);
		return nullptr;
	}
	// The slot may still hold a former area's item, window and data, so it is wiped before the new
	// values go in.
	memset(ha, 0, sizeof(*ha));
	ha->x = (uint16)x;
	ha->y = (uint16)y;
	ha->width = (uint16)width;
	ha->height = (uint16)height;
	ha->flags = (uint16)(flags | kBoxInUse);
	// Priority starts out equal to the id, so where two areas overlap the one with the higher id
	// wins unless its priority is changed.
	ha->id = ha->priority = (uint16)id;
	ha->verb = (uint16)verb;
	ha->item = item;
	// These areas get a fixed priority instead of their id and remember the current _hyperLink,
	// which storeHitAreaNumber later hands to the scripts.
	if (getGameType() == kGameTypeFeeble && (flags & kBoxDragSource)) {
		ha->priority = kFeebleLinkPriority;
		ha->data = _hyperLink;
	}
	_hitAreaChangeCount++;
	return ha;
}

void AGOSEngine::deleteHitArea(uint id) {
	HitArea *ha = findHitArea(id);
	if (!ha)
		return;
	ha->flags = 0;
	// The name on show belongs to the area being removed, so the line is brought back to the
	// selected verb.
	if (ha == _shownNameHitArea)
		refreshVerbLine();
	_hitAreaChangeCount++;
}

void AGOSEngine::enableHitArea(uint id) {
	if (HitArea *ha = findHitArea(id))
		ha->flags &= ~kBoxDisabled;
}

void AGOSEngine::disableHitArea(uint id) {
	HitArea *ha = findHitArea(id);
	if (!ha)
		return;
	ha->flags = (uint16)((ha->flags | kBoxDisabled) & ~kBoxHighlighted);
	// The lower default verb box may be the one in use. resetVerbs chooses again and, if the box
	// it wants is disabled, leaves no verb box selected.
	if ((getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2) && id == kLowerVerbBox)
		resetVerbs();
}

// The pixel games pass an offset, the others a new position: with x at 100, a value of 20 gives
// 120 in the former and 20 in the latter. A negative offset works through the 16-bit wrap, so -20
// gives 80.
void AGOSEngine::moveHitArea(uint id, uint x, uint y) {
	HitArea *ha = findHitArea(id);
	if (!ha)
		return;
	if (isPixelGame()) {
		ha->x = (uint16)(ha->x + x);
		ha->y = (uint16)(ha->y + y);
	} else {
		ha->x = (uint16)x;
		ha->y = (uint16)y;
	}
}

bool AGOSEngine::isHitAreaEnabled(uint id) {
	HitArea *ha = findHitArea(id);
	return ha && !(ha->flags & kBoxDisabled);
}

// ---------------------------------------------------------------------------
// The area under the pointer
// ---------------------------------------------------------------------------

void AGOSEngine::checkHitAreas(int x, int y, int mode) {
	// Mode 0 just follows the pointer, 1 and 2 record a click, and 3 is the moment the left button
	// goes down. The pointer is first brought into the coordinates of the areas by adding the
	// scroll position.
	if (isPixelGame()) {
		x += _scrollX;
		y += _scrollY;
	} else if (getGameType() == kGameTypeSimon2 && (testBitFlag(kSimon2NamesFlag) || y <= kSimon2RoomBottom)) {
		// The inventory strip below the room does not scroll.
		x += 8 * _scrollX;
	}
	HitArea *best = nullptr;
	uint bestPriority = 0;
	for (HitArea &ha : _hitAreas) {
		if (!(ha.flags & kBoxInUse))
			continue;
		if (ha.flags & kBoxDisabled) {
			ha.flags &= ~kBoxHighlighted;
			continue;
		}
		// The right and bottom edges lie outside: x 10 with width 5 covers 10 to 14, and an area
		// of zero width or height is never hit.
		const bool inside = x >= ha.x && y >= ha.y && x - ha.x < ha.width && y - ha.y < ha.height;
		// On equal priority the later slot wins, because the comparison accepts a tie.
		if (inside && ha.priority >= bestPriority) {
			best = &ha;
			bestPriority = ha.priority;
		} else if (ha.flags & kBoxHighlighted) {
			// The base highlight swaps colours, so drawing it a second time restores the pixels.
			// That is why the flag has to tell exactly whether the area is lit at the moment.
			highlightHitArea(&ha, true);
			ha.flags &= ~kBoxHighlighted;
		}
	}
	// Set before the early return, so a pointer over empty ground is seen as null by
	// turnFeeblePages, which stops scrolling on it.
	_hitAreaUnderMouse = best;
	if (!best) {
		refreshVerbLine();
		if (getGameType() == kGameTypeWaxworks && _pointerShape > kLastVerbPointer) {
			_pointerShape = 0;
			_hitAreaChangeCount++;
		}
		return;
	}
	if (mode == 3) {
		if (getGameType() == kGameTypeElvira1) {
			// The variable takes a verb just while it is 0, so a verb the scripts have not yet
			// cleared is not overwritten.
			if ((best->verb & kVerbPicksObject) && readVariable(kElvira1VerbVariable) == 0)
				writeVariable(kElvira1VerbVariable, best->verb & ~kVerbPicksObject);
			// After oe1_enableInput one verb of the panel lights once.
			if (_oneShotHighlight && best->id <= kLastPanelVerbBox) {
				// Boxes 4 to 7 light their partner four lower, so both 6 and 2 light box 2. The
				// early return also skips setting a drag source for this press.
				HitArea *lit = findHitArea(best->id >= 4 ? best->id - 4 : best->id);
				if (lit)
					invertHitArea(lit, 0, 0, 0, 0);
				_oneShotHighlight = false;
				return;
			}
		}
		if (best->flags & kBoxDragSource)
			_dragSource = best;
	}
	if (mode == 1 || mode == 2) {
		_lastClickedHitArea = best;
		const int type = getGameType();
		if (type == kGameTypeSimon1 || type == kGameTypeSimon2 || type == kGameTypeFeeble) {
			// These are the coordinates after the scroll adjustment above, so a script can compare
			// them with area positions in a scrolled room.
			writeVariable(kClickXVar, (uint)x);
			writeVariable(kClickYVar, (uint)y);
		} else if (type == kGameTypePuzzlePack) {
			writeVariable(kPuzzlePackClickXVar, (uint)x);
			writeVariable(kPuzzlePackClickYVar, (uint)y);
		}
	}
	// Waxworks shows the direction a direction verb goes.
	const uint verb = best->verb & kVerbMask;
	// Shapes 1 to 3 stand for a verb already picked and are left alone. Otherwise verb 240, say,
	// gives shape 240 - 235 = 5.
	if (getGameType() == kGameTypeWaxworks && (_pointerShape < 1 || _pointerShape > kLastVerbPointer) &&
		verb >= kFirstDirectionVerb && verb <= kLastDirectionVerb) {
		_pointerShape = (uint16)(verb - kDirectionPointerBase);
		_hitAreaChangeCount++;
	}
	if (best->flags & kBoxRefreshesVerbs)
		refreshVerbLine();
	else if (best != _shownNameHitArea)
		displayHitAreaName(best);
	// The flag lets the highlight be drawn once. Without it the next pass over the same area would
	// swap the colours back.
	if ((best->flags & kBoxHighlightsUnderPointer) && !(best->flags & kBoxHighlighted)) {
		highlightHitArea(best, false);
		best->flags |= kBoxHighlighted;
	}
}

// The state is not needed here because the swap is its own inverse: 214 to 218 trade places with
// 219 to 223, and in Simon 2 230 trades with 231. The Feeble version does tell the two states
// apart.
void AGOSEngine::highlightHitArea(HitArea *ha, bool state) {
	(void)state;
	if (getGameType() == kGameTypeSimon2)
		invertHitArea(ha, 231, 229, 230, 1);
	else
		invertHitArea(ha, 223, 213, 218, 5);
}

// Changes pixels of the front buffer in place, clipped to the screen. By default, values above low
// and up to high move up by step if at most split, else down: with 223, 213, 218 and 5, 214
// becomes 219 and 219 becomes 214. The other cases flip bits that their own test does not depend
// on, or that map 0 to 10 and back, so a second call undoes the first.
void AGOSEngine::invertHitArea(HitArea *ha, uint high, uint low, uint split, uint step) {
	_lockWord |= kLockIcon;
	byte *front = getFrontBuf();
	// Areas are kept in room pixels while _scrollX counts columns of 8 pixels. The result can be
	// negative for an area partly scrolled off, hence the MAX in the column loop.
	const int left = ha->x - 8 * _scrollX;
	for (int row = ha->y; row < ha->y + ha->height && row < (int)_screenHeight; row++) {
		for (int col = MAX(left, 0); col < left + ha->width && col < (int)_screenWidth; col++) {
			byte &p = front[row * _screenWidth + col];
			switch (getGameType()) {
			case kGameTypeWaxworks:
				if ((p & 15) == 0 || (p & 15) == 10)
					p ^= 10;
				break;
			case kGameTypeElvira2:
				if (!(p & 1))
					p ^= 2;
				break;
			case kGameTypeElvira1:
				if (p & 1)
					p ^= 2;
				break;
			default:
				if (p > low && p <= high)
					p = (byte)(p <= split ? p + step : p - step);
				break;
			}
		}
	}
	if (ha->width && ha->height)
		_hitAreaRecalcForced = true;
	_lockWord &= ~kLockIcon;
}

// ---------------------------------------------------------------------------
// Verbs
// ---------------------------------------------------------------------------

void AGOSEngine::resetVerbs() {
	// The Elviras have no default verb boxes. In the other games the pointer's row picks the box:
	// row 135 still gives 101, row 136 gives 102.
	if (getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2)
		return;
	uint id = _mouse.y > kLowerScreenRow ? kLowerVerbBox : kUpperVerbBox;
	if (getGameType() == kGameTypeSimon2 && testBitFlag(kSimon2NamesFlag))
		id = kSimon2ScriptedVerbBox;
	_defaultVerbBox = (uint16)id;
	HitArea *ha = findHitArea(id);
	if (!ha)
		return;
	// Recording kNoVerbBox keeps later pointer moves from trying the disabled box again; the
	// default returns when something else calls resetVerbs.
	if (ha->flags & kBoxDisabled) {
		_selectedVerbBox = nullptr;
		_defaultVerbBox = kNoVerbBox;
		return;
	}
	// Set before setVerb, which returns early when this box is already selected and would leave
	// the old sentence verb standing.
	_sentenceVerb = ha->verb;
	setVerb(ha);
}

void AGOSEngine::setVerb(HitArea *ha) {
	if (ha == _selectedVerbBox)
		return;
	if (getGameType() == kGameTypeSimon1) {
		// The chosen verb box is lit; the one before it goes back.
		if (HitArea *old = _selectedVerbBox) {
			// The colours of a Simon 1 verb box are 219 to 223 at rest, 214 to 218 under the
			// pointer and 209 to 213 when chosen. Adding 10 takes the old box from chosen to rest,
			// and the flag lets it react to the pointer again.
			old->flags |= kBoxHighlightsUnderPointer;
			invertHitArea(old, 213, 208, 213, 10);
		}
		// Both branches end in the chosen colours 209 to 213: a box lit by the pointer drops by 5,
		// one at rest by 10.
		if (ha->flags & kBoxHighlighted)
			invertHitArea(ha, 218, 213, 213, 5);
		else
			invertHitArea(ha, 223, 218, 218, 10);
		// A chosen box must not react to the pointer, since the hover swap does not cover its
		// colours.
		ha->flags &= ~(kBoxHighlighted | kBoxHighlightsUnderPointer);
		_selectedVerbBox = ha;
		return;
	}
	// The pointer shape follows from the box id, so box 109 gives shape 8. Lower ids, such as
	// Simon 2's scripted box 2, leave the shape and the selection as they are.
	if (ha->id > 100) {
		_pointerShape = (uint16)(ha->id - kFirstVerbBox);
		_hitAreaChangeCount++;
		_selectedVerbBox = ha;
	}
}

void AGOSEngine::refreshVerbLine() {
	if (getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2)
		return;
	if (getGameType() == kGameTypeSimon2 && testBitFlag(kSimon2NamesFlag)) {
		signalSync(kSimon2NameSync);
		_shownNameHitArea = nullptr;
		return;
	}
	if (_selectedVerbBox == _shownVerbHitArea)
		return;
	// clearNameWindow forgets both shown areas, so the new verb box has to be recorded after it,
	// or the line would be redrawn at every refresh.
	clearNameWindow();
	_shownVerbHitArea = _selectedVerbBox;
	HitArea *lineSwitch = findHitArea(kVerbLineSwitchBox);
	// Box 200 works as a switch: the verb is printed when that box exists and is disabled. A
	// disabled verb box is not printed either.
	if (_selectedVerbBox && lineSwitch && (lineSwitch->flags & kBoxDisabled) && !(_selectedVerbBox->flags & kBoxDisabled))
		printVerbOf(_selectedVerbBox->id);
}

void AGOSEngine::clearNameWindow() {
	if (getGameType() == kGameTypeSimon2 && testBitFlag(kSimon2NamesFlag))
		return;
	WindowRecord *window = _windowTable[1];
	if (window && window->textColour)
		clearWindow(window);
	// Done even when there was no window or text colour to clear, so that the next refresh or
	// pointer pass prints again.
	_shownVerbHitArea = _shownNameHitArea = nullptr;
}

const char *AGOSEngine::verbName(uint hitAreaId, bool preposition) const {
	// The subtraction is unsigned, so an id below 101 wraps to a huge value and fails the same
	// check as one above 112.
	const uint slot = hitAreaId - kFirstVerbBox;
	if (slot >= kVerbSlotCount)
		error(preposition ? "Assertion failed (uint)(hitarea_id) < ARRAYSIZE(english_verb_prep_names) (%s, %d)"
			: "Assertion failed (uint)(hitarea_id) < ARRAYSIZE(english_verb_names) (%s, %d)", "engines/agos/verb", __LINE__);
	int table = 0;
	for (const VerbLanguage &l : kVerbLanguages) {
		if (l.language == _language)
			table = l.table;
	}
	// Slot 7 is box 108, "Use", and slot 11 is box 112, "Give". For the other verbs the line stays
	// empty while a second object is awaited.
	if (preposition)
		return slot == 7 ? kVerbPrepositions[table].use : slot == 11 ? kVerbPrepositions[table].give : "";
	return kVerbNames[table][slot];
}

void AGOSEngine::printVerbOf(uint hitAreaId) {
	// While waitForObjectClick runs, the second half of the sentence is shown instead of the verb:
	// box 108 prints "with what ?" rather than "Use".
	printVerbLine(verbName(hitAreaId, _waitingForObject));
}

void AGOSEngine::printVerbLine(const char *text) {
	WindowRecord *window = _windowTable[1];
	if (!window || !window->textColour)
		return;
	// Centred on a line of m characters; a longer text starts at the left.
	const int m = getGameType() == kGameTypeWaxworks ? 29 : 53;
	const int n = (int)strlen(text);
	// Each missing character shifts the start by 3 pixels, half of a 6-pixel cell. "Look at" has 7
	// characters, so with m at 53 it starts at 46 * 3 + 3 = 141, which is column 17 and offset 5.
	// A length of m + 1 gives exactly 0; beyond that the formula would go negative, so 0 is used.
	const uint pixel = n - 1 <= m ? (uint)((m - n) * 3 + 3) : 0;
	window->textColumn = (uint16)(pixel / 8);
	window->textColumnOffset = (uint16)(pixel % 8);
	window->textLength = 0;
	for (const char *p = text; *p; p++)
		windowPrintChar(window, (byte)*p);
}

// A click that hits no area also ends the wait, as -1, so the result is null both then and on
// quitting.
HitArea *AGOSEngine::waitForClick() {
	_lastClickedHitArea = nullptr;
	_clickRegistered = 0;
	while (!_quitRequested && _clickRegistered == 0)
		delay(1);
	return _lastClickedHitArea;
}

void AGOSEngine::displayHitAreaName(HitArea *ha) {
	if (getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2 || getGameType() == kGameTypePuzzlePack)
		return;
	int x = 0, y = 0;
	if (getGameType() == kGameTypeFeeble) {
		// No name is printed, but the area counts as shown so that checkHitAreas does not call
		// again for it at each pass.
		if (ha->flags & kBoxDragSource) {
			_shownNameHitArea = ha;
			return;
		}
		if (findHitArea(kFeebleNoNamesBox))
			return;
		_nameBoxStyle = testBitFlag(kFeebleEveryTickFlag) ? (byte)(1 - (ha->flags & kBoxNumbered)) : 1;
		if (!testBitFlag(kFeebleShowNamesFlag))
			return;
		x = ha->x + ha->width / 2;
		// The name goes 15 pixels above the box, so y 100 gives 85, but not above row 2. Under the
		// flag a box below row 288 has its name at 273.
		y = testBitFlag(kFeebleEveryTickFlag) && ha->y > kFeebleLowNameRow ? kFeebleLowNameY : MAX(ha->y - 17, 0) + 2;
	} else {
		clearNameWindow();
	}
	// A numbered box keeps its number in the high byte of its flags, so 0x05 there asks for name
	// 5. Other boxes are named after their item.
	const bool shown = (ha->flags & kBoxNumbered) ? printVerbName(ha->flags >> 8, x, y) : printItemName(ha->item, x, y);
	// An area whose name could not be printed is not recorded, so the next pass tries again.
	if (shown)
		_shownNameHitArea = ha;
}

void AGOSEngine::highlightHitAreaById(uint id) {
	if (HitArea *ha = findHitArea(id))
		highlightHitArea(ha, false);
}

void AGOSEngine::inventoryUp(WindowRecord *window) {
	if (getGameType() == kGameTypeFeeble) {
		turnFeeblePages(window, true);
		return;
	}
	IconArray *icons = window ? window->iconArray : nullptr;
	if (!icons || icons->line == 0)
		return;
	mouseOff();
	drawIconArray(getWindowNum(window), icons->itemRef, icons->line - 1, icons->classMask);
	mouseOn();
}

void AGOSEngine::inventoryDown(WindowRecord *window) {
	if (getGameType() == kGameTypeFeeble) {
		turnFeeblePages(window, false);
		return;
	}
	IconArray *icons = window ? window->iconArray : nullptr;
	if (!icons)
		return;
	mouseOff();
	drawIconArray(getWindowNum(window), icons->itemRef, icons->line + 1, icons->classMask);
	mouseOn();
}

namespace {

// The Feeble Files' inventory: the strip's position in variables 30 and 31,
// three pages of hit areas 201 + 6k to 206 + 6k, the page sprites of zone 9.
enum {
	kStripShownVar = 30, kStripTopVar = 31, kPageRows = 52, kFirstPageArea = 201, kPageAreas = 6,
	kPageZone = 9, kHoldFlag = 89
};

} // End of anonymous namespace

void AGOSEngine::redrawFeebleIcons(WindowRecord *window) {
	IconArray *icons = window ? window->iconArray : nullptr;
	if (icons)
		drawIconArray(getWindowNum(window), icons->itemRef, 0, icons->classMask);
}

// Page k owns six areas from 201 + 6k, so page 1 has 207 to 212. The first one being enabled
// stands for the whole page being present; without it the call does nothing, which makes repeated
// calls harmless.
void AGOSEngine::dropFeeblePage(uint k, uint16 sprite) {
	const uint first = kFirstPageArea + kPageAreas * k;
	if (!isHitAreaEnabled(first))
		return;
	animate(4, kPageZone, sprite, 0, 0, 0);
	for (uint id = first; id < first + kPageAreas; id++)
		deleteHitArea(id);
}

// Compares the strip's top with its shown position and adds or drops a page at fixed distances.
// The distances are tested for equality, so the check has to run at each step of the movement or a
// page change is missed.
void AGOSEngine::checkFeeblePages(WindowRecord *window, bool up) {
	const int p = (int16)readVariable(kStripTopVar), q = (int16)readVariable(kStripShownVar);
	if (up) {
		if (p - q == 40 && p > kPageRows) {
			// The added 3 keeps the remainder from going negative: p at 60 gives 60 / 52 - 2 = -1
			// and thus page 2. With p at 156 it is page 1, brought in by sprite 35.
			const uint k = (uint)(((p / kPageRows - 2) % 3 + 3) % 3);
			if (!isHitAreaEnabled(kFirstPageArea + kPageAreas * k)) {
				redrawFeebleIcons(window);
				animate(4, kPageZone, (uint16)(34 + k), 0, 0, 0);
			}
		}
		// With p at 156 and q at 80, page 0 goes out with sprite 31 and the top becomes 104. That
		// leaves a distance of 24, the one the downward branch looks for to bring the page back.
		if (p - q == 76) {
			dropFeeblePage((uint)((p / kPageRows) % 3), (uint16)(31 + (p / kPageRows) % 3));
			writeVariable(kStripTopVar, (uint16)(p - kPageRows));
			_pageTurned = true;
		}
		return;
	}
	if (p - q == 24 && _pageTurned) {
		redrawFeebleIcons(window);
		animate(4, kPageZone, (uint16)(25 + (p / kPageRows) % 3), 0, 0, 0);
		writeVariable(kStripTopVar, (uint16)(p + kPageRows));
	}
	// With p at 156 and q at 116, k is (3 + 1) % 3 = 1, so page 1 is dropped with sprite 29.
	if (p - q == 40 && q > kPageRows) {
		const uint k = (uint)((p / kPageRows + 1) % 3);
		dropFeeblePage(k, (uint16)(28 + k));
	}
}

void AGOSEngine::turnFeeblePages(WindowRecord *window, bool up) {
	const uint16 arrow = up ? kUpArrowBox : kDownArrowBox;
	// Cleared before the animation starts, so marks left from an earlier scroll cannot satisfy the
	// waits below.
	_marks = 0;
	checkFeeblePages(window, up);
	animate(4, kPageZone, up ? 21 : 23, 0, 0, 0);
	// Scrolling goes on while the pointer stays on the arrow and the hold flag is set. The pages
	// are checked at each tick here and again after each of the two waits, since the strip may
	// have moved meanwhile.
	while (!_quitRequested && _hitAreaUnderMouse && _hitAreaUnderMouse->id == arrow && testBitFlag(kHoldFlag)) {
		checkFeeblePages(window, up);
		delay(1);
	}
	waitForMark(2);
	checkFeeblePages(window, up);
	signalSync(up ? 922 : 924);
	waitForMark(1);
	checkFeeblePages(window, up);
}

// The Feeble Files and the Puzzle Pack show the verb in the pointer's
// shape, and the box under the pointer by its sprite.
void AGOSEngine_Feeble::highlightHitArea(HitArea *ha, bool state) {
	// One of three ways of highlighting applies, tested in this order: flags 205 and 206 swap in
	// the hover pointer, flag 207 picks a pointer by box, and otherwise the box's sprite is
	// marked.
	if (testBitFlag(kFeebleVerbPointerFlags[0]) || testBitFlag(kFeebleVerbPointerFlags[1])) {
		if (!state) {
			// Already the hover pointer: the shape saved first stays.
			if (_pointerShape != kFeebleHoverPointer) {
				_savedPointerShape = _pointerShape;
				_savedPointerAnimLength = _pointerFrameCount;
				_nameBoxStyle = 0;
				_pointerShape = kFeebleHoverPointer;
				_pointerFrameCount = 2;
			}
		} else {
			_pointerShape = _savedPointerShape;
			_pointerFrameCount = _savedPointerAnimLength;
		}
	} else if (testBitFlag(kFeebleInventoryPointerFlag)) {
		if (!state) {
			// Box 5 gives shape 14 and box 13 gives 22; from box 14 on the sum passes 22 and shape
			// 21 is used.
			const uint shape = ha->id + 9u;
			_pointerShape = (uint16)(shape > 22 ? 21 : shape);
			_pointerFrameCount = 8;
			_inventoryPointer = true;
		} else {
			// Cleared before resetVerbs, because that may call setVerb, which does nothing while
			// the flag is set.
			_inventoryPointer = false;
			resetVerbs();
		}
	} else {
		for (VgaSprite *sprite = _vgaSprites; sprite->id; sprite++) {
			// Box 50 matches sprite 7 of zone 2. The sprite list ends at the first entry with id
			// 0.
			if (sprite->id == ha->id - kFeebleBoxSpriteBase && sprite->zoneNum == 2) {
				if (!state)
					sprite->flags |= kSpriteHighlighted;
				else
					sprite->flags &= ~kSpriteHighlighted;
				break;
			}
		}
	}
	_hitAreaChangeCount++;
}

void AGOSEngine_Feeble::resetVerbs() {
	_sentenceVerb = kFeebleVerbBase;
	if (getGameType() == kGameTypePuzzlePack)
		return;
	struct PointerChoice {
		uint flag;
		uint16 shape, length;
	};
	static const PointerChoice kChoices[] = { { 203, 14, 9 }, { 204, 15, 9 }, { kFeebleInventoryPointerFlag, 26, 2 } };
	_pointerShape = 0;
	_pointerFrameCount = 16;
	// The first flag set wins, so 203 takes precedence over 204 and 207. With none set the pointer
	// stays at shape 0 with 16 frames.
	for (const PointerChoice &c : kChoices) {
		if (testBitFlag(c.flag)) {
			_pointerShape = c.shape;
			_pointerFrameCount = c.length;
			break;
		}
	}
	_pointerFrame = 0;
	_hitAreaChangeCount++;
	// Moves straight on to the first verb: each shape set above leads setVerb to 1, which makes
	// the sentence verb 301.
	if (testBitFlag(kFeebleEveryTickFlag))
		setVerb(nullptr);
}

// Steps to the next verb and ignores the area. The cycle is 1, 2, 3, 4 and back to 1; flag 99
// leaves out 2 and flag 72 leaves out 4. Shapes above 13 are not verbs and restart at 1. The verb
// is 300 plus the shape, so shape 3 gives 303.
void AGOSEngine_Feeble::setVerb(HitArea *ha) {
	(void)ha;
	if (_inventoryPointer)
		return;
	uint shape = _pointerShape;
	if (shape > kFeebleLastVerbPointer)
		shape = 0;
	if (shape == 0)
		shape = 1;
	else if (shape == 1)
		shape = testBitFlag(kFeebleEveryTickFlag) ? 3 : 2;
	else if (shape == 2)
		shape = 3;
	else if (shape == 3)
		shape = testBitFlag(kFeebleNoTalkFlag) ? 1 : 4;
	else
		shape = 1;
	_pointerShape = (uint16)shape;
	_sentenceVerb = (uint16)(kFeebleVerbBase + shape);
	_pointerFrameCount = shape == 4 ? 14 : 16;
	_pointerFrame = 0;
	_hitAreaChangeCount++;
}

void AGOSEngine_Feeble::refreshVerbLine() {
	stopAnimate(2, kFeebleNameSprite);
	_pointerFrame = 0;
	_nameBoxStyle = 0;
	_shownNameHitArea = nullptr;
}

// Gives the scripts the number of the clicked area through a variable that depends on the game,
// and returns it as well. 0xFFFF means the area has no number. The Elviras get that value back
// without a variable being written.
uint AGOSEngine::storeHitAreaNumber(HitArea *ha) {
	if (getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2)
		return 0xFFFF;
	uint number = ha->flags >> 8;
	if (!(ha->flags & kBoxNumbered))
		number = 0xFFFF;
	else if (getGameType() == kGameTypePuzzlePack)
		number = ha->id;
	else if (getGameType() == kGameTypeFeeble && (ha->flags & kBoxDragSource))
		number = ha->data;
	const uint var = getGameType() == kGameTypePuzzlePack ? 199 : getGameType() == kGameTypeWaxworks ? 10 : 60;
	writeVariable(var, number);
	return number;
}

void AGOSEngine::runSentence() {
	Item *me = playerItem();
	// The two placeholders stand for the player and for whatever the player is in; they are
	// replaced here so the scripts receive real items.
	auto resolve = [&](Item *item) {
		if (item == &_placeholderItem2)
			return me;
		if (item == &_placeholderItem3)
			return derefItem(me->parent);
		return item;
	};
	_commandItem2 = resolve(_clickedItem2);
	_commandItem1 = resolve(_clickedItem1);
	// A missing item is passed on as noun -1 and adjective 0xFFFF, so the scripts do not see the
	// words of an earlier sentence.
	_commandNoun1 = _commandItem1 ? (int16)_commandItem1->noun : -1;
	_commandAdjective1 = _commandItem1 ? _commandItem1->adjective : 0xFFFF;
	_commandNoun2 = _commandItem2 ? (int16)_commandItem2->noun : -1;
	_commandAdjective2 = _commandItem2 ? _commandItem2->adjective : 0xFFFF;
	_commandVerb = (int16)_sentenceVerb;
	Subroutine *sub = getSubroutineByID(kSentenceSubroutine);
	if (!sub)
		return;
	if (runSubroutine(sub) == -1)
		printMessageFormat("I don't understand");
	// An abort asked for by the sentence must not carry over into subroutine 100, which runs after
	// it in any case.
	_abortScript = false;
	if (Subroutine *after = getSubroutineByID(kAfterSentenceSubroutine))
		runSubroutine(after);
	if (getGameType() >= kGameTypeSimon2)
		_abortScript = false;
	endOutput();
}

// ---------------------------------------------------------------------------
// The pointer's clicks and the wait for a sentence
// ---------------------------------------------------------------------------

void AGOSEngine::handleMouseMoved() {
	if (_mouseHideCount) {
		CursorMan.showMouse(false);
		return;
	}
	CursorMan.showMouse(true);
	_mouse = _system->getEventManager()->getMousePos();
	// Applies the other default verb when the pointer crosses row 135. A box value of 0 or
	// kNoVerbBox switches this off.
	if (_defaultVerbBox != kNoVerbBox && _defaultVerbBox != 0 &&
		_defaultVerbBox != (_mouse.y > kLowerScreenRow ? kLowerVerbBox : kUpperVerbBox))
		resetVerbs();
	if (!_leftButton) {
		if (_dragActive)
			_dragDropped = true;
		_dragCount = 0;
	}
	if (getGameType() == kGameTypeFeeble)
		watchFeebleScreenEdge();
	if (getGameType() == kGameTypeSimon2)
		scrollAtScreenEdge();
	followScriptedPointerShape();
	if (_mouse != _previousPointerPos)
		_hitAreaChangeCount++;
	// The press is looked up once, when the button goes down. This sets _dragSource before the
	// count below starts, and clearing it first drops the source of an earlier press.
	if (_leftButtonCount && !_leftButtonWasHeld) {
		_dragSource = nullptr;
		checkHitAreas(_mouse.x, _mouse.y, 3);
	}
	_leftButtonWasHeld = _leftButton != 0;
	// A registered click is kept until the waiting code has taken it, so further button presses
	// stay counted in _leftButtonDown meanwhile.
	if (!_dragActive && _clickRegistered == 0) {
		// The count goes up just in passes where the button is held over a source while input is
		// awaited; the twentieth starts the drag. Releasing the button sets it back to 0.
		if (_leftButton && _waitingForInput && _dragSource && ++_dragCount == kDragStartCount) {
			_dragActive = true;
			_hitAreaChangeCount++;
		}
		if (_leftButtonDown) {
			_leftButtonDown--;
			checkHitAreas(_mouse.x, _mouse.y, 1);
			_clickRegistered = _lastClickedHitArea ? 1 : -1;
		} else if (_hitAreaRecalcForced || _hitAreaChangeCount) {
			checkHitAreas(_mouse.x, _mouse.y, 0);
			_clickRegistered = _lastClickedHitArea ? 1 : 0;
		}
	} else if (_hitAreaChangeCount) {
		checkHitAreas(_mouse.x, _mouse.y, 0);
		_clickRegistered = _lastClickedHitArea ? 1 : 0;
	}
	_previousPointerPos = _mouse;
	drawMousePointer();
	// Cleared at the very end, because the lookups and pointer changes above raise both
	// themselves.
	_hitAreaRecalcForced = false;
	_hitAreaChangeCount = 0;
}

// Returns false when the drag has no usable source, and the caller goes on waiting. Otherwise it
// blocks until handleMouseMoved sees the button released and returns true, even when the drop hits
// nothing; the second item then stays null.
bool AGOSEngine::dragSentence() {
	HitArea *source = _dragSource;
	if (!source || !source->item || !(source->flags & kBoxDragSource)) {
		_dragActive = _dragDropped = false;
		return false;
	}
	_clickedItem1 = source->item;
	_sentenceVerb = kDragVerb;
	while (!_quitRequested && !_dragDropped) {
		handleKeys();
		waitStep();
		delay(100);
	}
	_dragActive = _dragDropped = false;
	// Dropped on an item, the item is the second object.
	_lastClickedHitArea = nullptr;
	checkHitAreas(_mouse.x, _mouse.y, 1);
	if (_lastClickedHitArea) {
		_clickedItem2 = _lastClickedHitArea->item;
		// The number stored is that of the area the drag began on, not of the one it was dropped
		// on.
		storeHitAreaNumber(source);
	}
	return true;
}

void AGOSEngine::watchFeebleScreenEdge() {
	const bool wide = testBitFlag(kFeebleEveryTickFlag);
	if (wide || testBitFlag(kFeebleEdgeFlag)) {
		const uint watched = wide ? kFeebleWideWatchFlag : kFeebleWatchFlag;
		const bool inside = _mouse.x >= 10 && _mouse.x <= 635 && _mouse.y >= 5 && _mouse.y <= 475;
		// The flag is set while the pointer is inside; leaving the inner area with it set writes
		// 63 or 75 to variable 254. Those are the codes '?' and 'K' that waitForObjectClick reads,
		// so the second also ends a wait for an object.
		if (inside)
			changeBitFlag(watched, 1);
		else if (testBitFlag(watched))
			writeVariable(kFeebleEdgeVar, wide ? 63 : 75);
	}
	if (_rightButtonDown) {
		_rightButtonDown--;
		setVerb(nullptr);
	}
}

void AGOSEngine::scrollAtScreenEdge() {
	// Armed once the pointer was inside; a step at a time at either edge.
	const bool inside = _mouse.x >= 9 && _mouse.x <= 314;
	if (!testBitFlag(kSimon2NamesFlag) || (!_edgeScrollArmed && !inside)) {
		_edgeScrollArmed = false;
		return;
	}
	_edgeScrollArmed = true;
	// No new step is requested while _scrollFlag is set. The tests below also hold the scroll
	// position between 0 and _scrollXMax.
	if (_scrollFlag != 0)
		return;
	if (_mouse.x >= 315 && _scrollX != _scrollXMax)
		_scrollLastStep = 1;
	else if (_mouse.x < 8 && _scrollX != 0)
		_scrollLastStep = -1;
}

void AGOSEngine::followScriptedPointerShape() {
	uint var;
	switch (getGameType()) {
	case kGameTypeWaxworks:
		var = kWaxworksPointerVar;
		break;
	case kGameTypeElvira2:
		var = kElvira2PointerVar;
		break;
	case kGameTypeElvira1:
		var = kElvira1PointerVar;
		break;
	default:
		return;
	}
	const uint16 shape = (uint16)readVariable(var);
	// Waxworks' 0 leaves the shape alone; the Elviras' 0 is the arrow.
	if ((shape != 0 || getGameType() != kGameTypeWaxworks) && shape != _pointerShape) {
		_pointerShape = shape;
		_hitAreaChangeCount++;
	}
}

void AGOSEngine_PuzzlePack::handleMouseMoved() {
	if (getGameId() != kGameIdDimp && _mouseHideCount) {
		CursorMan.showMouse(false);
		return;
	}
	CursorMan.showMouse(true);
	_mouse = _system->getEventManager()->getMousePos();
	int mode = 0;
	// A left click waits while another is pending, but a right click is taken at once and, when
	// both come in one pass, its verb replaces the left one's. In Dimp left gives verb 300 and
	// right 301.
	if (_leftButtonDown && _clickRegistered == 0) {
		_sentenceVerb = kFeebleVerbBase;
		_leftButtonDown--;
		mode = 1;
	}
	if (_rightButtonDown) {
		_sentenceVerb = getGameId() == kGameIdDimp ? kFeebleVerbBase + 1 : kFeebleVerbBase;
		_rightButtonDown--;
		mode = 1;
	}
	checkHitAreas(_mouse.x, _mouse.y, mode);
	_clickRegistered = _lastClickedHitArea ? 1 : mode == 1 ? -1 : 0;
	drawMousePointer();
}

// Blocks until a sentence is complete, a key ends the wait or the game quits. The outcome is in
// _sentenceVerb and the two clicked items. Verb and first item may come in either order: whichever
// click supplies the missing half leaves the loop, the others go round again.
void AGOSEngine::waitForInput() {
	const int type = getGameType();
	_leftButtonWasHeld = false;
	_lastClickedHitArea = nullptr;
	_sentenceVerb = 0;
	_clickedItem1 = _clickedItem2 = nullptr;
	_oneShotHighlight = false;
	_nameDisplayState = 0;
	if (type == kGameTypeWaxworks) {
		_pointerShape = 0;
		_hitAreaChangeCount++;
		clearMenuStrip();
	} else {
		resetVerbs();
	}
	for (;;) {
		// Start over.
		_clickRegistered = 0;
		_waitingForInput = true;
		_lastClickedHitArea = nullptr;
		bool keyChoseVerb = false;
		while (!_quitRequested) {
			if ((type == kGameTypeSimon1 || type == kGameTypeSimon2) && _keyPressed == '#')
				displayHitAreaStars();
			if (handleKeys() && (type == kGameTypeWaxworks || (type == kGameTypePuzzlePack && getGameId() != kGameIdDimp))) {
				keyChoseVerb = true;
				break;
			}
			if (_clickRegistered != 0 || _dragActive)
				break;
			waitStep();
			delay(100);
		}
		if (_quitRequested || keyChoseVerb)
			break;
		if (_dragActive) {
			// A finished drag is a whole sentence by itself; a drag without a usable source starts
			// the wait over.
			if (dragSentence())
				break;
			continue;
		}
		if (_clickRegistered == -1 || !_lastClickedHitArea)
			continue;
		HitArea *ha = _lastClickedHitArea;
		if (ha->id == kUpArrowBox || ha->id == kDownArrowBox) {
			if (ha->id == kUpArrowBox)
				inventoryUp(ha->window);
			else
				inventoryDown(ha->window);
			continue;
		}
		if ((type == kGameTypeSimon1 || type == kGameTypeSimon2) && ha->id >= kFirstVerbBox && ha->id <= kLastVerbBox) {
			_sentenceVerb = ha->verb;
			setVerb(ha);
			// The player has now chosen a verb, so the default for the pointer's row must not
			// replace it on the next move.
			_defaultVerbBox = 0;
			continue;
		}
		if (type == kGameTypeWaxworks) {
			if (_pointerShape == 3)
				_sentenceVerb = kWaxworksUseVerb;
			pressWaxworksButton(ha->id);
		}
		Item *item = ha->item;
		const uint verb = ha->verb;
		// An area with an item normally supplies the first item. It is taken as a verb instead
		// when it has one, no verb is chosen yet, and it either holds the item clicked before or
		// is not marked to select first. Clicking the same item twice thus uses its own verb.
		if (!item) {
			if (verb == 0)
				continue;
		} else if (!(verb != 0 && _sentenceVerb == 0 && (item == _clickedItem1 || !(ha->flags & kBoxSelectsFirst)))) {
			_clickedItem1 = item;
			const uint number = storeHitAreaNumber(ha);
			_nameDisplayState = 2;
			displayHitAreaName(ha);
			_nameDisplayState = 1;
			// With a verb already chosen the sentence is complete. Otherwise the item is
			// remembered, the games with a menu strip offer the verbs for it, and the wait goes
			// on.
			if (_sentenceVerb)
				break;
			if (type == kGameTypeWaxworks)
				doMenuStrip(getMenuNumber(item, number));
			else if (type == kGameTypeElvira2)
				doMenuStrip(getMenuNumber(item, kNoMenuSlot));
			else if (type == kGameTypeElvira1)
				lightMenuStrip(readUserFlag(item, 6));
			continue;
		}
		if (type == kGameTypeWaxworks && _pointerShape >= 1 && _pointerShape <= 3) {
			_clickedItem1 = item;
			break;
		}
		_sentenceVerb = verb & ~kVerbPicksObject;
		// Such a verb carries its object with it, so one click makes the sentence. The marker bit
		// has been taken off the verb above.
		if (verb & kVerbPicksObject) {
			_clickedItem1 = item;
			break;
		}
		if (_clickedItem1)
			break;
		// No item has been clicked yet, so the choice is kept in the pointer shape: box 109 gives
		// 2 and box 117 gives 3. With shape 3 a later click gets verb 236.
		if (type == kGameTypeWaxworks && (ha->id == kWaxworksOpenBox || ha->id == kWaxworksUseBox)) {
			_pointerShape = ha->id == kWaxworksOpenBox ? 2 : 3;
			_hitAreaChangeCount++;
		}
	}
	if (type == kGameTypeElvira1)
		unlightMenuStrip();
	else if (type == kGameTypeElvira2 || type == kGameTypeWaxworks)
		clearMenuStrip();
	_hitAreaChangeCount++;
	_nameDisplayState = 0;
	_waitingForInput = false;
	if (type == kGameTypeWaxworks && _pointerShape <= 2)
		_pointerShape = 0;
}

// Plays the button's sprite and holds up the click until the sync arrives. Ids not in the table
// return at once.
void AGOSEngine::pressWaxworksButton(uint id) {
	for (const WaxworksButton &b : kWaxworksButtons) {
		if (b.box == id) {
			animate(2, 0, b.sprite, 0, 0, 0);
			waitForSync(kWaxworksButtonSync);
			return;
		}
	}
}

// Waits for a click on an area that has an item, makes that the second object and returns the
// area. Arrow boxes scroll the inventory without ending the wait. On quitting, an aborted script
// or an end asked for by the scripts it returns null and _clickedItem2 stays null.
HitArea *AGOSEngine::waitForObjectClick() {
	const int type = getGameType();
	// The wait marks itself with the inventory pointer's flag as well: no
	// verb steps while an object is awaited.
	_waitingForObject = true;
	_inventoryPointer = true;
	if (type == kGameTypeWaxworks)
		clearMenuStrip();
	if (type == kGameTypeSimon2) {
		_pointerShape = 0;
		// With default verbs in use the pointer becomes shape 9, and the box is set to 0 so that
		// moving across row 135 does not change it back.
		if (_defaultVerbBox != kNoVerbBox) {
			_pointerShape = kSimon2ObjectPointer;
			_hitAreaChangeCount++;
			_defaultVerbBox = 0;
		}
	}
	if (type == kGameTypeFeeble) {
		// The pointer says what kind of object is awaited.
		_pointerShape = kFeebleObjectPointer.shape;
		_pointerFrameCount = kFeebleObjectPointer.length;
		for (const FeebleObjectPointer &p : kFeebleObjectPointers) {
			if (testBitFlag(p.flag)) {
				_pointerShape = p.shape;
				_pointerFrameCount = p.length;
				break;
			}
		}
		_nameBoxStyle = 0;
		_pointerFrame = 0;
		_hitAreaChangeCount++;
	}
	// The refresh may forget the shown area, so it is put back to keep the same name from being
	// printed anew. _waitingForObject must be set by now, as it makes the refresh print the
	// preposition.
	HitArea *shown = _shownNameHitArea;
	refreshVerbLine();
	_shownNameHitArea = shown;
	_nameDisplayState = 0;
	_lastClickedHitArea = nullptr;
	_clickedItem2 = nullptr;
	HitArea *chosen = nullptr;
	bool endedByScripts = false;
	while (!_quitRequested) {
		_leftButtonWasHeld = false;
		_clickRegistered = 0;
		// A miss comes in as -1 and is set back to 0 at the top of the loop, so clicking empty
		// ground does not end the wait.
		while (!_quitRequested && _clickRegistered <= 0) {
			_clickRegistered = 0;
			if (_escapePressed && testBitFlag(kCutsceneFlag)) {
				abortCutscene();
				break;
			}
			if (type == kGameTypeFeeble) {
				// The scripts may answer the wait themselves.
				const uint16 pending = (uint16)readVariable(kFeebleEdgeVar);
				if (pending == kFeebleRunPending) {
					runPendingSubroutines();
				} else if (pending == kFeebleEndWait) {
					runPendingSubroutines();
					writeVariable(kFeebleEndWaitVar, kFeebleEndWaitValue);
					endedByScripts = true;
					break;
				}
			}
			delay(100);
		}
		if (_quitRequested || _abortScript || endedByScripts)
			break;
		HitArea *ha = _lastClickedHitArea;
		// Also reached after Escape when the script was not aborted: no area was clicked, so the
		// wait simply starts over.
		if (!ha)
			continue;
		if (ha->id == kUpArrowBox) {
			inventoryUp(ha->window);
			continue;
		}
		if (ha->id == kDownArrowBox) {
			inventoryDown(ha->window);
			continue;
		}
		if (ha->item) {
			chosen = ha;
			break;
		}
	}
	if (chosen) {
		_clickedItem2 = chosen->item;
		storeHitAreaNumber(chosen);
	}
	_waitingForObject = _inventoryPointer = false;
	_clickRegistered = 0;
	_lastClickedHitArea = nullptr;
	_shownNameHitArea = nullptr;
	_pointerShape = 0;
	return chosen;
}

} // End of namespace AGOS
