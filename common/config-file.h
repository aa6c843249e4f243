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

// Reads an ini text line by line. Lines end in LF, CR LF, CR or a NUL byte.
// A line longer than kMaxLineLength characters is consumed whole and
// reported as over-long instead of being handed out in pieces.
class IniLineReader {
public:
	enum {
		kMaxLineLength = 255
	};

	explicit IniLineReader(SeekableReadStream &stream);

	// The next line without its terminator, or null at the end of the text.
	// The text stays valid until the next call.
	const char *readLine(bool &tooLong);

	// The number of the line last read, counting from 1.
	int lineNumber() const { return _lineNumber; }

	// True unless the stream failed before its end.
	bool succeeded() const;

private:
	bool nextByte(byte &b);

	SeekableReadStream &_stream;
	byte _chunk[256];
	uint32 _chunkPos;
	uint32 _chunkSize;
	bool _atEnd;
	int _lineNumber;
	char _line[kMaxLineLength + 1];
};

// Splits an ini text into header and key lines, each with the comment lines
// that preceded it. Malformed lines (a broken header, a key line outside a
// block, a line without "=", an over-long line) are reported with a warning
// and skipped; the keys that follow a broken header are skipped too, since
// they belong to no block.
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
	};

	IniParser(SeekableReadStream &stream, const Style &style);

	// The next header or key line; false at the end of the text. A header
	// gives the name between the brackets, a key line the trimmed key and
	// value. comment receives the comment lines met since the previous
	// header or key, each followed by a LF; comments after the last key of
	// the text are dropped.
	bool next(LineKind &kind, String &text, String &value, String &comment);

	int lineNumber() const { return _reader.lineNumber(); }
	bool succeeded() const { return _reader.succeeded(); }

private:
	bool parseHeader(const char *line, String &name) const;

	IniLineReader _reader;
	Style _style;
	bool _inBlock;
	String _pendingComment;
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

// Replaces the contents of fileName with text without risking the old file:
// the text goes to a temporary file beside it (fileName with ".new"
// appended), which is renamed over the old one only once it was written
// completely. On failure a warning names the file, the old file is left as
// it was and the result is false.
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

	Section *getSection(const String &section);
	const Section *getSection(const String &section) const;
};

} // End of namespace Common

#endif
