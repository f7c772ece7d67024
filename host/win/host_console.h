#pragma once
// Where the program's output goes. It is a windowed program, so it has no console
// of its own: started from a console, it writes to that one; started under a
// debugger without one, it opens a console of its own, so that its output can
// be read; otherwise the output goes nowhere.
namespace voma {

void AttachHostConsole();

// Opens a new console and points standard output and standard error at it.
void OpenDebugConsole();

}  // namespace voma
