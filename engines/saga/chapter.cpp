// The second game's chapters: each one's record names the resources that
// replace the cast, objects, names, sprites, effects, cutaways, songs and
// voices of the one before, in a fixed order.

#include "engines/saga/rscfile.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/saga/actor.h"
#include "engines/saga/animation.h"
#include "engines/saga/interface.h"
#include "engines/saga/music.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sprite.h"

#include <stdlib.h>

namespace Saga {

namespace {

// The record resource of chapters 0 to 8.
const uint32 kChapterRecords[] = { 0, 326, 517, 677, 805, 968, 1165, 0, 1271 };
const int kLastChapter = 8;
const size_t kChapterRecordLength = 54;
const uint32 kFirstVoiceTable = 22;

// A resource of the context that must hold something; empty is fatal.
void loadRequired(Resource *resource, ResourceContext *context, uint32 number, byte *&data, size_t &length,
	const char *message) {
	resource->loadResource(context, number, data, length);
	// On success the caller owns data and must free it; an empty resource is released here before
	// the fatal error.
	if (length == 0) {
		free(data);
		error("%s", message);
	}
}

} // End of anonymous namespace

// Replaces the chapter data in use; a negative chapter stands for chapter 8. The record is read
// first because it holds the resource numbers for the actors, names, sprites, objects, cutaways
// and songs loaded after it. The data and length variables are reused from load to load, so a
// buffer has to be parsed and freed before the next one is read.
void Resource::loadGlobalResources(int chapter, int actorsEntrance) {
	if (chapter < 0)
		chapter = kLastChapter;
	// Only nine chapters have records.
	if (chapter > kLastChapter)
		error("Resource::loadGlobalResources wrong chapter %d", chapter);
	ResourceContext *resourceContext = findContext(kFileTypeResources, 0);
	if (!resourceContext)
		error("Resource::loadGlobalResources() resource context not found");
	ResourceContext *soundContext = findContext(kFileTypeEffects, 0);
	if (!soundContext)
		error("Resource::loadGlobalResources() sound context not found");

	byte *data;
	size_t length;
	loadRequired(this, resourceContext, kChapterRecords[chapter], data, length,
		"Resource::loadGlobalResources wrong metaResource");
	if (length < kChapterRecordLength) {
		free(data);
		error("Resource::loadGlobalResources wrong metaResource");
	}
	// The fields are read in stored order, so adding, dropping or moving one shifts all that
	// follow. Together they take 54 bytes, the least length accepted above.
	Common::MemoryReadStream recordS(data, (uint32)length);
	ChapterRecord &record = _chapterRecord;
	record.protagonistScene = recordS.readSint16LE();
	record.objectCount = recordS.readSint16LE();
	record.objectNamesResourceId = recordS.readUint32LE();
	record.inventorySpritesResourceId = recordS.readUint32LE();
	record.mainSpritesResourceId = recordS.readUint32LE();
	record.objectListResourceId = recordS.readUint32LE();
	record.actorCount = recordS.readSint16LE();
	record.actorNamesResourceId = recordS.readUint32LE();
	record.actorListResourceId = recordS.readUint32LE();
	record.portraitSpritesResourceId = recordS.readUint32LE();
	record.unused34 = recordS.readUint32LE();
	record.unused38 = recordS.readUint16LE();
	record.leaderStateCount = recordS.readSint16LE();
	record.leaderStatesResourceId = recordS.readUint32LE();
	record.cutawayListResourceId = recordS.readUint32LE();
	record.songTableResourceId = recordS.readUint32LE();
	free(data);

	Actor *actors = _vm->_actor;
	actors->loadActorList(actorsEntrance, record.actorCount, (int)record.actorListResourceId,
		record.leaderStateCount, (int)record.leaderStatesResourceId);
	// Set after loadActorList(), so that the value goes to the protagonist as it stands once the
	// new list is in.
	actors->protagonist()->_homeScene = record.protagonistScene;

	actors->_objectNames.freeList();
	loadResource(resourceContext, record.objectNamesResourceId, data, length);
	_vm->loadStrings(actors->_objectNames, data, length);
	free(data);

	SndRes *sndRes = _vm->_sndRes;
	// The chapter also indexes the effect list ids, whose count is kept apart from kLastChapter
	// and so needs its own test.
	if (chapter >= sndRes->_fxTableIDsLen)
		error("Chapter ID exceeds fxTableIDs length");
	debug(0, "Going to read %d of %d", chapter, sndRes->_fxTableIDs[chapter]);
	loadRequired(this, soundContext, (uint32)sndRes->_fxTableIDs[chapter], data, length,
		"Resource::loadGlobalResources Can't load sound effects for current track");
	// An entry is four bytes, a signed resource number and a signed volume. A partial entry at the
	// end is dropped, so 10 bytes give two entries.
	sndRes->_chapterEffects.resize((uint)(length / 4));
	for (size_t i = 0; i < sndRes->_chapterEffects.size(); ++i) {
		sndRes->_chapterEffects[i].resourceNumber = (int16)READ_LE_UINT16(data + i * 4);
		sndRes->_chapterEffects[i].volume = (int16)READ_LE_UINT16(data + i * 4 + 2);
	}
	free(data);
	// _fxTable points into the array's own storage, so it must be set again after the resize,
	// which can move the elements. It is null when the resource is too short for one entry.
	sndRes->_fxTable = sndRes->_chapterEffects.empty() ? 0 : sndRes->_chapterEffects.begin();
	sndRes->_fxTableLen = (int)sndRes->_chapterEffects.size();

	_vm->_interface->loadProtagonistPortraits((int)record.portraitSpritesResourceId);

	actors->actorNames().freeList();
	loadResource(resourceContext, record.actorNamesResourceId, data, length);
	_vm->loadStrings(actors->actorNames(), data, length);
	free(data);

	Sprite *sprite = _vm->_sprite;
	sprite->_chapterInventorySet.freeMem();
	sprite->loadList((int)record.inventorySpritesResourceId, sprite->_chapterInventorySet);
	// This is a pointer to the chapter's set and not a copy, so the set must stay in place while
	// _inventorySet refers to it.
	sprite->_inventorySet = &sprite->_chapterInventorySet;
	sprite->_mainSet.freeMem();
	sprite->loadList((int)record.mainSpritesResourceId, sprite->_mainSet);

	actors->loadObjList(record.objectCount, (int)record.objectListResourceId);

	loadRequired(this, resourceContext, record.cutawayListResourceId, data, length,
		"Resource::loadGlobalResources Can't load cutaway list");
	// The table keeps its own decoded copy of the records, which is why the buffer can be freed
	// right after.
	_vm->_anim->readCutawayTable(data, length);
	free(data);

	loadRequired(this, resourceContext, record.songTableResourceId, data, length,
		"Resource::loadGlobalResources Can't load songs list for current track");
	Music *music = _vm->_music;
	// The previous chapter's table is released before its pointer is overwritten. At least one
	// entry is allocated, so a resource under four bytes gives a length of 0 and a valid request
	// to malloc().
	free(music->_songTable);
	music->_songTableLen = (int)(length / 4);
	music->_songTable = (uint32 *)malloc((music->_songTableLen ? music->_songTableLen : 1) * sizeof(uint32));
	for (int i = 0; i < music->_songTableLen; ++i)
		music->_songTable[i] = READ_LE_UINT32(data + i * 4);
	free(data);

	Script *script = _vm->_script;
	script->_chapterVoices.freeMem();
	int voiceBank = -1;
	uint32 voiceTable = 0;
	// Chapters 1 to 6 use the voice bank of their own number and tables 23 to 28; chapter 8 uses
	// bank 0 and table 22. Chapters 0 and 7 leave voiceBank at -1, so no voice table is loaded for
	// them.
	if (chapter >= 1 && chapter <= 6) {
		voiceBank = chapter;
		voiceTable = kFirstVoiceTable + chapter;
	} else if (chapter == kLastChapter) {
		voiceBank = 0;
		voiceTable = kFirstVoiceTable;
	}
	// A release without the chapter's voice file keeps the voices it has.
	if (voiceBank >= 0 && !findContext(kFileTypeVoices, voiceBank)) {
		warning("Resource::loadGlobalResources no voice file %d for chapter %d", voiceBank, chapter);
		voiceBank = -1;
	}
	if (voiceBank >= 0) {
		// The bank is chosen by its number, while the lookup table for it comes from the general
		// resource context.
		sndRes->selectVoiceBank(voiceBank);
		loadResource(resourceContext, voiceTable, data, length);
		script->loadVoiceLUT(script->_chapterVoices, data, length);
		free(data);
	}

	_vm->_barometer = 0;
	// The chapter number is set last, so a fatal error in the checks above comes before the scene
	// is given the new number.
	_vm->_scene->setChapterNumber(chapter);
}

} // End of namespace Saga
