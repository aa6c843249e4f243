/*
 * Fills options dialogs from one configuration domain and writes the choices back on OK. A
 * subclass constructor builds the control groups it wants, open() loads the stored values into the
 * widgets, handleCommand() changes only widgets and the result code, and close() stores the
 * settings if the result is 1. A null widget pointer means its group was not built; a clear
 * enabled flag means its keys are to be removed. The global dialog adds tabs, paths, theme choice
 * and autosave, and relies on the base class to write the configuration file.
 */
#include "gui/options.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/system.h"
#include "gui/browser.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "sound/mididrv.h"

#include <stdio.h>

namespace GUI {

namespace {

// Indexed by SubtitleMode, so the order must follow the enum values 0, 1 and 2.
const char *const kSubtitleModeTexts[] = {"Speech Only", "Speech and Subtitles", "Subtitles Only"};

// Labels and values run in parallel, and the pop-up entries are added in the same order, so an
// index found here is also the entry to select. The null label ends the loops. Value 0 is the
// entry that stores no rate.
const char *const kOutputRateLabels[] = {"Default", "22 kHz", "8 kHz", "11kHz", "44 kHz", "48 kHz", 0};
const int kOutputRateValues[] = {0, 22050, 8000, 11025, 44100, 48000, -1};

// The keys close() removes when a group is switched off. A key that close() starts to write for a
// group belongs in its list too, or the old value would stay in the domain.
const char *const kGraphicsKeys[] = {"gfx_mode", "render_mode", "fullscreen", "aspect_ratio"};
const char *const kMidiKeys[] = {"multi_midi", "native_mt32", "enable_gs", "midi_gain", "soundfont"};
const char *const kVolumeKeys[] = {"music_volume", "sfx_volume", "speech_volume"};
const char *const kSubtitleKeys[] = {"subtitles", "talkspeed", "speech_mute"};

Common::ConfigManager &config() {
	return Common::ConfigManager::instance();
}

void removeKeys(const char *const *keys, int count, const Common::String &domain) {
	for (int i = 0; i < count; ++i)
		config().removeKey(keys[i], domain);
}

// Accepts null, so the enable methods can be called on a dialog that never built the group.
void setEnabled(Widget *w, bool enabled) {
	if (!w)
		return;
	if (enabled)
		w->setFlags(kWidgetEnabled);
	else
		w->clearFlags(kWidgetEnabled);
}

// The setting counts in hundredths: 100 gives "1.00" and 1000 gives "10.00".
Common::String gainText(int value) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%.2f", (double)value / 100.0);
	return buf;
}

// Reads the layout on every call, which lets relayout() pick up a changed theme or overlay width.
int tabPopupsLabelWidth() {
	return g_gui.evaluator()->getVarInRange("tabPopupsLabelW", 0, 0, g_system->getOverlayWidth());
}

// A hand-edited value beyond a control's range shows as the nearer end, so
// that the slider scaling cannot overflow.
int clampedTo(int value, int lowest, int highest) {
	return value < lowest ? lowest : value > highest ? highest : value;
}

// The slider's range must be set before this. Callers then take the label text from the slider and
// not from the setting, so that both show the limited value: a midi_gain of 5000 becomes 1000 and
// reads "10.00".
void showSliderValue(SliderWidget *slider, int value) {
	slider->setValue(clampedTo(value, slider->getMinValue(), slider->getMaxValue()));
}

// "None" is what the path labels show when nothing is chosen. The labels are also where the choice
// is kept until OK, so this test keeps the word from being stored as a path.
bool isRealPath(const Common::String &path) {
	return !path.empty() && path != "None";
}

} // End of anonymous namespace

// The pointers are cleared here, before a subclass constructor adds its groups; the other methods
// tell by null which groups exist.
OptionsDialog::OptionsDialog(const Common::String &domain, const Common::String &name)
	: Dialog(name), _domain(domain) {
	clearControls();
}

OptionsDialog::~OptionsDialog() {
}

// Forgets the widgets without deleting them. The add methods set the pointers and turn the
// matching flag on.
void OptionsDialog::clearControls() {
	_graphicsEnabled = false;
	_gfxPopUp = 0;
	_renderModePopUp = 0;
	_fullscreenCheckbox = 0;
	_aspectCheckbox = 0;

	_audioEnabled = false;
	_midiPopUp = 0;
	_outputRatePopUp = 0;

	_midiEnabled = false;
	_soundFontButton = 0;
	_soundFont = 0;
	_soundFontClearButton = 0;
	_multiMidiCheckbox = 0;
	_mt32Checkbox = 0;
	_enableGSCheckbox = 0;
	_midiGainDesc = 0;
	_midiGainSlider = 0;
	_midiGainLabel = 0;

	_volumeEnabled = false;
	_musicVolumeDesc = 0;
	_musicVolumeSlider = 0;
	_musicVolumeLabel = 0;
	_sfxVolumeDesc = 0;
	_sfxVolumeSlider = 0;
	_sfxVolumeLabel = 0;
	_speechVolumeDesc = 0;
	_speechVolumeSlider = 0;
	_speechVolumeLabel = 0;

	_subtitlesEnabled = false;
	_subtitleMode = kSubtitlesSpeech;
	_subToggleDesc = 0;
	_subToggleButton = 0;
	_subSpeedDesc = 0;
	_subSpeedSlider = 0;
	_subSpeedLabel = 0;
}

