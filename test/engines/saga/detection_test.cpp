/*
 * Compares the whole release table with a hand-written copy of it. Small formatters turn a
 * description's sound formats, files, fonts and patches into one-line strings, so each nested list
 * is checked by a single comparison and a failure prints readable text. The expected rows are
 * matched with the descriptions by position, then the fixed resource numbers and the first demo's
 * checksums are checked separately.
 */
#include "engines/saga/detection.h"

#include "common/codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A sound format in the notation of the release notes: "PCM 22050/16 BE",
// "Mac PCM 22050/8 unsigned", "PCM 11025/16 stereo"; VOC and WAV take
// their rate from the file and carry no more; "-" for none.
std::string formatOf(const Saga::SoundFormatInfo *f) {
	if (!f)
		return "-";
	switch (f->type) {
	case Saga::kSoundVOC:
		return "VOC";
	case Saga::kSoundWAV:
		return "WAV";
	default:
		break;
	}
	// A type other than VOX and Mac PCM is written as "PCM" here, so a sound type added later
	// needs its own name or it will pass for plain PCM.
	std::string s = f->type == Saga::kSoundVOX ? "VOX" : f->type == Saga::kSoundMacPCM ? "Mac PCM" : "PCM";
	s += " " + std::to_string(f->frequency) + "/" + std::to_string(f->sampleBits);
	if (f->stereo)
		s += " stereo";
	if (f->isBigEndian)
		s += " BE";
	// Signed samples are the unmarked case. The order stereo, BE, unsigned is part of the
	// notation, since the expected strings are compared literally.
	if (!f->isSigned)
		s += " unsigned";
	return s;
}

// Lists the files up to the entry with a null name, each as name, colon and type in at least four
// hex digits, such as "sfx.res:0004". A size of -1 stands for none and is left out; another size
// follows as "=2005074".
std::string filesOf(const Saga::SagaGameDescription &d) {
	std::string s;
	char buf[32];
	for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f) {
		snprintf(buf, sizeof(buf), ":%04X", f->fileType);
		s += (s.empty() ? "" : ",") + std::string(f->fileName) + buf;
		if (f->fileSize != -1)
			s += "=" + std::to_string(f->fileSize);
	}
	return s;
}

// Fonts are bounded by a count and not by an end marker; a count of 0 gives an empty string.
std::string fontsOf(const Saga::SagaGameDescription &d) {
	std::string s;
	for (int i = 0; i < d.fontsCount; ++i)
		s += (i ? "," : "") + std::to_string(d.fontDescriptions[i]);
	return s;
}

// Writes each patch as name, hex type and decimal resource number, for example
// "wyrm.pak:0001:1529". The sound format follows only if the patch has one: "p2_a.voc:0008:4" ends
// after the number, with no "-" for the absent format.
std::string patchesOf(const Saga::SagaGameDescription &d) {
	std::string s;
	for (int i = 0; i < d.patchesCount; ++i) {
		const Saga::PatchFileDescription &p = d.patchDescriptions[i];
		char buf[32];
		snprintf(buf, sizeof(buf), ":%04X:%u", p.fileType, (unsigned)p.resourceId);
		s += (i ? "," : "") + std::string(p.fileName) + buf;
		if (p.soundInfo)
			s += ":" + formatOf(p.soundInfo);
	}
	return s;
}

// Builds the same text as patchesOf for patches of type 0001 without a sound format, so {
// "cave.mid", 9 } becomes "cave.mid:0001:9".
std::string mids(const std::vector<std::pair<const char *, int>> &list) {
	std::string s;
	for (const auto &m : list)
		s += (s.empty() ? "" : ",") + std::string(m.first) + ":0001:" + std::to_string(m.second);
	return s;
}

