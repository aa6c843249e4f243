/*
 * Takes a Saga game from resource lists to a running engine. The resource builders fill in what a
 * release needs at its start, the release builders wrap that into named files, and the rig writes
 * them to its directory and hands their checksums to detection before the driver starts the
 * plugin. The configuration, the detection row and the headless system belong to the whole
 * process, so rigs share them and writeRelease has to come before start.
 */
#include "test/engines/saga/saga_rig.h"

#include "common/config-manager.h"
#include "engines/saga/detection.h"
#include "engines/saga/saga.h"
#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/strings_writer.h"
#include "test/support/engine_env.h"
#include "sound/mixer.h"

#include <map>

namespace SagaFixture {

// Made on first use and never deleted, so it outlives each rig and the drivers that hold a
// reference to it.
TestSystem &sagaSystem() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(320, 200);
		// The game driver pulls it after every wait, as the audio thread would.
		Audio::Mixer *mixer = new Audio::Mixer();
		mixer->setReady(true);
		system->setMixer(mixer);
	}
	return *system;
}

// Only ever grows the list: one with more than kGameResourceCount entries comes back unchanged.
std::vector<Bytes> padded(std::vector<Bytes> resources) {
	if (resources.size() < kGameResourceCount)
		resources.resize(kGameResourceCount);
	return resources;
}

size_t sceneTableResource(int row) {
	const Saga::SagaGameDescription &d = Saga::description(row);
	size_t number = d.resourceNumbers->sceneTable;
	// The first game's Macintosh files leave out two resources before it.
	if (d.gameType == Saga::kGameTypeFirst && d.desc.platform == Common::kPlatformMacintosh)
		number -= 2;
	return number;
}

const std::vector<std::string> kMainStrings = { "Pick Up", "Look At", "Walk to" };
// The second game's panel labels its verbs with main strings 2 to 9.
const std::vector<std::string> kSecondGameMainStrings(12, "verb");

// The fonts overwrite whatever the caller put at their numbers; main strings, scene table and busy
// cursor are filled in only where the caller left them empty. Contents follow the byte order of
// the row.
std::vector<Bytes> gameResources(int row, std::vector<Bytes> resources) {
	resources = padded(resources);
	const Saga::SagaGameDescription &d = Saga::description(row);
	const bool bigEndian = (d.features & Saga::kGameFeatureBigEndianData) != 0;
	static const Bytes smallFonts[2] = { fontBytes(smallFont(), false), fontBytes(smallFont(), true) };
	for (int i = 0; i < d.fontsCount; ++i)
		resources.at(d.fontDescriptions[i]) = smallFonts[bigEndian];
	// This reference points into the vector, so it must be done with before the resize below,
	// which can move the elements.
	Bytes &mainStrings = resources.at(d.resourceNumbers->mainStrings);
	if (mainStrings.empty())
		mainStrings = stringsTableBytes(d.gameType == Saga::kGameTypeSecond ? kSecondGameMainStrings : kMainStrings,
			bigEndian);
	// One scene, without a descriptor, unless the test gives a scene table.
	const size_t sceneTable = sceneTableResource(row);
	// A scene table numbered past the padding needs the list extended before it can be indexed.
	if (resources.size() <= sceneTable)
		resources.resize(sceneTable + 1);
	if (resources[sceneTable].empty())
		resources[sceneTable] = { 0, 0 };
	if (d.gameType == Saga::kGameTypeSecond && resources.at(kSecondGameBusyCursor).empty())
		resources[kSecondGameBusyCursor] = imageBytes(2, 2, Bytes(768, 0), { 1, 1, 1, 1 }, bigEndian);
	return resources;
}

std::vector<GameFile> firstDemoFiles() {
	// Twenty empty resources come first, so the two pushed next get the numbers 20 and 21.
	std::vector<Bytes> resources(kFirstFreeResource);
	resources.push_back({ 1, 2, 3 });
	resources.push_back({ 4 });
	return {
		{ "ruz.rsc", resourceFileBytes(gameResources(0, resources), false) },
		{ "scripts.rsc", resourceFileBytes({ { 9, 9 } }, false) },
		{ "voices.rsc", resourceFileBytes({ {}, { 7, 7, 7 } }, false) },
	};
}

