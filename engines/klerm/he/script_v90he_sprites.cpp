// The sub-opcode families of the HE 90 and later games that drive the
// sprites, the sprite groups and the video clips, by their HE 90 numbers;
// the HE 100 table maps its own numbers onto them. The engine's frame hooks
// of the sprite component and the movie player are here too.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/he/animation_he.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/logic_he.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The capacity of the class lists that scripts pass; getStackList is given it as the limit of the
// local arrays.
const int kClassArguments = 16;

// The feature of the later HE 98 releases, whose sprite range takes two
// operands.
const uint32 kTwoOperandRangeFeature = 0x4000;

// The video commands of the HE 90 numbering.
enum {
	// These equal the sub-opcodes that set them. videoOp stores one in the status field, and its
	// code 255 reads it back to decide what to run.
	kVideoLoad = 49,
	kVideoClose = 165
};

} // End of anonymous namespace

// The frame.

void KlermEngine_v90he::allocateArrays() {
	KlermEngine_v80he::allocateArrays();
	// There is one group for every four sprites, but at least 64: 128 sprites give 64 groups, 400
	// give 100.
	_sprite->allocTables(_numSprites, MAX(_numSprites / 4, 64));
}

int KlermEngine_v90he::runFrame(int delta) {
	_moviePlay->updateFrame();
	// The movie advances before the base class runs its frame and the sprite animations advance
	// after it. The wait is kept over that last step and returned unchanged.
	const int wait = KlermEngine_v80he::runFrame(delta);
	_sprite->updateAnimations();
	return wait;
}

void KlermEngine_v90he::processActors() {
	// The order of the steps below is the drawing order, back to front, so moving one changes what
	// covers what.
	restoreAuxRects();
	// Behind the actors the sprites of negative priority, in front of them
	// the others.
	_sprite->setRedrawFlags(false);
	_sprite->renderSprites(true);
	// Without actor drawing just this step is left out; both sprite passes still run.
	if (!_noActorDrawing)
		KlermEngine_v70he::processActors();
	// Cleared between the two sprite passes: the rear sprites and the actors are drawn with the
	// flag as the frame set it, the auxiliary queue and the front sprites with it off.
	_fullRedraw = false;
	postProcessAuxQueue();
	_sprite->setRedrawFlags(true);
	_sprite->renderSprites(false);
}

// Sprites.

