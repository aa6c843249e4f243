#ifndef KYRA_SEQPLAYER_H
#define KYRA_SEQPLAYER_H

#include "common/types.h"

class OSystem;

namespace Kyra {

class KyraEngine;
class Movie;
class Resource;
class Screen;
class Sound;

enum {
	kSeqMovieSlots = 12,
	kSeqLoops = 20,
	kHandShapes = 3
};

// Runs the first game's sequence programs: byte code that shows movie
// frames, pictures and captions, plays music and waits.
class SeqPlayer {
public:
	SeqPlayer(KyraEngine *vm, OSystem *system);
	~SeqPlayer();

	// size is the program's length: reading past it ends the program.
	// True when the program was skipped.
	bool seq_playSequence(const uint8 *seqData, uint32 size, bool skipSeq);

	void makeHandShapes();
	void freeHandShapes();
	uint8 *setPanPages(int pageNum, int shape);
	void setFullViewCopy(bool copy) { _copyViewOffs = copy; }
	const uint8 *handShape(int i) const { return _handShapes[i]; }
	int commandsRun() const { return _commandsRun; }
	// The most commands a program runs without a wait; a loop of count 0
	// around commands that never wait would otherwise never end.
	void setCommandLimit(int limit) { _commandLimit = limit; }

private:
	typedef void (SeqPlayer::*SeqProc)();
	struct SeqEntry {
		uint8 len;
		SeqProc proc;
		const char *desc;
	};

	// Operands of the command being run, read after its opcode.
	uint8 byteAt(int offset) const;
	uint16 wordAt(int offset) const;
	int movieSlot(int offset) const;
	Movie *slotMovie(int slot);
	const char *listEntry(int id, int index);
	void printCaption(const char *text);

	void s1_wsaOpen();
	void s1_wsaClose();
	void s1_wsaPlayFrame();
	void s1_wsaPlayNextFrame();
	void s1_wsaPlayPrevFrame();
	void s1_drawShape();
	void s1_waitTicks();
	void s1_copyWaitTicks();
	void s1_shuffleScreen();
	void s1_copyView();
	void s1_loopInit();
	void s1_loopInc();
	void s1_skip();
	void s1_loadPalette();
	void s1_loadBitmap();
	void s1_fadeToBlack();
	void s1_printText();
	void s1_printTalkText();
	void s1_restoreTalkText();
	void s1_clearCurrentScreen();
	void s1_break();
	void s1_fadeFromBlack();
	void s1_copyRegion();
	void s1_copyRegionSpecial();
	void s1_fillRect();
	void s1_playEffect();
	void s1_playTrack();
	void s1_allocTempBuffer();
	void s1_textDisplayEnable();
	void s1_textDisplayDisable();
	void s1_endOfScript();
	void s1_loadIntroVRM();
	void s1_playVocFile();
	void s1_miscUnk3();
	void s1_prefetchVocFile();

	static const SeqEntry kSeqProcsV1[];
	static const SeqEntry kSeqProcsCD[];

	struct SeqMovie {
		Movie *movie;
		int32 page;
		int16 frame;
		int16 numFrames;
		int16 posX;
		int16 posY;
	};
	struct SeqLoop {
		const uint8 *ptr;
		uint16 count;
	};

	KyraEngine *_vm;
	OSystem *_system;
	Screen *_screen;
	Resource *_res;
	uint8 *_handShapes[kHandShapes];
	bool _copyViewOffs;
	const uint8 *_seqData;
	const uint8 *_seqEnd;
	const uint8 *_command;
	uint8 *_specialBuffer;
	SeqMovie _seqMovies[kSeqMovieSlots];
	SeqLoop _seqLoopTable[kSeqLoops];
	uint16 _seqWsaCurDecodePage;
	uint32 _seqDisplayedTextTimer;
	bool _seqDisplayTextFlag;
	uint8 _seqDisplayedText;
	uint8 _seqDisplayedChar;
	uint16 _seqDisplayedTextX;
	bool _seqTalkTextPrinted;
	bool _seqTalkTextRestored;
	bool _seqQuitFlag;
	int _commandsRun;
	int _commandLimit;
};

} // End of namespace Kyra

#endif
