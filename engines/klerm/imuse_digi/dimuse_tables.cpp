// The music tables of the three games: the rows the scripts name by number,
// with how each is played and the bundle entry or audio name it plays.
//
// Only some rows' play columns are known; the others keep their number and
// name, transition 0 and no file, which fades the music out. The room map of
// "dig" holds its known rooms; any other room takes the end row.

#include "engines/klerm/imuse_digi/dimuse.h"

namespace Klerm {

// Columns run: transition, number, name, three play values, bundle entry. The array takes its
// length from its rows, so the row numbered -1 marks the end and has to stay last. Numbers ascend
// with gaps, so a number is not a position: 1100 is the third row, index 2. Just 1100, 1436 and
// 1916 carry an entry, each with transition 3. stateNoChange has the same zero columns as the
// unfilled rows, so only its number and name tell it apart. In C++ a const array at namespace
// scope is local to its file unless an extern declaration precedes it, so other files depend on
// one.
const ImuseDigiTable kDigStateMusicTable[] = {
	{0, 1000, "STATE_NULL", 0, 0, 0, ""},
	{0, 1001, "stateNoChange", 0, 0, 0, ""},
	{3, 1100, "stateAstShip", 2, 0, 0, "ASTERO~1.IMU"},
	{0, 1120, "stateAstClose", 0, 0, 0, ""},
	{0, 1140, "stateAstInside", 0, 0, 0, ""},
	{0, 1150, "stateAstCore", 0, 0, 0, ""},
	{0, 1200, "stateCanyonClose", 0, 0, 0, ""},
	{0, 1205, "stateCanyonClose_m", 0, 0, 0, ""},
	{0, 1210, "stateCanyonOver", 0, 0, 0, ""},
	{0, 1220, "stateCanyonWreck", 0, 0, 0, ""},
	{0, 1300, "stateNexusCanyon", 0, 0, 0, ""},
	{0, 1310, "stateNexusPlan", 0, 0, 0, ""},
	{0, 1320, "stateNexusRamp", 0, 0, 0, ""},
	{0, 1330, "stateNexusMuseum", 0, 0, 0, ""},
	{0, 1340, "stateNexusMap", 0, 0, 0, ""},
	{0, 1350, "stateNexusTomb", 0, 0, 0, ""},
	{0, 1360, "stateNexusCath", 0, 0, 0, ""},
	{0, 1370, "stateNexusAirlock", 0, 0, 0, ""},
	{0, 1380, "stateNexusPowerOff", 0, 0, 0, ""},
	{0, 1400, "stateMuseumTramNear", 0, 0, 0, ""},
	{0, 1410, "stateMuseumTramFar", 0, 0, 0, ""},
	{0, 1420, "stateMuseumLockup", 0, 0, 0, ""},
	{0, 1433, "stateMuseumPool", 0, 0, 0, ""},
	{3, 1436, "stateMuseumSpire", 22, 2, 0, "MUSEUM~3.IMU"},
	{0, 1440, "stateMuseumMuseum", 0, 0, 0, ""},
	{0, 1450, "stateMuseumLibrary", 0, 0, 0, ""},
	{0, 1460, "stateMuseumCavern", 0, 0, 0, ""},
	{0, 1500, "stateTombTramNear", 0, 0, 0, ""},
	{0, 1510, "stateTombBase", 0, 0, 0, ""},
	{0, 1520, "stateTombSpire", 0, 0, 0, ""},
	{0, 1530, "stateTombCave", 0, 0, 0, ""},
	{0, 1540, "stateTombCrypt", 0, 0, 0, ""},
	{0, 1550, "stateTombGuards", 0, 0, 0, ""},
	{0, 1560, "stateTombInner", 0, 0, 0, ""},
	{0, 1570, "stateTombCreator1", 0, 0, 0, ""},
	{0, 1580, "stateTombCreator2", 0, 0, 0, ""},
	{0, 1600, "statePlanTramNear", 0, 0, 0, ""},
	{0, 1610, "statePlanTramFar", 0, 0, 0, ""},
	{0, 1620, "statePlanBase", 0, 0, 0, ""},
	{0, 1630, "statePlanSpire", 0, 0, 0, ""},
	{0, 1650, "statePlanDome", 0, 0, 0, ""},
	{0, 1700, "stateMapTramNear", 0, 0, 0, ""},
	{0, 1710, "stateMapTramFar", 0, 0, 0, ""},
	{0, 1720, "stateMapCanyon", 0, 0, 0, ""},
	{0, 1730, "stateMapExposed", 0, 0, 0, ""},
	{0, 1750, "stateMapNestEmpty", 0, 0, 0, ""},
	{0, 1760, "stateMapNestMonster", 0, 0, 0, ""},
	{0, 1770, "stateMapKlein", 0, 0, 0, ""},
	{0, 1800, "stateCathTramNear", 0, 0, 0, ""},
	{0, 1810, "stateCathTramFar", 0, 0, 0, ""},
	{0, 1820, "stateCathLab", 0, 0, 0, ""},
	{0, 1830, "stateCathOutside", 0, 0, 0, ""},
	{0, 1900, "stateWorldMuseum", 0, 0, 0, ""},
	{0, 1901, "stateWorldPlan", 0, 0, 0, ""},
	{0, 1902, "stateWorldTomb", 0, 0, 0, ""},
	{0, 1903, "stateWorldMap", 0, 0, 0, ""},
	{0, 1904, "stateWorldCath", 0, 0, 0, ""},
	{0, 1910, "stateEye1", 0, 0, 0, ""},
	{0, 1911, "stateEye2", 0, 0, 0, ""},
	{0, 1912, "stateEye3", 0, 0, 0, ""},
	{0, 1913, "stateEye4", 0, 0, 0, ""},
	{0, 1914, "stateEye5", 0, 0, 0, ""},
	{0, 1915, "stateEye6", 0, 0, 0, ""},
	{3, 1916, "stateEye7", 0, 0, 0, "EYE7~1.IMU"},
	{0, -1, "", 0, 0, 0, ""}
};

// Same columns and same -1 end row as the state table, with numbers from 2000 up, so no sequence
// number equals a state number of this game. A nonzero transition does not imply an entry here:
// 2020 has transition 6 and 2040 has 5, both with an empty entry, while 2032 and 2450 have
// transition 4 and name one. Code that reads a row therefore has to look at the transition and the
// entry separately. Entry names are lookup keys, so odd spellings such as the parenthesis in
// "SEQ(AS~2.IMU" belong to them and must be kept exactly.
const ImuseDigiTable kDigSeqMusicTable[] = {
	{0, 2000, "SEQ_NULL", 0, 0, 0, ""},
	{0, 2005, "seqLogo", 0, 0, 0, ""},
	{0, 2010, "seqIntro", 0, 0, 0, ""},
	{6, 2020, "seqExplosion1b", 0, 0, 0, ""},
	{0, 2030, "seqAstTunnel1a", 0, 0, 0, ""},
	{0, 2031, "seqAstTunnel2b", 0, 0, 0, ""},
	{4, 2032, "seqAstTunnel3a", 0, 0, 0, "SEQ(AS~2.IMU"},
	{5, 2040, "seqToPlanet1b", 0, 0, 0, ""},
	{0, 2045, "seqArgBegin", 0, 0, 0, ""},
	{0, 2046, "seqArgEnd", 0, 0, 0, ""},
	{0, 2050, "seqWreckGhost", 0, 0, 0, ""},
	{0, 2060, "seqCanyonGhost", 0, 0, 0, ""},
	{0, 2070, "seqBrinkFall", 0, 0, 0, ""},
	{0, 2080, "seqPanUpCanyon", 0, 0, 0, ""},
	{0, 2091, "seqAirlockTunnel1b", 0, 0, 0, ""},
	{0, 2100, "seqTramToMu", 0, 0, 0, ""},
	{0, 2101, "seqTramFromMu", 0, 0, 0, ""},
	{0, 2102, "seqTramToTomb", 0, 0, 0, ""},
	{0, 2103, "seqTramFromTomb", 0, 0, 0, ""},
	{0, 2104, "seqTramToPlan", 0, 0, 0, ""},
	{0, 2105, "seqTramFromPlan", 0, 0, 0, ""},
	{0, 2106, "seqTramToMap", 0, 0, 0, ""},
	{0, 2107, "seqTramFromMap", 0, 0, 0, ""},
	{0, 2108, "seqTramToCath", 0, 0, 0, ""},
	{0, 2109, "seqTramFromCath", 0, 0, 0, ""},
	{0, 2110, "seqMuseumGhost", 0, 0, 0, ""},
	{0, 2120, "seqSerpentAppears", 0, 0, 0, ""},
	{0, 2130, "seqSerpentEats", 0, 0, 0, ""},
	{0, 2140, "seqBrinkRes1b", 0, 0, 0, ""},
	{0, 2141, "seqBrinkRes2a", 0, 0, 0, ""},
	{0, 2150, "seqLockupEntry", 0, 0, 0, ""},
	{0, 2160, "seqSerpentExplodes", 0, 0, 0, ""},
	{0, 2170, "seqSwimUnderwater", 0, 0, 0, ""},
	{0, 2175, "seqWavesPlunge", 0, 0, 0, ""},
	{0, 2180, "seqCryptOpens", 0, 0, 0, ""},
	{0, 2190, "seqGuardsFight", 0, 0, 0, ""},
	{0, 2200, "seqCreatorRes1.1a", 0, 0, 0, ""},
	{0, 2201, "seqCreatorRes1.2b", 0, 0, 0, ""},
	{0, 2210, "seqMaggieCapture1b", 0, 0, 0, ""},
	{0, 2220, "seqStealCrystals", 0, 0, 0, ""},
	{0, 2230, "seqGetByMonster", 0, 0, 0, ""},
	{0, 2240, "seqKillMonster1b", 0, 0, 0, ""},
	{0, 2250, "seqCreatorRes2.1a", 0, 0, 0, ""},
	{0, 2251, "seqCreatorRes2.2b", 0, 0, 0, ""},
	{0, 2252, "seqCreatorRes2.3a", 0, 0, 0, ""},
	{0, 2260, "seqMaggieInsists", 0, 0, 0, ""},
	{0, 2270, "seqBrinkHelpCall", 0, 0, 0, ""},
	{0, 2280, "seqBrinkCrevice1a", 0, 0, 0, ""},
	{0, 2281, "seqBrinkCrevice2a", 0, 0, 0, ""},
	{0, 2290, "seqCathAccess1b", 0, 0, 0, ""},
	{0, 2291, "seqCathAccess2a", 0, 0, 0, ""},
	{0, 2300, "seqBrinkAtGenerator", 0, 0, 0, ""},
	{0, 2320, "seqFightBrink1b", 0, 0, 0, ""},
	{0, 2340, "seqMaggieDies1b", 0, 0, 0, ""},
	{0, 2346, "seqMaggieRes1b", 0, 0, 0, ""},
	{0, 2347, "seqMaggieRes2a", 0, 0, 0, ""},
	{0, 2350, "seqCreatureFalls", 0, 0, 0, ""},
	{0, 2360, "seqFinale1b", 0, 0, 0, ""},
	{0, 2370, "seqFinale2a", 0, 0, 0, ""},
	{0, 2380, "seqFinale3b1", 0, 0, 0, ""},
	{0, 2390, "seqFinale3b2", 0, 0, 0, ""},
	{0, 2400, "seqFinale4a", 0, 0, 0, ""},
	{0, 2410, "seqFinale5a", 0, 0, 0, ""},
	{0, 2420, "seqFinale6a", 0, 0, 0, ""},
	{0, 2430, "seqFinale7a", 0, 0, 0, ""},
	{0, 2440, "seqFinale8b", 0, 0, 0, ""},
	{4, 2450, "seqFinale9a", 0, 0, 0, "SE313B~5.IMU"},
	{0, -1, "", 0, 0, 0, ""}
};

// Numbers have a meaning only together with the game's own table: 1100 is stateHold1 here but
// stateAstShip in kDigStateMusicTable, so the right table has to be chosen before a number is
// looked up. The entry cannot be worked out from the number either: row 1212 plays "1210-V~1.IMX",
// while row 1210 itself names nothing. Entry names here have 12 characters, 13 bytes with the
// terminator, which fits the 15 bytes of ImuseDigiSndMgr::SoundDesc::name; a longer one has to be
// checked against that size. The row numbered -1 ends the table, so new rows go above it.
const ImuseDigiTable kComiStateMusicTable[] = {
	{0, 1000, "STATE_NULL", 0, 0, 0, ""},
	{0, 1001, "stateNoChange", 0, 0, 0, ""},
	{3, 1098, "stateCredits1", 0, 0, 60, "1098-C~1.IMX"},
	{0, 1099, "stateMenu", 0, 0, 0, ""},
	{0, 1100, "stateHold1", 0, 0, 0, ""},
	{0, 1101, "stateWaterline1", 0, 0, 0, ""},
	{0, 1102, "stateHold2", 0, 0, 0, ""},
	{0, 1103, "stateWaterline2", 0, 0, 0, ""},
	{0, 1104, "stateCannon", 0, 0, 0, ""},
	{0, 1105, "stateTreasure", 0, 0, 0, ""},
	{0, 1200, "stateFortBase", 0, 0, 0, ""},
	{0, 1201, "statePreFort", 0, 0, 0, ""},
	{0, 1202, "statePreVooOut", 0, 0, 0, ""},
	{0, 1203, "statePreVooIn", 0, 0, 0, ""},
	{0, 1204, "statePreVooLady", 0, 0, 0, ""},
	{0, 1205, "stateVoodooOut", 0, 0, 0, ""},
	{0, 1210, "stateVoodooIn", 0, 0, 0, ""},
	{12, 1212, "stateVoodooInAlt", 0, 1, 42, "1210-V~1.IMX"},
	{0, 1215, "stateVoodooLady", 0, 0, 0, ""},
	{0, 1219, "statePrePlundermap", 0, 0, 0, ""},
	{0, 1220, "statePlundermap", 0, 0, 0, ""},
	{0, 1222, "statePreCabana", 0, 0, 0, ""},
	{0, 1223, "stateCabana", 0, 0, 0, ""},
	{0, 1224, "statePostCabana", 0, 0, 0, ""},
	{0, 1225, "stateBeachClub", 0, 0, 0, ""},
	{0, 1230, "stateCliff", 0, 0, 0, ""},
	{0, 1232, "stateBelly", 0, 0, 0, ""},
	{0, 1235, "stateQuicksand", 0, 0, 0, ""},
	{0, 1240, "stateDangerBeach", 0, 0, 0, ""},
	{0, 1241, "stateDangerBeachAlt", 0, 0, 0, ""},
	{0, 1245, "stateRowBoat", 0, 0, 0, ""},
	{0, 1247, "stateAlongside", 0, 0, 0, ""},
	{0, 1248, "stateAlongsideAlt", 0, 0, 0, ""},
	{0, 1250, "stateChimpBoat", 0, 0, 0, ""},
	{0, 1255, "stateMrFossey", 0, 0, 0, ""},
	{0, 1259, "statePreTown", 0, 0, 0, ""},
	{0, 1260, "stateTown", 0, 0, 0, ""},
	{0, 1264, "statePreMeadow", 0, 0, 0, ""},
	{0, 1265, "stateMeadow", 0, 0, 0, ""},
	{0, 1266, "stateMeadowAmb", 0, 0, 0, ""},
	{0, 1270, "stateWardrobePre", 0, 0, 0, ""},
	{0, 1272, "statePreShow", 0, 0, 0, ""},
	{0, 1274, "stateWardrobeShow", 0, 0, 0, ""},
	{0, 1276, "stateShow", 0, 0, 0, ""},
	{0, 1277, "stateWardrobeJug", 0, 0, 0, ""},
	{0, 1278, "stateJuggling", 0, 0, 0, ""},
	{0, 1279, "statePostShow", 0, 0, 0, ""},
	{0, 1280, "stateChickenShop", 0, 0, 0, ""},
	{0, 1285, "stateBarberShop", 0, 0, 0, ""},
	{0, 1286, "stateVanHelgen", 0, 0, 0, ""},
	{0, 1287, "stateBill", 0, 0, 0, ""},
	{0, 1288, "stateHaggis", 0, 0, 0, ""},
	{0, 1289, "stateRottingham", 0, 0, 0, ""},
	{0, 1305, "stateDeck", 0, 0, 0, ""},
	{0, 1310, "stateCombatMap", 0, 0, 0, ""},
	{0, 1320, "stateShipCombat", 0, 0, 0, ""},
	{0, 1325, "stateSwordfight", 0, 0, 0, ""},
	{0, 1327, "stateSwordRott", 0, 0, 0, ""},
	{0, 1330, "stateTownEdge", 0, 0, 0, ""},
	{0, 1335, "stateSwordLose", 0, 0, 0, ""},
	{0, 1340, "stateSwordWin", 0, 0, 0, ""},
	{0, 1345, "stateGetMap", 0, 0, 0, ""},
	{0, 1400, "stateWreckBeach", 0, 0, 0, ""},
	{0, 1405, "stateBloodMap", 0, 0, 0, ""},
	{0, 1410, "stateClearing", 0, 0, 0, ""},
	{0, 1415, "stateLighthouse", 0, 0, 0, ""},
	{0, 1420, "stateVillage", 0, 0, 0, ""},
	{0, 1423, "stateVolcano", 0, 0, 0, ""},
	{0, 1425, "stateAltar", 0, 0, 0, ""},
	{0, 1430, "stateHotelOut", 0, 0, 0, ""},
	{0, 1435, "stateHotelBar", 0, 0, 0, ""},
	{0, 1440, "stateHotelIn", 0, 0, 0, ""},
	{0, 1445, "stateTarotLady", 0, 0, 0, ""},
	{0, 1447, "stateGoodsoup", 0, 0, 0, ""},
	{0, 1448, "stateGuestRoom", 0, 0, 0, ""},
	{0, 1450, "stateWindmill", 0, 0, 0, ""},
	{0, 1455, "stateCemetary", 0, 0, 0, ""},
	{0, 1460, "stateCrypt", 0, 0, 0, ""},
	{0, 1463, "stateGraveDigger", 0, 0, 0, ""},
	{0, 1465, "stateMonkey1", 0, 0, 0, ""},
	{0, 1475, "stateStanDark", 0, 0, 0, ""},
	{0, 1477, "stateStanLight", 0, 0, 0, ""},
	{0, 1480, "stateEggBeach", 0, 0, 0, ""},
	{0, 1485, "stateSkullIsland", 0, 0, 0, ""},
	{0, 1490, "stateSmugglersCave", 0, 0, 0, ""},
	{0, 1500, "stateLeChuckTalk", 0, 0, 0, ""},
	{0, 1505, "stateCarnival", 0, 0, 0, ""},
	{0, 1511, "stateHang", 0, 0, 0, ""},
	{0, 1512, "stateRum", 0, 0, 0, ""},
	{0, 1513, "stateTorture", 0, 0, 0, ""},
	{0, 1514, "stateSnow", 0, 0, 0, ""},
	{0, 1515, "stateCredits", 0, 0, 0, ""},
	{3, 1520, "stateCarnAmb", 0, 0, 0, "1520-C~1.IMX"},
	{0, -1, "", 0, 0, 0, ""}
};

// Four rows differ from the plain zero pattern. 2236 and 2562 have transition 2 and an entry, and
// both entries start with the number of an earlier row: 2236 plays "2235-S~1.IMX" and 2562 plays
// "2560-Z~1.IMX", though rows 2235 and 2560 name no entry themselves. 2110 and 2277 have
// transitions 8 and 9 with an empty entry, and 2110 also sets its second play value to 1, so an
// empty entry does not mean that the other columns can be ignored. Numbers overlap those of
// kDigSeqMusicTable: 2100 is seqINTRO here and seqTramToMu there. The -1 row stays last.
const ImuseDigiTable kComiSeqMusicTable[] = {
	{0, 2000, "SEQ_NULL", 0, 0, 0, ""},
	{0, 2100, "seqINTRO", 0, 0, 0, ""},
	{0, 2105, "seqInterlude1", 0, 0, 0, ""},
	{8, 2110, "seqLastBoat", 0, 1, 0, ""},
	{0, 2115, "seqSINK_SHIP", 0, 0, 0, ""},
	{0, 2120, "seqCURSED_RING", 0, 0, 0, ""},
	{0, 2200, "seqInterlude2", 0, 0, 0, ""},
	{0, 2210, "seqKidnapped", 0, 0, 0, ""},
	{0, 2220, "seqSnakeVomits", 0, 0, 0, ""},
	{0, 2222, "seqPopBalloon", 0, 0, 0, ""},
	{0, 2225, "seqDropBalls", 0, 0, 0, ""},
	{0, 2232, "seqArriveBarber", 0, 0, 0, ""},
	{0, 2233, "seqAtonal", 0, 0, 0, ""},
	{0, 2235, "seqShaveHead1", 0, 0, 0, ""},
	{2, 2236, "seqShaveHead2", 0, 2, 60, "2235-S~1.IMX"},
	{0, 2245, "seqCaberLose", 0, 0, 0, ""},
	{0, 2250, "seqCaberWin", 0, 0, 0, ""},
	{0, 2255, "seqDuel1", 0, 0, 0, ""},
	{0, 2256, "seqDuel2", 0, 0, 0, ""},
	{0, 2257, "seqDuel3", 0, 0, 0, ""},
	{0, 2260, "seqBlowUpTree1", 0, 0, 0, ""},
	{0, 2261, "seqBlowUpTree2", 0, 0, 0, ""},
	{0, 2275, "seqMonkeys", 0, 0, 0, ""},
	{9, 2277, "seqAttack", 0, 0, 0, ""},
	{0, 2285, "seqSharks", 0, 0, 0, ""},
	{0, 2287, "seqTowelWalk", 0, 0, 0, ""},
	{0, 2293, "seqNICE_BOOTS", 0, 0, 0, ""},
	{0, 2295, "seqBIG_BONED", 0, 0, 0, ""},
	{0, 2300, "seqToBlood", 0, 0, 0, ""},
	{0, 2301, "seqInterlude3", 0, 0, 0, ""},
	{0, 2302, "seqRott1", 0, 0, 0, ""},
	{0, 2304, "seqRott2", 0, 0, 0, ""},
	{0, 2305, "seqRott2b", 0, 0, 0, ""},
	{0, 2306, "seqRott3", 0, 0, 0, ""},
	{0, 2308, "seqRott4", 0, 0, 0, ""},
	{0, 2309, "seqRott5", 0, 0, 0, ""},
	{0, 2311, "seqVerse1", 0, 0, 0, ""},
	{0, 2312, "seqVerse2", 0, 0, 0, ""},
	{0, 2313, "seqVerse3", 0, 0, 0, ""},
	{0, 2314, "seqVerse4", 0, 0, 0, ""},
	{0, 2315, "seqVerse5", 0, 0, 0, ""},
	{0, 2316, "seqVerse6", 0, 0, 0, ""},
	{0, 2317, "seqVerse7", 0, 0, 0, ""},
	{0, 2318, "seqVerse8", 0, 0, 0, ""},
	{0, 2319, "seqSongEnd", 0, 0, 0, ""},
	{0, 2336, "seqRiposteLose", 0, 0, 0, ""},
	{0, 2337, "seqRiposteWin", 0, 0, 0, ""},
	{0, 2338, "seqInsultLose", 0, 0, 0, ""},
	{0, 2339, "seqInsultWin", 0, 0, 0, ""},
	{0, 2340, "seqSwordLose", 0, 0, 0, ""},
	{0, 2345, "seqSwordWin", 0, 0, 0, ""},
	{0, 2347, "seqGetMap", 0, 0, 0, ""},
	{0, 2400, "seqInterlude4", 0, 0, 0, ""},
	{0, 2405, "seqSHIPWRECK", 0, 0, 0, ""},
	{0, 2408, "seqFakeCredits", 0, 0, 0, ""},
	{0, 2410, "seqPassOut", 0, 0, 0, ""},
	{0, 2414, "seqGhostTalk", 0, 0, 0, ""},
	{0, 2415, "seqGhostWedding", 0, 0, 0, ""},
	{0, 2420, "seqEruption", 0, 0, 0, ""},
	{0, 2425, "seqSacrifice", 0, 0, 0, ""},
	{0, 2426, "seqSacrificeEnd", 0, 0, 0, ""},
	{0, 2430, "seqScareDigger", 0, 0, 0, ""},
	{0, 2445, "seqSkullArrive", 0, 0, 0, ""},
	{0, 2450, "seqFloat", 0, 0, 0, ""},
	{0, 2451, "seqFall", 0, 0, 0, ""},
	{0, 2452, "seqUmbrella", 0, 0, 0, ""},
	{0, 2460, "seqFight", 0, 0, 0, ""},
	{0, 2465, "seqLAVE_RIDE", 0, 0, 0, ""},
	{0, 2470, "seqMORE_SLAW", 0, 0, 0, ""},
	{0, 2475, "seqLIFT_CURSE", 0, 0, 0, ""},
	{0, 2500, "seqInterlude5", 0, 0, 0, ""},
	{0, 2502, "seqExitSkycar", 0, 0, 0, ""},
	{0, 2504, "seqGrow1", 0, 0, 0, ""},
	{0, 2505, "seqGrow2", 0, 0, 0, ""},
	{0, 2508, "seqInterlude6", 0, 0, 0, ""},
	{0, 2515, "seqFINALE", 0, 0, 0, ""},
	{0, 2520, "seqOut", 0, 0, 0, ""},
	{0, 2530, "seqZap1a", 0, 0, 0, ""},
	{0, 2531, "seqZap1b", 0, 0, 0, ""},
	{0, 2532, "seqZap1c", 0, 0, 0, ""},
	{0, 2540, "seqZap2a", 0, 0, 0, ""},
	{0, 2541, "seqZap2b", 0, 0, 0, ""},
	{0, 2542, "seqZap2c", 0, 0, 0, ""},
	{0, 2550, "seqZap3a", 0, 0, 0, ""},
	{0, 2551, "seqZap3b", 0, 0, 0, ""},
	{0, 2552, "seqZap3c", 0, 0, 0, ""},
	{0, 2560, "seqZap4a", 0, 0, 0, ""},
	{0, 2561, "seqZap4b", 0, 0, 0, ""},
	{2, 2562, "seqZap4c", 0, 2, 0, "2560-Z~1.IMX"},
	{0, -1, "", 0, 0, 0, ""}
};
// The first value is the room and -1 marks the end row, which doubles as the default, so it must
// stay last and new rooms go above it. Room 89, for example, has the row {89, 33, 6, 35, 5, 34};
// room 90 has none and gets the end row, whose second value is 1 and the rest 0. Room 0 is listed
// in its own right: its row holds 0 where the end row holds 1, so dropping it as an empty row
// would change what room 0 gets. Rooms are sparse, so a room number is not an index into this
// array.
const ImuseDigiRoomMap kDigStateMusicMap[] = {
	{0, 0, 0, 0, 0, 0},
	{15, 6, 29, 7, 0, 0},
	{44, 45, 117, 45, 114, 46},
	{89, 33, 6, 35, 5, 34},
	{105, 30, 128, 29, 0, 0},
	{-1, 1, 0, 0, 0, 0}
};

// These rows carry no number and there is no end row: a state is known by its position, from 0 for
// STATE_NULL to 48 for stateCliffHanger2, and the length is kFtStateRows. Inserting or removing a
// row renumbers the states after it. Too many rows would not compile, while missing ones would
// silently be zero-filled at the end. An audio name does not identify a state: "radloop" fills
// rows 6, 7 and 8, which differ in the third column (28, 58, 127), and "cavecut1" in rows 24 and
// 25 differs in the second (2 and 1). Rows with an empty audio name may still have a nonzero
// second column, as row 12 does with 4.
const ImuseFtStateTable kFtStateMusicTable[kFtStateRows] = {
	{"", 0, 0, "STATE_NULL"},
	{"", 4, 127, "stateKstandOutside"},
	{"kinside", 2, 127, "stateKstandInside"},
	{"moshop", 3, 64, "stateMoesInside"},
	{"melcut", 2, 127, "stateMoesOutside"},
	{"mellover", 2, 127, "stateMellonAbove"},
	{"radloop", 3, 28, "stateTrailerOutside"},
	{"radloop", 3, 58, "stateTrailerInside"},
	{"radloop", 3, 127, "stateTodShop"},
	{"junkgate", 2, 127, "stateJunkGate"},
	{"junkover", 3, 127, "stateJunkAbove"},
	{"gastower", 2, 127, "stateGasTower"},
	{"", 4, 0, "stateTowerAlarm"},
	{"melcut", 2, 127, "stateCopsOnGround"},
	{"melcut", 2, 127, "stateCopsAround"},
	{"melcut", 2, 127, "stateMoesRuins"},
	{"melcut", 2, 127, "stateKstandNight"},
	{"trukblu2", 2, 127, "stateTruckerTalk"},
	{"stretch", 2, 127, "stateMumblyPeg"},
	{"kstand", 2, 100, "stateRanchOutside"},
	{"kinside", 2, 127, "stateRanchInside"},
	{"desert", 2, 127, "stateWreckedTruck"},
	{"opening", 2, 100, "stateGorgeVista"},
	{"caveopen", 2, 127, "stateCaveOpen"},
	{"cavecut1", 2, 127, "stateCaveOuter"},
	{"cavecut1", 1, 127, "stateCaveMiddle"},
	{"cave", 2, 127, "stateCaveInner"},
	{"corville", 2, 127, "stateCorvilleFront"},
	{"mines", 2, 127, "stateMineField"},
	{"bunyman3", 2, 127, "stateBunnyStore"},
	{"stretch", 2, 127, "stateStretchBen"},
	{"saveme", 2, 127, "stateBenPleas"},
	{"", 4, 0, "stateBenConvinces"},
	{"derby", 3, 127, "stateDemoDerby"},
	{"fire", 3, 127, "stateLightMyFire"},
	{"derby", 3, 127, "stateDerbyChase"},
	{"carparts", 2, 127, "stateVultureCarParts"},
	{"cavecut1", 2, 127, "stateVulturesInside"},
	{"mines", 2, 127, "stateFactoryRear"},
	{"croffice", 2, 127, "stateCorleyOffice"},
	{"melcut", 2, 127, "stateCorleyHall"},
	{"", 4, 0, "stateProjRoom"},
	{"", 4, 0, "stateMMRoom"},
	{"bumper", 2, 127, "stateBenOnBumper"},
	{"benump", 2, 127, "stateBenOnBack"},
	{"plane", 2, 127, "stateInCargoPlane"},
	{"saveme", 2, 127, "statePlaneControls"},
	{"", 4, 0, "stateCliffHanger1"},
	{"", 4, 0, "stateCliffHanger2"},
};

// Indexed by sequence number, with SEQ_NULL at 0, hence one element more than there are sequences.
// The cue table below has no rows for sequence 0, which is why its formula subtracts 1. Sequence
// 3, seqBartender, starts at row (3 - 1) * 4 = 8: cue 0 is "barbeat" in row 8, cue 1 is "barwarn"
// in row 9, and cues 2 and 3 are empty. Sequence 0 would give row -4, before the array, so it must
// not reach that formula. The last name is an empty string and not a null pointer, so a loop has
// to count to kFtSequences instead of looking for null. Names and cue rows must be changed
// together.
const char *const kFtSeqNames[kFtSequences + 1] = {
	"SEQ_NULL", "seqLogo", "seqOpenFlick", "seqBartender", "seqBenWakes", "seqPhotoScram", "seqClimbChain", "seqDogChase", "seqDogSquish", "seqDogHoist", "seqCopsArrive", "seqCopsLand", "seqCopsLeave", "seqCopterFlyby", "seqCopterCrash", "seqMoGetsParts", "seqMoFixesBike", "seqFirstGoodbye", "seqCopRoadblock", "seqDivertCops", "seqMurder", "seqCorleyDies", "seqTooLateAtMoes", "seqPicture", "seqNewsReel", "seqCopsInspect", "seqHijack", "seqNestolusAtRanch", "seqRipLimo", "seqGorgeTurn", "seqCavefishTalk", "seqArriveCorville", "seqSingleBunny", "seqBunnyArmy", "seqArriveAtMines", "seqArriveAtVultures", "seqMakePlan", "seqShowPlan", "seqDerbyStart", "seqLightBales", "seqNestolusBBQ", "seqCallSecurity", "seqFilmFail", "seqFilmBurn", "seqRipSpeech", "seqExposeRip", "seqRipEscape", "seqRareMoment", "seqFanBunnies", "seqRipDead", "seqFuneral", "seqCredits", ""
};
// Sequence s, cue c at row (s - 1) * 4 + c.
const ImuseFtSeqTable kFtSeqMusicTable[kFtSequences * kFtCuesPerSequence] = {
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 1
	{"opening", 2, 127}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 2
	{"barbeat", 2, 127}, {"barwarn", 2, 127}, {"", 0, 0}, {"", 0, 0},  // 3
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 4
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 5
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 6
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 7
	{"", 4, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 8
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 9
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 10
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 11
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 12
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 13
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 14
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 15
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 16
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 17
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 18
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 19
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 20
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 21
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 22
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 23
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 24
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 25
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 26
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 27
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 28
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 29
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 30
	{"caveamb", 2, 80}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 31
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 32
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 33
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 34
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 35
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 36
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 37
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 38
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 39
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 40
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 41
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 42
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 43
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 44
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 45
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 46
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 47
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 48
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 49
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 50
	{"funeral", 2, 127}, {"", 0, 0}, {"moshop", 3, 64}, {"", 0, 0},  // 51
	{"", 0, 0}, {"", 0, 0}, {"", 0, 0}, {"", 0, 0},  // 52
};

} // End of namespace Klerm