// Without mute, subtitles on gives both and off gives speech only. With mute, subtitles on gives
// subtitles only. Both outputs off has no mode of its own, so it is reported and shown as
// subtitles only.
int OptionsDialog::subtitleModeFromFlags(bool subtitles, bool speechMute) {
	if (subtitles)
		return speechMute ? kSubtitlesSubs : kSubtitlesBoth;
	if (!speechMute)
		return kSubtitlesSpeech;
	warning("Wrong configuration: Both subtitles and speech are off. Assuming subtitles only");
	return kSubtitlesSubs;
}

// Needs the MIDI group, since the label is used without a null test. An empty path is shown as
// "None", and both leave the clear button disabled.
void OptionsDialog::setSoundFontPath(const Common::String &path) {
	_soundFont->setLabel(path.empty() ? Common::String("None") : path);
	setEnabled(_soundFontClearButton, isRealPath(path));
}

// Any command other than the clear one opens the file browser. If the browser gives no choice,
// label and button stay as they were. The configuration is untouched until close().
void OptionsDialog::handleSoundFontCommand(uint32 cmd) {
	if (cmd == kClearSoundFontCmd) {
		setSoundFontPath("None");
		draw();
		return;
	}
	Common::String path;
	if (runBrowserFor("Select SoundFont", false, path)) {
		setSoundFontPath(path);
		draw();
	}
}

// Changes only the label; the path reaches the configuration when close() reads that label after
// OK.
void OptionsDialog::choosePathInto(StaticTextWidget *text, const char *title) {
	Common::String path;
	if (runBrowserFor(title, true, path)) {
		text->setLabel(path);
		draw();
	}
}

