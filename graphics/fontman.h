#ifndef GRAPHICS_FONTMAN_H
#define GRAPHICS_FONTMAN_H

#include "common/hash-str.h"
#include "common/singleton.h"
#include "common/str.h"
#include "graphics/font.h"

namespace Graphics {

// The process-wide directory of fonts: the built-in ones by usage, and
// fonts loaded at run time by name. It owns none of them.
class FontManager : public Common::Singleton<FontManager> {
public:
	enum FontUsage {
		kFontUsage8x8 = 0,
		kFontUsageConsole = 1,
		kFontUsageGUI = 2,
		kFontUsageBigGUI = 3
	};

	// Null for a code that names no built-in font.
	const Font *getFontByUsage(int usage) const;

	// Names compare exactly (letter case counts); null when not registered.
	const Font *getFontByName(const Common::String &name) const;

	// Replaces an earlier font of the same name. The font must stay alive
	// as long as its name is registered.
	void registerFont(const Common::String &name, const Font *font);

private:
	friend class Common::Singleton<FontManager>;
	FontManager() {}

	typedef Common::HashMap<Common::String, const Font *, Common::CaseSensitiveString_Hash, Common::CaseSensitiveString_EqualTo> FontMap;
	FontMap _fontMap;
};

} // End of namespace Graphics

#define FontMan (::Graphics::FontManager::instance())

#endif
