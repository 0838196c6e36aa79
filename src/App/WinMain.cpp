// Program entry. The application shell (environment, main window, startup
// dialog) is built on top of this entry as those pieces arrive; until then
// the program starts and ends without a window.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
