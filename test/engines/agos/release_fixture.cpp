/*
 * Makes detection find one chosen release by writing its files and swapping in a table that holds
 * their checksums. The table points into the fixture's own rows and strings, so the fixture must
 * outlive every detection that uses it.
 */
#include "test/engines/agos/release_fixture.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/support/engine_env.h"

#include <string.h>

namespace AGOSFixture {

ReleaseFixture::ReleaseFixture(const AGOS::AGOSGameDescription &like, TempGameDir &dir,
	const std::map<std::string, std::vector<uint8_t>> &contents)
	: _dir(dir) {
	// The zeroed second row ends the table, as a null gameid does in releaseRow.
	memset(_rows, 0, sizeof(_rows));
	_rows[0] = like;
	// The rows keep c_str() pointers into these strings; growing the vector would move the strings
	// and leave those pointers dangling.
	_md5s.reserve(Common::kDetectionMaxFiles);
	for (int f = 0; _rows[0].desc.files[f].fileName; f++) {
		const auto given = contents.find(_rows[0].desc.files[f].fileName);
		std::vector<uint8_t> bytes(100 + f, (uint8_t)(f + 1));
		// Keeps the filler of different games apart, as its length and value depend on the file's
		// position alone.
		bytes[0] = (uint8_t)like.gameId;
		if (given != contents.end())
			bytes = given->second;
		dir.writeFile(_rows[0].desc.files[f].fileName, bytes);
		_md5s.push_back(detectionMd5(bytes));
		_rows[0].desc.files[f].md5 = _md5s.back().c_str();
	}
	// The files no row names (table and text files) are written as they are.
	for (const auto &file : contents) {
		if (!dir.exists(file.first))
			dir.writeFile(file.first, file.second);
	}
	AGOS::useDetectionTable(_rows);
}

ReleaseFixture::~ReleaseFixture() {
	AGOS::useDetectionTable(nullptr);
}

void ReleaseFixture::configure(const char *gameid) {
	resetEngineEnvironment(_dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain(gameid);
	conf.setActiveDomain(gameid);
	conf.set("gameid", gameid);
	conf.set("path", _dir.path().c_str());
	// As the launcher keeps the detected release's language.
	if (const char *language = Common::getLanguageCode(_rows[0].desc.language))
		conf.set("language", language);
}

const AGOS::AGOSGameDescription *releaseRow(int gameId, int platform, int features) {
	for (const AGOS::AGOSGameDescription *r = AGOS::releaseTable(); r->desc.gameid; r++) {
		// Features must match exactly; this is no test for single bits.
		if (r->gameId == gameId && (platform == -1 || r->desc.platform == platform) &&
			(features == -1 || (int)r->features == features))
			return r;
	}
	return nullptr;
}

} // namespace AGOSFixture
