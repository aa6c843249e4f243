#ifndef TEST_ENGINES_SAGA_SAVE_WRITER_H
#define TEST_ENGINES_SAGA_SAVE_WRITER_H

// Writer of Saga saved games, of any version, and a save-file manager that
// keeps the files in memory:
//
//   SaveSpec spec;                       // version 5, the first game's tables
//   spec.items = { 0x4001 };
//   spec.actors[0].place = { 400, 320, 0 };
//   Bytes file = saveBytes(spec);
//   MemorySaves saves;                   // system.setSavefileManager(&saves)
//   saves.files["ruz.s07"] = file;

#include "common/savefile.h"
#include "test/engines/saga/resource_writer.h"

#include <map>
#include <string>
#include <vector>

namespace SagaFixture {

struct SaveActorSpec {
	int32 place[3] = { -20, -20, 0 };
	int32 scene = 0;
	int32 facing = 0;
	std::vector<byte> tileDirections;
	std::vector<std::pair<int16, int16>> walkSteps;
	int32 walkStepsUsed = 0, walkStepIndex = 0;
	// Written by the versions that have them: from 2 and from 3 on.
	int16 fall[3] = { 0, 0, 0 };
	byte pursuer[3] = { 0, 0, 0 };
};

struct SaveObjectSpec {
	int32 scene = 0;
	int32 place[3] = { 0, 0, 0 };
	int32 sprite = 0;
};

struct SaveSpec {
	SaveSpec();

	const char *tag = "SAGA";
	uint32 version = 5;
	// The version field's bytes reversed.
	bool swappedVersion = false;
	// 28 bytes at most; a name of exactly 28 has no terminator.
	std::string name = "a save";
	std::string title;
	int32 outsetScene = 1, currentScene = 1;
	bool secondGame = false;
	uint32 globalFlags = 0;
	int16 points[8] = {};
	std::vector<uint16> items;
	int16 leaderState = 0;
	// 181 actors and 39 objects: the first game's tables.
	std::vector<SaveActorSpec> actors;
	std::vector<SaveObjectSpec> objects;
	// A count of variables other than the bytes given (-1: their number).
	int32 commonSize = -1;
	Bytes common;
	int16 mapX = 0, mapY = 0;
};

Bytes saveBytes(const SaveSpec &spec);

// Saves in memory, listed by their names; writes can be made to fail.
class MemorySaves : public Common::SaveFileManager {
public:
	Common::OutSaveFile *openForSaving(const char *filename) override;
	Common::InSaveFile *openForLoading(const char *filename) override;
	void listSavefiles(const char *prefix, bool *marks, int num) override;

	std::map<std::string, Bytes> files;
	bool refuseOpen = false;
	bool failWrites = false;
};

} // End of namespace SagaFixture

#endif