// Loads each group that was built. One widget per group is tested for null, because an add method
// creates all widgets of its group together.
void OptionsDialog::open() {
	// Named widgets take their geometry from the current layout.
	relayout();
	Dialog::open();
	// Resets the result of an earlier run. Only the OK command sets 1, so closing in another way
	// stores nothing.
	setResult(0);

	Common::ConfigManager &cfg = config();

	if (_fullscreenCheckbox) {
		// Entry 0 is "<default>" and stays selected when the domain has no mode or names one that
		// is not in the list.
		_gfxPopUp->setSelected(0);
		if (cfg.hasKey("gfx_mode", _domain)) {
			const Common::String &value = cfg.get("gfx_mode", _domain);
			// Modes start at entry 2, after "<default>" and the blank entry from
			// addGraphicsControls(). The second supported mode is therefore entry 3.
			int entry = 2;
			// The list may be null, and it ends at an entry without a name.
			for (const OSystem::GraphicsMode *gm = g_system->getSupportedGraphicsModes(); gm && gm->name; ++gm, ++entry) {
				if (value.compareToIgnoreCase(gm->name) == 0)
					_gfxPopUp->setSelected(entry);
			}
		}

		_renderModePopUp->setSelected(0);
		if (cfg.hasKey("render_mode", _domain)) {
			const int32 mode = Common::parseRenderMode(cfg.get("render_mode", _domain));
			for (int i = 0; Common::g_renderModeTable[i].code; ++i) {
				if (Common::g_renderModeTable[i].id == mode) {
					// The same two leading entries shift the table index here: table row 0 is
					// entry 2.
					_renderModePopUp->setSelected(i + 2);
					break;
				}
			}
		}

		// Without a stored value the program leaves these as the system has
		// them (a window that starts full screen stays so).
		struct {
			CheckboxWidget *box;
			const char *key;
			OSystem::Feature feature;
		} const features[] = {
			{ _fullscreenCheckbox, "fullscreen", OSystem::kFeatureFullScreen },
			{ _aspectCheckbox, "aspect_ratio", OSystem::kFeatureAspectCorrection },
		};
		// The hasFeature test comes first, so the state is asked only of a feature the system has;
		// otherwise the box is cleared.
		for (const auto &f : features) {
			if (cfg.hasKey(f.key, _domain))
				f.box->setState(cfg.getBool(f.key, _domain));
			else
				f.box->setState(g_system->hasFeature(f.feature) && g_system->getFeatureState(f.feature));
		}
	}

	if (_midiPopUp) {
		// Without a stored driver the search looks for id 0. If no driver has the wanted id, the
		// first entry remains selected.
		int id = 0;
		if (cfg.hasKey("music_driver", _domain))
			id = MidiDriver::driverIdFromName(cfg.get("music_driver", _domain));
		_midiPopUp->setSelected(0);
		// Counts along the list addAudioControls() used to fill the pop-up, so the position in the
		// list is the entry number.
		int index = 0;
		for (const MidiDriverDescription *md = MidiDriver::getAvailableDrivers(); md->name; ++md, ++index) {
			if ((int)md->id == id) {
				_midiPopUp->setSelected(index);
				break;
			}
		}
	}

	if (_outputRatePopUp) {
		// Entry 1, 22 kHz, is shown for a rate that is not in the table. A rate of 11025 selects
		// entry 3, and 0 selects "Default".
		_outputRatePopUp->setSelected(1);
		const int rate = cfg.getInt("output_rate", _domain);
		for (int i = 0; kOutputRateLabels[i]; ++i) {
			if (kOutputRateValues[i] == rate)
				_outputRatePopUp->setSelected(i);
		}
	}

	if (_multiMidiCheckbox) {
		_multiMidiCheckbox->setState(cfg.getBool("multi_midi", _domain));
		_mt32Checkbox->setState(cfg.getBool("native_mt32", _domain));
		_enableGSCheckbox->setState(cfg.getBool("enable_gs", _domain));

		const Common::String &soundFont = cfg.get("soundfont", _domain);
		// The hasKey test makes sure that the path belongs to this domain and is not just a value
		// it would inherit.
		if (!soundFont.empty() && cfg.hasKey("soundfont", _domain)) {
			_soundFont->setLabel(soundFont);
			// Here the path alone decides about the clear button. A dialog that wants the MIDI
			// group disabled has to call setMIDIControlsEnabled() after this method.
			setEnabled(_soundFontClearButton, true);
		} else {
			_soundFont->setLabel("None");
			setEnabled(_soundFontClearButton, false);
		}

		showSliderValue(_midiGainSlider, cfg.getInt("midi_gain", _domain));
		_midiGainLabel->setLabel(gainText(_midiGainSlider->getValue()));
	}

	if (_musicVolumeSlider) {
		showSliderValue(_musicVolumeSlider, cfg.getInt("music_volume", _domain));
		_musicVolumeLabel->setValue(_musicVolumeSlider->getValue());
		showSliderValue(_sfxVolumeSlider, cfg.getInt("sfx_volume", _domain));
		_sfxVolumeLabel->setValue(_sfxVolumeSlider->getValue());
		showSliderValue(_speechVolumeSlider, cfg.getInt("speech_volume", _domain));
		_speechVolumeLabel->setValue(_speechVolumeSlider->getValue());
	}

	if (_subToggleButton) {
		_subtitleMode = subtitleModeFromFlags(cfg.getBool("subtitles", _domain),
		                                      cfg.getBool("speech_mute", _domain));
		_subToggleButton->setLabel(kSubtitleModeTexts[_subtitleMode]);

		// The setting runs from 0 to 255, the slider from 0 to its own maximum. Limiting the value
		// first keeps the scaled result within the slider's range.
		const int talkspeed = clampedTo(cfg.getInt("talkspeed", _domain), 0, 255);
		const int maximum = _subSpeedSlider->getMaxValue();
		// Adding 127 rounds to the nearest step. With a maximum of 9, talkspeed 60 gives (540 +
		// 127) / 255 = 2; with a maximum of 255 the value comes through unchanged.
		const int speed = (talkspeed * maximum + 127) / 255;
		_subSpeedSlider->setValue(speed);
		_subSpeedLabel->setValue(speed);
	}
}

