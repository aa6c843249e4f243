#ifndef BASE_DEFAULTS_H
#define BASE_DEFAULTS_H

// Gives every general configuration key its built-in value. Defaults are
// looked up last and never written to the configuration file.
void registerDefaults();

#endif
