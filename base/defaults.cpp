/*
 * Fills the table of fallback values for the general configuration keys. programMain runs it
 * before the command line and the configuration file are read, and again after a game returns a
 * nonzero result, so that an engine's own defaults for these keys do not reach the next game.
 */
#include "base/defaults.h"

#include "common/config-manager.h"

void registerDefaults() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();

	// Graphics
	conf.registerDefault("fullscreen", false);
	conf.registerDefault("aspect_ratio", false);
	// launcherDialog hands this to setGraphicsMode before a game has been chosen, so a mode name
	// is needed even when nothing is configured.
	conf.registerDefault("gfx_mode", "normal");
	conf.registerDefault("render_mode", "default");

	// Sound and music
	conf.registerDefault("music_volume", 192);
	conf.registerDefault("sfx_volume", 192);
	conf.registerDefault("speech_volume", 192);
	conf.registerDefault("music_mute", false);
	conf.registerDefault("sfx_mute", false);
	conf.registerDefault("speech_mute", false);
	conf.registerDefault("multi_midi", false);
	conf.registerDefault("native_mt32", false);
	conf.registerDefault("enable_gs", false);
	conf.registerDefault("midi_gain", 100);
	conf.registerDefault("cdrom", 0);

	// Game specific
	conf.registerDefault("path", "");
	conf.registerDefault("savepath", "");
	conf.registerDefault("platform", 0);
	conf.registerDefault("language", "en");
	conf.registerDefault("subtitles", false);
	conf.registerDefault("boot_param", 0);
	conf.registerDefault("dump_scripts", false);
	conf.registerDefault("save_slot", -1);
	conf.registerDefault("autosave_period", 300);
	conf.registerDefault("object_labels", true);
	conf.registerDefault("talkspeed", 60);
	conf.registerDefault("demo_mode", false);
	conf.registerDefault("tempo", 0);
	conf.registerDefault("alt_intro", false);

	// Miscellaneous
	conf.registerDefault("joystick_num", -1);
	conf.registerDefault("confirm_exit", false);
	conf.registerDefault("disable_sdl_parachute", false);
}
