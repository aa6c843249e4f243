/*
 * Turns plain specs of a second-game chapter into the bytes a game's files hold, and builds a
 * one-room game around such a chapter. addChapter writes each list into the resources in turn,
 * notes the number it got in a ChapterRecordSpec, and can write the record only after that, at the
 * chapter's fixed number. secondGameRoom fills a ChapterSpec, hands it to addChapter, and adds the
 * scene, sprites, strings and movies. Its game row has to be chosen first, because the scene table
 * and main strings numbers are looked up by it.
 */
#include "test/engines/saga/chapter_writer.h"

#include "engines/saga/detection.h"
#include "engines/saga/saga.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/strings_writer.h"
#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

// Indexed by chapter number, so an index has to be 0 to 8: chapter 3 gives 677 and chapter 8 gives
// 1271. Chapters 0 and 7 hold 0.
const uint32 kChapterRecords[] = { 0, 326, 517, 677, 805, 968, 1165, 0, 1271 };
// Where the effects file keeps each chapter's table.
const size_t kFirstEffectTable = 10;

// What actor and object records begin with alike, up to the 12 bytes
// after the script entry.
void recordHead(ByteWriter &w, byte flags, uint16 name, int32 scene, uint16 x, uint16 y, uint16 z, int32 sprites,
	int32 frames, int32 entry) {
	// The head is 50 bytes: 12 up to the scene, 6 of position, 8 of fixed words, 12 for the three
	// numbers and 12 blank. Signed values are cast, so -1 goes out as four FF bytes.
	w.le32(0).u8(0).u8(flags).le16(name).le32((uint32)scene);
	w.le16(x).le16(y).le16(z);
	w.le16(0).le16(0).le16(256).le16(0);
	w.le32((uint32)sprites).le32((uint32)frames).le32((uint32)entry);
	w.raw(Bytes(12));
}

} // End of anonymous namespace

ChapterSpec::ChapterSpec() : actors(2), objects(1), leaderStates(2) {
	// Taken by reference so that the pairs land in the spec itself; state 0 keeps its zeros.
	for (auto &direction : leaderStates[1].frames) {
		direction[0] = 4;
		direction[1] = 2;
	}
}

Bytes chapterRecordBytes(const ChapterRecordSpec &r) {
	ByteWriter w;
	// The order of the writes is the layout, 54 bytes in all, with six zero bytes between the
	// portraits and the leader state count. A field added or moved here shifts all that follow it.
	w.le16((uint16)r.protagonistScene).le16((uint16)r.objectCount);
	w.le32(r.objectNames).le32(r.inventorySprites).le32(r.mainSprites).le32(r.objectList);
	w.le16((uint16)r.actorCount).le32(r.actorNames).le32(r.actorList).le32(r.portraitSprites);
	w.le32(0).le16(0);
	w.le16((uint16)r.leaderStateCount).le32(r.leaderStates).le32(r.cutawayList).le32(r.songTable);
	return w.bytes();
}

Bytes secondActorListBytes(const std::vector<SecondActorSpec> &actors) {
	ByteWriter w;
	for (const SecondActorSpec &a : actors) {
		// An actor record is 228 bytes: the shared head and 178 more.
		recordHead(w, a.flags, a.nameIndex, a.scene, a.x, a.y, a.z, a.spriteList, a.frameList, a.scriptEntry);
		w.u8(a.speechColor).u8(a.action).u8(a.facing).u8(a.actionDirection);
		w.le16(0).le16(0);
		// The position goes out twice more after the one in the head, so all three copies agree.
		w.le16(a.x).le16(a.y).le16(a.z).le16(a.x).le16(a.y).le16(a.z);
		w.le16((uint16)a.movementSpeed);
		w.raw(Bytes(a.walkData, a.walkData + 128));
		w.u8(a.walkStepCount).u8(a.walkStepIndex);
		w.raw(Bytes(12));
		w.le16(a.targetObject).le16(a.motionFlags);
		w.le32(0);
		w.raw(Bytes(a.tail, a.tail + 6));
	}
	return w.bytes();
}

