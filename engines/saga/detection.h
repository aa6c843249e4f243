#ifndef SAGA_DETECTION_H
#define SAGA_DETECTION_H

#include "common/detector.h"
#include "common/types.h"

namespace Saga {

class SagaEngine;

enum GameType {
	kGameTypeFirst = 0,
	kGameTypeSecond = 1
};

enum GameFeatures {
	// Resource tables, structured resources and strings tables are big-endian.
	kGameFeatureBigEndianData = 0x1,
	// The re-released versions link a different number of opening animations.
	kGameFeatureReRelease = 0x2,
	kGameFeatureSpeechForTexts = 0x4,
	kGameFeatureSceneSubstitutes = 0x8
};

// What a data file holds; a file may carry several kinds.
enum GameFileTypes {
	kFileTypeResources = 0x0001,
	kFileTypeScripts = 0x0002,
	kFileTypeEffects = 0x0004,
	kFileTypeVoices = 0x0008,
	kFileTypeDigitalMusic = 0x0020,
	kFileTypeMidiMusic = 0x0040,
	kFileTypeFmMusic = 0x0080,
	// Carries a patch table for the context named by its other bits.
	kFileTypePatch = 0x0100,
	kFileTypeMacBinary = 0x0200,
	// The file's byte order is the opposite of the game's.
	kFileTypeSwapEndian = 0x0400
};

enum SoundEncoding {
	kSoundPCM = 0,
	kSoundVOX = 1,
	kSoundVOC = 2,
	kSoundWAV = 3,
	kSoundMacPCM = 4
};

struct SoundFormatInfo {
	int type;
	// -1 when the file carries its own rate.
	int frequency;
	int sampleBits;
	bool stereo;
	bool isBigEndian;
	bool isSigned;
};

// The fixed resource numbers of the game-resources context.
struct GameResourceNumbers {
	int sceneTable;
	int scriptModuleTable;
	int mainPanelImage;
	int conversationPanelImage;
	int optionsPanelImage;
	int mainSprites;
	int mainPanelSprites;
	int portraitSprites;
	int mainStrings;
	int actorNamesStrings;
};

struct PatchFileDescription {
	const char *fileName;
	uint16 fileType;
	uint32 resourceId;
	const SoundFormatInfo *soundInfo;
};

// One release. It begins with the shared detector's row, which the
// detector hands back.
struct SagaGameDescription {
	Common::DetectionEntry desc;
	int gameType;
	int gameNumber;
	uint32 features;
	int startSceneNumber;
	const GameResourceNumbers *resourceNumbers;
	int fontsCount;
	const int *fontDescriptions;
	const SoundFormatInfo *voiceInfo;
	const SoundFormatInfo *sfxInfo;
	const SoundFormatInfo *musicInfo;
	int patchesCount;
	const PatchFileDescription *patchDescriptions;
};

// The size of the logical screen and the scene's areas of a game type.
struct DisplayLayout {
	int logicalWidth;
	int logicalHeight;
	int pathStartY;
	int sceneHeight;
};

const DisplayLayout &displayLayout(int gameType);

// The running target's release, or null when none matches.
const SagaGameDescription *detectBestMatchingDescription();

// The number of releases in the table.
int descriptionCount();
const SagaGameDescription &description(int row);

// For tests: a copy of the release in row `like` whose files carry these
// checksums (one per file, in order) is looked at before all others; an
// empty list takes it away again.
void setTestDescription(int like, const char *const *md5s, int md5Count);

} // End of namespace Saga

#endif