bool KlermEngine_v90he::spriteInfoQuery(int code, bool he100) {
	// The first switch answers the codes with operands of their own and lets through those that
	// need a sprite number. The second switch then reads the property. A new code of the simple
	// kind needs an entry in both. Every known code pushes one result.
	Sprite &sp = *_sprite;
	switch (code) {
	case 45: {
		int classes[kClassArguments];
		int count = 0, type = 0;
		// The operands grow with the version: x, y and group at first, a type on top of them in HE
		// 98, and from HE 99 a class list on top of that. Popping the wrong set would shift every
		// operand below it.
		const bool withClasses = he100 || _game.heversion >= 99;
		if (withClasses)
			count = getStackList(classes, ARRAYSIZE(classes));
		if (withClasses || _game.heversion == 98)
			type = pop();
		const int group = pop();
		const int y = pop();
		const int x = pop();
		push(sp.findSprite(x, y, group, type, count, classes));
		return true;
	}
	case 125: {
		int classes[kClassArguments];
		// The list lies above the sprite number, so it is popped even when that number turns out
		// to be 0.
		const int count = getStackList(classes, ARRAYSIZE(classes));
		const int spriteId = pop();
		push(spriteId ? sp.getSpriteClass(spriteId, count, classes) : 0);
		return true;
	}
	case 42:
	case 139: {
		const int which = pop();
		const int spriteId = pop();
		int v = 0;
		if (spriteId && code == 139)
			v = sp.getSpriteGeneralProperty(spriteId, which);
		else if (spriteId) {
			// A selector outside 0 to 4 leaves the answer at 0.
			switch (which) {
			case 0:
				v = sp.getSpriteFlagXFlipped(spriteId);
				break;
			case 1:
				v = sp.getSpriteFlagYFlipped(spriteId);
				break;
			case 2:
				v = sp.getSpriteFlagActive(spriteId);
				break;
			case 3:
				v = sp.getSpriteFlagDrawToBackground(spriteId);
				break;
			case 4:
				v = sp.getSpriteFlagRemapPalette(spriteId);
				break;
			}
		}
		push(v);
		return true;
	}
	case 198:
		// This code has one more operand above the sprite number. It is dropped, and the shared
		// path below pops the number itself.
		pop();
		break;
	case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 43:
	case 52: case 62: case 63: case 68: case 82: case 86: case 92: case 97: case 98: case 124: case 140:
		break;
	default:
		return false;
	}
	// Reached for known codes only, so an unknown one leaves the stack as it was.
	const int spriteId = pop();
	int32 a = 0, b = 0;
	int v = 0;
	if (!spriteId) {
		// Sprite 0 has no record: 0, but 1 for the two whose games divide
		// by it.
		push(code == 68 || code == 97 ? 1 : 0);
		return true;
	}
	switch (code) {
	case 30:
	case 31:
		// The position, size and step calls fill both values at once; the code then picks the
		// first or the second.
		sp.getSpritePosition(spriteId, a, b);
		v = code == 30 ? a : b;
		break;
	case 32:
	case 33:
		sp.getSpriteImageDim(spriteId, a, b);
		v = code == 32 ? a : b;
		break;
	case 34:
	case 35:
		sp.getSpriteStep(spriteId, a, b);
		v = code == 34 ? a : b;
		break;
	case 36:
		v = sp.getSpriteImageStateCount(spriteId);
		break;
	case 37:
		v = sp.getSpriteGroup(spriteId);
		break;
	case 38:
		v = sp.getSpriteDisplayX(spriteId);
		break;
	case 39:
		v = sp.getSpriteDisplayY(spriteId);
		break;
	case 43:
		v = sp.getSpritePriority(spriteId);
		break;
	case 52:
		v = sp.getSpriteImageState(spriteId);
		break;
	case 62:
		v = sp.getSpriteSourceImage(spriteId);
		break;
	case 63:
		v = sp.getSpriteImage(spriteId);
		break;
	case 68:
		v = sp.getSpriteFlagEraseType(spriteId);
		break;
	case 82:
		v = sp.getSpriteFlagAutoAnimate(spriteId);
		break;
	case 86:
		v = sp.getSpritePalette(spriteId);
		break;
	case 92:
		v = sp.getSpriteZoom(spriteId);
		break;
	case 97:
		v = sp.getSpriteAnimSpeed(spriteId);
		break;
	case 98:
		v = sp.getSpriteShadow(spriteId);
		break;
	case 124:
		v = sp.getSpriteFlagUpdateType(spriteId);
		break;
	case 140:
		v = sp.getSpriteMaskImage(spriteId);
		break;
	case 198:
		v = sp.getSpriteUserValue(spriteId);
		break;
	}
	push(v);
	return true;
}

void KlermEngine_v90he::o90_getSpriteInfo() {
	const int code = fetchScriptByte();
	if (!spriteInfoQuery(code, false))
		error("o90_getSpriteInfo: Unknown case %d", (code - 30) & 0xFF);
}