Bytes secondObjectListBytes(const std::vector<SecondObjectSpec> &objects) {
	ByteWriter w;
	for (const SecondObjectSpec &o : objects) {
		recordHead(w, o.flags, o.nameIndex, o.scene, o.x, o.y, o.z, o.spriteNumber, o.frameList, o.scriptEntry);
		// The use flags are all an object adds to the shared head, which makes its record 52
		// bytes.
		w.le16(o.useFlags);
	}
	return w.bytes();
}

Bytes leaderStatesBytes(const std::vector<LeaderStateSpec> &states) {
	ByteWriter w;
	// Four directions of two words make 16 bytes a state, so the two default states take 32.
	for (const LeaderStateSpec &s : states)
		for (const auto &direction : s.frames)
			w.le16(direction[0]).le16(direction[1]);
	return w.bytes();
}

int fullSecondGameRow() {
	for (int row = 0; row < Saga::descriptionCount(); ++row) {
		const Saga::SagaGameDescription &d = Saga::description(row);
		if (d.gameType != Saga::kGameTypeSecond || d.desc.platform == Common::kPlatformMacintosh)
			continue;
		// Voice files are counted by their type bit, up to the entry without a name that ends the
		// list. The first row with seven or more wins, and -1 means no row has them.
		int voices = 0;
		for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f)
			voices += (f->fileType & Saga::kFileTypeVoices) ? 1 : 0;
		if (voices >= 7)
			return row;
	}
	return -1;
}

void addChapter(GameSpec &game, int chapter, const ChapterSpec &spec, size_t first) {
	ChapterRecordSpec r;
	r.protagonistScene = spec.protagonistScene;
	r.objectCount = (int16)spec.objects.size();
	r.actorCount = (int16)spec.actors.size();
	r.leaderStateCount = (int16)spec.leaderStates.size();
	// The lists take consecutive numbers in the order of the put calls below. With the default
	// specs and first at 300 they run from object names at 300 to portraits at 309, so ten numbers
	// from first on must be free and clear of the chapter records.
	size_t next = first;
	auto put = [&](Bytes bytes) {
		game.resources[next] = bytes;
		return (uint32)next++;
	};
	r.objectNames = put(stringsTableBytes(spec.objectNames, false));
	r.actorNames = put(stringsTableBytes(spec.actorNames, false));
	r.objectList = put(secondObjectListBytes(spec.objects));
	r.actorList = put(secondActorListBytes(spec.actors));
	// An empty list takes no number: the record then holds 0 for it, and the lists after it move
	// down by one.
	r.leaderStates = spec.leaderStates.empty() ? 0 : put(leaderStatesBytes(spec.leaderStates));
	ByteWriter cutaways, songs, voices;
	for (uint16 word : spec.cutaways)
		cutaways.le16(word);
	for (uint32 song : spec.songs)
		songs.le32(song);
	for (uint16 voice : spec.voices)
		voices.le16(voice);
	r.inventorySprites = put(spriteListBytes(spec.inventorySprites, false, true, true));
	r.mainSprites = put(spriteListBytes(spec.mainSprites, false, true, true));
	r.cutawayList = put(cutaways.bytes());
	r.songTable = put(songs.bytes());
	r.portraitSprites = put(spriteListBytes(spec.portraits, false, true, true));
	// The record comes after the last put, since it holds the numbers they returned.
	game.resources[kChapterRecords[chapter]] = chapterRecordBytes(r);
	// The chapter's voices, in the table its number names.
	const size_t voiceTable = chapter >= 1 && chapter <= 6 ? 22 + chapter : 22;
	// Chapter 3 writes table 25. Chapters outside 1 to 6 share table 22, so the last of them added
	// decides what it holds.
	game.resources[voiceTable] = voices.bytes();

	ByteWriter numbers;
	for (int c = 0; c <= 8; ++c)
		numbers.le16((uint16)(kFirstEffectTable + c));
	// Table c gets number 10 + c, so the nine numbers run from 10 to 18. They don't depend on the
	// chapter, and adding a second chapter writes the same bytes again.
	game.effects[kSecondGameEffectNumbers] = numbers.bytes();
	ByteWriter effects;
	for (const auto &effect : spec.effects)
		effects.le16((uint16)effect.first).le16((uint16)effect.second);
	game.effects[kFirstEffectTable + chapter] = effects.bytes();
}

