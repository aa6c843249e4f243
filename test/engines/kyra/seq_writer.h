#ifndef TEST_ENGINES_KYRA_SEQ_WRITER_H
#define TEST_ENGINES_KYRA_SEQ_WRITER_H

// Sequence programs: an opcode byte, then its operands (bytes and
// little-endian words), written with a ByteWriter:
//
//   ByteWriter p;
//   p.u8(Seq::kWsaOpen).u8(0).u8(0);               // movie 0 into slot 0
//   p.u8(Seq::kWaitTicks).le16(10);
//   p.u8(Seq::endOfScript(cd));                    // the release's end code
//
// The opcodes are those of the floppy releases' table; the speech
// release's table has three more commands before its end.

#include "common/types.h"

namespace Seq {

enum Op {
	kWsaOpen = 0, kWsaClose = 1, kWsaPlayFrame = 2, kWsaPlayNextFrame = 3, kWsaPlayPrevFrame = 4, kDrawShape = 5,
	kWaitTicks = 6, kCopyWaitTicks = 7, kShuffleScreen = 8, kCopyView = 9, kLoopInit = 10, kLoopInc = 11,
	kLoadPalette = 12, kLoadBitmap = 13, kFadeToBlack = 14, kPrintText = 15, kPrintTalkText = 16, kRestoreTalkText = 17,
	kClearCurrentScreen = 18, kBreak = 19, kFadeFromBlack = 20, kCopyRegion = 21, kCopyRegionSpecial = 22, kFillRect = 23,
	kPlayEffect = 24, kPlayTrack = 25, kAllocTempBuffer = 26, kTextDisplayEnable = 27, kTextDisplayDisable = 28,
	kEndOfScript = 29
};

enum { kEndOfScriptCD = 32 };

inline byte endOfScript(bool cd) { return cd ? (byte)kEndOfScriptCD : (byte)kEndOfScript; }

}  // namespace Seq

#endif
