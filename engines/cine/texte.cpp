#include "engines/cine/texte.h"

#include "common/debug.h"
#include "common/file.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/pal.h"

#include <string.h>

namespace Cine {

const char *const *verbNames = 0;
const char *const *systemMenuItems = 0;
const char *const *confirmMenuItems = 0;
const char *const *miscTexts = 0;
const char *verbPreposition = 0;
const char *const *failureTexts = 0;
const GlyphEntry *fontGlyphTable = 0;
byte glyphImages[kNumGlyphSlots][kGlyphSlotSize];

namespace {

// The texts are the games' own bytes (code page 437; the German texts
// write the sharp s as 0x9E).
// English
const char *const kEnglishVerbNames[] = {
	"EXAMINE",
	"TAKE",
	"INVENTORY",
	"USE",
	"OPERATE",
	"SPEAK",
	"NOACTION"
};
const char *const kEnglishSystemMenuItems[] = {
	"Pause",
	"Restart Game",
	"Quit",
	"Backup Drive is A:",
	"Restore game",
	"Save game"
};
const char *const kEnglishConfirmMenuItems[] = {
	"Ok, go ahead ...",
	"Absolutely Not!"
};
const char *const kEnglishMiscTexts[] = {
	"This backup doesn't exist ...",
	"Could not create save file ...",
	"PAUSE",
	"Loading | %s",
	"Loading canceled ...",
	"No baclup in the drive...",
	"Please enter the backup name",
	"on"
};
const char *const kEnglishFailureTexts[] = {
	"I don't see anything unusual.",
	"There's nothing of interest here.",
	"This isn't particularly interesting.",
	"You won't find anything.",
	"I can't take that.",
	"I find it difficult.",
	"I don't see what I am supposed to take.",
	"I have difficulty in following you.",
	"There's no point.",
	"You have better things to do.",
	"Come on, don't let's waste any time.",
	"That doesn't seem to me to be a good idea.",
	"I don't see why I should do that.",
	"It's had no effect whatsoever.",
	"It won't produce any results.",
	"Try and find something else.",
	"It doesn't work.",
	"Let suppose you are trying and don't let's mention it again.",
	"Nothing happens.",
	"You have better things to do.",
	"No answer.",
	"More action , less talking !",
	"I'd be very surprised if you got an answer",
	"A wall of silence ..."
};

// French
const char *const kFrenchVerbNames[] = {
	"EXAMINER",
	"PRENDRE",
	"INVENTAIRE",
	"UTILISER",
	"ACTIONNER",
	"PARLER",
	"NOACTION"
};
const char *const kFrenchSystemMenuItems[] = {
	"Pause",
	"Nouvelle partie",
	"Quitter",
	"Lecteur de Svg. A:",
	"Charger une partie",
	"Sauver la partie"
};
const char *const kFrenchConfirmMenuItems[] = {
	"Ok , Vas-y ...",
	"Surtout Pas !"
};
const char *const kFrenchMiscTexts[] = {
	"Cette sauvegarde n'existe pas ...",
	"Could not create save file ...",
	"PAUSE",
	"Sauvegarde de | %s",
	"Sauvegarde Annul\202e ...",
	"Aucune sauvegarde dans le lecteur ...",
	"Veuillez entrer le Nom de la Sauvegarde .",
	"sur"
};
const char *const kFrenchFailureTexts[] = {
	"Je ne vois rien de special.",
	"Il n'y a rien d'int\202ressant.",
	"Cela pr\202sente peu d'int\202r\210ts.",
	"Vous ne trouvez rien.",
	"Je ne peux pas prendre cela.",
	"Cela me semble difficile",
	"Je ne vois pas ce qu'il y a \205 prendre",
	"j'ai du mal \205 vous suivre.",
	"C'est inutile",
	"Vous avez mieux \205 faire",
	"Allons, ne perdons pas de temps",
	"\207a ne me semble pas \210tre une bonne id\202e",
	"Je ne vois pas pourquoi je ferais cela.",
	"C'est absolument sans effets",
	"Cela n'amenerait \205 rien",
	"Essayez de trouver autre chose.",
	"Ca ne marche pas",
	"Supposons que vous essayez et n'en parlons plus.",
	"Rien n'y fait.",
	"Vous avez mieux \205 faire.",
	"Vous lui parlez . Sans r\202ponse.",
	"Plus d'actes et moins de Paroles !",
	"Je serais bien surpris si vous obteniez une r\202ponse.",
	"Un mur de silence ..."
};

// German
const char *const kGermanVerbNames[] = {
	"Pr\201fe",
	"Nimm",
	"Bestand",
	"Benutze",
	"Bet\204tige",
	"Sprich",
	"NOACTION"
};
const char *const kGermanSystemMenuItems[] = {
	"Pause",
	"Spiel Neu Starten",
	"Lassen",
	"Backuplaufwerk A:",
	"Spiel Laden",
	"Spiel Speichern"
};
const char *const kGermanConfirmMenuItems[] = {
	"Gut, Weitermachen",
	"Absolut Nicht!"
};
const char *const kGermanMiscTexts[] = {
	"Diese Sicherungskopie gibt es nicht",
	"Could not create save file ...",
	"PAUSE",
	"Er L\204dt | %s",
	"Ladevorgang Abgebrochen...",
	"Kein Backup im Laufwerk...",
	"Geben Sie den Namen|der Sicherungsdiskette ein",
	"gegen"
};
const char *const kGermanFailureTexts[] = {
	"Ich sehe nichts Besonderes",
	"Es gibt hier nichts Interessantes",
	"Das ist nicht besonders interessant",
	"Sie werden nichts finden",
	"Ich Kann das nicht nehmen",
	"Das finde ich schwierig'",
	"Ich wei\236 nicht, was ich nehmen soll",
	"Ich kann Ihnen nicht folgen",
	"Das bringt nichts",
	"Sie haben wirklich was Besseres zu tun",
	"Los, wir sollten keine Zeit verschwenden",
	"Das scheint mir eine gute Idee zu sein",
	"Ich wei\236 nicht, warum ich das tun soll",
	"Es hat so oder so nichts begracht",
	"Davon haben wir nichts",
	"Versuchen Sie, etwas anderes zu finden",
	"Es geht nicht",
	"Sagen wir, das war ein Versuch, und reden wir nicht mehr dr\201ber",
	"Nichts passiert",
	"Sie haben wirklich was Besseres zu tun",
	"Sie sprechen m it ihm. Keine Antwort",
	"Nicht reden, sondern handeln!",
	"Wenn Sie eine Antwork bek\204men, w\201rde es mich sehr wundern",
	"Eine Wand des Schweigens..."
};

// Italian
const char *const kItalianVerbNames[] = {
	"ESAMINARE",
	"PRENDERE",
	"INVENTARIO",
	"UTILIZZARE",
	"AZIONARE",
	"PARLARE",
	"NOACTION"
};
const char *const kItalianSystemMenuItems[] = {
	"Pausa",
	"Parte nuova",
	"Quit",
	"Drive di svg. A:",
	"Caricare una parte",
	"Salvare una parte"
};
const char *const kItalianConfirmMenuItems[] = {
	"Ok, vacci ...",
	"Supratutto non!"
};
const char *const kItalianMiscTexts[] = {
	"Questo salvataggio non esiste...",
	"Could not create save file ...",
	"PAUSE",
	"Caricamento di| %s",
	"Caricamento annullato...",
	"Nessun salvataggio su questo disco...",
	"Vogliate accedere con il nome del salvataggio",
	"su"
};
const char *const kItalianFailureTexts[] = {
	"Non vedo nula di speciale",
	"Non c'\212 niente di interessante",
	"E' di poco interesse",
	"Non trovate nulla",
	"Non poso prendere quello",
	"Quello mi sembra difficile",
	"Non vedo cosa ci sia da prendere",
	"Faccio fatica a seguirvi",
	"E' inutile",
	"Avete di meglio da fare",
	"Allora, no perdiamo tempo",
	"Non mi pare che sia una buona idea",
	"Non vedo perch\202 dovrei farlo",
	"E' assolutamente privo di effetti",
	"Cio non portera a nulla",
	"Provate a trovare qualcosa d'altro",
	"Non funziona",
	"Supponiamo che voi proviate e non ne parliamo piu",
	"Niente di fatto",
	"Avete di meglio da fare",
	"Gli parlate. Senza risposta",
	"Piu fatti e meno parole",
	"Sarei sorpreso se voi otterreste una risposta",
	"Un muro di silenzio ..."
};

// Spanish
const char *const kSpanishVerbNames[] = {
	"EXAMINAR",
	"COGER",
	"INVENTARIO",
	"USAR",
	"ACCIONAR",
	"HABLAR",
	"NOACTION"
};
const char *const kSpanishSystemMenuItems[] = {
	"Pause",
	"Nueva partida",
	"Abandonar",
	"Unidad grabar.  A:",
	"Cargar una partida",
	"Salvar la partida"
};
const char *const kSpanishConfirmMenuItems[] = {
	"Ok , Vas a ...",
	"Nade de nada !"
};
const char *const kSpanishMiscTexts[] = {
	"Esta granacion no existe",
	"Could not create save file ...",
	"PAUSE",
	"Gabacion de| %s",
	"Rrabacion anulada",
	"No hay partidas grabadas en este disco...",
	"Teclea el nombre de la partida grabada",
	"donde"
};
const char *const kSpanishFailureTexts[] = {
	"No veo nada especial",
	"No hay nada interesante",
	"No tiene mucho interes",
	"No encuentras nada",
	"No puedo coger eso",
	"Eso parece dificil",
	"No veo nada mas para coger",
	"No he debido entenderte",
	"Es inutil",
	"Tienes algo mejor que hacer",
	"Vamos. No perdamos tiempo",
	"Esa no es una buena idea",
	"No veo porque hacerlo",
	"No ha tenido efecto",
	"Eso no arreglara nada",
	"Intenta encontrar otra cosa",
	"Eso no funciona",
	"Suponfamos que pruebas y no hablamos mas",
	"Nada ha pasado",
	"Tienes cosas mejores que hacer",
	"Le hablas. Sin respuesta.",
	"Menos hablar y mas trabajar",
	"Me sorprenderia si tuvieras otra repuesta",
	"Un muro de silencio ..."
};

struct LanguageTexts {
	int language;
	const char *const *verbs;
	const char *const *systemMenu;
	const char *const *confirmMenu;
	const char *const *misc;
	const char *const *failures;
};

// The first row serves every language not listed.
const LanguageTexts kLanguageTexts[] = {
	{ Common::EN_ANY, kEnglishVerbNames, kEnglishSystemMenuItems, kEnglishConfirmMenuItems, kEnglishMiscTexts, kEnglishFailureTexts },
	{ Common::FR_FRA, kFrenchVerbNames, kFrenchSystemMenuItems, kFrenchConfirmMenuItems, kFrenchMiscTexts, kFrenchFailureTexts },
	{ Common::DE_DEU, kGermanVerbNames, kGermanSystemMenuItems, kGermanConfirmMenuItems, kGermanMiscTexts, kGermanFailureTexts },
	{ Common::IT_ITA, kItalianVerbNames, kItalianSystemMenuItems, kItalianConfirmMenuItems, kItalianMiscTexts, kItalianFailureTexts },
	{ Common::ES_ESP, kSpanishVerbNames, kSpanishSystemMenuItems, kSpanishConfirmMenuItems, kSpanishMiscTexts, kSpanishFailureTexts }
};

struct GlyphRow {
	byte character;
	byte glyph;
	byte advance;
};

// Characters of the standard font other than the letters and digits.
const GlyphRow kStandardGlyphs[] = {
	{ ',', 62, 2 }, { '!', 63, 1 }, { '(', 64, 3 }, { ')', 65, 3 }, { '.', 66, 1 }, { '/', 67, 6 },
	{ '\'', 68, 3 }, { '"', 69, 5 }, { 0x82, 70, 6 }, { 0x8A, 71, 6 }, { 0x85, 72, 6 }, { 0x87, 73, 5 },
	{ '-', 74, 6 }, { '?', 75, 6 }, { ':', 76, 3 }, { 0x88, 77, 6 }, { 0x97, 77, 6 }
};

// What the 85-glyph font adds.
const GlyphRow kAlternativeGlyphs[] = {
	{ 0x84, 78, 6 }, { 0x8E, 78, 6 }, { 0x89, 79, 6 }, { 0x8B, 80, 4 }, { 0x94, 81, 6 }, { 0x99, 81, 6 },
	{ 0x81, 82, 6 }, { 0x9A, 82, 6 }, { 0x98, 83, 6 }, { 0x9E, 84, 6 }, { 0xE1, 84, 6 }
};

// Letters whose advance is not 6.
const GlyphRow kNarrowLetters[] = {
	{ 'I', 0, 3 }, { 'M', 0, 7 }, { 'W', 0, 7 }, { 'c', 0, 5 }, { 'f', 0, 5 }, { 'i', 0, 4 }, { 'j', 0, 4 },
	{ 'k', 0, 5 }, { 'l', 0, 3 }, { 'm', 0, 7 }, { 'w', 0, 7 }
};

enum {
	kStandardGlyphCount = 78,
	kAlternativeGlyphCount = 85,
	kOSGlyphCount = 90,
	kPlanarGlyphBytes = 64,
	kFontDataSize = 8000
};

GlyphEntry g_standardTable[256];
GlyphEntry g_alternativeTable[256];
GlyphEntry *g_loadedGlyphTable = 0;
char (*g_loadedFailureTexts)[kFailureRecordSize] = 0;
const char *g_loadedFailurePointers[kNumFailureTexts];

template<size_t N>
void addRows(GlyphEntry *table, const GlyphRow (&rows)[N]) {
	for (const GlyphRow &r : rows) {
		table[r.character].glyph = r.glyph;
		table[r.character].advance = r.advance;
	}
}

void buildGlyphTables() {
	memset(g_standardTable, 0, sizeof(g_standardTable));
	for (int i = 0; i < 26; ++i) {
		g_standardTable['A' + i].glyph = (byte)i;
		g_standardTable['a' + i].glyph = (byte)(26 + i);
		g_standardTable['A' + i].advance = g_standardTable['a' + i].advance = 6;
	}
	for (const GlyphRow &r : kNarrowLetters)
		g_standardTable[r.character].advance = r.advance;
	for (int i = 0; i < 10; ++i) {
		g_standardTable['0' + i].glyph = (byte)(52 + i);
		g_standardTable['0' + i].advance = 6;
	}
	addRows(g_standardTable, kStandardGlyphs);
	memcpy(g_alternativeTable, g_standardTable, sizeof(g_standardTable));
	addRows(g_alternativeTable, kAlternativeGlyphs);
}

} // End of anonymous namespace

void initLanguage(int language) {
	const LanguageTexts *texts = &kLanguageTexts[0];
	for (const LanguageTexts &t : kLanguageTexts) {
		if (t.language == language)
			texts = &t;
	}
	verbNames = texts->verbs;
	systemMenuItems = texts->systemMenu;
	confirmMenuItems = texts->confirmMenu;
	miscTexts = texts->misc;
	verbPreposition = texts->misc[kTextVerbPreposition];
	failureTexts = texts->failures;
	buildGlyphTables();
	fontGlyphTable = (g_cine->getFeatures() & GFeature_AltFont) ? g_alternativeTable : g_standardTable;
}

void loadFontData(const char *fileName, byte *buffer) {
	if (!fileName)
		error("Assertion failed pFileName (%s, %d)", "engines/cine/texte", 520);
	if (!buffer)
		error("Assertion failed pDestinationBuffer (%s, %d)", "engines/cine/texte", 521);
	Common::File f;
	if (!f.open(fileName))
		error("Assertion failed pFileHandle.isOpen() (%s, %d)", "engines/cine/texte", 525);
	// The font is a resource loaded by name: it takes the colours its
	// bundle's table names for it, as animations and backgrounds do.
	selectRelatedPalette(fileName);
	const uint16 entrySize = f.readUint16BE();
	const uint16 entryCount = f.readUint16BE();
	uint32 dataSize = ((uint32)entrySize * entryCount) & 0xFFFF;
	if (dataSize > kFontDataSize) {
		warning("%s holds %u bytes of glyphs; the first %d are used", fileName, dataSize, (int)kFontDataSize);
		dataSize = kFontDataSize;
	}
	memset(buffer, 0, kFontDataSize);
	const uint32 got = f.read(buffer, dataSize);
	f.close();
	// The glyphs that are not there stay blank.
	if (got < dataSize)
		warning("%s: its glyphs run past the end of the file: %u of their %u bytes are there", fileName, got, dataSize);

	memset(glyphImages, 0, sizeof(glyphImages));
	const bool futureWars = g_cine->getGameType() == GType_FW;
	const int glyphCount = futureWars ? ((g_cine->getFeatures() & GFeature_AltFont) ? kAlternativeGlyphCount : kStandardGlyphCount) : kOSGlyphCount;
	const uint32 step = futureWars ? dataSize / glyphCount : (uint32)kPlanarGlyphBytes;
	// Operation Stealth draws text without its masks: only the first half
	// of each is made.
	const uint32 maskPixels = futureWars ? 16 * kGlyphHeight : 64;
	for (int i = 0; i < glyphCount; ++i) {
		const uint32 at = i * step;
		if (at + kPlanarGlyphBytes > kFontDataSize)
			break;
		byte *image = glyphImages[i];
		convertPlanar4(image, buffer + at, 8, kGlyphHeight);
		makeMaskFromColor(image + 128, image, maskPixels, 0);
	}
}

void loadGlyphMetrics(const char *fileName) {
	Common::File f;
	if (!f.open(fileName))
		error("Cannot open file %s for reading", fileName);
	freeGlyphMetrics();
	g_loadedGlyphTable = new GlyphEntry[256];
	memset(g_loadedGlyphTable, 0, sizeof(GlyphEntry) * 256);
	for (int i = 0; i < 256; ++i) {
		byte record[2] = { 0, 0 };
		if (f.read(record, 2) != 2)
			break;
		g_loadedGlyphTable[i].glyph = record[0];
		g_loadedGlyphTable[i].advance = record[1];
	}
	fontGlyphTable = g_loadedGlyphTable;
}

void loadFailureTexts(const char *fileName) {
	Common::File f;
	if (!f.open(fileName))
		error("Cannot open file %s for reading", fileName);
	freeFailureTexts();
	g_loadedFailureTexts = new char[kNumFailureTexts][kFailureRecordSize];
	memset(g_loadedFailureTexts, 0, kNumFailureTexts * kFailureRecordSize);
	for (int i = 0; i < kNumFailureTexts; ++i) {
		f.read(g_loadedFailureTexts[i], kFailureRecordSize);
		g_loadedFailureTexts[i][kFailureRecordSize - 1] = 0;
		g_loadedFailurePointers[i] = g_loadedFailureTexts[i];
	}
	failureTexts = g_loadedFailurePointers;
}

void freeGlyphMetrics() {
	if (g_loadedGlyphTable && fontGlyphTable == g_loadedGlyphTable)
		fontGlyphTable = 0;
	delete[] g_loadedGlyphTable;
	g_loadedGlyphTable = 0;
}

void freeFailureTexts() {
	if (g_loadedFailureTexts && failureTexts == g_loadedFailurePointers)
		failureTexts = 0;
	delete[] g_loadedFailureTexts;
	g_loadedFailureTexts = 0;
}

uint16 fitTextLine(const byte *text, int16 maxWidth, uint16 &spaces, uint16 &glyphsWidth, uint16 &lineWidth) {
	spaces = glyphsWidth = 0;
	uint16 width = 0, count = 0;
	bool spaceSeen = false;
	uint16 spaceCount = 0, spaceSpaces = 0, spaceGlyphs = 0, spaceWidth = 0;
	for (;; ++text) {
		const byte c = *text;
		if (c == ' ') {
			spaceSeen = true;
			spaceCount = count;
			spaceSpaces = spaces;
			spaceGlyphs = glyphsWidth;
			spaceWidth = width;
			if (width + kSpaceAdvance >= maxWidth)
				break;
			++spaces;
			width += kSpaceAdvance;
			++count;
			continue;
		}
		if (c == 0 || c == '|') {
			width = 0;
			break;
		}
		const byte advance = fontGlyphTable[c].advance;
		if (advance == 0) {
			++count;
			continue;
		}
		if (width + advance + 1 >= maxWidth) {
			if (spaceSeen && spaceWidth != 0) {
				count = spaceCount;
				spaces = spaceSpaces;
				glyphsWidth = spaceGlyphs;
				width = spaceWidth;
			}
			break;
		}
		width += advance + 1;
		glyphsWidth += advance + 1;
		++count;
	}
	lineWidth = width;
	return count + 1;
}

void drawCharacter(byte c, byte *page, int x, int y) {
	const byte *slot = glyphImages[fontGlyphTable[c].glyph];
	drawSpriteRaw(slot, slot + 128, kGlyphWidthUnits, kGlyphHeight, page, x, y);
}

int drawPlainText(const char *text, byte *page, int x, int y) {
	for (const byte *p = (const byte *)text; *p; ++p) {
		if (*p == ' ') {
			x += kSpaceAdvance;
		} else if (fontGlyphTable[*p].advance) {
			drawCharacter(*p, page, x, y);
			x += fontGlyphTable[*p].advance + 1;
		}
	}
	return x;
}

void drawBoxFrame(int x, int y, int right, int bottom, byte *page) {
	drawLine(x + 1, y + 1, right - 1, y + 1, 0, page);
	drawLine(x + 1, bottom + 3, right - 1, bottom + 3, 0, page);
	drawLine(x + 1, y + 1, x + 1, bottom + 3, 0, page);
	drawLine(right - 1, y + 1, right - 1, bottom + 3, 0, page);
	drawLine(x, y, right, y, 2, page);
	drawLine(x, bottom + 4, right, bottom + 4, 2, page);
	drawLine(x, y, x, bottom + 4, 2, page);
	drawLine(right, y, right, bottom + 4, 2, page);
}

int drawTextBox(const char *text, int x, int y, int width, byte color, byte *page) {
	const byte *p = (const byte *)text;
	drawPlainBox(x, y, x + width, y + 4, color, page);
	int top = y + 4;
	for (;;) {
		while (*p == ' ')
			++p;
		uint16 spaces, glyphsWidth, lineWidth;
		const uint16 n = fitTextLine(p, (int16)(width - 8), spaces, glyphsWidth, lineWidth);
		uint16 spaceAdvance = kSpaceAdvance, firstExtra = 0;
		if (lineWidth != 0 && spaces != 0) {
			const uint16 extra = (uint16)((width - 8) - glyphsWidth);
			spaceAdvance = extra / spaces;
			firstExtra = extra % spaces;
		}
		drawPlainBox(x, top, x + width, top + 9, color, page);
		int cx = x + 4;
		bool firstSpace = true;
		bool ended = false;
		for (uint16 i = 0; i < n; ++i, ++p) {
			const byte c = *p;
			if (c == 0) {
				ended = true;
				break;
			}
			if (c == ' ') {
				cx += spaceAdvance + (firstSpace ? firstExtra : 0);
				firstSpace = false;
			} else if (fontGlyphTable[c].advance) {
				drawCharacter(c, page, cx, top);
				cx += fontGlyphTable[c].advance + 1;
			}
		}
		if (ended) {
			drawPlainBox(x, top + 9, x + width, top + 13, color, page);
			break;
		}
		top += 9;
	}
	const int b = top + 9;
	drawBoxFrame(x, y, x + width, b, page);
	return b + 5 - y;
}

} // End of namespace Cine
