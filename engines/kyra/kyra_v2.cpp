// The second game as far as its title: the opening sequences of pictures,
// movies and captions, the title and its menu, the overview and library
// scenes the menu's "Introduction" plays.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/text.h"
#include "engines/kyra/wsamovie.h"

#include <string.h>

namespace Kyra {

namespace {

// The captions of the intro: 0 to 11 under the spoken lines, then the
// table's placeholders and spare rows. Every caption stays eight ticks a
// character of its text. The spoken lines' words are not part of this
// engine, and words made up here would show the player a text the game
// never had: their captions are blank lines, each as long as the line it
// stands for, so they show nothing and still pace the intro by that rule.
const char kDummy[] = " DUMMY STRING... ";
// Must be at least as long as the largest length passed to blank(), which is 26; a longer request
// would point in front of the array.
const char kBlankLine[] = "                          ";
// Returns a pointer into the tail of the shared line, so strlen() of the result equals length:
// blank(19) starts 19 characters before the terminator. Nothing is allocated.
constexpr const char *blank(int length) { return kBlankLine + (sizeof(kBlankLine) - 1 - length); }
// The index is the chat number and also selects the voice in kIntroSoundList, so entries 0 to 11
// of both tables must stay in step.
const char *const kCaptionTexts[KyraEngine_v2::kIntroStrings] = {
	blank(19), blank(23), blank(15), blank(19), blank(23), blank(19), blank(26), blank(19), blank(23), blank(15),
	blank(19), blank(15), "", "", kDummy, kDummy, "", kDummy, "", kDummy, ""
};

const char *const kIntroSoundList[KyraEngine_v2::kIntroSounds] = {
	"eintro1", "eintro2", "eintro3", "eintro4", "eintro5", "eintro6", "eintro7", "eintro8", "eintro9", "eintro10",
	"eintro11", "eintro12", "eglow", "0000210", "0000130", "0000180", "0000160", "asong", "crowcaw", "eyerub2",
	"pluck3", "rodnreel", "frog1", "scavmov2", "lambmom3", "lambkid1", "thunder2", "tunder3", "wind6", "h2odrop2",
	"gasleak", "polgulp1", "hndslap1", "burp1", "0000220", "0000230", "0000250", "0000260", "0000270", "0000280",
	"0000290", "0000300", "0000310", "0000320", "0000330", "scream1", "theend"
};

// Frame-control tables: frame and delay in ticks, then two zero bytes; a
// frame of -1 ends the table.
const int8 kLibraryControl[] = { 0, 10, 0, 0, 1, 10, 0, 0, 2, 10, 0, 0, 3, 10, 0, 0, 4, 10, 0, 0, 5, 10, 0, 0,
	                             6, 10, 0, 0, 7, 10, 0, 0, 8, 10, 0, 0, 9, 10, 0, 0, 8, 10, 0, 0, 7, 10, 0, 0,
	                             6, 10, 0, 0, 5, 40, 0, 0, 4, 10, 0, 0, 3, 10, 0, 0, 2, 10, 0, 0, 1, 10, 0, 0, -1, -1, 0, 0 };
// A slot with a control table takes both frame and delay from it, and the delay given to
// seq_loadWSA goes unused. Here frame 11 is listed twice, for 6 and then 12 ticks, which starts
// the slower swing 12, 13, 12, 11.
const int8 kHand1bControl[] = { 0, 6, 0, 0, 1, 6, 0, 0, 2, 6, 0, 0, 3, 6, 0, 0, 4, 6, 0, 0, 5, 6, 0, 0,
	                            6, 6, 0, 0, 7, 6, 0, 0, 8, 6, 0, 0, 9, 6, 0, 0, 10, 6, 0, 0, 11, 6, 0, 0,
	                            11, 12, 0, 0, 12, 12, 0, 0, 13, 12, 0, 0, 12, 12, 0, 0, 11, 12, 0, 0, -1, -1, 0, 0 };
const int8 kHand1cControl[] = { 0, 6, 0, 0, 1, 6, 0, 0, 2, 6, 0, 0, 3, 6, 0, 0, 4, 6, 0, 0, 3, 6, 0, 0,
	                            4, 6, 0, 0, 5, 64, 0, 0, 5, 6, 0, 0, -1, -1, 0, 0 };
// Frames 0 and 1 alternate eight times: 16 entries of 6 ticks, 96 ticks in all.
const int8 kHand2Control[] = { 0, 6, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, 1, 6, 0, 0,
	                           0, 6, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, 1, 6, 0, 0,
	                           0, 6, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, 1, 6, 0, 0, -1, -1, 0, 0 };
const int8 kHand3Control[] = { 0, 6, 0, 0, 1, 6, 0, 0, 2, 6, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, -1, -1, 0, 0 };
const int8 kHand4Control[] = { 0, 6, 0, 0, 1, 6, 0, 0, 2, 6, 0, 0, 3, 6, 0, 0, 4, 6, 0, 0, 3, 6, 0, 0,
	                           2, 6, 0, 0, 1, 6, 0, 0, -1, -1, 0, 0 };

enum { kSeqWSA = 1, kSeqCPS = 2 };

// One row of the intro. What the timing fields mean depends on kind, and the callback can override
// them while the sequence runs.
struct Sequence {
	int kind;
	const char *file;
	KyraEngine_v2::SeqProc callback;
	// For a movie, the ticks between frames of slot 0. For a picture, the run time in ticks, since
	// duration is read for movies only.
	uint8 frameDelay;
	uint16 duration;
	// If false, the run time alone does not end the sequence: the callback must at some pass
	// return something other than -1, or the loop runs until a quit request.
	bool endByTime;
	bool fadeOut;
};

// go() picks rows by position, so their order matters: 0 and 1 open the game, 2 is the title, 3
// and 4 follow menu choice 1.
const Sequence kSequences[] = {
	{ kSeqCPS, "virgin.cps", 0, 100, 0, true, true },
	{ kSeqWSA, "westwood.wsa", &KyraEngine_v2::seq_introWestwood, 6, 160, true, true },
	{ kSeqWSA, "title.wsa", &KyraEngine_v2::seq_introtitle, 6, 10, false, false },
	{ kSeqCPS, "over.cps", &KyraEngine_v2::seq_introOverview, 16, 0, false, true },
	{ kSeqCPS, "library.cps", &KyraEngine_v2::seq_introLibrary, 16, 0, false, true },
	{ kSeqCPS, "hand.cps", &KyraEngine_v2::seq_introHand, 16, 0, false, true }
};

const char *const kDemoSoundFiles[] = { "K2_DEMO", "LOLSYSEX" };
const char *const kSoundFiles[] = { "K2INTRO" };

} // End of anonymous namespace

KyraEngine_v2::KyraEngine_v2(OSystem *system, const GameVariantFlags &flags)
	: KyraEngine(system, flags), _mouseSHPBuf(0), _activeWSA(0), _activeChat(0) {
	// Null pointers here and in the initialiser list let the destructor and seq_unloadWSA run
	// before any sequence has been played.
	memset(_gameShapes, 0, sizeof(_gameShapes));
	memset(_introStringsDuration, 0, sizeof(_introStringsDuration));
}

KyraEngine_v2::~KyraEngine_v2() {
	delete[] _mouseSHPBuf;
	delete[] _activeWSA;
	delete[] _activeChat;
}

const char *KyraEngine_v2::captionText(int i) {
	return i >= 0 && i < kIntroStrings ? kCaptionTexts[i] : "";
}

int KyraEngine_v2::init() {
	KyraEngine::init();
	if (_res->getFileSize("6.FNT"))
		_screen->loadFont(0, "6.FNT");
	if (_res->getFileSize("8FAT.FNT"))
		_screen->loadFont(1, "8FAT.FNT");
	_screen->loadFont(5, "GOLDFONT.FNT");
	_screen->setAnimBlockPtr(3500);
	_screen->setScreenDim(0);

	KYRA_ASSERT_NAMED(ARRAYSIZE(kCaptionTexts) == 21, "_introStringsSize == 21");
	// Durations are in ticks: 19 characters give 152, an empty text gives 0. seq_setChatEntry
	// turns them into milliseconds.
	for (int i = 0; i < kIntroStrings; ++i)
		_introStringsDuration[i] = (int)strlen(kCaptionTexts[i]) * 8;

	if (!_flags.demo) {
		uint32 size = 0;
		_mouseSHPBuf = _res->fileData("PWGMOUSE.SHP", &size);
		KYRA_ASSERT(_mouseSHPBuf);
		for (int i = 0; i < 2; ++i) {
			// The shapes point into _mouseSHPBuf and are not freed on their own, so the buffer has
			// to live as long as the cursor uses them.
			_gameShapes[i] = const_cast<uint8 *>(getPtrToShape(_mouseSHPBuf, size, i));
			KYRA_ASSERT(_gameShapes[i]);
		}
		_screen->setMouseCursor(0, 0, _gameShapes[0]);
	}
	return 0;
}

int KyraEngine_v2::go() {
	if (_flags.demo)
		_sound->setSoundFileList(kDemoSoundFiles, ARRAYSIZE(kDemoSoundFiles));
	else
		_sound->setSoundFileList(kSoundFiles, ARRAYSIZE(kSoundFiles));
	_sound->loadSoundFile(0);
	_res->unloadPakFile("OUTFARM.PAK");
	_res->unloadPakFile("FLYTRAP.PAK");

	seq_playSequences(0, 1);
	// The title is replayed before each menu. Choice 1 plays the scenes and comes back here, 3
	// leaves, and any other value just shows the title again.
	while (!_quitRequested) {
		seq_playSequences(2);
		_screen->showMouse();
		const int choice = gui_handleMainMenu();
		if (choice == 1) {
			seq_playSequences(3, 4);
		} else if (choice == 3) {
			_screen->hideMouse();
			break;
		}
		_screen->hideMouse();
	}
	return 0;
}

// Plays the rows startSeq to endSeq, or startSeq alone if endSeq is -1. The movie and chat slots
// exist only during this call, so the callbacks and the helpers that fill or draw slots depend on
// it.
void KyraEngine_v2::seq_playSequences(int startSeq, int endSeq) {
	// A skip left over from an earlier run would keep the loop below from starting.
	_skipRequested = false;
	if (endSeq == -1)
		endSeq = startSeq;
	KYRA_ASSERT(startSeq >= 0 && endSeq < (int)ARRAYSIZE(kSequences) && startSeq <= endSeq);
	_activeWSA = new ActiveWSA[kWSASlots];
	_activeChat = new ActiveChat[kChatSlots];
	memset(_activeWSA, 0, sizeof(ActiveWSA) * kWSASlots);
	memset(_activeChat, 0, sizeof(ActiveChat) * kChatSlots);
	// Needed after the memset: a free chat slot is marked by -1, and a zero duration would count
	// as taken.
	seq_resetAllChatEntries();
	_screen->hideMouse();
	// Page 2 is the work page. seq_loadWSA aims movies at the current page, so this must come
	// before any load.
	const int oldPage = _screen->setCurPage(2);
	uint8 black[768];
	memset(black, 0, sizeof(black));

	for (int seqNum = startSeq; seqNum <= endSeq && !_skipRequested; ++seqNum) {
		const Sequence &seq = kSequences[seqNum];
		_sequencesPlayed.push_back(seqNum);
		// The screen stays black while the picture is loaded and the first frames are drawn;
		// fadePalette then brings them up together.
		_screen->setScreenPalette(black);
		_screen->clearPage(0);
		uint32 runTicks;
		if (seq.kind == kSeqCPS) {
			_screen->loadBitmap(seq.file, 2, 2, _screen->getPalette(0));
			_screen->updateScreen();
			runTicks = seq.frameDelay;
		} else {
			seq_loadWSA(0, seq.file, seq.frameDelay);
			runTicks = seq.duration;
		}
		int counter = 0;
		// The call with counter 0 comes before the fade-in, and its result is ignored. Cues that
		// need the picture visible belong at 1 or later.
		if (seq.callback)
			(this->*seq.callback)(counter);
		counter = 1;
		seq_playWSAs();
		_screen->copyPage(2, 0);
		_screen->updateScreen();
		_screen->fadePalette(_screen->getPalette(0), 40);

		if (!_quitRequested && !_skipRequested) {
			uint32 endTime = _system->getMillis() + runTicks * _tickMillis;
			bool endByTime = seq.endByTime;
			for (;;) {
				const uint32 now = _system->getMillis();
				if (seq.callback) {
					// A result other than -1 is the number of ticks left, counted from the start
					// of this pass, and it also switches on ending by time. The title's 200 keeps
					// it up for 200 more ticks; 0 ends the sequence once this pass is drawn.
					const int result = (this->*seq.callback)(counter++);
					if (result != -1) {
						endTime = now + result * _tickMillis;
						endByTime = true;
					}
				}
				seq_playWSAs();
				_screen->copyPage(2, 0);
				seq_showChats();
				_screen->updateScreen();
				if (_system->getMillis() >= endTime && endByTime)
					break;
				// The callbacks' cues count passes, so a pass lasts a tick
				// whatever the machine's speed: the wait is the rest of it.
				// The engine's delay ends at once on a skip request, and the
				// passes of a skipped sequence run back to back to its end.
				const uint32 spent = _system->getMillis() - now;
				if (spent < _tickMillis)
					delay(_tickMillis - spent);
				if (_quitRequested)
					break;
			}
		}
		if (seq.fadeOut)
			_screen->fadeToBlack(40);
		if (seq.kind == kSeqWSA)
			seq_unloadWSA(0);
		_screen->clearPage(2);
	}

	_screen->setCurPage(oldPage);
	_screen->showMouse();
	// The slots own their movies through plain pointers, so these must be released before the
	// arrays are deleted.
	for (int i = 0; i < kWSASlots; ++i)
		seq_unloadWSA(i);
	delete[] _activeWSA;
	delete[] _activeChat;
	_activeWSA = 0;
	_activeChat = 0;
}

// Puts a movie in a slot, replacing the one there. Its first frame is due at once, because
// nextFrame is set to the current time.
void KyraEngine_v2::seq_loadWSA(int wsaNum, const char *filename, int frameDelay, FrameProc callback, const int8 *control) {
	ActiveWSA &slot = _activeWSA[wsaNum];
	seq_unloadWSA(wsaNum);
	// The intro's movies are of the later layout; the engine's own movie
	// objects stay those of the first game.
	slot.movie = new WSAMovieV2(this);
	KYRA_ASSERT(slot.movie);
	slot.movie->open(filename, 0, _screen->currentPalette());
	KYRA_ASSERT(slot.movie->opened());
	slot.currentFrame = 0;
	slot.endFrame = (uint16)slot.movie->frameCount();
	slot.frameDelay = (uint16)frameDelay;
	slot.nextFrame = _system->getMillis();
	slot.callback = callback;
	slot.control = control;
	slot.movie->setX(0);
	slot.movie->setY(0);
	slot.movie->setTargetPage(_screen->curPage());
}

void KyraEngine_v2::seq_unloadWSA(int wsaNum) {
	if (!_activeWSA)
		return;
	ActiveWSA &slot = _activeWSA[wsaNum];
	if (slot.movie) {
		slot.movie->close();
		delete slot.movie;
		slot.movie = 0;
	}
}

// Draws the current frame of each loaded slot on every pass, in slot order, so higher slots land
// on top of lower ones. The slot advances, and its callback runs, only when the frame's time is
// up. A finished slot is no longer drawn.
void KyraEngine_v2::seq_playWSAs() {
	const uint32 now = _system->getMillis();
	for (int i = 0; i < kWSASlots; ++i) {
		ActiveWSA &slot = _activeWSA[i];
		if (!slot.movie)
			continue;
		int frame, delay;
		if (slot.control) {
			// Entries are four bytes long. In kLibraryControl, step 13 reads bytes 52 and 53:
			// frame 5, held for 40 ticks. At the -1 entry currentFrame stops growing, so nothing
			// past the table is read.
			const int8 *e = slot.control + slot.currentFrame * 4;
			if (e[0] == -1)
				continue;
			frame = e[0];
			delay = e[1];
		} else {
			if (slot.currentFrame >= slot.endFrame)
				continue;
			frame = slot.currentFrame;
			delay = slot.frameDelay;
		}
		slot.movie->displayFrame(frame);
		if (now >= slot.nextFrame) {
			if (slot.callback)
				(this->*slot.callback)(frame);
			++slot.currentFrame;
			slot.nextFrame = now + delay * _tickMillis;
		}
	}
}

void KyraEngine_v2::seq_resetAllChatEntries() {
	for (int i = 0; i < kChatSlots; ++i)
		_activeChat[i].duration = -1;
}

// Takes the first free slot. If all are in use, the caption is dropped without notice.
void KyraEngine_v2::seq_setChatEntry(uint16 strIndex, uint16 posX, uint16 posY, int duration) {
	for (int i = 0; i < kChatSlots; ++i) {
		ActiveChat &chat = _activeChat[i];
		if (chat.duration != -1)
			continue;
		chat.strIndex = strIndex;
		chat.x = posX;
		chat.y = posY;
		chat.duration = duration * _tickMillis;
		chat.startTime = _system->getMillis();
		return;
	}
}

void KyraEngine_v2::seq_showChats() {
	const uint32 now = _system->getMillis();
	for (int i = 0; i < kChatSlots; ++i) {
		ActiveChat &chat = _activeChat[i];
		if (chat.duration == -1)
			continue;
		if (now < chat.startTime + (uint32)chat.duration) {
			KYRA_ASSERT(chat.strIndex < kIntroStrings);
			if (*kCaptionTexts[chat.strIndex])
				_text->printIntroTextMessage(kCaptionTexts[chat.strIndex], chat.x, chat.y + 12, 254, 150, 0, 0, 5);
		} else {
			// Frees the slot for seq_setChatEntry; apart from the reset, this is the one place
			// where that happens.
			chat.duration = -1;
		}
	}
}

// Blocks until the last running caption is due to end, or until a quit or skip. The pass counter
// stands still meanwhile, so later cues move back by the time waited.
void KyraEngine_v2::seq_waitForChatsToFinish() {
	uint32 until = 0;
	for (int i = 0; i < kChatSlots; ++i)
		if (_activeChat[i].duration != -1)
			until = MAX(until, _activeChat[i].startTime + (uint32)_activeChat[i].duration);
	// If the clock passes until between the test and the subtraction, the unsigned difference
	// wraps to a huge value, and MIN still limits the wait to 10 ms.
	while (_system->getMillis() < until && !_quitRequested && !_skipRequested)
		delay(MIN<uint32>(until - _system->getMillis(), 10));
}

void KyraEngine_v2::seq_playIntroChat(uint8 chatNum) {
	KYRA_ASSERT(chatNum < kIntroSounds);
	// Chats above 11 are sounds without a caption, so seq_waitForChatsToFinish does not wait for
	// them.
	if (chatNum <= 11)
		seq_setChatEntry(chatNum, 160, 168, _introStringsDuration[chatNum]);
	_sound->voicePlay(kIntroSoundList[chatNum]);
}

// Lets the captions finish, then frees slots 1 to lastSlot. Callbacks return its 0 to end the
// sequence in the same pass.
int KyraEngine_v2::seq_endScene(int lastSlot) {
	seq_waitForChatsToFinish();
	for (int i = 1; i <= lastSlot; ++i)
		seq_unloadWSA(i);
	return 0;
}

void KyraEngine_v2::seq_loadWSAAfterChats(int wsaNum, const char *filename, int frameDelay, FrameProc callback,
                                          const int8 *control) {
	seq_waitForChatsToFinish();
	seq_loadWSA(wsaNum, filename, frameDelay, callback, control);
}

int KyraEngine_v2::seq_introWestwood(int counter) {
	if (counter == 0)
		_sound->playTrack(2);
	return -1;
}

// Passes 1 to 24 last at least a tick each, then 200 ticks remain, which replaces the duration in
// the table.
int KyraEngine_v2::seq_introtitle(int counter) {
	if (counter == 1)
		_sound->playTrack(3);
	else if (counter == 25)
		return 200;
	return -1;
}

// Cues are pass numbers, and each is met once because the counter rises by one per pass.
int KyraEngine_v2::seq_introOverview(int counter) {
	switch (counter) {
	case 0:
		_sound->playTrack(4);
		break;
	case 40:
		seq_loadWSA(1, "over1.wsa", 10, &KyraEngine_v2::seq_introOverviewOver1);
		break;
	case 60:
		seq_loadWSA(2, "over2.wsa", 9);
		break;
	case 120:
		seq_playIntroChat(0);
		break;
	case 200:
		// Chat 0 began at pass 120 and lasts 152 ticks, so with passes of one tick about 72 are
		// left to wait here.
		seq_waitForChatsToFinish();
		break;
	case 282:
		seq_loadWSA(3, "forest.wsa", 6, &KyraEngine_v2::seq_introOverviewForest);
		seq_playIntroChat(1);
		break;
	case 434:
		seq_loadWSA(4, "dragon.wsa", 6, &KyraEngine_v2::seq_introOverviewDragon);
		break;
	case 540:
		return seq_endScene(4);
	default:
		break;
	}
	return -1;
}

int KyraEngine_v2::seq_introLibrary(int counter) {
	switch (counter) {
	case 0:
		_sound->playTrack(5);
		seq_playIntroChat(4);
		break;
	case 1:
		// The table runs the movie forward to frame 9 and back to 1 in 210 ticks. The same file is
		// loaded again at pass 240 without a table and then plays straight through.
		seq_loadWSA(1, "library.wsa", 9, 0, kLibraryControl);
		break;
	case 100:
		seq_loadWSAAfterChats(2, "darm.wsa", 9);
		break;
	case 104:
		seq_playIntroChat(5);
		break;
	case 240:
		seq_loadWSAAfterChats(3, "library.wsa", 9);
		break;
	case 340:
		seq_loadWSA(4, "marco.wsa", 9);
		seq_playIntroChat(6);
		break;
	case 660:
		return seq_endScene(4);
	default:
		break;
	}
	return -1;
}

int KyraEngine_v2::seq_introHand(int counter) {
	switch (counter) {
	case 0:
		_sound->playTrack(6);
		seq_playIntroChat(7);
		break;
	case 1:
		seq_loadWSA(1, "hand1a.wsa", 9);
		seq_loadWSA(2, "hand1b.wsa", 9, 0, kHand1bControl);
		seq_loadWSA(3, "hand1c.wsa", 9, 0, kHand1cControl);
		break;
	case 201:
		seq_loadWSA(4, "hand2.wsa", 9, 0, kHand2Control);
		seq_playIntroChat(8);
		break;
	case 395:
		// Chat 8 lasts 184 ticks from pass 201, so it has normally ended by now and the wait only
		// matters if it has not.
		seq_loadWSAAfterChats(5, "hand3.wsa", 9, 0, kHand3Control);
		break;
	case 500:
		seq_loadWSAAfterChats(6, "hand4.wsa", 9, 0, kHand4Control);
		break;
	case 540:
		seq_playIntroChat(10);
		break;
	case 630:
		return seq_endScene(6);
	default:
		break;
	}
	return -1;
}

// Movie callbacks run once per frame, and seq_playWSAs ignores what they return.
int KyraEngine_v2::seq_introOverviewOver1(int frame) {
	if (frame == 2)
		seq_waitForChatsToFinish();
	else if (frame == 3)
		seq_playIntroChat(12);
	return frame;
}

int KyraEngine_v2::seq_introOverviewForest(int frame) {
	if (frame == 11) {
		seq_waitForChatsToFinish();
	} else if (frame == 12) {
		// Milliseconds, unlike the tick counts used for movies and captions.
		delay(25);
		seq_playIntroChat(2);
	}
	return frame;
}

// Frames 3 and 11 are about 48 ticks apart at 6 ticks a frame, while chat 3 lasts 152, so the
// movie holds on frame 11 for roughly 104 ticks.
int KyraEngine_v2::seq_introOverviewDragon(int frame) {
	if (frame == 3)
		seq_playIntroChat(3);
	else if (frame == 11)
		seq_waitForChatsToFinish();
	return frame;
}

} // End of namespace Kyra
