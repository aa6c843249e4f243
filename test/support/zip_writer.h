#ifndef TEST_SUPPORT_ZIP_WRITER_H
#define TEST_SUPPORT_ZIP_WRITER_H

// Zip archives of stored (uncompressed) members, as a theme's archive holds
// them: local headers with the data, the central directory, the end record.
//
//   std::string zip = zipOfStoredMembers({{"modern.ini", "[theme]\ntype=modern\n"}});

#include <string>
#include <utility>
#include <vector>

std::string zipOfStoredMembers(const std::vector<std::pair<std::string, std::string> > &members);

#endif