// Stores the built groups only when the result is 1. For each, an enabled group writes its keys
// and a disabled one removes them. The base class close runs in both cases, after the widgets have
// been read.
void OptionsDialog::close() {
	if (getResult() == 1) {
		Common::ConfigManager &cfg = config();

		if (_fullscreenCheckbox) {
			if (_graphicsEnabled) {
				cfg.set("fullscreen", _fullscreenCheckbox->getState(), _domain);
				cfg.set("aspect_ratio", _aspectCheckbox->getState(), _domain);

				// A selected tag that is negative or matches no supported mode leaves this false,
				// and the key is then removed, so "<default>" is stored as the absence of a value.
				bool isSet = false;
				const int tag = (int)_gfxPopUp->getSelectedTag();
				if (tag >= 0) {
					for (const OSystem::GraphicsMode *gm = g_system->getSupportedGraphicsModes(); gm && gm->name; ++gm) {
						if (gm->id == tag) {
							cfg.set("gfx_mode", gm->name, _domain);
							isSet = true;
							break;
						}
					}
				}
				if (!isSet)
					cfg.removeKey("gfx_mode", _domain);

				// A mode without a code is stored as an empty string. Unlike gfx_mode, the key
				// then remains in the domain.
				const char *renderCode = Common::getRenderModeCode((int)_renderModePopUp->getSelectedTag());
				cfg.set("render_mode", renderCode ? renderCode : "", _domain);
			} else {
				removeKeys(kGraphicsKeys, ARRAYSIZE(kGraphicsKeys), _domain);
			}
		}

		if (_musicVolumeSlider) {
			if (_volumeEnabled) {
				cfg.set("music_volume", _musicVolumeSlider->getValue(), _domain);
				cfg.set("sfx_volume", _sfxVolumeSlider->getValue(), _domain);
				cfg.set("speech_volume", _speechVolumeSlider->getValue(), _domain);
			} else {
				removeKeys(kVolumeKeys, ARRAYSIZE(kVolumeKeys), _domain);
			}
		}

		if (_midiPopUp) {
			if (_audioEnabled) {
				// If no driver has the selected tag, the loop ends without a write and the stored
				// driver stays as it is.
				const int tag = (int)_midiPopUp->getSelectedTag();
				for (const MidiDriverDescription *md = MidiDriver::getAvailableDrivers(); md->name; ++md) {
					if ((int)md->id == tag) {
						cfg.set("music_driver", md->name, _domain);
						break;
					}
				}
			} else {
				cfg.removeKey("music_driver", _domain);
			}
		}

		if (_outputRatePopUp) {
			// "Default" has tag 0 and removes the key, as does -1, the end mark of the value
			// table. A real rate is stored as its number, such as 44100.
			const int tag = (int)_outputRatePopUp->getSelectedTag();
			if (_audioEnabled && tag != 0 && tag != -1)
				cfg.set("output_rate", tag, _domain);
			else
				cfg.removeKey("output_rate", _domain);
		}

		if (_multiMidiCheckbox) {
			if (_midiEnabled) {
				cfg.set("multi_midi", _multiMidiCheckbox->getState(), _domain);
				cfg.set("native_mt32", _mt32Checkbox->getState(), _domain);
				cfg.set("enable_gs", _enableGSCheckbox->getState(), _domain);
				cfg.set("midi_gain", _midiGainSlider->getValue(), _domain);

				// The label is the only place where the chosen path is kept, so "None" or an empty
				// text removes the key.
				const Common::String &soundFont = _soundFont->getLabel();
				if (isRealPath(soundFont))
					cfg.set("soundfont", soundFont, _domain);
				else
					cfg.removeKey("soundfont", _domain);
			} else {
				removeKeys(kMidiKeys, ARRAYSIZE(kMidiKeys), _domain);
			}
		}

		if (_subToggleButton) {
			if (_subtitlesEnabled) {
				// The reverse of subtitleModeFromFlags(): speech only stores false and false, both
				// stores true and false, subtitles only stores true and true. The pair with both
				// outputs off is never written.
				cfg.set("subtitles", _subtitleMode != kSubtitlesSpeech, _domain);
				cfg.set("speech_mute", _subtitleMode == kSubtitlesSubs, _domain);
				const int maximum = _subSpeedSlider->getMaxValue();
				// Scales back to 0..255 with rounding. With a maximum of 9, step 2 gives (510 + 4)
				// / 9 = 57, which open() turns into step 2 again. The division relies on
				// addSubtitleControls() keeping the maximum at 1 or more.
				cfg.set("talkspeed", (_subSpeedSlider->getValue() * 255 + maximum / 2) / maximum, _domain);
			} else {
				removeKeys(kSubtitleKeys, ARRAYSIZE(kSubtitleKeys), _domain);
			}
		}

		// Written once after all groups. This also saves what a subclass set in the configuration
		// before it called this method.
		cfg.writeConfigFile();
	}
	Dialog::close();
}