bool KlermEngine_v90he::spriteInfoOp(int code, bool he100) {
	// Code 57 selects a range of sprites that stays selected for later calls. Most other codes pop
	// their operands once and then apply them to every sprite of that range.
	Sprite &sp = *_sprite;
	int args[2] = {0, 0};
	int n;
	switch (code) {
	case 57:
		if (he100 || (_game.features & kTwoOperandRangeFeature) || _game.heversion > 98) {
			_curSpriteLast = pop();
			_curSpriteFirst = pop();
			// The ends may come in either order: 7 and 3 select sprites 3 to 7. The loops below
			// need the lower one first.
			if (_curSpriteLast < _curSpriteFirst)
				SWAP(_curSpriteFirst, _curSpriteLast);
		} else {
			// The older form names one sprite, held as a range of length one.
			_curSpriteFirst = _curSpriteLast = pop();
		}
		return true;
	case 125: {
		int classes[kClassArguments];
		const int count = getStackList(classes, ARRAYSIZE(classes));
		// Tested after the list is off the stack, so an empty selection still uses up its
		// operands.
		if (!_curSpriteFirst || !_curSpriteLast)
			return true;
		// The list is worked from its last element to its first, and the order matters when it
		// holds a 0. With elements 5 and 0, the reset comes first and class 5 is handled after it;
		// with 0 and 5, the reset comes last.
		for (int c = count - 1; c >= 0; c--) {
			for (int i = MAX(_curSpriteFirst, 1); i <= _curSpriteLast; i++) {
				// The low seven bits are the class and bit 0x80 is the new state: 0x85 passes
				// class 5 with 1, plain 5 passes class 5 with 0. A whole value of 0 resets
				// instead.
				if (classes[c] == 0)
					sp.setSpriteResetClass(i);
				else
					sp.setSpriteSetClass(i, classes[c] & 0x7F, (classes[c] & 0x80) ? 1 : 0);
			}
		}
		return true;
	}
	case 158:
		// Works on the sprite tables as a whole, whatever range is selected.
		sp.resetTables(true);
		return true;
	case 217:
		n = 0;
		break;
	case 34: case 35: case 37: case 43: case 52: case 53: case 62: case 63: case 68: case 82: case 86: case 92:
	case 97: case 98: case 124: case 140:
		n = 1;
		break;
	case 42: case 44: case 65: case 77: case 139: case 198:
		n = 2;
		break;
	default:
		return false;
	}
	// Popped once, before the loop, as the same values serve every sprite of the range. args[0] is
	// the operand pushed first.
	for (int i = n - 1; i >= 0; i--)
		args[i] = pop();
	// Sprite 0 means no sprite and is stepped over. If the range is 0 to 0 the loop does not run,
	// though the operands are gone from the stack.
	for (int i = MAX(_curSpriteFirst, 1); i <= _curSpriteLast; i++) {
		int32 dx, dy;
		switch (code) {
		case 34:
		case 35:
			// The step is set as a pair, so the other half is read first and written back. With a
			// step of 3, 4, code 34 and operand 7 give 7, 4.
			sp.getSpriteStep(i, dx, dy);
			sp.setSpriteStep(i, code == 34 ? args[0] : dx, code == 35 ? args[0] : dy);
			break;
		case 37:
			sp.setSpriteGroup(i, args[0]);
			break;
		case 42:
			// The second operand picks the flag and the first is its value. Selectors other than 0
			// to 4 change nothing.
			switch (args[1]) {
			case 0:
				sp.setSpriteFlagXFlipped(i, args[0]);
				break;
			case 1:
				sp.setSpriteFlagYFlipped(i, args[0]);
				break;
			case 2:
				sp.setSpriteFlagActive(i, args[0]);
				break;
			case 3:
				sp.setSpriteFlagDrawToBackground(i, args[0]);
				break;
			case 4:
				sp.setSpriteFlagRemapPalette(i, args[0]);
				break;
			}
			break;
		case 43:
			sp.setSpritePriority(i, args[0]);
			break;
		case 44:
			sp.moveSprite(i, args[0], args[1]);
			break;
		case 52:
			sp.setSpriteImageState(i, args[0]);
			break;
		case 53:
			sp.setSpriteAngle(i, args[0]);
			break;
		case 62:
			sp.setSpriteSourceImage(i, args[0]);
			break;
		case 63:
			sp.setSpriteImage(i, args[0]);
			break;
		case 65:
			sp.setSpritePosition(i, args[0], args[1]);
			break;
		case 68:
			sp.setSpriteFlagEraseType(i, args[0]);
			break;
		case 77:
			sp.setSpriteStep(i, args[0], args[1]);
			break;
		case 82:
			sp.setSpriteFlagAutoAnimate(i, args[0]);
			break;
		case 86:
			sp.setSpritePalette(i, args[0]);
			break;
		case 92:
			sp.setSpriteZoom(i, args[0]);
			break;
		case 97:
			sp.setSpriteAnimSpeed(i, args[0]);
			break;
		case 98:
			sp.setSpriteShadow(i, args[0]);
			break;
		case 124:
			sp.setSpriteFlagUpdateType(i, args[0]);
			break;
		case 139:
			sp.setSpriteGeneralProperty(i, args[0], args[1]);
			break;
		case 140:
			sp.setSpriteMaskImage(i, args[0]);
			break;
		case 198:
			sp.setSpriteUserValue(i, args[0], args[1]);
			break;
		case 217:
			sp.resetSprite(i);
			break;
		}
	}
	return true;
}

