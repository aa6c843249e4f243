#ifndef SAGA_SCRIPT_H
#define SAGA_SCRIPT_H

namespace Saga {

class SagaEngine;

// The engine's own verb kinds; the games number their verbs differently.
enum VerbTypes {
	kVerbNone = 0,
	kVerbWalkTo = 1,
	kVerbGive = 2,
	kVerbUse = 3,
	kVerbEnter = 4,
	kVerbLookAt = 5,
	kVerbPickUp = 6,
	kVerbOpen = 7,
	kVerbClose = 8,
	kVerbTalkTo = 9,
	kVerbWalkOnly = 10,
	kVerbLookOnly = 11,
	kVerbOptions = 12,
	kVerbTypesCount = 13
};

class Script {
public:
	explicit Script(SagaEngine *vm);

	// The running game's number of a verb kind.
	int getVerbType(int verbType) const;

private:
	SagaEngine *_vm;
};

} // End of namespace Saga

#endif
