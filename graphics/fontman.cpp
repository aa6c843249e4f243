/*
 * Finds fonts by usage code among the built-in ones, or by name in a map that registerFont fills.
 */
#include "graphics/fontman.h"

#include "graphics/fonts/klermfont.h"

DECLARE_SINGLETON(Graphics::FontManager);

namespace Graphics {

const Font *FontManager::getFontByUsage(int usage) const {
	switch (usage) {
	case kFontUsage8x8:
		return &g_klermfont;
	case kFontUsageConsole:
		return &g_consolefont;
	case kFontUsageGUI:
		return &g_sysfont;
	case kFontUsageBigGUI:
		return &g_sysfont_big;
	// The parameter is a plain int, so values outside FontUsage can arrive here.
	default:
		return 0;
	}
}

const Font *FontManager::getFontByName(const Common::String &name) const {
	if (!_fontMap.contains(name))
		return 0;
	return _fontMap.getVal(name);
}

void FontManager::registerFont(const Common::String &name, const Font *font) {
	_fontMap.setVal(name, font);
}

} // End of namespace Graphics
