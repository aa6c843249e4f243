#ifndef GOB_UTIL_H
#define GOB_UTIL_H

#include "common/types.h"

namespace Gob {

class GobEngine;
class Font;

// The engine's layer over the clock, sleep, events and mouse, and the
// string, list and random helpers the scripts' opcodes share.
class Util {
public:
	struct ListNode {
		void *pData;
		ListNode *pNext;
		ListNode *pPrev;
		ListNode() : pData(0), pNext(0), pPrev(0) {}
	};

	struct List {
		ListNode *pHead;
		ListNode *pTail;
		List() : pHead(0), pTail(0) {}
	};

	enum {
		kKeyBufferSize = 16,
		kMaxSpeedFactor = 3
	};

	explicit Util(GobEngine *vm);

	uint32 getTime();
	void delay(uint16 msecs);
	void longDelay(uint16 msecs);
	void setFrameRate(int16 rate);
	void waitEndFrame();
	int16 getRandom(int16 max);
	void beep(int16 freq);

	void processInput(bool scroll = false);
	void initInput();
	void clearKeyBuf();
	bool keyBufferEmpty() const;
	void addKeyToBuffer(int16 key);
	bool getKeyFromBuffer(int16 &key);
	static int16 translateKey(int16 key);
	int16 checkKey();
	void getMouseState(int16 *pX, int16 *pY, int16 *pButtons);
	void setMousePos(int16 x, int16 y);
	void setScrollOffset(int16 x, int16 y);
	void waitMouseRelease(char drawMouse);
	void forgetMouseButtons(bool onlyIfUnchanged);

	void clearPalette();
	Font *loadFont(const char *path);
	void freeFont(Font *font);

	// In place; the destination holds the result (its size is the caller's).
	static void insertStr(const char *str1, char *str2, int16 pos);
	static void cutFromStr(char *str, int16 from, int16 cutlen);
	static void replaceChar(char *str, char c1, char c2);
	static void prepareStr(char *str);

	static void listInsertFront(List *list, void *data);
	static void listInsertBack(List *list, void *data);
	static void listDropFront(List *list);
	static void deleteList(List *list);

	int16 _mouseButtons;
	int16 _keyBuffer[kKeyBufferSize];
	int16 _keyBufHead;
	int16 _keyBufTail;
	byte _fastMode;

private:
	// The video player drops or holds frames by how late the last one was.
	void setLateness(int32 lateness);

	GobEngine *_vm;
};

} // End of namespace Gob

#endif
