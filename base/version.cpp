/*
 * Joins adjacent string literals at compile time, so the date and time are those of this file's
 * last compilation.
 */
#include "base/version.h"

#define ZIVEZEZ_VERSION "0.10.0svn"
#define ZIVEZEZ_BUILD_DATE __DATE__ " " __TIME__

const char *gVersion = ZIVEZEZ_VERSION;
const char *gBuildDate = ZIVEZEZ_BUILD_DATE;
const char *gVersionDate = ZIVEZEZ_VERSION " (" ZIVEZEZ_BUILD_DATE ")";
const char *gFullVersion = "Zivezez " ZIVEZEZ_VERSION " (" ZIVEZEZ_BUILD_DATE ")";
// Every build links Tremor, libmad and zlib.
const char *gFeatures = "Tremor MP3 zLib ";
