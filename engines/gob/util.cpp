/*
 * Keeps the engine's timing, input and small helpers working to one game speed. processInput
 * drains the platform's events into a key ring buffer and a mouse button mask, and sets the global
 * speed factor by which getTime multiplies the clock and delay divides its sleeps. longDelay goes
 * on polling input while it waits, which is how a quit request can end it early. setFrameRate
 * starts the frame timing that waitEndFrame then keeps up, telling the video player how late each
 * frame was. The string and list helpers are static and work only on what they are given.
 */
#include "engines/gob/util.h"

#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/imd.h"
#include "engines/gob/sound.h"
#include "engines/gob/gob.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

// Platform key characters and the PC scan code plus character the scripts
// compare with. F5 answers as Escape: the games use it to open their menu.
const struct {
	// The high byte of the translated value is the scan code and the low byte the character:
	// 0x1C0D is scan code 0x1C with character 13. Keys without a character, such as the arrows,
	// have a low byte of 0.
	int16 from;
	int16 to;
} kKeyTranslations[] = {
	{ 8, 0x0E08 },    // backspace
	{ 32, 0x3920 },   // space
	{ 13, 0x1C0D },   // return
	{ 27, 0x011B },   // escape
	{ 127, 0x5300 },  // delete
	{ 273, 0x4800 },  // up
	{ 274, 0x5000 },  // down
	{ 275, 0x4D00 },  // right
	{ 276, 0x4B00 },  // left
	{ 315, 0x3B00 },  // F1
	{ 316, 0x3C00 },  // F2
	{ 317, 0x3D00 },  // F3
	{ 318, 0x3E00 },  // F4
	{ 319, 0x011B },  // F5
	{ 320, 0x4000 },  // F6
	{ 321, 0x4100 },  // F7
	{ 322, 0x4200 },  // F8
	{ 323, 0x4300 },  // F9
	{ 324, 0x4400 }   // F10
};

enum {
	kFastModeKey1 = 'f',
	kFastModeKey2 = 'g',
	kMaxFrameMillis = 1000,
	kLongDelayStep = 15,
	kBeepMillis = 50,
	kReleasePollMillis = 10,
	kScreenHeight = 200
};

// What prepareStr makes of codes 32 to 255 before comparing answers: the
// accented letters of the PC code page lose their accents, upper case
// becomes lower case, "/" becomes ":", everything else a space.
char preparedChar(byte c) {
	if (c >= 'a' && c <= 'z')
		return (char)c;
	if (c >= 'A' && c <= 'Z')
		return (char)(c - 'A' + 'a');
	if (c >= '0' && c <= '9')
		return (char)c;
	// strchr also finds the terminating zero of its string, so the second test keeps a zero byte
	// from matching.
	if (strchr("'+-:<=>", c) && c)
		return (char)c;
	if (c == '/')
		return ':';
	static const struct {
		byte first;
		byte last;
		char to;
	} accents[] = {
		{ 129, 129, 'u' }, { 130, 130, 'e' }, { 131, 134, 'a' }, { 135, 135, 'c' }, { 136, 138, 'e' },
		{ 139, 141, 'i' }, { 147, 149, 'o' }, { 150, 151, 'u' }, { 160, 160, 'a' }, { 161, 161, 'i' },
		{ 162, 162, 'o' }, { 163, 163, 'u' }, { 164, 164, 'n' }
	};
	for (size_t i = 0; i < ARRAYSIZE(accents); i++)
		if (c >= accents[i].first && c <= accents[i].last)
			return accents[i].to;
	return ' ';
}

} // End of anonymous namespace

Util::Util(GobEngine *vm)
	: _mouseButtons(0), _keyBufHead(0), _keyBufTail(0), _fastMode(0), _vm(vm) {
	memset(_keyBuffer, 0, sizeof(_keyBuffer));
}

// Script time, not real time: at speed factor 3, one real second counts as 3000 milliseconds.
uint32 Util::getTime() {
	return g_system->getMillis() * _vm->_global->_speedFactor;
}