GameSpec selectionGame(const Bytes *actionMap) {
	return secondGameRoom(8, actionMap);
}

GameSpec secondGameRoom(int chapterNumber, const Bytes *actionMap) {
	// These run from 200 to 208, below the chapter lists that start at 300.
	enum : size_t { kDescriptor = 200, kResourceList, kBackground, kEntries, kHeroSprites, kHeroFrames, kOtherSprites,
		kOtherFrames, kActionMap };
	const int width = 640, height = 480, movieHeight = 304;
	GameSpec game;
	game.row = fullSecondGameRow();
	ChapterSpec chapter;
	chapter.protagonistScene = Selection::kScene;
	chapter.actors[0].spriteList = (int32)kHeroSprites;
	chapter.actors[0].frameList = (int32)kHeroFrames;
	chapter.actors[1].scene = Selection::kScene;
	// Actor positions are stored at four times the room's pixels: (300, 250) becomes (1200, 1000).
	chapter.actors[1].x = 4 * 300;
	chapter.actors[1].y = 4 * 250;
	chapter.actors[1].spriteList = (int32)kOtherSprites;
	chapter.actors[1].frameList = (int32)kOtherFrames;
	chapter.actors[1].scriptEntry = 1;
	// The opening leads to the last chapter; another one brings the same cast.
	addChapter(game, 8, chapter);
	// Starting at 400 keeps these lists off the last chapter's, which begin at 300. Chapter 8
	// itself is already in place.
	if (chapterNumber != 8)
		addChapter(game, chapterNumber, chapter, 400);

	// The table is indexed by scene number, so it needs four entries for scene 3; the others stay
	// 0.
	std::vector<uint16> scenes(Selection::kScene + 1, 0);
	scenes[Selection::kScene] = (uint16)kDescriptor;
	game.resources[sceneTableResource(game.row)] = sceneTableBytes(scenes, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kResourceList;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	// The second game's types 2 and 12: background and entries.
	game.resources[kResourceList] = actionMap
		? sceneResourceListBytes({ { (uint16)kBackground, 2 }, { (uint16)kEntries, 12 }, { (uint16)kActionMap, 7 } }, false)
		: sceneResourceListBytes({ { (uint16)kBackground, 2 }, { (uint16)kEntries, 12 } }, false);
	if (actionMap)
		game.resources[kActionMap] = *actionMap;
	game.resources[kBackground] = imageBytes(width, height, Bytes(768, 0), Bytes((size_t)width * height, 7), false, true);
	game.resources[kEntries] = entryListBytes({ { 500, 250, 0, 4 } }, false);
	const FrameSetSpec standing = sameInEveryDirection(0, 1);
	// The 600 bytes are 20 x 30 pixels. The offset of -10, -30 puts the actor's point at the
	// middle of the block's lower edge.
	game.resources[kHeroSprites] =
		spriteListBytes({ { -10, -30, 20, 30, Bytes(600, Selection::kHeroColour) } }, false, true, true);
	game.resources[kHeroFrames] = frameListBytes({ standing }, false, true);
	game.resources[kOtherSprites] =
		spriteListBytes({ { -10, -30, 20, 30, Bytes(600, Selection::kOtherColour) } }, false, true, true);
	game.resources[kOtherFrames] = frameListBytes({ standing }, false, true);

	// The main panel's verb labels are main strings 2 to 9.
	game.resources[Saga::description(game.row).resourceNumbers->mainStrings] =
		stringsTableBytes(std::vector<std::string>(12, "verb"), false);
	// Each movie takes two numbers, image then animation: 30 and 31, 32 and 33, 34 and 35.
	for (int movie = 0; movie < 3; ++movie) {
		game.resources[30 + 2 * movie] =
			imageBytes(width, movieHeight, Bytes(768, 0), Bytes((size_t)width * movieHeight, 5), false, true);
		AnimFrame f(true);
		f.start(0, 0).fill(8, 6).end();
		game.resources[31 + 2 * movie] = animationBytes(width, movieHeight, { f.bytes, f.bytes }, 0, false);
	}
	return game;
}

} // End of namespace SagaFixture
