#ifndef COMMON_CONFIG_FILE_H
#define COMMON_CONFIG_FILE_H

// Ini-style text files: the general reader and writer used for GUI themes
// and game-written ini files (ConfigFile), and the line reading, parsing and
// safe replacing of files that the configuration manager shares with it.

#include "common/list.h"
#include "common/str.h"
#include "common/stream.h"

namespace Common {

// Letters, digits, "-" and "_"; also "." when dotAllowed.
bool isIniNameChar(char c, bool dotAllowed);

// Whether a key or value holds a CR or LF. Written into an ini text it
// would end its line there and start one of its own choosing: a section, or
// a key of another meaning.
bool breaksIniLine(const String &text);
// Whether a key written into an ini text reads back as itself: one with a
// "=" or blanks at an end (which the reader trims) would read as another
// key, "savepath=x" as savepath.
bool readsBackAsIniKey(const String &key);
// A setting that does either is refused where it is set, with a warning
// naming where, and never written: true when it is refused.
bool refuseUnreadableSetting(const String &key, const String &value, const char *where);

// Reads an ini text line by line. Lines end in LF, CR LF or CR or a NUL
// byte, and may be of any length: a long path is a setting like any other.
class IniLineReader {
public:
	explicit IniLineReader(SeekableReadStream &stream);
	~IniLineReader();

	// The next line without its terminator, or null at the end of the text.
	// The text stays valid, and may be changed by the caller, until the next
	// call.
	char *readLine();

	// The number of the line last read, counting from 1.
	int lineNumber() const { return _lineNumber; }

	// True unless the stream failed before its end.
	bool succeeded() const;

private:
	IniLineReader(const IniLineReader &);
	IniLineReader &operator=(const IniLineReader &);

	bool nextByte(byte &b);
	void appendToLine(uint32 len, char c);

	SeekableReadStream &_stream;
	byte _chunk[256];
	uint32 _chunkPos;
	uint32 _chunkSize;
	bool _atEnd;
	int _lineNumber;
	char *_line;
	uint32 _lineCapacity;
};

// Splits an ini text into header and key lines, each with the comment lines
// that preceded it. Malformed lines (a broken header, a key line outside a
// block, a line without "=") are reported with a warning and skipped; the
// keys that follow a broken header are skipped too, since they belong to no
// block. A skipped line is handed on with the comment lines, exactly as it
// was read, so that writing the text back keeps it in its place.
class IniParser {
public:
	enum LineKind {
		kHeader,
		kKeyValue
	};

	struct Style {
		const char *messagePrefix;   // "Config file buggy"
		const char *blockWord;       // "domain"
		bool parenthesisStartsComment;
		bool dotAllowedInHeader;
		// No warnings: a text read once more is not reported twice.
		bool quiet;
	};

	IniParser(SeekableReadStream &stream, const Style &style);

	// The next header or key line; false at the end of the text. A header
	// gives the name between the brackets, a key line the trimmed key and
	// value. comment receives the comment and skipped lines met since the
	// previous header or key, each followed by a LF.
	bool next(LineKind &kind, String &text, String &value, String &comment);

	// Once next has returned false: the comment and skipped lines after the
	// last header or key, up to the last skipped one. Comment lines alone at
	// the end of a text belong to nothing and are not kept.
	String skippedLinesAtEnd() const;

	// Hands the key line next just gave back as a skipped line, after the
	// comment it came with: a caller that refuses the key keeps both where
	// they were for the next line, or for the end of the text.
	void skipLastKey(const String &comment);

	int lineNumber() const { return _reader.lineNumber(); }
	bool succeeded() const { return _reader.succeeded(); }

private:
	bool parseHeader(const char *line, String &name) const;
	void report(const char *format, ...) const GCC_PRINTF(2, 3);
	void keepLine(const char *line, bool skipped);

	IniLineReader _reader;
	Style _style;
	bool _inBlock;
	String _pendingComment;
	// How much of _pendingComment ends with a skipped line.
	uint32 _pendingUpToSkippedLine;
	// The last key line as it was read.
	String _lastKeyLine;
};

// A write stream that collects its bytes in a String, so that a whole text
// can be written to disk in one piece.
class StringWriteStream : public WriteStream {
public:
	uint32 write(const void *dataPtr, uint32 dataSize) override;
	const String &text() const { return _text; }

private:
	String _text;
};

// Replaces the contents of fileName with text without risking the old file.
// The file is the one File::open writes under that name (its spellings, "\"
// as a separator), so that reading the name finds what was written. The
// text goes to a temporary file of its own beside it, which is renamed over
// the old one only once it was written completely. Programs started side by
// side each write their own temporary file, and a reader opening fileName
// finds either the old text or the new one, whole. On failure the old file
// is left as it was, no temporary file stays behind and the result is false;
// nothing is printed (the caller says what could not be written).
bool replaceFileContents(const String &fileName, const String &text);

// An ini file kept as an ordered list of sections and keys with the comments
// that preceded them; names are looked up ignoring letter case, first match
// wins.
class ConfigFile {
public:
	struct KeyValue {
		String key;
		String value;
		String comment;
	};

	typedef List<KeyValue> SectionKeyList;

	struct Section {
		String name;
		List<KeyValue> keys;
		String comment;

		bool hasKey(const String &key) const;
		const KeyValue *getKey(const String &key) const;
		void setKey(const String &key, const String &value);
		void removeKey(const String &key);
		const SectionKeyList getKeys() const { return keys; }
	};

	typedef List<Section> SectionList;

	ConfigFile();
	~ConfigFile();

	// Letters, digits, "-", "_" and "."; the empty name passes.
	static bool isValidName(const String &name);

	void clear();

	bool loadFromFile(const String &filename);
	bool loadFromSaveFile(const char *filename);
	// Appends the stream's sections to the list; false when the stream failed
	// before its end.
	bool loadFromStream(SeekableReadStream &stream);

	// Writing to a file never loses the old file (replaceFileContents).
	bool saveToFile(const String &filename);
	bool saveToSaveFile(const char *filename);
	bool saveToStream(WriteStream &stream);

	bool hasSection(const String &section) const;
	void removeSection(const String &section);
	void renameSection(const String &oldName, const String &newName);

	bool hasKey(const String &key, const String &section) const;
	// Leaves value untouched and returns false when section or key is missing.
	bool getKey(const String &key, const String &section, String &value) const;
	// Adds the section at the end when it is missing.
	void setKey(const String &key, const String &section, const String &value);
	void removeKey(const String &key, const String &section);

	// A copy of the section's keys; empty for a missing section.
	const SectionKeyList getKeys(const String &section) const;


private:
	SectionList _sections;
	// Lines the reader could not take after the last key, written back at
	// the end so that saving the file loses nothing of it.
	String _skippedLinesAtEnd;

	Section *getSection(const String &section);
	const Section *getSection(const String &section) const;
};

} // End of namespace Common

#endif
