/*
 * Checks the default settings that registerDefaults() gives the program-wide configuration
 * manager. Each test starts from a small temporary configuration file, which is loaded before the
 * defaults are registered. One test reads the defaults back as text and through typed getters; the
 * other sets a value, writes the file and searches its raw text.
 */
#include <gtest/gtest.h>

#include "base/defaults.h"
#include "common/config-manager.h"

#include <stdio.h>
#include <string>
#include <unistd.h>

namespace {

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// Reads blocks of 512 bytes until fread() returns 0. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string readFile(const std::string &path) {
	std::string text;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f)
		return text;
	char buf[512];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
		text.append(buf, n);
	fclose(f);
	return text;
}

class DefaultsTest : public ::testing::Test {
protected:
	void SetUp() override {
		char tmpl[] = "/tmp/zz_defaults_XXXXXX";
		// mkstemp() creates the file and fills in the X's of tmpl, so the name can be copied only
		// after this call.
		int fd = mkstemp(tmpl);
		close(fd);
		_path = tmpl;
		FILE *f = fopen(_path.c_str(), "wb");
		fputs("[zivezez]\nversioninfo=test\n", f);
		fclose(f);
		conf().loadConfigFile(_path.c_str());
		registerDefaults();
	}
	void TearDown() override { unlink(_path.c_str()); }

	std::string _path;
};

TEST_F(DefaultsTest, EveryKeyReadsItsDefault) {
	struct Case {
		const char *key;
		const char *value;
	};
	const Case cases[] = {
		{ "fullscreen", "false" }, { "aspect_ratio", "false" }, { "gfx_mode", "normal" },
		{ "render_mode", "default" }, { "music_volume", "192" }, { "sfx_volume", "192" },
		{ "speech_volume", "192" }, { "music_mute", "false" }, { "sfx_mute", "false" },
		{ "speech_mute", "false" }, { "multi_midi", "false" }, { "native_mt32", "false" },
		{ "enable_gs", "false" }, { "midi_gain", "100" }, { "cdrom", "0" }, { "path", "" },
		{ "savepath", "" }, { "platform", "0" }, { "language", "en" }, { "subtitles", "false" },
		{ "boot_param", "0" }, { "dump_scripts", "false" }, { "save_slot", "-1" },
		{ "autosave_period", "300" }, { "object_labels", "true" }, { "talkspeed", "60" },
		{ "demo_mode", "false" }, { "tempo", "0" }, { "alt_intro", "false" },
		{ "joystick_num", "-1" }, { "confirm_exit", "false" }, { "disable_sdl_parachute", "false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		EXPECT_STREQ(c.value, conf().get(c.key).c_str());
		// Defaults are not set keys.
		EXPECT_FALSE(conf().hasKey(c.key));
	}
	EXPECT_EQ(-1, conf().getInt("save_slot"));
	EXPECT_TRUE(conf().getBool("object_labels"));
}

TEST_F(DefaultsTest, SetValuesWinAndDefaultsAreNeverWritten) {
	conf().set("music_volume", "100", Common::ConfigManager::kApplicationDomain);
	// The registered default is 192, so 100 shows that the set value comes first.
	EXPECT_EQ(100, conf().getInt("music_volume"));

	conf().writeConfigFile();
	const std::string text = readFile(_path);
	EXPECT_NE(std::string::npos, text.find("music_volume=100"));
	// These keys have defaults but were not set, so their names must be absent from the written
	// text.
	for (const char *key : { "gfx_mode", "autosave_period", "object_labels", "save_slot", "talkspeed" })
		EXPECT_EQ(std::string::npos, text.find(key)) << key;
}

} // namespace
