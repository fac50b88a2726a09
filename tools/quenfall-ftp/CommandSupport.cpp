/*
 * Small helpers for command code: they check argument counts, cut names from paths and write
 * listings and errors. Listing lines go to standard output, usage and errors to standard error.
 * Control characters in listing lines are escaped only for a terminal, so a pipe or file gets the
 * original bytes.
 */
#include "CommandSupport.h"

#include "IdException.h"
#include "IdText.h"
#include "ParseCommand.h"
#include "Terminal.h"

#include <iostream>
#include <unistd.h>

bool QfArgCount(const std::vector<std::string>& args, size_t min, size_t max, const char* usage)
{
    if (args.size() < min || args.size() > max) {
        std::cerr << "quenfall-ftp: usage: " << usage << "\n";
        return false;
    }
    return true;
}

std::string QfBaseName(const std::string& path)
{
    // A path ending in '/' gives an empty name: "a/b/" yields "".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void QfWriteLines(size_t count, const std::function<std::string_view(size_t)>& line, std::string_view tail)
{
    const bool tty = ::isatty(STDOUT_FILENO);
    std::string block;
    for (size_t i = 0; i < count; ++i) {
        if (tty)
            block += QfEscapeControls(line(i));
        else
            block += line(i);
        block += '\n';
        if (block.size() >= QfOutputBlockBytes) {
            std::cout.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    block += tail;
    std::cout.write(block.data(), static_cast<std::streamsize>(block.size()));
}

void QfPrintError(const EIdException& e)
{
    std::string message = e.Message;
    // Without this, a final line break would add an empty line after the split.
    if (!message.empty() && message.back() == '\n')
        message.pop_back();
    std::cerr << e.ClassName() << ": ";
    for (const auto& line : IdSplit(message, '\n'))
        std::cerr << QfShown(line, 2) << "\n";
}