// Undoes the scaling of getTime: 15 script milliseconds at speed factor 3 are a real sleep of 5.
// The division rounds down, so a very short delay can become 0.
void Util::delay(uint16 msecs) {
	g_system->delayMillis(msecs / _vm->_global->_speedFactor);
}

void Util::longDelay(uint16 msecs) {
	const uint32 start = g_system->getMillis() * _vm->_global->_speedFactor;
	// The body runs at least once, so even a delay of 0 shows the screen and polls input.
	do {
		_vm->_video->waitRetrace();
		processInput();
		delay(kLongDelayStep);
	} while (!_vm->_quitRequested && g_system->getMillis() * _vm->_global->_speedFactor < msecs + start);
}

// Does nothing while there is no video player.
void Util::setLateness(int32 lateness) {
	if (ImdPlayer *imd = _vm->_imdPlayer)
		imd->_lateness = lateness;
}

void Util::setFrameRate(int16 rate) {
	if (rate == 0)
		rate = 1;
	// Whole milliseconds: a rate of 12 gives 83 a frame. The start time and lateness are reset
	// with it, so the first frame is not measured against the old rate.
	_vm->_global->_frameDuration = 1000 / rate;
	_vm->_global->_frameStartTime = getTime();
	setLateness(0);
}

void Util::waitEndFrame() {
	_vm->_video->waitRetrace();
	const uint32 elapsed = getTime() - _vm->_global->_frameStartTime;
	// After a long pause, or a jump of the scaled clock when the speed factor changes, the frame
	// counts as on time instead of passing on a huge lateness.
	if (elapsed > kMaxFrameMillis) {
		setLateness(0);
		_vm->_global->_frameStartTime = getTime();
		return;
	}
	const int32 toWait = _vm->_global->_frameDuration - (int32)elapsed;
	if (toWait > 0)
		delay((uint16)toWait);
	_vm->_global->_frameStartTime = getTime();
	// elapsed was taken before the sleep, so a frame done early reports a negative lateness: 50 ms
	// of work in an 83 ms frame gives -33, and 100 ms gives 17.
	setLateness((int32)elapsed - _vm->_global->_frameDuration);
}

int16 Util::getRandom(int16 max) {
	// A script asking for a number below 0 gets 0: the range has no
	// numbers. A range of one number still takes its draw, so the numbers
	// after it come out as the game's sequence has them.
	if (max <= 0)
		return 0;
	return (int16)_vm->_rnd.getRandomNumber(max - 1);
}

void Util::beep(int16 freq) {
	if (_vm->_global->_soundFlags == 0)
		return;
	_vm->_snd->speakerOn(freq, kBeepMillis);
}

void Util::processInput(bool scroll) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	bool moved = false;
	int16 x = 0, y = 0;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown:
			// The modifiers have to be exactly Ctrl. Such key presses are used up here and do not
			// reach the key buffer, whichever key it was.
			if (event.kbd.flags == Common::KBD_CTRL) {
				if (event.kbd.keycode == kFastModeKey1)
					_fastMode ^= 1;
				else if (event.kbd.keycode == kFastModeKey2)
					_fastMode ^= 2;
				break;
			}
			addKeyToBuffer((int16)event.kbd.ascii);
			break;
		case Common::kEventMouseMove:
			// Only the last position of the batch is kept, so scrolling happens at most once per
			// call.
			moved = true;
			x = (int16)event.mouse.x;
			y = (int16)event.mouse.y;
			break;
		case Common::kEventLeftButtonDown:
			_mouseButtons |= 1;
			break;
		case Common::kEventRightButtonDown:
			_mouseButtons |= 2;
			break;
		case Common::kEventLeftButtonUp:
			_mouseButtons &= ~1;
			break;
		case Common::kEventRightButtonUp:
			_mouseButtons &= ~2;
			break;
		case Common::kEventQuit:
			_vm->_quitRequested = true;
			break;
		default:
			break;
		}
	}
	// The two toggles form a number from 0 to 3: none gives speed 1, the first 2, the second 3,
	// and both together would give 4 but are capped at 3.
	_vm->_global->_speedFactor = (byte)MIN<int>(_fastMode + 1, kMaxSpeedFactor);

	if (scroll && moved) {
		const int16 bottom = _vm->_video->_bottomHeight;
		// The pointer is held above the bottom strip: with a strip 40 rows high, a y of 165
		// becomes 159.
		if (y >= kScreenHeight - bottom) {
			y = kScreenHeight - bottom - 1;
			setMousePos(x, y);
		}
		_vm->_game->scrollToMouse(x, y);
	}
}