// Every release the engine knows, as its release notes describe it.
TEST(SagaDetectionTable, EveryReleaseHasItsFilesFormatsFontsAndPatches) {
	// These four patches occur in all of the lists below, in this order. Order counts, because the
	// joined strings are compared as a whole.
	const std::string wyrm = mids({ { "wyrm.pak", 1529 }, { "wyrm1.dlt", 1530 }, { "wyrm2.dlt", 1531 }, { "wyrm3.dlt", 1532 } });
	const std::string p1 = wyrm + "," + mids({ { "wyrm4.dlt", 1533 }, { "credit3m.dlt", 1796 }, { "credit4m.dlt", 1797 } }) +
		",p2_a.iaf:0008:4:PCM 22050/16 BE";
	// Differs from the list above in more than the byte order of its sound: wyrm4.dlt is absent,
	// the credits files have other names, and P2_A.iaf is in capitals, which the comparison tells
	// apart.
	const std::string p2 = wyrm + "," + mids({ { "credit3n.dlt", 1796 }, { "credit4n.dlt", 1797 } }) + ",P2_A.iaf:0008:4:PCM 22050/16";
	const std::string p3 = mids({ { "cave.mid", 9 }, { "intro.mid", 10 }, { "fvillage.mid", 11 }, { "elkfanfare.mid", 19 },
		{ "bcexpl.mid", 20 }, { "boargtnt.mid", 21 }, { "explorea.mid", 23 }, { "sweet.mid", 32 } }) + "," + wyrm +
		",p2_a.iaf:0008:4:PCM 22050/16";
	const std::string p4 = mids({ { "cave.mid", 9 }, { "intro.mid", 10 }, { "fvillage.mid", 11 }, { "elkhall.mid", 12 },
		{ "mouse.mid", 13 }, { "darkclaw.mid", 14 }, { "birdchrp.mid", 15 }, { "orbtempl.mid", 16 }, { "spooky.mid", 17 },
		{ "catfest.mid", 18 }, { "elkfanfare.mid", 19 }, { "bcexpl.mid", 20 }, { "boargtnt.mid", 21 }, { "boarking.mid", 22 },
		{ "explorea.mid", 23 }, { "exploreb.mid", 24 }, { "explorec.mid", 25 }, { "sunstatm.mid", 26 }, { "nitstrlm.mid", 27 },
		{ "humruinm.mid", 28 }, { "damexplm.mid", 29 }, { "tychom.mid", 30 }, { "kitten.mid", 31 }, { "sweet.mid", 32 },
		{ "brutalmt.mid", 33 }, { "shiala.mid", 34 } }) + "," + wyrm + "," +
		mids({ { "wyrm4.dlt", 1533 }, { "credit3n.dlt", 1796 }, { "credit4n.dlt", 1797 } }) + ",p2_a.voc:0008:4";

	// Type 000C combines the bits 0004 and 0008, which sounds and voices files carry separately in
	// the CD lists: here one file serves for both.
	const std::string floppy = "ruz.rsc:0001,scripts.rsc:0002,voices.rsc:000C";
	const std::string floppyMusic = floppy + ",music.rsc:0020";
	// Ends with soundsd.rsc on purpose: rows that append "=2026769" or "=2005074" give the size of
	// that last file.
	const std::string demo = "ited.rsc:0001,scriptsd.rsc:0002,soundsd.rsc:0004";
	const std::string cd = "ruz.rsc:0001,scripts.rsc:0002,sounds.rsc:0004,voices.rsc:0008";
	const std::string cdMusic = cd + ",music.rsc:0020";
	// A format pattern and not a finished list. The voices file's type differs between the two
	// rows that use it, 0008 and 0408, so it has to go through multi().
	const std::string multiOs = "ruz.rsc:0001,scripts.rsc:0002,sounds.rsc:0004,inherit the earth voices:%04X,music.rsc:0020";
	const std::string voices = "voicess.res:0008,voices1.res:0008,voices2.res:0008,voices3.res:0008,";
	const std::string second = "musicfm.res:0080,musicgm.res:0040,scream.res:0001,patch.re_:0101,scripts.res:0002,sfx.res:0004," +
		voices + "voices4.res:0008,voices5.res:0008,voices6.res:0008";
	// Not the same set as the list above: patch.re_ comes after scripts.res, and voices4.res is
	// absent.
	const std::string secondAlt = "musicfm.res:0080,musicgm.res:0040,scream.res:0001,scripts.res:0002,patch.re_:0101,sfx.res:0004," +
		voices + "voices5.res:0008,voices6.res:0008";
	// The filled pattern has 90 characters, well within the buffer; a longer one would be cut off
	// by snprintf and fail the comparison.
	auto multi = [&](int voicesType) {
		char buf[160];
		snprintf(buf, sizeof(buf), multiOs.c_str(), voicesType);
		return std::string(buf);
	};

	const int mac = Common::kPlatformMacintosh, dos = Common::kPlatformPC, win = Common::kPlatformWindows;
	const int linux_ = Common::kPlatformLinux, any = Common::kPlatformUnknown;
	const Common::Language en = Common::EN_ANY, de = Common::DE_DEU;
	const std::string vox = "VOX 22050/16", pcm = "PCM 22050/16", pcmBE = "PCM 22050/16 BE", stereo = "PCM 11025/16 stereo";
	// One expected release. The last five strings and the fonts use the notation of the formatters
	// above, and "-" in a sound column means that the description's pointer is null.
	struct Row {
		const char *id, *extra;
		Common::Language language;
		int platform;
		bool demo;
		int gameNumber, features, startScene, sceneTable;
		const char *fonts;
		std::string voices, effects, music, files, patches;
	} rows[] = {
		{ "ruz", "Demo", en, dos, true, 0, 0x0, 32, 318, "0,1", "VOC", "VOC", "-", floppy, "" },
		{ "ruz", "Demo 2", en, mac, true, 16, 0xF, 32, 1806, "2,0", vox, pcmBE, "PCM 11025/16", demo + ",voicesd.rsc:0008,musicd.rsc:0020", p1 },
		{ "ruz", "Demo 1", en, mac, true, 12, 0x7, 32, 1806, "2,0", vox, pcmBE, stereo, demo + ",voicesd.rsc:0008,musicd.rsc:0020", p1 },
		{ "ruz", "CD", en, mac, false, 5, 0x5, 32, 1806, "2,0", "Mac PCM 22050/8 unsigned", "Mac PCM 22050/8 unsigned", "-",
			"ruz resources.bin:0201,ruz scripts.bin:0202,ruz sounds.bin:0204,ruz music.bin:0240,ruz voices.bin:0208", "" },
		{ "ruz", "Rurovazu CD", en, mac, false, 8, 0x7, 32, 1806, "2,0", pcmBE, pcmBE, stereo, multi(0x0008), p1 },
		{ "ruz", "Demo", en, linux_, true, 13, 0xE, 32, 1806, "2,0", vox, pcm, stereo, demo + "=2026769,voicesd.rsc:0008,musicd.rsc:0020", p2 },
		{ "ruz", "Demo 3", en, win, true, 15, 0xE, 32, 1806, "2,0", vox, pcm, stereo, demo + "=2005074,voicesd.rsc:0008,musicd.rsc:0020", p3 },
		{ "ruz", "Demo 2", en, win, true, 14, 0xE, 32, 1806, "2,0", vox, pcm, "-", demo + "=2005074,voicesd.rsc:0008", p3 },
		{ "ruz", "Demo 1", en, win, true, 11, 0x6, 32, 1806, "2,0", "PCM 22050/8 unsigned", "PCM 22050/8 unsigned", "-", demo + ",voicesd.rsc:0008", p4 },
		{ "ruz", "Multi-OS CD Version", en, any, false, 10, 0x6, 32, 1806, "2,0,1", pcmBE, pcm, stereo, multi(0x0408), "" },
		{ "ruz", "CD Version", en, linux_, false, 9, 0x6, 32, 1806, "2,0,1", pcm, pcm, stereo, cdMusic, p2 },
		{ "ruz", "CD Version", en, win, false, 7, 0x6, 32, 1806, "2,0,1", pcm, pcm, "-", cd, p4 },
		{ "ruz", "CD Version", en, dos, false, 3, 0x4, 32, 1806, "2,0,1", pcm, pcm, "-", cd, "" },
		{ "ruz", "CD Version", en, dos, false, 4, 0x4, 32, 1806, "2,0,1", pcm, pcm, stereo, cdMusic, "" },
		{ "ruz", "CD Version", de, dos, false, 22, 0x4, 32, 1806, "2,0,1", pcm, pcm, "-", cd, "" },
		{ "ruz", "CD Version", de, dos, false, 23, 0x4, 32, 1806, "2,0,1", pcm, pcm, stereo, cdMusic, "" },
		{ "ruz", "CD Version", en, dos, false, 6, 0x4, 32, 1806, "2,0,1", pcm, pcm, "-", cd, "" },
		{ "ruz", "Floppy", de, dos, false, 17, 0x0, 32, 1806, "2,0,1", "VOC", "VOC", "-", floppy, "" },
		{ "ruz", "Floppy", de, dos, false, 18, 0x0, 32, 1806, "2,0,1", "VOC", "VOC", stereo, floppyMusic, "" },
		{ "ruz", "Floppy", en, dos, false, 1, 0x0, 32, 1806, "2,0,1", "VOC", "VOC", "-", floppy, "" },
		{ "ruz", "Floppy", en, dos, false, 2, 0x0, 32, 1806, "2,0,1", "VOC", "VOC", stereo, floppyMusic, "" },
		{ "zire", "Demo", en, dos, true, 26, 0x0, 0, 1272, "2,3,4", "WAV", "WAV", "-",
			"scream.res:0001,scripts.res:0002,sfx.res:0004,voicesd.res:0008", "" },
		{ "zire", "", en, dos, false, 27, 0x0, 151, 1272, "2,3,4,5,6,7,8", "WAV", "WAV", "-", second, "" },
		{ "zire", "", de, dos, false, 28, 0x0, 151, 1272, "2,3,4,5,6,7,8", "WAV", "WAV", "-", secondAlt, "" },
		{ "zire", "", Common::ES_ESP, dos, false, 29, 0x0, 151, 1272, "2,3,4,5,6,7,8", "WAV", "WAV", "-", second, "" },
		{ "zire", "", Common::RU_RUS, dos, false, 30, 0x0, 151, 1272, "2,3,4,5,6,7,8", "WAV", "WAV", "-", second, "" },
		{ "zire", "", Common::FR_FRA, dos, false, 31, 0x0, 151, 1272, "2,3,4,5,6,7,8", "WAV", "WAV", "-", secondAlt, "" },
	};
	// Has to stop the test on a mismatch, because the loop below indexes rows by the engine's
	// count and would run past the array if the engine had more descriptions.
	ASSERT_EQ((int)(sizeof(rows) / sizeof(rows[0])), Saga::descriptionCount());
	for (int r = 0; r < Saga::descriptionCount(); ++r) {
		// Nothing but the position ties a row to its description, so a release inserted in the
		// engine's table needs its row at the same place here.
		const Row &e = rows[r];
		const Saga::SagaGameDescription &d = Saga::description(r);
		SCOPED_TRACE("row " + std::to_string(r));
		EXPECT_STREQ(e.id, d.desc.gameid);
		EXPECT_STREQ(e.extra, d.desc.extra);
		EXPECT_EQ((int)e.language, (int)d.desc.language);
		EXPECT_EQ(e.platform, (int)d.desc.platform);
		// The flags are compared as a whole, so an additional flag on a release fails as well as a
		// missing demo flag.
		EXPECT_EQ(e.demo ? (uint32)Common::kDetectionEntryDemo : 0u, (uint32)d.desc.flags);
		// The first letter of the id decides: "ruz" is the first game, and anything else counts as
		// the second.
		EXPECT_EQ(e.id[0] == 'r' ? Saga::kGameTypeFirst : Saga::kGameTypeSecond, d.gameType);
		EXPECT_EQ(e.gameNumber, d.gameNumber);
		EXPECT_EQ((uint32)e.features, d.features);
		EXPECT_EQ(e.startScene, d.startSceneNumber);
		// The scene table number also shows which set of resource numbers a release uses: 318,
		// 1806 or 1272. The other numbers of each set are checked once, further down.
		EXPECT_EQ(e.sceneTable, d.resourceNumbers->sceneTable);
		EXPECT_EQ(e.fonts, fontsOf(d));
		EXPECT_EQ(e.voices, formatOf(d.voiceInfo));
		EXPECT_EQ(e.effects, formatOf(d.sfxInfo));
		EXPECT_EQ(e.music, formatOf(d.musicInfo));
		EXPECT_EQ(e.files, filesOf(d));
		EXPECT_EQ(e.patches, patchesOf(d));
	}

	// The fixed resource numbers: the first demo's, the other first-game
	// releases', the second game's.
	struct Numbers {
		// A representative row for the set: 0 is the first demo, 1 the next first-game release and
		// 21 the first row of the second game.
		int row;
		std::vector<int> numbers;
	} records[] = {
		{ 0, { 318, 146, 2, 3, 3, 5, 6, 80, 8, 9 } },
		{ 1, { 1806, 216, 3, 4, 5, 6, 7, 125, 35, 36 } },
		{ 21, { 1272, 29, 9, 10, 15, 12, 12, 0, 21, 0 } },
	};
	for (const Numbers &n : records) {
		const Saga::GameResourceNumbers &g = *Saga::description(n.row).resourceNumbers;
		// This order gives the columns of the records above their meaning. In row 21, for example,
		// the two zeros are portraitSprites and actorNamesStrings.
		EXPECT_EQ(n.numbers, std::vector<int>({ g.sceneTable, g.scriptModuleTable, g.mainPanelImage, g.conversationPanelImage,
			g.optionsPanelImage, g.mainSprites, g.mainPanelSprites, g.portraitSprites, g.mainStrings, g.actorNamesStrings }))
			<< "row " << n.row;
	}

	// Only the first demo's checksums are known; the other rows never match.
	const char *const firstDemo[] = { "986c79c4d2939dbe555576529fd37932", "d5697dd3240a3ceaddaa986c47e1a2d7",
		"c58e67c506af4ffa03fd0aac2079deb0" };
	// The checksums follow the order of the description's files: ruz.rsc, scripts.rsc, voices.rsc.
	for (int i = 0; i < 3; ++i)
		EXPECT_STREQ(firstDemo[i], Saga::description(0).desc.files[i].md5) << i;
}

} // End of anonymous namespace
