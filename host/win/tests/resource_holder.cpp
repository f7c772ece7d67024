// Carries the program's resources so that the tests can read them from a file
// built the way the program is; it does nothing when run.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
