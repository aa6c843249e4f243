#ifndef AGI_PREDICTIVE_H
#define AGI_PREDICTIVE_H

// Phone-keypad text entry: the digits 1-9 each stand for a group of letters;
// a dictionary from "pred.txt" turns a digit sequence into words.

#include "common/array.h"
#include "common/str.h"

namespace Agi {

struct PredictiveNode {
	PredictiveNode *children[10];
	Common::Array<Common::String> words;
	PredictiveNode();
};

class PredictiveDictionary {
public:
	PredictiveDictionary();
	~PredictiveDictionary();

	// Reads the dictionary file; false when it cannot be opened.
	bool load(const char *fileName);
	void insertPredictiveWord(const char *word);
	// The node a digit sequence leads to, or null.
	const PredictiveNode *walk(const char *code) const;
	static const PredictiveNode *findFirstWordNode(const PredictiveNode *node);
	static int keyOf(unsigned char c);
	int lineCount() const { return _lines; }
	int wordCount() const { return _words; }

private:
	PredictiveNode *_root;
	int _lines;
	int _words;
};

} // End of namespace Agi

#endif
