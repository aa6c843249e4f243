#ifndef SAGA_PUZZLE_H
#define SAGA_PUZZLE_H

#include "common/rect.h"
#include "common/types.h"

namespace Saga {

class SagaEngine;
struct SpriteSet;

enum {
	kPuzzlePieces = 15,
	kPuzzleMaxPoints = 6
};

// The first game's jigsaw: tool-shaped pieces dragged into a box, where
// they snap to an 8-pixel grid; onlookers offer hints while the player
// works. Its hints are timed in game time on the game's own thread.
class Puzzle {
public:
	explicit Puzzle(SagaEngine *vm);

	void execute();
	void exitPuzzle();
	bool isActive() const { return _active; }
	bool isSolved() const { return _solved; }

	void handleClick(const Common::Point &mousePoint);
	void movePiece(const Common::Point &mousePoint);
	void handleReply(int reply);
	// Counts down to the next step of the hint conversation.
	void tick(uint32 msec);

	struct PieceInfo {
		int16 curX, curY;
		byte halfWidth, halfHeight;
		int16 targetX, targetY;
		byte flags;
		byte pointCount;
		int16 points[kPuzzleMaxPoints][2];
	};
	enum PieceFlags {
		kPieceFits = 1,
		kPieceMoved = 4
	};
	const PieceInfo &piece(int index) const { return _pieceInfo[index]; }
	int heldPiece() const { return _puzzlePiece; }
	int hintState() const { return _hintRqState; }
	int hintCount() const { return _hintCount; }

private:
	const SpriteSet *pieceSprites();
	void initPieceInfo(int index);
	void showPieces();
	void drawCurrentPiece();
	void dropPiece(const Common::Point &point);
	void slidePiece(int x1, int y1, int x2, int y2);
	void alterPiecePriority();
	void solicitHint();
	void giveHint();
	void clearHint();
	void setHintTimer(uint32 msec);
	void speak(const char *text, int voice);
	const char *text(const char *const *english, const char *const *german, int index) const;

	SagaEngine *_vm;
	bool _solved;
	bool _active;
	bool _newPuzzle;
	bool _sliding;
	int _hintRqState;
	int _hintNextRqState;
	int _hintGiver;
	int _hintSpeaker;
	int _hintOffer;
	int _hintCount;
	int _helpCount;
	int _puzzlePiece;
	int _piecePriority[kPuzzlePieces];
	int _lang;
	PieceInfo _pieceInfo[kPuzzlePieces];
	Common::Point _slidePoint;
	Common::Rect _hintBox;
	// Game time to the next hint step; 0 while none is due.
	int32 _hintTimeLeft;
	char _pieceHint[64];
};

} // End of namespace Saga

#endif
