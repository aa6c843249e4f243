// The engines linked into the program, offered to the plugin manager's
// static provider.

#include "base/plugins.h"
#include "base/program.h"

// The registration function of every engine that is built. Each call returns
// a new record; see the lifetime rule in plugins.h.
#ifdef ENABLE_KLERM
namespace Klerm { EnginePluginRecord *registerEnginePlugin(); }
#endif
#ifdef ENABLE_SKY
namespace Sky { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_SWORD1
namespace Sword1 { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_SWORD2
namespace Sword2 { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_AGOS
namespace AGOS { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_QUEEN
namespace Queen { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_SAGA
namespace Saga { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_KYRA
namespace Kyra { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_GOB
namespace Gob { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_CINE
namespace Cine { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_AGI
namespace Agi { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_TOUCHE
namespace Touche { EnginePluginRecord *registerPlugin(); }
#endif

namespace {

// The load order: it decides which engine answers a game id first.
const EngineRegistration s_registrationFunctions[] = {
#ifdef ENABLE_KLERM
	Klerm::registerEnginePlugin,
#endif
#ifdef ENABLE_SKY
	Sky::registerPlugin,
#endif
#ifdef ENABLE_SWORD1
	Sword1::registerPlugin,
#endif
#ifdef ENABLE_SWORD2
	Sword2::registerPlugin,
#endif
#ifdef ENABLE_AGOS
	AGOS::registerPlugin,
#endif
#ifdef ENABLE_QUEEN
	Queen::registerPlugin,
#endif
#ifdef ENABLE_SAGA
	Saga::registerPlugin,
#endif
#ifdef ENABLE_KYRA
	Kyra::registerPlugin,
#endif
#ifdef ENABLE_GOB
	Gob::registerPlugin,
#endif
#ifdef ENABLE_CINE
	Cine::registerPlugin,
#endif
#ifdef ENABLE_AGI
	Agi::registerPlugin,
#endif
#ifdef ENABLE_TOUCHE
	Touche::registerPlugin,
#endif
	0
};

} // End of anonymous namespace

void registerStaticPlugins() {
	g_engineRegistrations = s_registrationFunctions;
}