void Util::initInput() {
	_mouseButtons = 0;
	_keyBufHead = 0;
	_keyBufTail = 0;
}

// Polls first, so that key presses still waiting in the platform's queue are thrown away too.
// Mouse buttons and quit requests found on the way still take effect.
void Util::clearKeyBuf() {
	processInput();
	_keyBufHead = _keyBufTail = 0;
}

bool Util::keyBufferEmpty() const {
	return _keyBufHead == _keyBufTail;
}

// Head is the next slot to write and tail the next to read. One slot stays free so that a full
// buffer differs from an empty one: 16 slots hold 15 keys, and a further key is dropped.
void Util::addKeyToBuffer(int16 key) {
	if ((_keyBufHead + 1) % kKeyBufferSize == _keyBufTail) {
		warning("key buffer overflow");
		return;
	}
	_keyBuffer[_keyBufHead] = key;
	_keyBufHead = (_keyBufHead + 1) % kKeyBufferSize;
}

bool Util::getKeyFromBuffer(int16 &key) {
	if (keyBufferEmpty())
		return false;
	key = _keyBuffer[_keyBufTail];
	_keyBufTail = (_keyBufTail + 1) % kKeyBufferSize;
	return true;
}

// The table goes first, so a space becomes 0x3920 although 32 is also in the plain range below.
// Other plain characters pass unchanged, and the rest become 0.
int16 Util::translateKey(int16 key) {
	for (size_t i = 0; i < ARRAYSIZE(kKeyTranslations); i++)
		if (kKeyTranslations[i].from == key)
			return kKeyTranslations[i].to;
	if (key >= 32 && key < 128)
		return key;
	return 0;
}

// 0 means either no key or one without a translation; the latter has been taken out of the buffer
// all the same.
int16 Util::checkKey() {
	int16 key;
	if (!getKeyFromBuffer(key))
		return 0;
	return translateKey(key);
}

// Adds the scroll position, so the result is a place on the surface, whereas setMousePos takes
// screen coordinates. pButtons may be null, the other two may not.
void Util::getMouseState(int16 *pX, int16 *pY, int16 *pButtons) {
	const Common::Point pos = g_system->getEventManager()->getMousePos();
	*pX = (int16)(pos.x + _vm->_video->_scrollX);
	*pY = (int16)(pos.y + _vm->_video->_scrollY);
	if (pButtons)
		*pButtons = _mouseButtons;
}

void Util::setMousePos(int16 x, int16 y) {
	g_system->warpMouse(x, y);
}

void Util::setScrollOffset(int16 x, int16 y) {
	processInput();
	// A negative offset stands for the drawing component's scroll position.
	_vm->_video->_scrollX = x >= 0 ? x : _vm->_draw->_viewScrollX;
	_vm->_video->_scrollY = y >= 0 ? y : _vm->_draw->_viewScrollY;
	_vm->_video->waitRetrace();
}

void Util::waitMouseRelease(char drawMouse) {
	int16 buttons = 0;
	do {
		int16 x, y;
		_vm->_game->checkKeys(&x, &y, &buttons, drawMouse);
		if (drawMouse)
			_vm->_draw->animateCursor(2);
		delay(kReleasePollMillis);
	} while (buttons != 0 && !_vm->_quitRequested);
}

void Util::forgetMouseButtons(bool onlyIfUnchanged) {
	// A reference, so clearing it below changes the game's own copy. With onlyIfUnchanged, a press
	// or release the game's copy does not show yet is kept.
	int16 &scriptButtons = _vm->_game->_buttonState;
	if (!onlyIfUnchanged || scriptButtons == _mouseButtons) {
		scriptButtons = 0;
		_mouseButtons = 0;
	}
}

