// The built-in layout configuration, evaluated by every theme before its
// own: one section per overlay width or size, and sections of option rows
// that dialogs pull in under their own prefix. The general section [XxY]
// holds the whole layout in big sizes; [320xY] and [480x272] change the
// sizes and apply it again, then adjust what does not fit.

#include "common/types.h"

namespace GUI {

// A const at namespace scope has internal linkage in C++, so without this earlier extern
// declaration the definition below would be private to its source file and code elsewhere that
// names it would fail to link. The bound is left out, so the array type stays incomplete until the
// definition. Code that sees only such a declaration cannot apply sizeof to the text and has to
// use the size constant.
extern const char kBuiltinThemeConfig[];
// Extern for the same linkage reason as the text. The two constants form a pair: the length
// follows the array by itself, so an edit of the layout needs no second change here.
extern const uint32 kBuiltinThemeConfigSize;

// The raw string takes everything up to its closing INI delimiter literally, so notes inside must
// be # lines of the configuration, not C++ comments. Order matters: opYoffset, smY and top are
// running positions that later lines read and reassign, so moving a row or a useWithPrefix shifts
// what follows. With w=640 the launcher's lower buttons get (640 - 20 - 3 * 8) / 4 = 149 pixels
// each and the upper three (640 - 20 - 2 * 10) / 3 = 200. In klermmain the XxY sizes take smY from
// 10 to 248, a box of 184 by 255; the 320xY sizes give 106 by 153.
const char kBuiltinThemeConfig[] = R"INI(# Define our classic greenish theme here
[320xY]
def_widgetSize=kNormalWidgetSize
def_buttonWidth=kButtonWidth
def_buttonHeight=kButtonHeight
def_sliderWidth=kSliderWidth
def_sliderHeight=kSliderHeight
def_kLineHeight=12
def_kFontHeight=10
def_insetX=10
def_insetY=10
def_insetW=(w - 2 * 10)
def_insetH=(h - 30)
def_gameOptionsLabelWidth=60
def_tabPopupsLabelW=100
def_aboutXOff=3
def_aboutYOff=2
def_aboutOuterBorder=10
def_klermmainHOffset=8
def_klermmainVSpace=5
def_klermmainVAddOff=2
def_klermmainButtonWidth=90
def_klermmainButtonHeight=16
def_klermhelpX=5
def_klermhelpW=(w - 2 * 5)
def_midiControlsSpacing=1
def_vcAudioTabIndent=0
def_vcAudioTabSpacing=2
use=XxY
# The audio tabs are short here: audio, subtitles, then volume, the
# subtitle rows moved up to the popups
# Both option dialogs have the size of gameoptions
set_parent=gameoptions
vBorder=5
opYoffset=vBorder
useWithPrefix=audioControls globaloptions_
opYoffset=(opYoffset - 2)
useWithPrefix=subtitleControls globaloptions_
opYoffset=(opYoffset + 2)
useWithPrefix=volumeControls globaloptions_
opYoffset=(vBorder + kLineHeight + 2)
useWithPrefix=audioControls gameoptions_
opYoffset=(opYoffset - 2)
useWithPrefix=subtitleControls gameoptions_
opYoffset=(opYoffset + 2)
useWithPrefix=volumeControls gameoptions_
gameoptions_audioCheckbox=gox vBorder gow kLineHeight
gameoptions_volumeCheckbox=gox vBorder gow kLineHeight
TabWidget.tabWidth=0
TabWidget.tabHeight=16
TabWidget.titleVPad=2
# No room for extended save information on small screens
klermsaveload=8 8 (w - 2 * 8) (h - 16)
set_parent=klermsaveload
klermsaveload_title=10 2 (parent.w - 2 * 10) kLineHeight
klermsaveload_list=10 18 prev.w (parent.h - 17 - buttonHeight - 8 - self.y)
klermsaveload_thumbnail=(parent.w - (kThumbnailWidth + 22)) 18
klermsaveload_cancel=(parent.w - 2 * (buttonWidth + 10)) (parent.h - buttonHeight - 8) buttonWidth buttonHeight
klermsaveload_choose=(prev.x2 + 10) prev.y prev.w prev.h
klermsaveload_extinfo.visible=false

[256x240]
useAsIs=320xY

[XxY]
def_widgetSize=kBigWidgetSize
def_buttonWidth=kBigButtonWidth
def_buttonHeight=kBigButtonHeight
def_sliderWidth=kBigSliderWidth
def_sliderHeight=kBigSliderHeight
def_kLineHeight=16
def_kFontHeight=14
def_insetX=10
def_insetY=20
def_insetW=(w - 2 * 10)
def_insetH=(h - 2 * 40)
def_gameOptionsLabelWidth=90
def_tabPopupsLabelW=150
def_aboutXOff=8
def_aboutYOff=5
def_aboutOuterBorder=80
def_klermmainHOffset=12
def_klermmainVSpace=7
def_klermmainVAddOff=3
def_klermmainButtonWidth=160
def_klermmainButtonHeight=28
def_klermhelpW=370
def_klermhelpX=((w - klermhelpW) / 2)
def_midiControlsSpacing=2
def_vcAudioTabIndent=10
def_vcAudioTabSpacing=4
ListWidget.leftPadding=4
ListWidget.rightPadding=0
ListWidget.topPadding=2
ListWidget.bottomPadding=2
ListWidget.hlLeftPadding=2
ListWidget.hlRightPadding=1
PopUpWidget.leftPadding=4
PopUpWidget.rightPadding=0
TabWidget.tabWidth=70
TabWidget.tabHeight=21
TabWidget.titleVPad=2

# Chooser dialog
opHeight=(h * 7 / 10)
useWithPrefix=chooser defaultChooser_

# File browser, also used by the theme browser
brW=((w * 7) / 8)
brH=((h * 9) / 10)
browser=((w - brW) / 2) ((h - brH) / 2) brW brH
set_parent=browser
browser_headline=10 kLineHeight (parent.w - 2 * 10) kLineHeight
browser_headline.align=kTextAlignCenter
browser_path=10 prev.y2 prev.w prev.h
browser_list=10 prev.y2 prev.w (parent.h - 3 * kLineHeight - buttonHeight - 14)
browser_up=10 (parent.h - buttonHeight - 8) buttonWidth buttonHeight
browser_cancel=(parent.w - 2 * (buttonWidth + 10)) (parent.h - buttonHeight - 8) buttonWidth buttonHeight
browser_choose=(prev.x2 + 10) prev.y prev.w prev.h

# Launcher: the whole overlay
hBorder=10
launcher_version=hBorder 8 (w - 2 * hBorder) kLineHeight
launcher_version.align=kTextAlignCenter
top=(h - 8 - buttonHeight)
numButtons=4
space=8
butWidth=((w - 2 * hBorder - space * (numButtons - 1)) / numButtons)
launcher_quit_button=hBorder top butWidth buttonHeight
launcher_about_button=(prev.x2 + space) prev.y prev.w prev.h
launcher_options_button=(prev.x2 + space) prev.y prev.w prev.h
launcher_start_button=(prev.x2 + space) prev.y prev.w prev.h
top=(top - buttonHeight * 2)
numButtons=3
space=10
butWidth=((w - 2 * hBorder - space * (numButtons - 1)) / numButtons)
launcher_addGame_button=hBorder top butWidth buttonHeight
launcher_editGame_button=(prev.x2 + space) prev.y prev.w prev.h
launcher_removeGame_button=(prev.x2 + space) prev.y prev.w prev.h
launcher_list=hBorder (kLineHeight + 16) (w - 2 * hBorder) (top - kLineHeight - 20)

# Global options; the rows of each tab start below its tab row
globaloptions=insetX insetY insetW insetH
set_parent=globaloptions
vBorder=5
globaloptions_tabwidget=0 vBorder parent.w (parent.h - buttonHeight - 8 - vBorder)
vBorder=5
opYoffset=vBorder
useWithPrefix=graphicsControls globaloptions_
opYoffset=vBorder
useWithPrefix=audioControls globaloptions_
useWithPrefix=volumeControls globaloptions_
useWithPrefix=subtitleControls globaloptions_
opYoffset=vBorder
useWithPrefix=midiControls globaloptions_
opXoffset=0
yoffset=vBorder
glOff=((buttonHeight - kLineHeight) / 2 + 2)
globaloptions_savebutton=10 yoffset buttonWidth buttonHeight
globaloptions_savepath=(prev.x2 + 10) (yoffset + glOff) (parent.w - (10 + buttonWidth + 10) - 10) kLineHeight
yoffset=(yoffset + buttonHeight + 4)
globaloptions_extrabutton=10 yoffset buttonWidth buttonHeight
globaloptions_extrapath=(prev.x2 + 10) (yoffset + glOff) (parent.w - (10 + buttonWidth + 10) - 10) kLineHeight
yoffset=(yoffset + buttonHeight + 4)
globaloptions_themebutton=10 yoffset buttonWidth buttonHeight
globaloptions_themepath=(prev.x2 + 10) (yoffset + glOff) (parent.w - (10 + buttonWidth + 10) - 10) kLineHeight
yoffset=(yoffset + buttonHeight + 4)
opYoffset=vBorder
opXoffset=0
yoffset=vBorder
glOff=((buttonHeight - kLineHeight) / 2 + 2)
globaloptions_keysbutton=10 (opYoffset + 2 * (buttonHeight + 4)) buttonWidth buttonHeight
globaloptions_themebutton2=10 yoffset buttonWidth buttonHeight
globaloptions_curtheme=(prev.x2 + 10) (yoffset + glOff) (parent.w - (10 + buttonWidth + 10) - 10) kLineHeight
yoffset=(yoffset + buttonHeight + 4)
globaloptions_autosaveperiod=10 yoffset (parent.w - 2 * 10) (kLineHeight + 2)
opYoffset=(yoffset + buttonHeight + 4)
globaloptions_cancel=(parent.w - 2 * (buttonWidth + 10)) (parent.h - buttonHeight - 8) buttonWidth buttonHeight
globaloptions_ok=(prev.x2 + 10) prev.y prev.w prev.h

# Game options
gameoptions=insetX insetY insetW insetH
set_parent=gameoptions
gox=5
gow=(parent.w - 15)
gameoptions_tabwidget=0 vBorder parent.w (parent.h - buttonHeight - 8 - vBorder)
opYoffset=vBorder
gameoptions_id=gox (opYoffset + 2) gameOptionsLabelWidth kLineHeight
gameoptions_id.align=kTextAlignRight
gameoptions_domain=prev.x2 opYoffset (gow - gameOptionsLabelWidth) (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 6)
gameoptions_name=gox (opYoffset + 2) gameOptionsLabelWidth kLineHeight
gameoptions_name.align=kTextAlignRight
gameoptions_desc=prev.x2 opYoffset (gow - gameOptionsLabelWidth) (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 6)
gameoptions_lang=gox opYoffset gow (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 6)
gameoptions_platform=gox opYoffset gow (kLineHeight + 2)
opYoffset=vBorder
goOff=((buttonHeight - kLineHeight) / 2 + 2)
gameoptions_savepath=gox opYoffset buttonWidth buttonHeight
gameoptions_savepathText=(prev.x2 + 20) (opYoffset + goOff) (gow - buttonWidth - 20) kLineHeight
opYoffset=(opYoffset + buttonHeight + 4)
gameoptions_extrapath=gox opYoffset buttonWidth buttonHeight
gameoptions_extrapathText=(prev.x2 + 20) (opYoffset + goOff) (gow - buttonWidth - 20) kLineHeight
opYoffset=(opYoffset + buttonHeight + 4)
gameoptions_gamepath=gox opYoffset buttonWidth buttonHeight
gameoptions_gamepathText=(prev.x2 + 20) (opYoffset + goOff) (gow - buttonWidth - 20) kLineHeight
opYoffset=vBorder
gameoptions_graphicsCheckbox=gox opYoffset gow kLineHeight
opYoffset=(opYoffset + kLineHeight + 4)
useWithPrefix=graphicsControls gameoptions_
opYoffset=vBorder
gameoptions_audioCheckbox=gox opYoffset gow kLineHeight
opYoffset=(opYoffset + kLineHeight + 4)
useWithPrefix=audioControls gameoptions_
useWithPrefix=volumeControls gameoptions_
useWithPrefix=subtitleControls gameoptions_
opYoffset=vBorder
gameoptions_midiCheckbox=gox opYoffset gow kLineHeight
opYoffset=(opYoffset + kLineHeight + 4)
useWithPrefix=midiControls gameoptions_
gameoptions_cancel=(parent.w - 2 * (buttonWidth + 10)) (parent.h - buttonHeight - 8) buttonWidth buttonHeight
gameoptions_ok=(prev.x2 + 10) prev.y prev.w prev.h

# Key mapping dialog of the handheld
keysdialog=(w / 20) (h / 10) (w - w / 10) (h - h / 4)
set_parent=keysdialog
keysdialog_map=(parent.w - buttonWidth - 10) (10 + 2 * kLineHeight) buttonWidth buttonHeight
keysdialog_ok=prev.x (prev.y2 + 4) prev.w prev.h
keysdialog_cancel=prev.x (prev.y2 + 4) prev.w prev.h
keysdialog_action=10 10 (parent.w - 20) kLineHeight
keysdialog_action.align=kTextAlignCenter
keysdialog_list=prev.x (prev.y + 2 * kLineHeight) (parent.w - buttonWidth - 30) (parent.h - kLineHeight * 6)
keysdialog_mapping=prev.x (prev.y + prev.h + kLineHeight) (parent.w - buttonWidth - 20) kLineHeight

# Mass add dialog
massadddialog=10 20 300 174
set_parent=massadddialog
massadddialog_caption=10 (10 + 1 * kLineHeight) (parent.w - 2*10) kLineHeight
massadddialog_caption.align=kTextAlignCenter
massadddialog_dirprogress=10 (10 + 3 * kLineHeight) (parent.w - 2*10) kLineHeight
massadddialog_dirprogress.align=kTextAlignCenter
massadddialog_gameprogress=10 (10 + 4 * kLineHeight) (parent.w - 2*10) kLineHeight
massadddialog_gameprogress.align=kTextAlignCenter
massadddialog_ok=((parent.w - (buttonWidth * 2)) / 2) (parent.h - buttonHeight - 8) buttonWidth buttonHeight
massadddialog_cancel=(prev.x2 + 10) prev.y prev.w prev.h

# Klerm engines: main menu
klermDummyDialog=0 80 0 16
use=klermmain

# Klerm engines: options
opYoffset=8
useWithPrefix=volumeControls klermconfig_
useWithPrefix=subtitleControls klermconfig_
opYoffset=(opYoffset + buttonHeight)
opYoffset=(opYoffset + buttonHeight + 4)
soWidth=(39 + 3 * buttonWidth)
klermconfig_keys=(soWidth - 3 * (buttonWidth + 4) + 6) opYoffset (buttonWidth - 10) buttonHeight
klermconfig_cancel=(prev.x2 + 4) prev.y (prev.w + 10) prev.h
klermconfig_ok=(prev.x2 + 4) prev.y prev.w prev.h
opYoffset=(opYoffset + buttonHeight)
klermconfig=((w - soWidth) / 2) ((h - opYoffset) / 2) soWidth (opYoffset + 8)

# Klerm engines: help
klermHelpNumLines=15
shH=(5 + (2 + klermHelpNumLines) * kFontHeight + buttonHeight + 7)
klermhelp=klermhelpX ((h - shH) / 2) klermhelpW shH
klermhelp_title=10 5 klermhelpW kFontHeight
klermhelp_key.x=10
klermhelp_key.yoffset=5
klermhelp_key.w=80
klermhelp_key.h=kFontHeight
klermhelp_dsc.x=90
klermhelp_dsc.yoffset=5
klermhelp_dsc.w=(klermhelpW - 10 - 90)
klermhelp_dsc.h=kFontHeight
klermhelp_prev=10 (5 + kFontHeight * (klermHelpNumLines + 2) + 2) buttonWidth buttonHeight
klermhelp_next=(prev.x2 + 8) prev.y prev.w prev.h
klermhelp_close=(klermhelpW - 8 - buttonWidth) prev.y prev.w prev.h

# Klerm engines: save and load; the title and the list leave room for
# the details on the right
klermsaveload=8 8 (w - 2 * 8) (h - 16)
set_parent=klermsaveload
klermsaveload_title=10 2 (parent.w - 2 * 10 - 180) kLineHeight
klermsaveload_title.align=kTextAlignCenter
klermsaveload_list=10 18 prev.w (parent.h - 17 - buttonHeight - 8 - self.y)
klermsaveload_thumbnail=(parent.w - (kThumbnailWidth + 18)) 22
klermsaveload_thumbnail.hPad=4
klermsaveload_thumbnail.vPad=4
klermsaveload_thumbnail.fillR=0
klermsaveload_thumbnail.fillG=0
klermsaveload_thumbnail.fillB=0
klermsaveload_cancel=(parent.w - 2 * (buttonWidth + 10)) (parent.h - buttonHeight - 8) buttonWidth buttonHeight
klermsaveload_choose=(prev.x2 + 10) prev.y prev.w prev.h
klermsaveload_extinfo.visible=true

[chooser]
chooserW=(w - 2 * 8)
chooser=((w - chooserW) / 2) ((h - opHeight) / 2) chooserW opHeight
chooser_headline=10 6 (chooserW - 2 * 10) (kLineHeight)
chooser_headline.align=kTextAlignCenter
chooser_list=10 (6 + kLineHeight + 2) prev.w (opHeight - self.y - buttonHeight - 12)
chooser_cancel=(chooserW - 2 * (buttonWidth + 10)) (opHeight - buttonHeight - 8) buttonWidth buttonHeight
chooser_ok=(prev.x2 + 10) prev.y prev.w prev.h

[graphicsControls]
gcx=10
gcw=(parent.w - 2 * 10)
grModePopup=gcx (opYoffset - 1) gcw (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 4)
grRenderPopup=gcx (opYoffset - 1) gcw (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 4)
grFullscreenCheckbox=gcx opYoffset gcw kLineHeight
opYoffset=(opYoffset + kLineHeight + 4)
grAspectCheckbox=gcx opYoffset gcw kLineHeight
opYoffset=(opYoffset + kLineHeight + 4)

[audioControls]
aux=10
auw=(parent.w - 2 * 10)
auMidiPopup=aux (opYoffset - 1) auw (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 2)
auSampleRatePopup=aux (opYoffset - 1) auw (kLineHeight + 2)
opYoffset=(opYoffset + kLineHeight + 4)

[volumeControls]
vctextw=(95 + vcAudioTabIndent)
vcxoff=(vctextw + 10)
vcx=10
vcMusicText=vcx (opYoffset + 2) vctextw kLineHeight
vcMusicText.align=kTextAlignRight
vcMusicSlider=(vcx + vcxoff) opYoffset sliderWidth sliderHeight
vcMusicLabel=(prev.x2 + 10) (opYoffset + 2) 24 kLineHeight
opYoffset=(opYoffset + sliderHeight + vcAudioTabSpacing)
vcSfxText=vcx (opYoffset + 2) vctextw kLineHeight
vcSfxText.align=kTextAlignRight
vcSfxSlider=(vcx + vcxoff) opYoffset sliderWidth sliderHeight
vcSfxLabel=(prev.x2 + 10) (opYoffset + 2) 24 kLineHeight
opYoffset=(opYoffset + sliderHeight + vcAudioTabSpacing)
vcSpeechText=vcx (opYoffset + 2) vctextw kLineHeight
vcSpeechText.align=kTextAlignRight
vcSpeechSlider=(vcx + vcxoff) opYoffset sliderWidth sliderHeight
vcSpeechLabel=(prev.x2 + 10) (opYoffset + 2) 24 kLineHeight
opYoffset=(opYoffset + sliderHeight + vcAudioTabSpacing)

[midiControls]
mcx=10
mcFontButton=mcx opYoffset buttonWidth buttonHeight
mcFontPath=(prev.x2 + 20) (opYoffset + 3) (parent.w - (buttonWidth + 20) - mcx - kLineHeight - 20) kLineHeight
mcFontClearButton=(prev.x2 + 10) (opYoffset + 3) kLineHeight kLineHeight
opYoffset=(opYoffset + buttonHeight + 2 * midiControlsSpacing)
mcMixedCheckbox=mcx opYoffset (parent.w - 2 * mcx) kLineHeight
opYoffset=(opYoffset + kLineHeight + midiControlsSpacing)
mcMt32Checkbox=mcx opYoffset prev.w kLineHeight
opYoffset=(opYoffset + kLineHeight + midiControlsSpacing)
mcGSCheckbox=mcx opYoffset prev.w kLineHeight
opYoffset=(opYoffset + kLineHeight + midiControlsSpacing)
mcMidiGainText=mcx (opYoffset + 2) 80 kLineHeight
mcMidiGainText.align=kTextAlignRight
mcMidiGainSlider=(prev.x2 + 10) opYoffset sliderWidth sliderHeight
mcMidiGainLabel=(prev.x2 + 10) (opYoffset + 2) 40 kLineHeight
opYoffset=(opYoffset + sliderHeight + midiControlsSpacing)

[subtitleControls]
sbx=10
sbYoff=(buttonHeight / 8)
sbOff=((sliderHeight - kLineHeight) / 2 + 2)
sbtextw=(110 + vcAudioTabIndent)
opYoffset=(opYoffset + sbYoff)
subToggleDesc=sbx (opYoffset + sbYoff) sbtextw kLineHeight
subToggleButton=prev.x2 (opYoffset - sbYoff) (buttonWidth + 54) buttonHeight
opYoffset=(opYoffset + buttonHeight + 2)
subSubtitleSpeedDesc=sbx (opYoffset + sbOff) sbtextw kLineHeight
subSubtitleSpeedDesc.align=kTextAlignRight
subSubtitleSpeedSlider=prev.x2 opYoffset sliderWidth sliderHeight
subSubtitleSpeedLabel=(prev.x2 + 10) (opYoffset + sbOff) 24 kLineHeight
opYoffset=(opYoffset + sliderHeight + 2)

[klermmain]
smY=(klermmainVSpace + klermmainVAddOff)
klermmain_resume=klermmainHOffset smY klermmainButtonWidth klermmainButtonHeight
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
smY=(smY + klermmainVSpace)
klermmain_load=prev.x smY prev.w prev.h
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
klermmain_save=prev.x smY prev.w prev.h
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
smY=(smY + klermmainVSpace)
klermmain_options=prev.x smY prev.w prev.h
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
klermmain_about=prev.x smY prev.w prev.h
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
klermmain_help=prev.x smY prev.w prev.h
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
smY=(smY + klermmainVSpace)
klermmain_quit=prev.x smY prev.w prev.h
smY=(smY + klermmainButtonHeight + klermmainVAddOff)
smW=(klermmainButtonWidth + 2 * klermmainHOffset)
smH=(smY + klermmainVSpace)
klermmain=((w - smW) / 2) ((h - smH) / 2) smW smH

# 480x272 GUI
[480x272]
def_buttonWidth=100
def_buttonHeight=23
def_insetX=20
def_insetY=10
def_insetW=(w - 2 * insetX)
def_insetH=(h - 13 - insetY)
def_launcherVersionX=50
def_launcherVersionY=5
def_volumeControlsInAudio=false
def_midiControlsSpacing=2
def_gameOptionsOverrideVPad=10
def_aboutXOff=3
def_aboutYOff=2
def_aboutOuterBorder=10
use=XxY
# The volume sliders get a tab of their own here
set_parent=gameoptions
vBorder=5
opYoffset=vBorder
useWithPrefix=audioControls globaloptions_
opYoffset=(opYoffset + vcAudioTabSpacing)
useWithPrefix=subtitleControls globaloptions_
opYoffset=vBorder
useWithPrefix=volumeControls globaloptions_
opYoffset=(vBorder + kLineHeight + gameOptionsOverrideVPad)
useWithPrefix=audioControls gameoptions_
opYoffset=(opYoffset + vcAudioTabSpacing)
useWithPrefix=subtitleControls gameoptions_
opYoffset=(vBorder + kLineHeight + gameOptionsOverrideVPad)
useWithPrefix=volumeControls gameoptions_
gameoptions_audioCheckbox=gox vBorder gow kLineHeight
gameoptions_volumeCheckbox=gox vBorder gow kLineHeight
# The help pages take the whole height here
klermhelp=klermhelpX 0 klermhelpW h
)INI";

// The array's sizeof counts the terminating zero that the compiler adds, and the subtraction
// leaves the length of the text alone: a literal "ab" has a sizeof of 3 and would give 2. This
// works only because kBuiltinThemeConfig is an array whose definition comes first. Were it turned
// into a pointer, sizeof would yield the size of the pointer and the length would be wrong without
// any compile error.
const uint32 kBuiltinThemeConfigSize = sizeof(kBuiltinThemeConfig) - 1;

} // End of namespace GUI
