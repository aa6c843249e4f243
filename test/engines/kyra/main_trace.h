#ifndef TEST_ENGINES_KYRA_MAIN_TRACE_H
#define TEST_ENGINES_KYRA_MAIN_TRACE_H

// Checks that engine operations name themselves on the "Main" channel:
//
//   expectEachTracesItsName({
//       { "KyraEngine::setupMenu()", [&] { e.setupMenu(); } },
//   });

#include "engines/kyra/kyra.h"
#include "test/support/debug_capture.h"

#include <functional>
#include <string>
#include <vector>

// An engine operation run by act, and the text its debug line holds.
struct TracedOperation {
	const char *name;
	std::function<void()> act;
};

// Each operation, run on its own, writes its name on the "Main" channel at
// level 9.
inline void expectEachTracesItsName(const std::vector<TracedOperation> &operations) {
	for (const TracedOperation &op : operations) {
		const std::string out = TestSupport::debugOutput(9, Kyra::kDebugMain, op.act);
		EXPECT_NE(std::string::npos, out.find(op.name)) << op.name << "\n" << out;
	}
}

#endif