void Util::clearPalette() {
	_vm->validateVideoMode(_vm->_global->_videoMode);
	// This branch goes straight to the system and leaves the global colour tables alone;
	// setPaletteEntry below updates them as well.
	if (_vm->_global->_setAllPalette) {
		byte black[256 * 4];
		memset(black, 0, sizeof(black));
		g_system->setPalette(black, 0, 256);
		return;
	}
	for (int16 i = 0; i < 16; i++)
		_vm->_video->setPaletteEntry(i, 0, 0, 0, 0, _vm->_global->_videoMode);
}

// The file's buffer passes to fromLetFile, which frees it on failure or leaves it to the font, so
// it must not be freed here.
Font *Util::loadFont(const char *path) {
	const int32 size = _vm->_dataIO->getDataSize(path);
	byte *data = _vm->_dataIO->getData(path);
	return Font::fromLetFile(data, size > 0 ? (uint32)size : 0, path);
}

void Util::freeFont(Font *font) {
	delete font;
}

void Util::insertStr(const char *str1, char *str2, int16 pos) {
	const int len1 = (int)strlen(str1);
	const int len2 = (int)strlen(str2);
	const int at = pos < 0 ? 0 : MIN<int>(pos, len2);
	// The tail moves with its terminating zero, hence the + 1, and before the copy that would
	// overwrite it: "XY" put into "abcd" at 1 gives "aXYbcd".
	memmove(str2 + at + len1, str2 + at, len2 - at + 1);
	memcpy(str2 + at, str1, len1);
}

void Util::cutFromStr(char *str, int16 from, int16 cutlen) {
	const int len = (int)strlen(str);
	if (from < 0 || from >= len || cutlen < 0)
		return;
	// A cut reaching past the end just shortens the string. Otherwise the rest closes the gap: 3
	// characters cut from "abcdef" at 2 leave "abf".
	if (from + cutlen > len) {
		str[from] = 0;
		return;
	}
	memmove(str + from, str + from + cutlen, len - from - cutlen + 1);
}

void Util::replaceChar(char *str, char c1, char c2) {
	for (; *str; str++)
		if (*str == c1)
			*str = c2;
}

void Util::prepareStr(char *str) {
	for (char *c = str; *c; c++)
		if ((byte)*c >= 32)
			*c = preparedChar((byte)*c);
	// Leading and trailing spaces go; every inner run becomes one space.
	char *out = str;
	// A space is only remembered here and written before the next other character, so trailing
	// ones vanish: "  Ab  /c " ends as "ab :c". out never overtakes in, which lets both share the
	// string.
	bool space = false;
	for (const char *in = str; *in; in++) {
		if (*in == ' ') {
			space = out != str;
			continue;
		}
		if (space)
			*out++ = ' ';
		space = false;
		*out++ = *in;
	}
	*out = 0;
}

void Util::listInsertFront(List *list, void *data) {
	ListNode *node = new ListNode();
	node->pData = data;
	node->pNext = list->pHead;
	if (list->pHead)
		list->pHead->pPrev = node;
	else
		list->pTail = node;
	list->pHead = node;
}

void Util::listInsertBack(List *list, void *data) {
	if (!list->pHead) {
		listInsertFront(list, data);
		return;
	}
	if (!list->pTail) {
		warning("Util::listInsertBack(): Broken list");
		list->pTail = list->pHead;
	}
	ListNode *node = new ListNode();
	node->pData = data;
	node->pPrev = list->pTail;
	list->pTail->pNext = node;
	list->pTail = node;
}

// Frees the node but not its pData, which stays with whoever put it there.
void Util::listDropFront(List *list) {
	ListNode *head = list->pHead;
	if (!head)
		return;
	list->pHead = head->pNext;
	if (list->pHead)
		list->pHead->pPrev = 0;
	else
		list->pTail = 0;
	delete head;
}

void Util::deleteList(List *list) {
	while (list->pHead)
		listDropFront(list);
	// The list itself goes too, so it has to come from new.
	delete list;
}

} // End of namespace Gob