// The slider commands only refresh the number beside the slider; nothing is stored before OK. The
// sound-font commands have no case here, so a subclass that builds the MIDI group has to pass them
// to handleSoundFontCommand().
void OptionsDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	case kMusicVolumeChanged:
		_musicVolumeLabel->setValue(_musicVolumeSlider->getValue());
		_musicVolumeLabel->draw();
		break;
	case kSfxVolumeChanged:
		_sfxVolumeLabel->setValue(_sfxVolumeSlider->getValue());
		_sfxVolumeLabel->draw();
		break;
	case kSpeechVolumeChanged:
		_speechVolumeLabel->setValue(_speechVolumeSlider->getValue());
		_speechVolumeLabel->draw();
		break;
	case kMidiGainChanged:
		_midiGainLabel->setLabel(gainText(_midiGainSlider->getValue()));
		_midiGainLabel->draw();
		break;
	case kSubtitleSpeedChanged:
		_subSpeedLabel->setValue(_subSpeedSlider->getValue());
		_subSpeedLabel->draw();
		break;
	case kSubtitleToggle:
		// Steps through the modes in a circle: 0, 1, 2 and back to 0.
		_subtitleMode = (_subtitleMode + 1) % 3;
		_subToggleButton->setLabel(kSubtitleModeTexts[_subtitleMode]);
		_subToggleButton->draw();
		_subSpeedDesc->draw();
		_subSpeedSlider->draw();
		_subSpeedLabel->draw();
		break;
	case kOKCmd:
		// The result has to be set first, because close() reads it to decide whether to store. The
		// call is virtual, so a subclass's close() runs first.
		setResult(1);
		close();
		break;
	default:
		Dialog::handleCommand(sender, cmd, data);
	}
}

void OptionsDialog::relayout() {
	Dialog::relayout();

	const int labelWidth = tabPopupsLabelWidth();
	// The label width is handed to a pop-up when it is built and is not part of its x, y, w and h,
	// so it needs its own update. Pop-ups of groups that were not built are null and skipped.
	OptionsPopUpWidget *popUps[] = {_midiPopUp, _outputRatePopUp, _gfxPopUp, _renderModePopUp};
	for (int i = 0; i < ARRAYSIZE(popUps); ++i) {
		if (popUps[i])
			popUps[i]->setLabelWidth(labelWidth);
	}
}

// Besides greying the widgets, the flag decides in close() whether the keys are written or
// removed. The other enable methods follow the same pattern.
void OptionsDialog::setGraphicsControlsEnabled(bool enabled) {
	_graphicsEnabled = enabled;
	setEnabled(_gfxPopUp, enabled);
	setEnabled(_renderModePopUp, enabled);
	setEnabled(_fullscreenCheckbox, enabled);
	setEnabled(_aspectCheckbox, enabled);
}

// Covers the driver and the output rate, the two settings that close() handles under the audio
// flag.
void OptionsDialog::setAudioControlsEnabled(bool enabled) {
	_audioEnabled = enabled;
	setEnabled(_midiPopUp, enabled);
	setEnabled(_outputRatePopUp, enabled);
}

void OptionsDialog::setMIDIControlsEnabled(bool enabled) {
	_midiEnabled = enabled;
	setEnabled(_soundFontButton, enabled);
	setEnabled(_soundFont, enabled);
	// The clear button also needs a path to clear, so the label must already hold the current one
	// when this runs. The null test before getLabel() covers a dialog without the MIDI group.
	setEnabled(_soundFontClearButton, enabled && _soundFont && isRealPath(_soundFont->getLabel()));
	setEnabled(_multiMidiCheckbox, enabled);
	setEnabled(_mt32Checkbox, enabled);
	setEnabled(_enableGSCheckbox, enabled);
	setEnabled(_midiGainDesc, enabled);
	setEnabled(_midiGainSlider, enabled);
	setEnabled(_midiGainLabel, enabled);
}

void OptionsDialog::setVolumeControlsEnabled(bool enabled) {
	_volumeEnabled = enabled;
	// Pointers in this list may be null; setEnabled() skips those.
	Widget *widgets[] = {_musicVolumeDesc, _musicVolumeSlider, _musicVolumeLabel, _sfxVolumeDesc, _sfxVolumeSlider,
	                     _sfxVolumeLabel, _speechVolumeDesc, _speechVolumeSlider, _speechVolumeLabel};
	for (int i = 0; i < ARRAYSIZE(widgets); ++i)
		setEnabled(widgets[i], enabled);
}

void OptionsDialog::setSubtitleControlsEnabled(bool enabled) {
	_subtitlesEnabled = enabled;
	Widget *widgets[] = {_subToggleDesc, _subToggleButton, _subSpeedDesc, _subSpeedSlider, _subSpeedLabel};
	for (int i = 0; i < ARRAYSIZE(widgets); ++i)
		setEnabled(widgets[i], enabled);
}

