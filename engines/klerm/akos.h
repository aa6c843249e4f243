#ifndef KLERM_AKOS_H
#define KLERM_AKOS_H

// AKOS costumes (versions 7 and 8, the later HE games): tagged blocks of a
// header, a palette, step sequences per limb, animations that start them,
// and cels in one of the codecs 1 (run-length columns), 5 (BOMP) and 16
// (bit-packed rows).

#include "common/types.h"
#include "engines/klerm/costume.h"

namespace Klerm {

// The step codes: below 0xC000 a cel, above it a command.
enum AkosCode {
	AKC_Return = 0xC001,
	AKC_VarAssign = 0xC010,
	AKC_QueueSoundN = 0xC015,
	AKC_GotoIfVarSoundOn = 0xC016,
	AKC_GotoIfVarSoundOff = 0xC017,
	AKC_GotoIfSoundOn = 0xC018,
	AKC_GotoIfSoundOff = 0xC019,
	AKC_ComplexChan = 0xC020,
	AKC_C021 = 0xC021,
	AKC_C022 = 0xC022,
	AKC_ComplexChan2 = 0xC025,
	AKC_Goto = 0xC030,
	AKC_GotoIfVarSet = 0xC031,
	AKC_VarAdd = 0xC040,
	AKC_QueueSoundAlt = 0xC042,
	AKC_QueueVarSoundAlt = 0xC044,
	AKC_UserCondFromVar = 0xC045,
	AKC_UserCondToVar = 0xC046,
	AKC_TalkCondSet = 0xC047,
	AKC_TalkCondToVar = 0xC048,
	AKC_NoOp3 = 0xC050,
	AKC_IncVarZero = 0xC060,
	AKC_QueueFirstSound = 0xC061,
	AKC_GotoIfEqual = 0xC070,
	AKC_GotoIfGreaterEqual = 0xC075,
	AKC_QueueAnim = 0xC080,
	AKC_QueueVarAnim = 0xC081,
	AKC_VarRandom = 0xC082,
	AKC_QueueZPlane = 0xC083,
	AKC_QueueAnimOther = 0xC084,
	AKC_VarAssignOther = 0xC085,
	AKC_QueueHide = 0xC086,
	AKC_QueueOffset = 0xC087,
	AKC_GotoTable = 0xC088,
	AKC_QueueSoundParam = 0xC089,
	AKC_SetMirror = 0xC08A,
	AKC_NoOp6 = 0xC08B,
	AKC_NoOp3b = 0xC08C,
	AKC_QueueVarSoundHE = 0xC08D,
	AKC_C08E = 0xC08E,
	AKC_IfEqual = 0xC090,
	AKC_IfGreaterEqual = 0xC095,
	AKC_EndIf = 0xC09F,
	AKC_QueueSpeech = 0xC0A0,
	AKC_GotoIfTalking = 0xC0A1,
	AKC_GotoIfNotTalking = 0xC0A2,
	AKC_QueueVarSpeech = 0xC0A3,
	AKC_GotoIfTalkActor = 0xC0A4,
	AKC_GotoIfNoTalkActor = 0xC0A5,
	AKC_EndSeq = 0xC0FF
};

// A block of the costume: its data and size; none when absent.
struct AkosBlock {
	const byte *data;
	uint32 size;
	bool has(uint32 offset, uint32 length) const { return data && offset <= size && length <= size - offset; }
};

class AkosCostumeLoader : public BaseCostumeLoader {
public:
	explicit AkosCostumeLoader(KlermEngine *vm) : BaseCostumeLoader(vm), _akos(0), _costumeId(0) {}

	void loadCostume(int id) override;
	byte increaseAnims(Actor *a) override;
	void decodeAnimation(Actor *a, int frame, uint16 usemask) override;
	bool hasEightDirections() const;

	// Steps one limb to its next shown step, carrying out the commands on
	// the way; whether its step changed.
	bool increaseAnim(Actor *a, int limb);

	AkosBlock block(uint32 tag) const;
	// HE: the limb's condition table and jump table of the sequence that
	// starts at start; none in the table is fatal.
	void findConditionTable(Actor *a, int limb, uint32 start);
	void findJumpTable(Actor *a, int limb, uint32 start);
	// The entry of a table by sequence start; null when the table is
	// empty.
	const byte *tableEntryOfStart(const Actor *a, uint32 tag, uint32 entrySize, bool wideStart, uint32 start) const;

	const byte *_akos;
	int _costumeId;
};

class AkosRenderer : public BaseCostumeRenderer {
public:
	explicit AkosRenderer(KlermEngine *vm);

	void setPalette(const byte *palette) override;
	void setFacing(const Actor *a) override;
	// The scale table and its base for this game, and where a cel may be
	// drawn: the output, or from HE 71 the actor's clip rectangle.
	ScaleRamp scaleRamp() const;
	Common::Rect drawBounds(bool scaled) const;
	void setCostume(int costume, int colorMap = 0) override;
	byte drawLimb(Actor *a, int limb) override;

	// The codecs; xo and yo are the cel's offsets from the actor.
	byte drawCodec1(int xo, int yo);
	void drawCodec5(int xo, int yo);
	void drawCodec16(int xo, int yo);
	// The HE games' cels: Wiz run-length images.
	void drawCodec32(int xo, int yo);

	enum { kRowBufferSize = 336 };

	AkosCostumeLoader _loader;
	// A hit test draws nothing: it finds whether a shown pixel of the
	// actor lies at (_actorHitX, _actorHitY), in the drawing's coordinates.
	bool _actorHitMode, _actorHitFound;
	int16 _actorHitX, _actorHitY;
	uint16 _codec;
	byte _akosColors[256];
	bool _useBompColors;
	AkosBlock _akhd, _akpl, _akci, _aksq, _akof, _akcd, _akct;
	// HE: the colour table (256 x 256) that blends a shadowed pixel with
	// what lies under it; null without one.
	const byte *_xmapTable;
	// HE: which condition of the limb's table each entry of a cel list of
	// conditions tests.
	enum { kConditionIndexes = 32 };
	byte _heCondMaskIndex[kConditionIndexes];
	const byte *_celData;
	const byte *_celEnd;
	byte _rowBuffer[kRowBufferSize];

private:
	byte drawCel(int code, int xo, int yo, bool checked);
	// Whether entry of a cel list of conditions is shown for the actor;
	// from HE 90 also the entry's shadow bits.
	bool conditionHolds(const Actor *a, int limb, int entry, uint32 *shadowBits) const;
	// A pixel through the shadow mode: the column codec's rules, and the
	// bit-packed codec's.
	byte shade(byte color, byte background) const;
	byte shadePacked(byte color, byte background) const;
	const byte *maskBuffer() const;
};

} // End of namespace Klerm

#endif