void KlermEngine_v90he::o90_setSpriteInfo() {
	const int code = fetchScriptByte();
	if (!spriteInfoOp(code, false))
		error("o90_setSpriteInfo: Unknown case %d", (code - 34) & 0xFF);
}

// Groups.

bool KlermEngine_v90he::groupInfoQuery(int code) {
	// Group 0 stands for no group: its operands are popped as usual and the answer is 0, without a
	// call into the sprite tables.
	Sprite &sp = *_sprite;
	switch (code) {
	case 8: {
		const int group = pop();
		push(group ? getGroupSpriteArray(group) : 0);
		break;
	}
	case 30:
	case 31: {
		const int group = pop();
		// The zeros are the answer for group 0, for which the call below is left out.
		int32 x = 0, y = 0;
		if (group)
			sp.getGroupPosition(group, x, y);
		push(code == 30 ? x : y);
		break;
	}
	case 42: {
		const int which = pop();
		const int group = pop();
		int v = 0;
		if (group) {
			switch (which) {
			case 0:
				v = sp.getGroupXMul(group);
				break;
			case 1:
				v = sp.getGroupXDiv(group);
				break;
			case 2:
				v = sp.getGroupYMul(group);
				break;
			case 3:
				v = sp.getGroupYDiv(group);
				break;
			}
		}
		push(v);
		break;
	}
	case 43: {
		const int group = pop();
		push(group ? sp.getGroupPriority(group) : 0);
		break;
	}
	case 63: {
		const int group = pop();
		push(group ? sp.getGroupDstResNum(group) : 0);
		break;
	}
	case 139:
		pop();
		pop();
		push(0);
		break;
	default:
		return false;
	}
	return true;
}

int KlermEngine_v90he::getGroupSpriteArray(int group) {
	// Builds an array for the script with the number of members in element 0 and the members after
	// it, highest sprite first. If sprites 3 and 8 belong to the group, it holds 2, 8, 3.
	checkRange(1, group, _sprite->numGroups(), "sprite group");
	// Sprite n is never walked, as the frame passes leave it out.
	const int last = _sprite->numSprites() - 1;
	// A first walk counts the members, because the array needs its size before it can be filled.
	int count = 0;
	for (int i = last; i >= 1; i--)
		count += _sprite->getSpriteGroup(i) == group;
	// An empty group gives 0 instead of an array, and variable 0 is left alone.
	if (!count)
		return 0;
	writeVar(0, 0);
	// The last index is count, not count - 1, as element 0 holds the count itself.
	defineArray(0, kHEDwordArray, 0, 0, 0, count);
	writeArray(0, 0, 0, count);
	// This walk must test the same sprites as the counting one, or k would not end at the last
	// element.
	int k = 1;
	for (int i = last; i >= 1; i--)
		if (_sprite->getSpriteGroup(i) == group)
			writeArray(0, 0, k++, i);
	return readVar(0);
}

void KlermEngine_v90he::o90_getSpriteGroupInfo() {
	const int code = fetchScriptByte();
	if (!groupInfoQuery(code))
		error("o90_getSpriteGroupInfo: Unknown case %d", code);
}

