#ifndef BASE_VERSION_H
#define BASE_VERSION_H

// The version texts of this build, for listings, window captions and the
// about dialog.
extern const char *gVersion;      // "0.10.0svn"
extern const char *gBuildDate;    // "May 26 2007 13:30:39", the compiler's date and time
extern const char *gVersionDate;  // gVersion, a blank, gBuildDate in parentheses
extern const char *gFullVersion;  // "Zivezez ", then gVersionDate
extern const char *gFeatures;     // the optional components built in, each followed by a blank

#endif
