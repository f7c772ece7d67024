#pragma once
// The program's arguments as the application code receives them: the command
// line split the Windows way, without the program name, each argument in UTF-8.
#include <string>
#include <vector>

namespace voma {

// UTF-8 of a NUL-terminated UTF-16 text. Null, and a text that is not valid
// UTF-16 (an unpaired surrogate, say), give an empty text: the argument keeps its
// place but no mangled spelling of it reaches the application.
std::string WideToUtf8(const wchar_t* text);

// The arguments of a command line, the first (the program) left out.
std::vector<std::string> ArgumentsOf(const wchar_t* commandLine);

// The arguments of this process.
std::vector<std::string> HostArguments();

}  // namespace voma