bool KlermEngine_v90he::groupInfoOp(int code, const char *handler, int membersCode, int scaleCode) {
	Sprite &sp = *_sprite;
	// Operations act on the group that an earlier code 57 selected. With group 0 they still pop
	// their operands, so the script's stack stays level, but change nothing.
	const int g = _curSpriteGroup;
	switch (code) {
	case 37: {
		// The selector lies on top and decides how many operands are below it: two for 1, none for
		// 5, one for the other known values.
		const int selector = pop();
		int a = 0, b = 0;
		switch (selector) {
		case 1:
			b = pop();
			a = pop();
			if (g)
				sp.moveGroupMembers(g, a, b);
			break;
		case 5:
			if (g)
				sp.resetGroupMembers(g);
			break;
		case 2: case 3: case 4: case 6: case 7: case 8:
			// Popped before the group is tested, so that the operand is gone in either case.
			a = pop();
			if (!g)
				break;
			if (selector == 2)
				sp.setGroupMembersPriority(g, a);
			else if (selector == 3)
				sp.setGroupMembersGroup(g, a);
			else if (selector == 4)
				sp.setGroupMembersUpdateType(g, a);
			else if (selector == 6)
				sp.setGroupMembersAnimSpeed(g, a);
			else if (selector == 7)
				sp.setGroupMembersAutoAnimFlag(g, a);
			else
				sp.setGroupMembersShadow(g, a);
			break;
		default:
			error("%s subOp %d: Unknown case %d", handler, membersCode, membersCode);
		}
		break;
	}
	case 42: {
		const int which = pop();
		const int value = pop();
		// A selector outside 0 to 3 stops the game even when no group is selected, as this test
		// comes before the one for the group.
		if (which < 0 || which > 3)
			error("%s subOp %d: Unknown case %d", handler, scaleCode, scaleCode);
		if (!g)
			break;
		if (which == 0)
			sp.setGroupXMul(g, value);
		else if (which == 1)
			sp.setGroupXDiv(g, value);
		else if (which == 2)
			sp.setGroupYMul(g, value);
		else
			sp.setGroupYDiv(g, value);
		break;
	}
	case 43: {
		const int v = pop();
		if (g)
			sp.setGroupPriority(g, v);
		break;
	}
	case 44: {
		const int dy = pop();
		const int dx = pop();
		if (g)
			sp.moveGroup(g, dx, dy);
		break;
	}
	case 57:
		// Takes effect from the next call on; g still holds the group selected before.
		_curSpriteGroup = pop();
		break;
	case 63: {
		const int v = pop();
		if (g)
			sp.setGroupDstResNum(g, v);
		break;
	}
	case 65: {
		const int y = pop();
		const int x = pop();
		if (g)
			sp.setGroupPosition(g, x, y);
		break;
	}
	case 67: {
		// The initialisers run from left to right, which gives the reverse of the push order;
		// setGroupBounds then takes them as left, top, right, bottom.
		const int bottom = pop(), right = pop(), top = pop(), left = pop();
		if (g)
			sp.setGroupBounds(g, left, top, right, bottom);
		break;
	}
	case 93:
		if (g)
			sp.resetGroupBounds(g);
		break;
	case 217:
		if (g)
			sp.resetGroup(g);
		break;
	default:
		return false;
	}
	return true;
}

void KlermEngine_v90he::o90_setSpriteGroupInfo() {
	const int code = fetchScriptByte();
	// The two numbers are the codes 37 and 42 counted from 37, as in the message below: 0 and 5.
	// groupInfoOp uses them in its own errors.
	if (!groupInfoOp(code, "o90_setSpriteGroupInfo", 0, 5))
		error("o90_setSpriteGroupInfo: Unknown case %d", (code - 37) & 0xFF);
}

// Video.

bool KlermEngine_v90he::videoOp(int code, bool he100) {
	// The codes collect a request in _videoParams, and code 255 carries it out. Loading and
	// closing are therefore not done when they are named; they just set the status.
	VideoParameters &v = _videoParams;
	switch (code) {
	case 57:
		memset(v.filename, 0, sizeof(v.filename));
		pop();
		break;
	case 49:
		popScriptString(v.filename, sizeof(v.filename));
		v.status = kVideoLoad;
		break;
	case 54:
		v.flags |= pop();
		// Bits are added to those already there, including the one that code 63 sets for an image
		// target.
		break;
	case 63:
		v.number = pop();
		// A number other than 0 asks for playing into that image, so the matching flag goes with
		// it.
		if (v.number)
			v.flags |= MoviePlayer::kToImage;
		break;
	case 165:
		v.status = kVideoClose;
		break;
	case 255:
		if (v.status == kVideoLoad) {
			if (v.flags == 0)
				v.flags = 4;
			byte name[sizeof(v.filename)];
			// convertFilePath gets a copy, which leaves the stored name as the script gave it. The
			// zero in the last byte ends the string even if the name fills the buffer.
			memcpy(name, v.filename, sizeof(name));
			name[sizeof(name) - 1] = 0;
			// The clip name starts where the path's prefix (".\\" or a
			// drive and folders) ends: the player takes bare names only.
			const int offset = convertFilePath(name, sizeof(name));
			// The HE 100 games pass the image number only if the image flag stands alone; the
			// earlier ones pass it whenever that bit is set. With a second bit set, HE 90 hands
			// over the number and HE 100 hands over 0.
			const bool toImage = he100 ? v.flags == MoviePlayer::kToImage : (v.flags & MoviePlayer::kToImage) != 0;
			// The script learns the outcome of the load from global variable 119.
			setGlobalVariable(119, _moviePlay->load((const char *)name + offset, v.flags, toImage ? v.number : 0));
		} else if (v.status == kVideoClose) {
			_moviePlay->closeFile();
		}
		break;
	default:
		return false;
	}
	return true;
}