// The new widgets belong to the boss, which keeps them in its chain of children; the pointers here
// are only for access.
void OptionsDialog::addGraphicsControls(GuiObject *boss, const Common::String &prefix) {
	const int labelWidth = tabPopupsLabelWidth();

	_gfxPopUp = new OptionsPopUpWidget(boss, prefix + "grModePopup", "Graphics mode: ", labelWidth);
	// These two entries come before the modes, and open() counts on exactly two of them when it
	// selects by position.
	_gfxPopUp->appendEntry("<default>");
	_gfxPopUp->appendEntry("");
	for (const OSystem::GraphicsMode *gm = g_system->getSupportedGraphicsModes(); gm && gm->name; ++gm)
		_gfxPopUp->appendEntry(gm->description, gm->id);

	_renderModePopUp = new OptionsPopUpWidget(boss, prefix + "grRenderPopup", "Render mode: ", labelWidth);
	// As with the graphics modes, two entries precede the table. This one carries a tag of its
	// own, which close() turns into a render mode code.
	_renderModePopUp->appendEntry("<default>", Common::kRenderDefault);
	_renderModePopUp->appendEntry("");
	for (int i = 0; Common::g_renderModeTable[i].code; ++i)
		_renderModePopUp->appendEntry(Common::g_renderModeTable[i].description, Common::g_renderModeTable[i].id);

	_fullscreenCheckbox = new CheckboxWidget(boss, prefix + "grFullscreenCheckbox", "Fullscreen mode", 0, 0);
	_aspectCheckbox = new CheckboxWidget(boss, prefix + "grAspectCheckbox", "Aspect ratio correction", 0, 0);

	_graphicsEnabled = true;
}

void OptionsDialog::addAudioControls(GuiObject *boss, const Common::String &prefix) {
	const int labelWidth = tabPopupsLabelWidth();

	_midiPopUp = new OptionsPopUpWidget(boss, prefix + "auMidiPopup", "Music driver: ", labelWidth);
	// The order of the driver list must be kept, since open() selects by position while close()
	// looks the driver up by its tag.
	for (const MidiDriverDescription *md = MidiDriver::getAvailableDrivers(); md->name; ++md)
		_midiPopUp->appendEntry(md->description, md->id);

	_outputRatePopUp = new OptionsPopUpWidget(boss, prefix + "auSampleRatePopup", "Output rate: ", labelWidth);
	for (int i = 0; kOutputRateLabels[i]; ++i)
		_outputRatePopUp->appendEntry(kOutputRateLabels[i], kOutputRateValues[i]);

	_audioEnabled = true;
}

void OptionsDialog::addMIDIControls(GuiObject *boss, const Common::String &prefix) {
	_soundFontButton = new ButtonWidget(boss, prefix + "mcFontButton", "SoundFont:", kChooseSoundFontCmd, 0);
	_soundFont = new StaticTextWidget(boss, prefix + "mcFontPath", "None");
	_soundFontClearButton = new ButtonWidget(boss, prefix + "mcFontClearButton", "C", kClearSoundFontCmd, 0);

	_multiMidiCheckbox = new CheckboxWidget(boss, prefix + "mcMixedCheckbox", "Mixed Adlib/MIDI mode", 0, 0);
	_mt32Checkbox = new CheckboxWidget(boss, prefix + "mcMt32Checkbox", "True Roland MT-32 (disable GM emulation)", 0, 0);
	_enableGSCheckbox = new CheckboxWidget(boss, prefix + "mcGSCheckbox", "Enable Roland GS Mode", 0, 0);

	_midiGainDesc = new StaticTextWidget(boss, prefix + "mcMidiGainText", "MIDI gain:");
	_midiGainSlider = new SliderWidget(boss, prefix + "mcMidiGainSlider", kMidiGainChanged);
	// Hundredths again: the slider covers gains from 0.00 to 10.00. The range has to be in place
	// before open() fits the stored value into it.
	_midiGainSlider->setMinValue(0);
	_midiGainSlider->setMaxValue(1000);
	_midiGainLabel = new StaticTextWidget(boss, prefix + "mcMidiGainLabel", "1.00");

	_midiEnabled = true;
}

void OptionsDialog::addVolumeControls(GuiObject *boss, const Common::String &prefix) {
	// One row for each volume: the layout name, the text, the slider's command and the addresses
	// of the three members that receive the widgets.
	struct Row {
		const char *name;
		const char *text;
		uint32 cmd;
		StaticTextWidget **desc;
		SliderWidget **slider;
		StaticTextWidget **label;
	};
	const Row rows[] = {
		{"vcMusic", "Music volume:", kMusicVolumeChanged, &_musicVolumeDesc, &_musicVolumeSlider, &_musicVolumeLabel},
		{"vcSfx", "SFX volume:", kSfxVolumeChanged, &_sfxVolumeDesc, &_sfxVolumeSlider, &_sfxVolumeLabel},
		{"vcSpeech", "Speech volume:", kSpeechVolumeChanged, &_speechVolumeDesc, &_speechVolumeSlider, &_speechVolumeLabel},
	};
	for (int i = 0; i < ARRAYSIZE(rows); ++i) {
		// The layout names are put together from prefix, row name and part: "globaloptions_" and
		// "vcMusic" give "globaloptions_vcMusicSlider". A theme has to use the same names to place
		// the widgets.
		const Common::String base = prefix + rows[i].name;
		*rows[i].desc = new StaticTextWidget(boss, base + "Text", rows[i].text);
		SliderWidget *slider = new SliderWidget(boss, base + "Slider", rows[i].cmd);
		slider->setMinValue(0);
		slider->setMaxValue(256);
		*rows[i].slider = slider;
		// The text is only initial; open() replaces it with the slider's plain number.
		StaticTextWidget *label = new StaticTextWidget(boss, base + "Label", "100%");
		label->setFlags(kWidgetClearBackground);
		*rows[i].label = label;
	}

	_volumeEnabled = true;
}