std::vector<GameFile> filesOfRow(int row) {
	// The same for every game of the row; the harnesses ask for input after
	// input.
	static std::map<int, std::vector<GameFile>> made;
	auto it = made.find(row);
	if (it != made.end())
		return it->second;
	std::vector<GameFile> files;
	const Saga::SagaGameDescription &d = Saga::description(row);
	const bool bigEndian = (d.features & Saga::kGameFeatureBigEndianData) != 0;
	for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f) {
		std::vector<Bytes> resources = (f->fileType & Saga::kFileTypeResources) ? gameResources(row, { { 1 } }) : padded({ { 1 } });
		// The second game's effect numbers, one chapter's.
		if (d.gameType == Saga::kGameTypeSecond && (f->fileType & Saga::kFileTypeEffects))
			resources[kSecondGameEffectNumbers] = { 1, 0 };
		// A swapped file has its table in the opposite order to its game: big-endian data with the
		// swap flag gives a little-endian table. The resource contents built above keep the game's
		// own order.
		const bool swapped = (f->fileType & Saga::kFileTypeSwapEndian) != 0;
		files.push_back({ f->fileName, resourceFileBytes(resources, bigEndian != swapped) });
	}
	made[row] = files;
	return files;
}

int rowOf(int gameType, int32 language) {
	for (int row = 0; row < Saga::descriptionCount(); ++row) {
		const Saga::SagaGameDescription &d = Saga::description(row);
		if (d.gameType == gameType && d.desc.language == language && d.desc.platform != Common::kPlatformMacintosh)
			return row;
	}
	return -1;
}

// Takes the first row whose files include one typed as digital music and nothing else, and whose
// sizes are all -1, since the small generated files could not match a real size.
int digitalMusicRow(bool macintosh) {
	for (int row = 0; row < Saga::descriptionCount(); ++row) {
		const Saga::SagaGameDescription &d = Saga::description(row);
		if (d.gameType != Saga::kGameTypeFirst || (d.desc.platform == Common::kPlatformMacintosh) != macintosh)
			continue;
		bool digital = false, anySize = true;
		for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f) {
			digital = digital || f->fileType == Saga::kFileTypeDigitalMusic;
			anySize = anySize && f->fileSize == -1;
		}
		if (digital && anySize)
			return row;
	}
	return -1;
}

// The rig is deliberately left undeleted, so its destructor does not run and the engine stays up
// between calls. Callers share its state.
SagaRig &startedDemoRig() {
	static SagaRig *rig = nullptr;
	if (!rig) {
		rig = new SagaRig();
		rig->writeRelease(0, firstDemoFiles());
		rig->start();
	}
	return *rig;
}

SagaRig::SagaRig() {
	nameTheGame();
}

// The reset goes first because it would wipe the target set up after it. Clearing the event
// manager keeps one from an earlier engine off the shared system.
void SagaRig::nameTheGame() {
	resetEngineEnvironment(_game.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("ruz");
	conf.setActiveDomain("ruz");
	conf.set("gameid", "saga", "ruz");
	conf.set("path", _game.path().c_str(), "ruz");
	sagaSystem().setEventManager(nullptr);
}

// The engine ends first, while its files, configuration and system are still in place.
void SagaRig::startOver() {
	_driver.endEngine();
	_game.clear();
	nameTheGame();
	sagaSystem().startOver();
}

// Ending the engine here, before the members go, means it is gone by the time the detection row is
// cleared.
SagaRig::~SagaRig() {
	_driver.endEngine();
	forgetRelease();
}

void SagaRig::forgetRelease() {
	Saga::setTestDescription(0, nullptr, 0);
}

void SagaRig::writeRelease(int row, const std::vector<GameFile> &files) {
	std::vector<std::string> sums;
	for (const GameFile &f : files) {
		_game.writeFile(f.name, f.bytes);
		sums.push_back(headChecksum(f.bytes));
	}
	// Pointers are taken only after all the sums are stored: growing that vector could move the
	// strings and leave earlier pointers dangling.
	std::vector<const char *> md5s;
	for (const std::string &s : sums)
		md5s.push_back(s.c_str());
	Saga::setTestDescription(row, md5s.data(), (int)md5s.size());
}

// The cast relies on the Saga plugin making a SagaEngine; a null from the driver stays null.
Saga::SagaEngine *SagaRig::start() {
	return static_cast<Saga::SagaEngine *>(_driver.start(Saga::registerPlugin, _game.path()));
}

} // End of namespace SagaFixture