void KlermEngine_v90he::o90_videoOps() {
	const int code = fetchScriptByte();
	if (!videoOp(code, false))
		error("o90_videoOps: unhandled case %d", code - 49);
}

bool KlermEngine_v90he::videoQuery(int code, const char *stub) {
	switch (code) {
	case 32:
		// The operand is dropped here and in the next four queries: there is one movie player, and
		// it answers for itself.
		pop();
		push(_moviePlay->getWidth());
		break;
	case 33:
		pop();
		push(_moviePlay->getHeight());
		break;
	case 36:
		pop();
		push(_moviePlay->getFrameCount());
		break;
	case 52:
		pop();
		push(_moviePlay->getCurFrame());
		break;
	case 63:
		pop();
		push(_moviePlay->getImageNum());
		break;
	case 139: {
		const int b = pop();
		const int a = pop();
		// stub is used as the format string, so a caller's text must hold exactly two integer
		// conversions, for a and b in that order.
		debug(0, stub, a, b);
		push(0);
		break;
	}
	default:
		return false;
	}
	return true;
}

void KlermEngine_v90he::o90_getVideoData() {
	const int code = fetchScriptByte();
	if (!videoQuery(code, "o90_getVideoData: subOp 107 stub (%d, %d)"))
		error("o90_getVideoData: unhandled case %d", (code - 32) & 0xFF);
}

// The sprite tests of the overlap opcode: list A and list B name a sprite
// and may move it by dx, dy; types 7 and 9 take a rectangle as A.
int KlermEngine_v90he::spriteOverlap(int type, const int *a, int n1, const int *b, int n2) {
	// From type 8 on the bounds are asked for with the group taken into account; the lower types
	// ask without it.
	const bool useGroup = type >= 8;
	Common::Rect rb;
	_sprite->getSpriteBounds(b[0], useGroup, rb);
	// Inverted bounds overlap nothing. This returns before A is looked at, so a bad rectangle in A
	// is not reported then.
	if (rb.right < rb.left || rb.bottom < rb.top)
		return 0;
	// A list of three elements carries a shift after the sprite number; with any other length the
	// bounds stay where they are.
	if (n2 == 3)
		rb.translate((int16)b[1], (int16)b[2]);
	Common::Rect ra;
	if (type == 7 || type == 9) {
		// The four elements are left, top, right, bottom. An inverted rectangle is a script error
		// and stops the game, unlike inverted sprite bounds in B.
		if (a[2] < a[0] || a[3] < a[1])
			error("Assertion failed isValidRect() (%s, %d)", __FILE__, __LINE__);
		ra = Common::Rect((int16)a[0], (int16)a[1], (int16)a[2], (int16)a[3]);
	} else {
		_sprite->getSpriteBounds(a[0], useGroup, ra);
		if (n1 == 3)
			ra.translate((int16)a[1], (int16)a[2]);
	}
	// The comparisons are strict, so rectangles that merely touch do not overlap: 0 to 10 and 10
	// to 20 fail because 10 is not below 10.
	return ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom;
}

// The game's logic module, from the kernel functions.
int KlermEngine_v90he::logicDispatch(const int *args, int count) {
	if (!_logicHE)
		error("The kernel function of the logic module needs HE 98 or later");
	int32 values[32];
	// The first two arguments are not values for the module. With a count of 5, n is 3 and args[2]
	// to args[4] are copied; a count below 2 gives 0, not a negative number.
	const int n = MAX(count - 2, 0);
	for (int i = 0; i < n && i < (int)ARRAYSIZE(values); i++)
		values[i] = args[i + 2];
	return _logicHE->dispatch(args[1], n, values);
}

} // End of namespace Klerm