void OptionsDialog::addSubtitleControls(GuiObject *boss, const Common::String &prefix, int maxSliderValue) {
	_subToggleDesc = new StaticTextWidget(boss, prefix + "subToggleDesc", "Text and Speech:");
	// The button has no text until open() has worked out the subtitle mode.
	_subToggleButton = new ButtonWidget(boss, prefix + "subToggleButton", "", kSubtitleToggle, 0);
	_subSpeedDesc = new StaticTextWidget(boss, prefix + "subSubtitleSpeedDesc", "Subtitle speed:");
	_subSpeedSlider = new SliderWidget(boss, prefix + "subSubtitleSpeedSlider", kSubtitleSpeedChanged);
	_subSpeedSlider->setMinValue(0);
	// A maximum below 1 is raised to 1, because close() divides by it.
	_subSpeedSlider->setMaxValue(maxSliderValue < 1 ? 1 : maxSliderValue);
	_subSpeedLabel = new StaticTextWidget(boss, prefix + "subSubtitleSpeedLabel", "100%");
	_subSpeedLabel->setFlags(kWidgetClearBackground);

	_subtitlesEnabled = true;
}

} // End of namespace GUI

#include "gui/TabWidget.h"
#include "gui/themebrowser.h"

namespace GUI {

namespace {

// The values are seconds, parallel to the labels: 300 is 5 minutes. The null label ends the loops,
// so the final -1 is never offered as an entry.
const char *const kAutosaveLabels[] = {"Never", "every 5 mins", "every 10 mins", "every 15 mins", "every 30 mins", 0};
const int kAutosaveValues[] = {0, 300, 600, 900, 1800, -1};

// Shows the application domain's own value of a path key, or "None".
void showPathSetting(StaticTextWidget *text, const char *key) {
	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	const Common::String &value = cfg.get(key, Common::ConfigManager::kApplicationDomain);
	// The key has to be in the application domain itself; a value that get() finds without it is
	// shown as "None".
	if (!value.empty() && cfg.hasKey(key, Common::ConfigManager::kApplicationDomain))
		text->setLabel(value);
	else
		text->setLabel("None");
}


} // End of anonymous namespace

bool volumeControlsInAudio() {
	const int value = g_gui.evaluator()->getVar("volumeControlsInAudio");
	// An undefined variable is not zero for this purpose: it counts as yes, and only an explicit 0
	// moves the sliders to a tab of their own.
	return value == kLayoutUndefined || value != 0;
}

// Widgets given the tab widget as boss go to the tab added last, so each addTab() call must come
// right before the controls of that tab. Cancel and OK have the dialog itself as boss and stay
// visible on every tab.
GlobalOptionsDialog::GlobalOptionsDialog()
	: OptionsDialog(Common::ConfigManager::kApplicationDomain, "globaloptions") {
	TabWidget *tab = new TabWidget(this, "globaloptions_tabwidget");

	tab->addTab("Graphics");
	addGraphicsControls(tab, "globaloptions_");

	tab->addTab("Audio");
	addAudioControls(tab, "globaloptions_");
	// Asked once, while building. A theme chosen later in this dialog does not move the volume
	// group to another tab.
	const bool volumeInAudio = volumeControlsInAudio();
	if (volumeInAudio)
		addVolumeControls(tab, "globaloptions_");
	// With a maximum of 255 the slider steps equal the stored talkspeed values, so scaling changes
	// nothing.
	addSubtitleControls(tab, "globaloptions_", 255);

	if (!volumeInAudio) {
		tab->addTab("Volume");
		addVolumeControls(tab, "globaloptions_");
	}

	tab->addTab("MIDI");
	addMIDIControls(tab, "globaloptions_");

	tab->addTab("Paths");
	// No pointer is kept to the path buttons: they only send their command, and the tab widget
	// owns them.
	new ButtonWidget(tab, "globaloptions_savebutton", "Save Path: ", kChooseSaveDirCmd, 0);
	_savePath = new StaticTextWidget(tab, "globaloptions_savepath", "None");
	new ButtonWidget(tab, "globaloptions_themebutton", "Theme Path:", kChooseThemeDirCmd, 0);
	_themePath = new StaticTextWidget(tab, "globaloptions_themepath", "None");
	new ButtonWidget(tab, "globaloptions_extrabutton", "Extra Path:", kChooseExtraDirCmd, 0);
	_extraPath = new StaticTextWidget(tab, "globaloptions_extrapath", "None");

	tab->addTab("Misc");
	new ButtonWidget(tab, "globaloptions_themebutton2", "Theme:", kChooseThemeCmd, 0);
	_curTheme = new StaticTextWidget(tab, "globaloptions_curtheme", g_gui.theme()->getThemeName());
	_autosavePeriodPopUp = new OptionsPopUpWidget(tab, "globaloptions_autosaveperiod", "Autosave: ", tabPopupsLabelWidth());
	for (int i = 0; kAutosaveLabels[i]; ++i)
		_autosavePeriodPopUp->appendEntry(kAutosaveLabels[i], kAutosaveValues[i]);

	// Adding the tabs ended on "Misc"; this brings the dialog up on "Graphics".
	tab->setActiveTab(0);

	new ButtonWidget(this, "globaloptions_cancel", "Cancel", kCloseCmd, 0);
	new ButtonWidget(this, "globaloptions_ok", "OK", kOKCmd, 0);
}

GlobalOptionsDialog::~GlobalOptionsDialog() {
}

// The base class loads the shared groups and resets the result; the paths and the autosave period
// follow.
void GlobalOptionsDialog::open() {
	OptionsDialog::open();

	showPathSetting(_savePath, "savepath");
	showPathSetting(_themePath, "themepath");
	showPathSetting(_extraPath, "extrapath");

	// A period that is not in the table shows as entry 1, every 5 minutes. A stored 600 selects
	// entry 2.
	_autosavePeriodPopUp->setSelected(1);
	const int period = config().getInt("autosave_period");
	for (int i = 0; kAutosaveLabels[i]; ++i) {
		if (kAutosaveValues[i] == period)
			_autosavePeriodPopUp->setSelected(i);
	}
}

// The keys of this dialog are set before the base class close, which writes the configuration
// file; set afterwards, they would miss that write.
void GlobalOptionsDialog::close() {
	if (getResult() == 1) {
		Common::ConfigManager &cfg = config();
		const Common::String &app = Common::ConfigManager::kApplicationDomain;

		// Unlike the other two paths, a save path of "None" leaves the stored key alone instead of
		// removing it.
		if (isRealPath(_savePath->getLabel()))
			cfg.set("savepath", _savePath->getLabel(), app);

		if (isRealPath(_themePath->getLabel()))
			cfg.set("themepath", _themePath->getLabel(), app);
		else
			cfg.removeKey("themepath", app);

		if (isRealPath(_extraPath->getLabel()))
			cfg.set("extrapath", _extraPath->getLabel(), app);
		else
			cfg.removeKey("extrapath", app);

		cfg.set("autosave_period", (int)_autosavePeriodPopUp->getSelectedTag(), app);
	}
	OptionsDialog::close();
}

// Handles the browsers that only this dialog offers and passes everything else, OK and the sliders
// included, to the base class.
void GlobalOptionsDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	case kChooseSaveDirCmd:
		choosePathInto(_savePath, "Select directory for savegames");
		break;
	case kChooseThemeDirCmd:
		choosePathInto(_themePath, "Select directory for GUI themes");
		break;
	case kChooseExtraDirCmd:
		choosePathInto(_extraPath, "Select directory for extra files");
		break;
	case kChooseSoundFontCmd:
	case kClearSoundFontCmd:
		handleSoundFontCommand(cmd);
		break;
	case kChooseThemeCmd: {
		ThemeBrowser browser;
		if (browser.runModal() > 0) {
			const Common::String theme = browser.getChosenTheme();
			// The comparison comes first so that choosing the current theme loads nothing. If
			// loading fails, the manager has put the previous theme back, and neither the label
			// nor the setting changes.
			if (theme.compareToIgnoreCase(g_gui.theme()->getStylefileName()) != 0 && g_gui.loadThemeStyle(theme)) {
				_curTheme->setLabel(g_gui.theme()->getThemeName());
				// Set at once and not on OK, as the theme is already switched; Cancel does not
				// bring the old one back.
				config().set("gui_theme", theme);
			}
			draw();
		}
		break;
	}
	default:
		OptionsDialog::handleCommand(sender, cmd, data);
	}
}

} // End of namespace GUI
