#include "test/engines/agos/game_fixture.h"

#include "common/codes.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"

#include <cstdio>

namespace AGOSFixture {

std::unique_ptr<AGOS::AGOSEngine> makeEngine(OSystem *system, const AGOS::AGOSGameDescription *row) {
	std::unique_ptr<AGOS::AGOSEngine> e;
	switch (row->gameType) {
	case AGOS::kGameTypeElvira1:
		e.reset(new AGOS::AGOSEngine_Elvira1(system));
		break;
	case AGOS::kGameTypeElvira2:
		e.reset(new AGOS::AGOSEngine_Elvira2(system));
		break;
	case AGOS::kGameTypeWaxworks:
		e.reset(new AGOS::AGOSEngine_Waxworks(system));
		break;
	case AGOS::kGameTypeSimon1:
		e.reset(new AGOS::AGOSEngine_Simon1(system));
		break;
	case AGOS::kGameTypeSimon2:
		e.reset(new AGOS::AGOSEngine_Simon2(system));
		break;
	case AGOS::kGameTypeFeeble:
		e.reset(new AGOS::AGOSEngine_Feeble(system));
		break;
	default:
		e.reset(new AGOS::AGOSEngine_PuzzlePack(system));
		break;
	}
	e->setGameDescription(row);
	if (e->setUpGame() != 0)
		e.reset();
	return e;
}

const AGOS::AGOSGameDescription *elvira1Row() {
	return releaseRow(AGOS::kGameIdElvira1, Common::kPlatformPC);
}

std::map<std::string, std::vector<uint8_t>> Elvira1Files::files() const {
	std::map<std::string, std::vector<uint8_t>> out;
	out["gamepc"] = database.bytes();
	out["tbllist"] = elvira1TableList(tableList);
	out["icon.dat"] = std::vector<uint8_t>(16, 0);
	out["start"] = std::vector<uint8_t>(16, 0);
	for (const auto &t : tables) {
		char name[16];
		snprintf(name, sizeof(name), "TABLES%02u", t.first);
		out[name] = tableFile(AGOS::kGameTypeElvira1, t.second);
	}
	for (const auto &f : extraFiles)
		out[f.first] = f.second;
	return out;
}

void showPointerAtStart(Elvira1Files &game) {
	enum { opPicture = 224, vgaMouseOn = 34 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira1;
	zone.images = { { kPointerPicture, 0, VgaScript(AGOS::kGameTypeElvira1).op(vgaMouseOn).end().bytes() } };
	game.extraFiles["991.VGA"] = scriptsFile(zone);
	game.extraFiles["992.VGA"] = imagesFile(zone);
	Line show(Script(AGOS::kGameTypeElvira1).op(opPicture).word(kPointerPicture).word(4).end());
	for (SubroutineRecord &sub : game.database.subroutines) {
		if (sub.id == 101) {
			sub.lines.insert(sub.lines.begin(), show);
			return;
		}
	}
	game.database.subroutines.push_back({ 101, { show } });
}

} // namespace AGOSFixture
