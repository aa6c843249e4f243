#ifndef GUI_OPTIONS_H
#define GUI_OPTIONS_H

#include "common/str.h"
#include "gui/PopUpWidget.h"
#include "gui/dialog.h"

namespace GUI {

class ButtonWidget;
class CheckboxWidget;
class SliderWidget;
class StaticTextWidget;
class PopUpWidget;

enum {
	kOKCmd = MKTAG('o', 'k', ' ', ' '),
	kChooseSoundFontCmd = MKTAG('c', 'h', 's', 'f'),
	kClearSoundFontCmd = MKTAG('c', 'l', 's', 'f'),
	kMidiGainChanged = MKTAG('m', 'g', 'c', 'h'),
	kMusicVolumeChanged = MKTAG('m', 'u', 'v', 'c'),
	kSfxVolumeChanged = MKTAG('s', 'f', 'v', 'c'),
	kSpeechVolumeChanged = MKTAG('v', 'c', 'v', 'c'),
	kSubtitleToggle = MKTAG('s', 't', 't', 'g'),
	kSubtitleSpeedChanged = MKTAG('s', 't', 's', 'c')
};

// A pop-up whose label column can be re-read from the layout.
class OptionsPopUpWidget : public PopUpWidget {
public:
	OptionsPopUpWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint labelWidth = 0)
		: PopUpWidget(boss, name, label, labelWidth) {}
	void setLabelWidth(uint width) { _labelWidth = width; }
	uint getLabelWidth() const { return _labelWidth; }
};

// The base of the dialogs that edit sound and graphics settings of one
// configuration domain. Subclasses build the control groups they want; a
// group whose enabled flag is clear removes its keys from the domain on OK,
// so the domain falls back to the global settings.
class OptionsDialog : public Dialog {
public:
	enum SubtitleMode {
		kSubtitlesSpeech = 0,
		kSubtitlesBoth = 1,
		kSubtitlesSubs = 2
	};

	OptionsDialog(const Common::String &domain, const Common::String &name);
	~OptionsDialog() override;

	void open() override;
	void close() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	void relayout() override;

	void setGraphicsControlsEnabled(bool enabled);
	void setAudioControlsEnabled(bool enabled);
	void setMIDIControlsEnabled(bool enabled);
	void setVolumeControlsEnabled(bool enabled);
	void setSubtitleControlsEnabled(bool enabled);

	static int subtitleModeFromFlags(bool subtitles, bool speechMute);

	const Common::String &getDomain() const { return _domain; }

protected:
	void addGraphicsControls(GuiObject *boss, const Common::String &prefix);
	void addAudioControls(GuiObject *boss, const Common::String &prefix);
	void addMIDIControls(GuiObject *boss, const Common::String &prefix);
	void addVolumeControls(GuiObject *boss, const Common::String &prefix);
	void addSubtitleControls(GuiObject *boss, const Common::String &prefix, int maxSliderValue);

	// Shows a sound-font path (or "None") and enables the clear button
	// only for a real path.
	void setSoundFontPath(const Common::String &path);
	// The sound-font button (a file browser) and its clear button.
	void handleSoundFontCommand(uint32 cmd);
	// A directory browser; a choice replaces the text's path.
	void choosePathInto(StaticTextWidget *text, const char *title);

	Common::String _domain;

	bool _graphicsEnabled;
	OptionsPopUpWidget *_gfxPopUp;
	OptionsPopUpWidget *_renderModePopUp;
	CheckboxWidget *_fullscreenCheckbox;
	CheckboxWidget *_aspectCheckbox;

	bool _audioEnabled;
	OptionsPopUpWidget *_midiPopUp;
	OptionsPopUpWidget *_outputRatePopUp;

	bool _midiEnabled;
	ButtonWidget *_soundFontButton;
	StaticTextWidget *_soundFont;
	ButtonWidget *_soundFontClearButton;
	CheckboxWidget *_multiMidiCheckbox;
	CheckboxWidget *_mt32Checkbox;
	CheckboxWidget *_enableGSCheckbox;
	StaticTextWidget *_midiGainDesc;
	SliderWidget *_midiGainSlider;
	StaticTextWidget *_midiGainLabel;

	bool _volumeEnabled;
	StaticTextWidget *_musicVolumeDesc;
	SliderWidget *_musicVolumeSlider;
	StaticTextWidget *_musicVolumeLabel;
	StaticTextWidget *_sfxVolumeDesc;
	SliderWidget *_sfxVolumeSlider;
	StaticTextWidget *_sfxVolumeLabel;
	StaticTextWidget *_speechVolumeDesc;
	SliderWidget *_speechVolumeSlider;
	StaticTextWidget *_speechVolumeLabel;

	bool _subtitlesEnabled;
	int _subtitleMode;
	StaticTextWidget *_subToggleDesc;
	ButtonWidget *_subToggleButton;
	StaticTextWidget *_subSpeedDesc;
	SliderWidget *_subSpeedSlider;
	StaticTextWidget *_subSpeedLabel;

private:
	void clearControls();
};

// The launcher's options: the application domain's settings on tabs, the
// paths, the GUI theme and the autosave period.
class GlobalOptionsDialog : public OptionsDialog {
public:
	enum {
		kChooseSaveDirCmd = MKTAG('c', 'h', 'o', 's'),
		kChooseThemeDirCmd = MKTAG('c', 'h', 't', 'h'),
		kChooseExtraDirCmd = MKTAG('c', 'h', 'e', 'x'),
		kChooseThemeCmd = MKTAG('c', 'h', 't', 'f')
	};

	GlobalOptionsDialog();
	~GlobalOptionsDialog() override;

	void open() override;
	void close() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

protected:
	StaticTextWidget *_savePath;
	StaticTextWidget *_themePath;
	StaticTextWidget *_extraPath;
	StaticTextWidget *_curTheme;
	OptionsPopUpWidget *_autosavePeriodPopUp;
};

// Whether the theme puts the volume sliders on the audio tab; a theme
// that does not say so does.
bool volumeControlsInAudio();

} // End of namespace GUI

#endif
