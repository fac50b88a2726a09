// What the FTP and the SFTP commands of the driver share: argument checks, local names,
// raw listing lines and how an engine error is shown.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class EIdException;

// Whether args has min to max entries; prints "usage: USAGE" otherwise.
bool QfArgCount(const std::vector<std::string>& args, size_t min, size_t max, const char* usage);
// The part after the last '/' (all of path without one).
std::string QfBaseName(const std::string& path);
// Writes count lines (escaped on a terminal) to standard output in large blocks, then tail.
void QfWriteLines(size_t count, const std::function<std::string_view(size_t)>& line, std::string_view tail);
// Prints the error's class and message on standard error, each line as a terminal shows it.
void QfPrintError(const EIdException& e);
