/*
 * Runs a puzzle in which fifteen pieces are picked up with one click, dropped with the next and
 * snapped to a grid inside a box. _puzzlePiece holds the piece in hand, or -1, and steers drawing,
 * clicks and drops, while _piecePriority keeps the stacking order, front first. execute has to run
 * before play, since it takes the piece sizes from the sprites. Beside this, tick counts down one
 * timer that drives solicitHint through its dialogue states, and handleReply acts on the player's
 * answer. Both the last fitting piece and the reply to leave end in exitPuzzle.
 */
#include "engines/saga/puzzle.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/sprite.h"

#include <initializer_list>
#include <stdio.h>
#include <stdlib.h>

namespace Saga {

namespace {

// The actor whose sprites are the pieces.
const uint16 kPuzzleActor = 0x20B0;
const int kBoxX = 72, kBoxY = 46, kBoxRight = 256, kBoxBottom = 126;
const int kSceneBottom = 137;
const int kAfterPuzzleScene = 21;
const int kGermanLanguage = 7;
const int kSpeechColour = 1, kSpeechEdgeColour = 15;
const int kMaxSlidePoints = 320;
const uint32 kHintPeriod = 30000, kQuietHintPeriod = 60000;

// A round starts at kRQNoHint with an offer. Next comes either kRQSakkaDenies, which shows the
// replies, or first an objection in kRQHintRequested. kRQSpeaking is the wait between two states
// and moves on to _hintNextRqState once the speech is over. In kRQSkipEverything the timer has no
// effect; the player's answer leads on.
enum HintStates {
	kRQNoHint = 0,
	kRQHintRequested = 1,
	kRQHintRequestedStage2 = 2,
	kRQSakkaDenies = 3,
	kRQSkipEverything = 4,
	kRQSpeaking = 5
};

// Where a piece lies at first, where it belongs, and its outline relative to its own top left
// corner. pointCount tells how many of the points are filled in.
struct PieceRow {
	int16 originX, originY;
	int16 targetX, targetY;
	byte pointCount;
	int16 points[kPuzzleMaxPoints][2];
};

// The row number is the piece's identity: it also picks the sprite, the names and the voice line.
// Targets must lie a multiple of 8 pixels from the box corner (72, 46), because dropPiece snaps to
// that grid before it compares: x = 104 is 32 to the right, y = 78 is 32 down.
const PieceRow kPieces[kPuzzlePieces] = {
	{ 268, 18, 72, 46, 3, { { 0, 1 }, { 0, 62 }, { 15, 31 } } },
	{ 270, 51, 72, 78, 4, { { 0, 31 }, { 0, 47 }, { 39, 47 }, { 15, 1 } } },
	{ 19, 51, 72, 46, 4, { { 0, 0 }, { 23, 46 }, { 39, 15 }, { 31, 0 } } },
	{ 73, 0, 104, 46, 6, { { 0, 0 }, { 8, 16 }, { 0, 31 }, { 31, 31 }, { 39, 15 }, { 31, 0 } } },
	{ 0, 34, 136, 62, 4, { { 0, 15 }, { 15, 46 }, { 23, 32 }, { 7, 1 } } },
	{ 215, 0, 96, 78, 6, { { 0, 15 }, { 8, 31 }, { 39, 31 }, { 47, 16 }, { 39, 0 }, { 8, 0 } } },
	{ 159, 0, 104, 94, 5, { { 0, 16 }, { 8, 31 }, { 55, 31 }, { 39, 1 }, { 32, 15 } } },
	{ 9, 69, 152, 78, 5, { { 0, 31 }, { 8, 47 }, { 23, 47 }, { 31, 31 }, { 15, 1 } } },
	{ 288, 18, 168, 46, 4, { { 0, 31 }, { 15, 62 }, { 31, 32 }, { 15, 1 } } },
	{ 112, 0, 184, 46, 4, { { 0, 0 }, { 16, 31 }, { 47, 31 }, { 31, 0 } } },
	{ 27, 88, 176, 78, 4, { { 0, 47 }, { 31, 47 }, { 31, 0 }, { 24, 0 } } },
	{ 43, 0, 208, 78, 6, { { 0, 0 }, { 0, 47 }, { 15, 47 }, { 15, 15 }, { 31, 15 }, { 23, 0 } } },
	{ 0, 0, 216, 46, 4, { { 0, 0 }, { 24, 47 }, { 39, 47 }, { 39, 0 } } },
	{ 262, 0, 136, 46, 3, { { 0, 0 }, { 23, 46 }, { 47, 0 } } },
	{ 271, 103, 224, 94, 4, { { 0, 0 }, { 0, 31 }, { 31, 31 }, { 31, 0 } } },
};

const char *const kPieceNames[kPuzzlePieces] = {
	"screwdriver", "pliers", "c-clamp", "wood clamp", "level", "twine", "wood plane", "claw hammer", "tape measure",
	"hatchet", "shears", "ruler", "saw", "mallet", "paint brush"
};
const char *const kPieceNamesGerman[kPuzzlePieces] = {
	"Schraubendreher", "Zange", "Schraubzwinge", "Holzzwinge", "Wasserwaage", "Bindfaden", "Hobel", "Schusterhammer",
	"Bandma$", "Beil", "Schere", "Winkel", "S\x84ge", "Hammer", "Pinsel"
};

const char *const kHints[4] = {
	"Check which pieces could fit in each corner first.",
	"Check which corner has the least number of pieces that can fit and start from there.",
	"Check each new corner and any new side for pieces that fit.",
	"I don't see anything out of place."
};
// Some literals are split right after an escape because a hex escape swallows the hex digits that
// follow it: without the break in "\x9a" "ber", the b and e would become part of the number.
const char *const kHintsGerman[4] = {
	"\x9a" "berpr\x81" "fe zun\x84" "chst, welche die Eckteile sein k\x94nnten.",
	"Schau, in welche Ecke die wenigsten Teile passen, und fang dort an.",
	"Untersuche jede Ecke und jede Seite auf Teile, die dort passen k\x94nnen.",
	"Ich sehe nichts an der falschen Stelle."
};

const char *const kOffers[5] = {
	"Hey, Fox! Would you like a hint?", "Would you like some help?", "Umm...Umm...", "Psst! want a hint?",
	"I would have done this differently, you know."
};
const char *const kOffersGerman[5] = {
	"Hey, Fuchs! Brauchst Du 'nen Tip?", "M\224chtest Du etwas Hilfe?", "\x99hm...\x8ehm...", "Psst! 'n Tip vielleicht?",
	"Ja, wei$t Du... ich h\x84tte das anders gemacht."
};

const char *const kObjections[3] = {
	"Hey, you're not supposed to help the applicants!", "Guys! This is supposed to be a test!",
	"C'mon fellows, that's not in the rules!"
};
const char *const kObjectionsGerman[3] = {
	"Hey, Du darfst dem Pr\x81" "fling nicht helfen!", "Hallo?! Dies soll eine Pr\x81" "fung sein!",
	"Also, Jungs. Schummeln steht nicht in den Regeln!"
};

const char *const kProtests[5] = {
	"Aww, c'mon Sakka!", "One hint won't hurt, will it?", "Sigh...", "I think that clipboard has gone to your head, Sakka!",
	"Well, I don't recall any specific rule against hinting."
};
const char *const kProtestsGerman[5] = {
	"Och, sei nicht so, Sakka!", "EIN Tip wird schon nicht schaden, oder?", "Seufz...",
	"Ich glaube, Du hast ein Brett vor dem Kopf, Sakka!", "Hm, ich kann mich an keine Regel erinnern, die Tips verbietet."
};

// The first three are numbered like the reply codes handleReply takes. The last is a printf format
// that giveHint fills with a piece name, so each language needs exactly one %s there.
const char *const kOptions[4] = {
	"\"I'll do this puzzle later.\"", "\"Yes, I'd like a hint please.\"",
	"\"No, thank you, I'd like to try and solve it myself.\"", "I think the %s is in the wrong place."
};
const char *const kOptionsGerman[4] = {
	"\"Ich l\x94se das Puzzle sp\x84ter.\"", "\"Ja, ich m\x94" "chte einen Tip, bitte.\"",
	"\"Nein danke, ich m\x94" "chte das alleine l\x94sen.\"", "Pssst... %s... falsche Stelle..."
};

// The onlookers' portraits by offer; the speaker is the portrait less 9.
const int kOfferPortraits[5] = { 9, 10, 9, 10, 11 };
const int kSakkaPortrait = 6;

} // End of anonymous namespace

Puzzle::Puzzle(SagaEngine *vm)
	: _vm(vm), _solved(false), _active(false), _newPuzzle(true), _sliding(false), _hintRqState(kRQNoHint),
	  _hintNextRqState(kRQNoHint), _hintGiver(0), _hintSpeaker(0), _hintOffer(0), _hintCount(0), _helpCount(0),
	  _puzzlePiece(-1), _lang(vm->getLanguage() == kGermanLanguage ? 1 : 0), _hintBox(70, 105, 310, 135),
	  _hintTimeLeft(0) {
	_pieceHint[0] = 0;
	for (int i = 0; i < kPuzzlePieces; ++i) {
		const PieceRow &row = kPieces[i];
		PieceInfo &piece = _pieceInfo[i];
		piece.curX = row.originX;
		piece.curY = row.originY;
		piece.halfWidth = piece.halfHeight = 0;
		piece.targetX = row.targetX;
		piece.targetY = row.targetY;
		piece.flags = 0;
		piece.pointCount = row.pointCount;
		memset(piece.points, 0, sizeof(piece.points));
		for (int p = 0; p < row.pointCount; ++p) {
			piece.points[p][0] = row.points[p][0];
			piece.points[p][1] = row.points[p][1];
		}
		_piecePriority[i] = i;
	}
	// Four pieces wait a pixel below their places until the first lay-out.
	for (int i : { 1, 4, 7, 10 })
		_pieceInfo[i].curY++;
}

// One index serves both languages, so the paired tables must agree in length and order. The index
// is not range-checked.
const char *Puzzle::text(const char *const *english, const char *const *german, int index) const {
	return (_lang ? german : english)[index];
}

// Loads the sprites on first use. The result is null without the actor and may hold fewer images
// than there are pieces, so callers compare the index with count before they touch an image.
const SpriteSet *Puzzle::pieceSprites() {
	Actor *actors = _vm->_actor;
	if (!actors->validActorId(kPuzzleActor))
		return 0;
	ActorEntry *actor = actors->getActor(kPuzzleActor);
	if (actor->_sprites.count == 0 && actor->_spriteResource != 0)
		actors->loadSpriteListFor(actor);
	return &actor->_sprites;
}

void Puzzle::execute() {
	_active = true;
	setHintTimer(kHintPeriod);
	const SpriteSet *sprites = pieceSprites();
	for (int i = 0; i < kPuzzlePieces; ++i)
		initPieceInfo(i);
	if (!sprites || sprites->count < kPuzzlePieces)
		warning("Puzzle::execute the puzzle actor has %d of its %d pieces", sprites ? sprites->count : 0, kPuzzlePieces);
	// Cleared after the loop, because initPieceInfo puts pieces at their origins while it is set.
	// On a later visit they stay where the player left them.
	_newPuzzle = false;
	showPieces();
	_vm->_interface->setMode(kPanelConverse);
	clearHint();
}

void Puzzle::initPieceInfo(int index) {
	const SpriteSet *sprites = pieceSprites();
	PieceInfo &piece = _pieceInfo[index];
	int width = 0, height = 0;
	if (sprites && index < sprites->count) {
		width = sprites->images[index].width;
		height = sprites->images[index].height;
	}
	// Halving rounds down, so a width of 47 gives 23. Without a sprite both halves stay 0.
	piece.halfWidth = (byte)(width >> 1);
	piece.halfHeight = (byte)(height >> 1);
	if (_newPuzzle) {
		piece.curX = kPieces[index].originX;
		piece.curY = kPieces[index].originY;
	}
	// The stacking order starts over on each visit, even when the positions are kept.
	_piecePriority[index] = index;
}

// Serves a solved puzzle as well as a player who leaves early. Clearing _active makes tick ignore
// the puzzle and tells handleClick that the drop has ended it.
void Puzzle::exitPuzzle() {
	_active = false;
	_hintTimeLeft = 0;
	_vm->_scene->changeScene(kAfterPuzzleScene, 0, kTransitionNoFade);
	_vm->_interface->setMode(kPanelMain);
}

// Paints from the back of the order to the front, so the piece at _piecePriority[0] ends up on
// top. The piece in hand is left out; movePiece draws it afterwards, over the others.
void Puzzle::showPieces() {
	const SpriteSet *sprites = pieceSprites();
	if (!sprites)
		return;
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	const Common::Rect screen(backBuffer.w, backBuffer.h);
	for (int j = kPuzzlePieces - 1; j >= 0; --j) {
		const int i = _piecePriority[j];
		if (i == _puzzlePiece || i >= sprites->count)
			continue;
		_vm->_sprite->drawAt(backBuffer, screen, *sprites, i, Common::Point(_pieceInfo[i].curX, _pieceInfo[i].curY), 256);
	}
}

// Clipped to the scene's height, so a held piece does not paint over what lies below the scene.
void Puzzle::drawCurrentPiece() {
	const SpriteSet *sprites = pieceSprites();
	if (!sprites || _puzzlePiece < 0 || _puzzlePiece >= sprites->count)
		return;
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	const PieceInfo &piece = _pieceInfo[_puzzlePiece];
	_vm->_sprite->drawAt(backBuffer, Common::Rect(backBuffer.w, _vm->_scene->getHeight()), *sprites, _puzzlePiece,
		Common::Point(piece.curX, piece.curY), 256);
}

// During a slide the point comes from slidePiece instead of the mouse. Either way it is the
// piece's centre, hence the half sizes taken off. A pointer at row 137 or lower leaves the
// position unchanged.
void Puzzle::movePiece(const Common::Point &mousePoint) {
	showPieces();
	if (_puzzlePiece < 0)
		return;
	Common::Point point;
	if (_sliding) {
		point = _slidePoint;
	} else {
		if (mousePoint.y >= kSceneBottom)
			return;
		point = mousePoint;
	}
	PieceInfo &piece = _pieceInfo[_puzzlePiece];
	piece.curX = (int16)(point.x - piece.halfWidth);
	piece.curY = (int16)(point.y - piece.halfHeight);
	drawCurrentPiece();
}

void Puzzle::handleClick(const Common::Point &mousePoint) {
	if (_puzzlePiece >= 0) {
		dropPiece(mousePoint);
		// The drop may have solved the puzzle and changed the scene, in which case nothing more
		// may be drawn here.
		if (!_active)
			return;
		drawCurrentPiece();
		// Reset after drawing, since drawCurrentPiece needs the index.
		_puzzlePiece = -1;
		return;
	}
	// Searches front to back, the reverse of the painting order, so the upper of two overlapping
	// pieces is picked. The click is moved into the piece's own coordinates: (80, 50) on a piece
	// at (72, 46) is tested as (8, 4).
	for (int j = 0; j < kPuzzlePieces; ++j) {
		const int i = _piecePriority[j];
		const PieceInfo &piece = _pieceInfo[i];
		Common::Point points[kPuzzleMaxPoints];
		for (int p = 0; p < piece.pointCount; ++p)
			points[p] = Common::Point(piece.points[p][0], piece.points[p][1]);
		if (hitTestPoly(points, piece.pointCount, Common::Point(mousePoint.x - piece.curX, mousePoint.y - piece.curY))) {
			_puzzlePiece = i;
			break;
		}
	}
	if (_puzzlePiece < 0)
		return;
	alterPiecePriority();
	_vm->_scene->draw();
	showPieces();
	PieceInfo &piece = _pieceInfo[_puzzlePiece];
	// The piece jumps so that its centre lies under the pointer, just as movePiece will place it.
	const int16 x = (int16)(mousePoint.x - piece.halfWidth), y = (int16)(mousePoint.y - piece.halfHeight);
	if (x != piece.curX || y != piece.curY) {
		piece.curX = x;
		piece.curY = y;
	}
	_vm->_interface->showStatusText(text(kPieceNames, kPieceNamesGerman, _puzzlePiece), -1);
}

// Moves the held piece to the front and shifts those before it back by one: 4, 7, 2, 9 with piece
// 2 in hand becomes 2, 4, 7, 9. The search starts at 1 because a piece at 0 is in front already.
void Puzzle::alterPiecePriority() {
	for (int i = 1; i < kPuzzlePieces; ++i) {
		if (_piecePriority[i] != _puzzlePiece)
			continue;
		for (int j = i - 1; j >= 0; --j)
			_piecePriority[j + 1] = _piecePriority[j];
		_piecePriority[0] = _puzzlePiece;
		break;
	}
}

// Inside the box the piece is kept within the borders, snapped and compared with its target.
// Elsewhere it loses its flags and slides home. kPieceMoved therefore marks a piece that lies in
// the box, which giveHint relies on.
void Puzzle::dropPiece(const Common::Point &point) {
	PieceInfo &piece = _pieceInfo[_puzzlePiece];
	const int width = piece.halfWidth * 2, height = piece.halfHeight * 2;
	if (point.x >= kBoxX && point.x < kBoxRight && point.y >= kBoxY && point.y <= kBoxBottom) {
		int x = MAX(point.x - piece.halfWidth, kBoxX);
		int y = MAX(point.y - piece.halfHeight, kBoxY);
		// The sprite's own size, which an odd one keeps.
		const SpriteSet *sprites = pieceSprites();
		const int spriteWidth = sprites && _puzzlePiece < sprites->count ? sprites->images[_puzzlePiece].width : width;
		const int spriteHeight = sprites && _puzzlePiece < sprites->count ? sprites->images[_puzzlePiece].height : height;
		if (x + spriteWidth > kBoxRight)
			x = kBoxRight - spriteWidth;
		if (y + spriteHeight > kBoxBottom)
			y = kBoxBottom - spriteHeight;
		// Rounds to the nearer multiple of 8 from the box corner; a tie goes left or up. For x =
		// 77 the candidates are 72 and 80, and 80 wins by 3 to 5; x = 76 is 4 from both and
		// becomes 72.
		const int x1 = ((x - kBoxX) & ~7) + kBoxX, x2 = x1 + 8;
		x = x2 - x < x - x1 ? x2 : x1;
		const int y1 = ((y - kBoxY) & ~7) + kBoxY, y2 = y1 + 8;
		y = y2 - y < y - y1 ? y2 : y1;
		if (x == piece.targetX && y == piece.targetY)
			piece.flags |= kPieceFits | kPieceMoved;
		else
			piece.flags = (byte)((piece.flags & ~kPieceFits) | kPieceMoved);
		piece.curX = (int16)x;
		piece.curY = (int16)y;
	} else {
		piece.flags &= ~(kPieceFits | kPieceMoved);
		slidePiece(piece.curX, piece.curY, kPieces[_puzzlePiece].originX, kPieces[_puzzlePiece].originY);
	}
	// Worked out afresh from the flags on each drop, so one piece that does not fit is enough to
	// keep the puzzle open.
	_solved = true;
	for (const PieceInfo &each : _pieceInfo)
		if (!(each.flags & kPieceFits))
			_solved = false;
	if (_solved)
		exitPuzzle();
}

// Animates the held piece between two corner positions and returns when it has arrived, so the
// click that caused it waits for the slide. The path runs through centres because movePiece takes
// the half sizes off again.
void Puzzle::slidePiece(int x1, int y1, int x2, int y2) {
	PieceInfo &piece = _pieceInfo[_puzzlePiece];
	Common::Point from(x1 + piece.halfWidth, y1 + piece.halfHeight), to(x2 + piece.halfWidth, y2 + piece.halfHeight);
	// The straight line between the two centres, one point a pixel.
	Common::Point path[kMaxSlidePoints];
	int count = 0;
	// Bresenham's line: dy is kept negative, so error weighs the two axes against each other and a
	// step may advance x, y or both. The path has one point more than the longer axis has pixels,
	// and the array's size caps it.
	const int dx = ABS(to.x - from.x), dy = -ABS(to.y - from.y);
	const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
	int error = dx + dy;
	Common::Point p = from;
	while (count < kMaxSlidePoints) {
		path[count++] = p;
		if (p == to)
			break;
		const int e2 = 2 * error;
		if (e2 >= dy) {
			error += dy;
			p.x = (int16)(p.x + sx);
		}
		if (e2 <= dx) {
			error += dx;
			p.y = (int16)(p.y + sy);
		}
	}
	if (count > 1) {
		// Shows about four frames whatever the distance: 41 points give a step of 10 and frames at
		// points 1, 11, 21 and 31. Point 0 is skipped because the piece is already there.
		const int step = MAX(count / 4, 1);
		_sliding = true;
		for (int i = 1; i < count; i += step) {
			_slidePoint = path[i];
			_vm->_render->drawScene();
			g_system->delayMillis(10);
		}
		_sliding = false;
	}
	// The frames need not hit the last point, so the exact end position is set here.
	piece.curX = (int16)x2;
	piece.curY = (int16)y2;
}

void Puzzle::setHintTimer(uint32 msec) {
	_hintTimeLeft = (int32)msec;
}

// Zero or less means the timer is stopped. It is zeroed before solicitHint runs, and that call
// sets a new time if its state wants another turn.
void Puzzle::tick(uint32 msec) {
	if (!_active || _hintTimeLeft <= 0)
		return;
	_hintTimeLeft -= (int32)msec;
	if (_hintTimeLeft > 0)
		return;
	_hintTimeLeft = 0;
	solicitHint();
}

void Puzzle::speak(const char *line, int voice) {
	_vm->_actor->setSpeechColor(kSpeechColour, kSpeechEdgeColour);
	_vm->_actor->speakPlain(_hintBox, &line, 1, voice, 0);
}

void Puzzle::solicitHint() {
	_hintTimeLeft = 0;
	Interface *panel = _vm->_interface;
	switch (_hintRqState) {
	case kRQSpeaking:
		// Checks every 50 ms whether the speech is over, then leaves a pause of 333 ms before the
		// next state.
		if (_vm->_actor->isSpeaking()) {
			setHintTimer(50);
		} else {
			_hintRqState = _hintNextRqState;
			setHintTimer(333);
		}
		break;
	case kRQNoHint: {
		// The offers are taken in turn, and after the fifth the index returns to 0.
		const int i = _hintOffer++;
		if (_hintOffer > 4)
			_hintOffer = 0;
		_hintGiver = kOfferPortraits[i];
		_hintSpeaker = _hintGiver - 9;
		panel->setRightPortrait(_hintGiver);
		panel->redraw();
		// Each line has three consecutive voice numbers, one per speaker. Offer 3 has portrait 10,
		// so speaker 1, and plays 3679 + 9 + 1 = 3689.
		speak(text(kOffers, kOffersGerman, i), 3679 + 3 * i + _hintSpeaker);
		clearHint();
		// Half of the time the objection is left out and the replies appear after 200 ms.
		if (_vm->_rnd.getRandomNumber(1)) {
			_hintRqState = kRQSakkaDenies;
			setHintTimer(200);
		} else {
			_hintRqState = kRQSpeaking;
			_hintNextRqState = kRQHintRequested;
			setHintTimer(50);
		}
		break;
	}
	case kRQHintRequested: {
		const int i = _vm->_rnd.getRandomNumber(2);
		speak(text(kObjections, kObjectionsGerman, i), 3709 + i);
		panel->setRightPortrait(kSakkaPortrait);
		_hintRqState = kRQSpeaking;
		_hintNextRqState = kRQHintRequestedStage2;
		setHintTimer(50);
		panel->clearReplies();
		panel->addReply(text(kOptions, kOptionsGerman, 1), 1, 0, 0);
		panel->addReply(text(kOptions, kOptionsGerman, 2), 2, 0, 0);
		panel->addReply(text(kOptions, kOptionsGerman, 0), 0, 0, 0);
		panel->showRepliesFromTop();
		break;
	}
	case kRQHintRequestedStage2:
		if (_vm->_rnd.getRandomNumber(1)) {
			const int i = _vm->_rnd.getRandomNumber(4);
			speak(text(kProtests, kProtestsGerman, i), 3694 + 3 * i + _hintSpeaker);
			panel->setRightPortrait(_hintGiver);
		}
		_hintRqState = kRQSakkaDenies;
		break;
	case kRQSakkaDenies:
		panel->clearReplies();
		panel->addReply(text(kOptions, kOptionsGerman, 1), 1, 0, 0);
		panel->addReply(text(kOptions, kOptionsGerman, 2), 2, 0, 0);
		panel->addReply(text(kOptions, kOptionsGerman, 0), 0, 0, 0);
		panel->showRepliesFromTop();
		setHintTimer(kHintPeriod);
		_hintRqState = kRQSkipEverything;
		break;
	default:
		break;
	}
}

void Puzzle::handleReply(int reply) {
	switch (reply) {
	case 0:
		exitPuzzle();
		break;
	case 1:
		giveHint();
		break;
	case 2:
		// Declining cuts the speech off and doubles the wait for the next offer from 30 to 60
		// seconds.
		_vm->_actor->stopSpeech();
		_hintRqState = kRQNoHint;
		setHintTimer(kQuietHintPeriod);
		clearHint();
		break;
	default:
		break;
	}
}

// Goes from general advice to naming a misplaced piece. _hintCount is the stage: 0 to 2 pick a
// fixed line, and from 3 on the pieces themselves are examined.
void Puzzle::giveHint() {
	Interface *panel = _vm->_interface;
	panel->clearReplies();
	_vm->_actor->stopSpeech();
	panel->setRightPortrait(_hintGiver);
	int fitting = 0;
	for (const PieceInfo &piece : _pieceInfo)
		fitting += (piece.flags & kPieceFits) ? 1 : 0;
	// Stages whose advice the player no longer needs are passed over. The tests build on each
	// other, so one call can go from 0 to 3: piece 12 and piece 14 fit, and at least four pieces
	// fit in total.
	if (_hintCount == 0 && ((_pieceInfo[1].flags & kPieceFits) || (_pieceInfo[12].flags & kPieceFits)))
		_hintCount = 1;
	if (_hintCount == 1 && (_pieceInfo[14].flags & kPieceFits))
		_hintCount = 2;
	if (_hintCount == 2 && fitting > 3)
		_hintCount = 3;
	if (_hintCount < 3) {
		speak(text(kHints, kHintsGerman, _hintCount), 3667 + 3 * _hintCount + _hintSpeaker);
	} else {
		int wrong = -1;
		// Runs from the back of the stacking order, so of several misplaced pieces in the box the
		// one picked up longest ago is named. Pieces outside the box lack kPieceMoved and are
		// passed over.
		for (int j = kPuzzlePieces - 1; j >= 0 && wrong < 0; --j) {
			const int i = _piecePriority[j];
			if ((_pieceInfo[i].flags & kPieceMoved) && !(_pieceInfo[i].flags & kPieceFits))
				wrong = i;
		}
		if (wrong >= 0) {
			if (_helpCount < 12)
				_helpCount++;
			// Built in a member rather than a local buffer, so the text outlives this call.
			snprintf(_pieceHint, sizeof(_pieceHint), text(kOptions, kOptionsGerman, 3),
				text(kPieceNames, kPieceNamesGerman, wrong));
			speak(_pieceHint, 3622 + 3 * wrong + _hintSpeaker);
		} else {
			speak(text(kHints, kHintsGerman, 3), 3676 + _hintSpeaker);
		}
	}
	_hintCount++;
	// Back to the first state, so a new offer follows when the 30 seconds set below have run out.
	_hintRqState = kRQNoHint;
	panel->addReply(text(kOptions, kOptionsGerman, 0), 0, 0, 0);
	panel->showRepliesFromTop();
	setHintTimer(kHintPeriod);
}

// Leaves the reply for doing the puzzle later as the sole choice, so the player can still get out
// while no hint is on offer, and blanks the status line.
void Puzzle::clearHint() {
	Interface *panel = _vm->_interface;
	panel->clearReplies();
	panel->addReply(text(kOptions, kOptionsGerman, 0), 0, 0, 0);
	panel->showRepliesFromTop();
	panel->showStatusText(" ", -1);
}

} // End of namespace Saga
