/*
 * Loads INI text into an ordered list of sections with their keys, answers lookups and changes on
 * it, and writes it back as text. Bytes pass from the stream through IniLineReader, which cuts
 * lines, to IniParser, which turns them into headers and key/value pairs, and on to
 * ConfigFile::loadFromStream, which builds the sections. Comments and malformed lines travel as
 * the comment of the next good item, so that saveToStream can put them back in place. Saving to a
 * plain file composes the whole text in memory and then swaps it in by rename.
 */
#include "common/config-file.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/debug.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/system.h"

namespace Common {

// ---------------------------------------------------------------------------
// Line reading

IniLineReader::IniLineReader(SeekableReadStream &stream)
	: _stream(stream), _chunkPos(0), _chunkSize(0), _atEnd(false), _lineNumber(0), _line(0), _lineCapacity(0) {
}

// The line buffer belongs to the reader, so a pointer from readLine dies with it.
IniLineReader::~IniLineReader() {
	free(_line);
}

// Hands out one byte, refilling the chunk once it is used up. A short read is not yet taken as the
// end; only a read of nothing sets _atEnd, after which the stream is not asked again. On false, b
// keeps its old value.
bool IniLineReader::nextByte(byte &b) {
	if (_chunkPos == _chunkSize) {
		if (_atEnd)
			return false;
		_chunkSize = _stream.read(_chunk, sizeof(_chunk));
		_chunkPos = 0;
		// A file flags its short read at the end as an error; reaching the
		// end is none for a text reader.
		if (_chunkSize < sizeof(_chunk) && _stream.eos())
			_stream.clearIOFailed();
		if (_chunkSize == 0) {
			_atEnd = true;
			return false;
		}
	}
	b = _chunk[_chunkPos++];
	return true;
}

// Called with len rising by one, so a single doubling is always enough. The first buffer has 256
// places; at len 255 the test 256 >= 256 holds and it grows to 512.
void IniLineReader::appendToLine(uint32 len, char c) {
	// Doubling keeps a long line linear in its length; len + 1 places hold
	// the terminator too.
	if (len + 1 >= _lineCapacity) {
		const uint32 capacity = _lineCapacity ? _lineCapacity * 2 : 256;
		char *grown = (char *)realloc(_line, capacity);
		assert(grown);
		_line = grown;
		_lineCapacity = capacity;
	}
	_line[len] = c;
}

// Returns null only when no byte is left; an empty line comes back as "". The buffer is reused by
// the next call, and callers may change it in place. "a\r\n\r\nb" yields "a", "" and "b", the last
// one without needing a line end.
char *IniLineReader::readLine() {
	byte b;
	if (!nextByte(b))
		return 0;

	++_lineNumber;
	uint32 len = 0;
	for (;;) {
		if (b == '\n' || b == 0)
			break;
		// Stepping back one byte stays inside the chunk even if nextByte has just refilled it,
		// because a successful call leaves _chunkPos at 1 or more. If the stream ends after the CR
		// there is nothing to put back.
		if (b == '\r') {
			// A CR ends the line; a LF right after it belongs to the same end.
			if (nextByte(b) && b != '\n')
				--_chunkPos;
			break;
		}
		appendToLine(len++, (char)b);
		if (!nextByte(b))
			break;
	}
	appendToLine(len, 0);
	return _line;
}

bool IniLineReader::succeeded() const {
	return !_stream.ioFailed() || _stream.eos();
}

// ---------------------------------------------------------------------------
// Parsing

bool isIniNameChar(char c, bool dotAllowed) {
	// isalnum is defined only for unsigned char values and EOF, so a byte above 0x7F must not
	// arrive as a negative number.
	return isalnum((unsigned char)c) || c == '-' || c == '_' || (dotAllowed && c == '.');
}

bool breaksIniLine(const String &text) {
	return strpbrk(text.c_str(), "\r\n") != 0;
}

// The parser splits at the first '=' and trims around the key. A key "a=b" with the value "c"
// would be written as "a=b=c" and read as "a" with the value "b=c". The length test comes first so
// that an empty key never indexes k[-1].
bool readsBackAsIniKey(const String &key) {
	const char *k = key.c_str();
	const size_t length = strlen(k);
	return !breaksIniLine(key) && !strchr(k, '=') &&
	       (length == 0 || (!isspace((unsigned char)k[0]) && !isspace((unsigned char)k[length - 1])));
}

// Returns true when the setting must not be stored. A name with a line break is tested first and
// left out of its message, as it would split the logged line.
bool refuseUnreadableSetting(const String &key, const String &value, const char *where) {
	if (breaksIniLine(key)) {
		warning("%s: a setting's name holds a line break; the setting is not stored", where);
		return true;
	}
	if (breaksIniLine(value)) {
		warning("%s: the setting '%s' holds a line break and is not stored", where, key.c_str());
		return true;
	}
	if (!readsBackAsIniKey(key)) {
		warning("%s: the setting name '%s' would read back as another and is not stored", where, key.c_str());
		return true;
	}
	return false;
}

IniParser::IniParser(SeekableReadStream &stream, const Style &style)
	: _reader(stream), _style(style), _inBlock(false), _pendingUpToSkippedLine(0) {
}

void IniParser::report(const char *format, ...) const {
	if (_style.quiet)
		return;
	// The finished text is passed to warning as an argument, not as a format, since it can quote a
	// percent sign from the file. vsnprintf cuts messages longer than 1023 characters.
	char buf[1024];
	va_list va;
	va_start(va, format);
	vsnprintf(buf, sizeof(buf), format, va);
	va_end(va);
	warning("%s", buf);
}

// The caller has already seen the '[' at line[0]. The name is written only on success, and
// whatever follows the ']' is ignored: "[a] x" gives "a", while "[a b]" fails at the blank.
bool IniParser::parseHeader(const char *line, String &name) const {
	const char *p = line + 1;
	while (*p && isIniNameChar(*p, _style.dotAllowedInHeader))
		++p;
	if (*p == 0) {
		report("%s: missing ] in line %d", _style.messagePrefix, lineNumber());
		return false;
	}
	if (*p != ']') {
		report("%s: Invalid character '%c' occured in %s name in line %d", _style.messagePrefix, *p, _style.blockWord, lineNumber());
		return false;
	}
	if (p == line + 1) {
		report("%s: Empty %s name in line %d", _style.messagePrefix, _style.blockWord, lineNumber());
		return false;
	}
	name = String(line + 1, p - (line + 1));
	return true;
}

// The mark is the length of the pending text up to and including the last skipped line. After "#a"
// and a skipped "junk" it is 3 + 5 = 8, and a later "#b" lengthens the text but leaves the mark at
// 8.
void IniParser::keepLine(const char *line, bool skipped) {
	_pendingComment += line;
	_pendingComment += "\n";
	if (skipped)
		_pendingUpToSkippedLine = _pendingComment.size();
}

// Runs over lines until it has a header or a key to deliver, and returns false at the end of the
// text. The value is set only for kKeyValue. The comment receives all that was kept since the item
// delivered before.
bool IniParser::next(LineKind &kind, String &text, String &value, String &comment) {
	char *line;
	while ((line = _reader.readLine()) != 0) {
		// Only the first column counts here, as the line is not trimmed yet; an indented '#' goes
		// on to the key/value handling.
		if (line[0] == '#' || (line[0] == '(' && _style.parenthesisStartsComment)) {
			keepLine(line, false);
			continue;
		}

		if (line[0] == '[') {
			// The keys after a broken header belong to no block and are
			// reported one by one rather than slipped into the block before.
			_inBlock = parseHeader(line, text);
			if (!_inBlock) {
				keepLine(line, true);
				continue;
			}
			kind = kHeader;
			comment = _pendingComment;
			_pendingComment.clear();
			_pendingUpToSkippedLine = 0;
			return true;
		}

		// Trimming changes the line; a skipped line is kept as it was read.
		const String original(line);
		char *t = trim(line);
		// Blank lines are dropped rather than kept, so they do not reappear when the file is
		// saved.
		if (*t == 0)
			continue;

		if (!_inBlock) {
			report("%s: Key/value pair found outside a %s in line %d", _style.messagePrefix, _style.blockWord, lineNumber());
			keepLine(original.c_str(), true);
			continue;
		}

		// Splitting at the first '=' lets a value contain more of them: "path = a=b" gives "path"
		// and "a=b".
		char *eq = strchr(t, '=');
		if (!eq) {
			report("%s: Junk found in line line %d: '%s'", _style.messagePrefix, lineNumber(), t);
			keepLine(original.c_str(), true);
			continue;
		}

		*eq = 0;
		// The buffer is cut apart from here on, so skipLastKey needs this untouched copy.
		_lastKeyLine = original;
		kind = kKeyValue;
		text = rtrim(t);
		value = ltrim(eq + 1);
		comment = _pendingComment;
		_pendingComment.clear();
		_pendingUpToSkippedLine = 0;
		return true;
	}
	return false;
}

// Meant for the time after next has returned false. Comments that follow the last skipped line are
// not part of the result.
String IniParser::skippedLinesAtEnd() const {
	// A length of 0 would take the whole text.
	if (_pendingUpToSkippedLine == 0)
		return String();
	return String(_pendingComment.c_str(), _pendingUpToSkippedLine);
}

// Takes back the key that next has just delivered. The caller returns the comment it got with it,
// so comment and line keep their order. It must run before the following call of next, which may
// replace _lastKeyLine; the pending text is empty at that point and nothing is overwritten.
void IniParser::skipLastKey(const String &comment) {
	_pendingComment = comment;
	keepLine(_lastKeyLine.c_str(), true);
}

// ---------------------------------------------------------------------------
// Writing

uint32 StringWriteStream::write(const void *dataPtr, uint32 dataSize) {
	const char *p = (const char *)dataPtr;
	for (uint32 i = 0; i < dataSize; ++i)
		_text += p[i];
	return dataSize;
}

bool replaceFileContents(const String &fileName, const String &text) {
	String targetName, tempName;
	// The text goes to tempName and takes over targetName only by the rename below, which cannot
	// cross file systems.
	FILE *f = File::createBeside(fileName, targetName, tempName);
	if (!f)
		return false;
	size_t written = fwrite(text.c_str(), 1, text.size(), f);
	// Buffered bytes reach the disk only at fflush or fclose, so both have
	// their say on whether the disk took everything.
	bool ok = written == text.size();
	// Each call stands to the left of the && so that it runs even after an earlier failure;
	// otherwise the file could stay open.
	ok = fflush(f) == 0 && ok;
	ok = !ferror(f) && ok;
	ok = fclose(f) == 0 && ok;
	// A rename replaces the old file in one step, so no reader ever finds
	// the file missing or half written. Where it cannot (the name is taken
	// by a directory, say) the old file stays as it is.
	if (!ok || rename(tempName.c_str(), targetName.c_str()) != 0) {
		remove(tempName.c_str());
		return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// ConfigFile

namespace {

const IniParser::Style kConfigFileStyle = {
	"ConfigFile::loadFromStream", "section", true, true, false
};

} // End of anonymous namespace

bool ConfigFile::Section::hasKey(const String &key) const {
	return getKey(key) != 0;
}

// If a loaded file repeats a key, the first one is found. The pointer leads into the list and is
// good only while that entry exists.
const ConfigFile::KeyValue *ConfigFile::Section::getKey(const String &key) const {
	for (List<KeyValue>::const_iterator i = keys.begin(); i != keys.end(); ++i) {
		if (key.equalsIgnoreCase(i->key))
			return &(*i);
	}
	return 0;
}

// A key already present keeps its spelling, comment and position; only its value changes.
void ConfigFile::Section::setKey(const String &key, const String &value) {
	for (List<KeyValue>::iterator i = keys.begin(); i != keys.end(); ++i) {
		if (key.equalsIgnoreCase(i->key)) {
			i->value = value;
			return;
		}
	}
	KeyValue kv;
	kv.key = key;
	kv.value = value;
	keys.push_back(kv);
}

void ConfigFile::Section::removeKey(const String &key) {
	for (List<KeyValue>::iterator i = keys.begin(); i != keys.end(); ++i) {
		if (key.equalsIgnoreCase(i->key)) {
			// The erased entry's iterator must not be advanced, hence the return right after it.
			keys.erase(i);
			return;
		}
	}
}

ConfigFile::ConfigFile() {
}

ConfigFile::~ConfigFile() {
}

// Dots are allowed. An empty name passes, as the loop finds nothing to object to.
bool ConfigFile::isValidName(const String &name) {
	for (const char *p = name.c_str(); *p; ++p) {
		if (!isIniNameChar(*p, true))
			return false;
	}
	return true;
}

// The lines kept for the end go as well, or the next save would write them after unrelated
// sections.
void ConfigFile::clear() {
	_sections.clear();
	_skippedLinesAtEnd.clear();
}

bool ConfigFile::loadFromFile(const String &filename) {
	File file;
	if (!file.open(filename, File::kFileReadMode))
		return false;
	return loadFromStream(file);
}

bool ConfigFile::loadFromSaveFile(const char *filename) {
	SaveFileManager *saveMan = g_system ? g_system->getSavefileManager() : 0;
	InSaveFile *loadFile = saveMan ? saveMan->openForLoading(filename) : 0;
	if (!loadFile)
		return false;
	bool status = loadFromStream(*loadFile);
	delete loadFile;
	return status;
}

// Adds to what is already held; call clear first for a fresh load. On a read failure the sections
// parsed so far remain.
bool ConfigFile::loadFromStream(SeekableReadStream &stream) {
	IniParser parser(stream, kConfigFileStyle);
	// One object collects the current section and is copied into the list when the next header
	// arrives, or after the loop for the last one. No key can come before the first header, since
	// the parser skips those.
	Section section;
	bool haveSection = false;

	IniParser::LineKind kind;
	String text, value, comment;
	while (parser.next(kind, text, value, comment)) {
		if (kind == IniParser::kHeader) {
			if (haveSection)
				_sections.push_back(section);
			section.name = text;
			section.keys.clear();
			section.comment = comment;
			haveSection = true;
		} else if (!isValidName(text)) {
			// Such a key could be neither looked up nor set; keep it out of
			// the keys, but in the text, as the other malformed lines are.
			warning("ConfigFile::loadFromStream: Invalid key name '%s' in line %d", text.c_str(), parser.lineNumber());
			parser.skipLastKey(comment);
		} else {
			KeyValue kv;
			kv.key = text;
			kv.value = value;
			kv.comment = comment;
			section.keys.push_back(kv);
		}
	}
	if (haveSection)
		_sections.push_back(section);
	_skippedLinesAtEnd += parser.skippedLinesAtEnd();

	return parser.succeeded();
}

// The file on disk is not touched until the complete text exists in memory.
bool ConfigFile::saveToFile(const String &filename) {
	StringWriteStream text;
	if (!saveToStream(text))
		return false;
	return replaceFileContents(filename, text.text());
}

bool ConfigFile::saveToSaveFile(const char *filename) {
	SaveFileManager *saveMan = g_system ? g_system->getSavefileManager() : 0;
	OutSaveFile *saveFile = saveMan ? saveMan->openForSaving(filename) : 0;
	if (!saveFile)
		return false;
	bool status = saveToStream(*saveFile);
	// Only finishing the file tells whether all of it reached the disk.
	saveFile->finalize();
	status = status && !saveFile->ioFailed();
	delete saveFile;
	return status;
}

// Comments are written without adding a line end, because keepLine gave each of their lines one.
// The error state is read after the flush, so that late failures count too.
bool ConfigFile::saveToStream(WriteStream &stream) {
	for (SectionList::const_iterator s = _sections.begin(); s != _sections.end(); ++s) {
		if (!s->comment.empty())
			stream.writeString(s->comment);
		stream.writeByte('[');
		stream.writeString(s->name);
		stream.writeByte(']');
		stream.writeByte('\n');

		for (List<KeyValue>::const_iterator kv = s->keys.begin(); kv != s->keys.end(); ++kv) {
			if (!kv->comment.empty())
				stream.writeString(kv->comment);
			stream.writeString(kv->key);
			stream.writeByte('=');
			stream.writeString(kv->value);
			stream.writeByte('\n');
		}
	}
	stream.writeString(_skippedLinesAtEnd);
	stream.flush();
	return !stream.ioFailed();
}

ConfigFile::Section *ConfigFile::getSection(const String &section) {
	for (SectionList::iterator i = _sections.begin(); i != _sections.end(); ++i) {
		if (section.equalsIgnoreCase(i->name))
			return &(*i);
	}
	return 0;
}

const ConfigFile::Section *ConfigFile::getSection(const String &section) const {
	// The cast only shares the search with the other overload, which modifies nothing.
	return const_cast<ConfigFile *>(this)->getSection(section);
}

bool ConfigFile::hasSection(const String &section) const {
	assert(isValidName(section));
	return getSection(section) != 0;
}

void ConfigFile::removeSection(const String &section) {
	assert(isValidName(section));
	for (SectionList::iterator i = _sections.begin(); i != _sections.end(); ++i) {
		if (section.equalsIgnoreCase(i->name)) {
			_sections.erase(i);
			return;
		}
	}
}

void ConfigFile::renameSection(const String &oldName, const String &newName) {
	assert(isValidName(oldName));
	assert(isValidName(newName));
	Section *s = getSection(oldName);
	if (s)
		s->name = newName;
}

bool ConfigFile::hasKey(const String &key, const String &section) const {
	assert(isValidName(key));
	assert(isValidName(section));
	const Section *s = getSection(section);
	return s && s->hasKey(key);
}

// On false the value is left alone, so a default put there beforehand survives.
bool ConfigFile::getKey(const String &key, const String &section, String &value) const {
	assert(isValidName(key));
	assert(isValidName(section));
	const Section *s = getSection(section);
	if (!s)
		return false;
	const KeyValue *kv = s->getKey(key);
	if (!kv)
		return false;
	value = kv->value;
	return true;
}

void ConfigFile::setKey(const String &key, const String &section, const String &value) {
	assert(isValidName(key));
	assert(isValidName(section));
	// No section is added for a value that is refused.
	if (refuseUnreadableSetting(key, value, "ConfigFile::setKey"))
		return;
	Section *s = getSection(section);
	if (s) {
		s->setKey(key, value);
		return;
	}
	// A new section goes to the end of the list and is therefore saved after the existing ones.
	Section newSection;
	newSection.name = section;
	newSection.setKey(key, value);
	_sections.push_back(newSection);
}

// A section that loses its last key stays and is saved as a bare header.
void ConfigFile::removeKey(const String &key, const String &section) {
	assert(isValidName(key));
	assert(isValidName(section));
	Section *s = getSection(section);
	if (s)
		s->removeKey(key);
}

// The list is returned by value, so changing it does not alter the configuration; an unknown
// section gives an empty one.
const ConfigFile::SectionKeyList ConfigFile::getKeys(const String &section) const {
	const Section *s = getSection(section);
	return s ? s->getKeys() : SectionKeyList();
}

} // End of namespace Common
