#ifndef SAGA_SAGA_H
#define SAGA_SAGA_H

#include "common/codes.h"
#include "common/detector.h"
#include "engines/engine.h"
#include "engines/saga/detection.h"

struct EnginePluginRecord;

namespace Saga {

class Resource;

EnginePluginRecord *registerPlugin();

class SagaEngine : public Engine {
public:
	explicit SagaEngine(OSystem *syst);
	~SagaEngine() override;

	int init() override;
	int go() override;

	bool detectGameForTarget();

	// The running release, read by every part of the engine.
	const SagaGameDescription *getGameDescription() const { return _gameDescription; }
	int getGameType() const { return _gameDescription->gameType; }
	int getGameNumber() const { return _gameDescription->gameNumber; }
	uint32 getFeatures() const { return _gameDescription->features; }
	int32 getLanguage() const { return _gameDescription->desc.language; }
	int32 getPlatform() const { return _gameDescription->desc.platform; }
	int getStartSceneNumber() const { return _gameDescription->startSceneNumber; }
	const GameResourceNumbers *getResourceDescription() const { return _gameDescription->resourceNumbers; }
	int getFontsCount() const { return _gameDescription->fontsCount; }
	int getFontDescription(int index) const;
	const SoundFormatInfo *getVoiceInfo() const { return _gameDescription->voiceInfo; }
	const SoundFormatInfo *getSfxInfo() const { return _gameDescription->sfxInfo; }
	const SoundFormatInfo *getMusicInfo() const { return _gameDescription->musicInfo; }
	int getPatchesCount() const { return _gameDescription->patchesCount; }
	const PatchFileDescription *getPatchDescriptions() const { return _gameDescription->patchDescriptions; }
	const Common::DetectionFileEntry *getFilesDescriptions() const { return _gameDescription->desc.files; }
	bool isBigEndian() const { return (_gameDescription->features & kGameFeatureBigEndianData) != 0; }
	bool isMacResources() const { return getPlatform() == Common::kPlatformMacintosh; }
	const DisplayLayout &getDisplayInfo() const { return displayLayout(getGameType()); }

	Resource *_resource;

private:
	const SagaGameDescription *_gameDescription;
};

} // End of namespace Saga

#endif
