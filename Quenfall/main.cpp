/*
 * Starts the program: prepares the toolkit, builds the main window and runs the event loop unless
 * termination was requested meanwhile.
 */
#include "IdAllocator.h"
#include "QfApplication.h"
#include "QuenfallMain.h"
#include "Tz_system.h"

int main(int argc, char** argv)
{
    IdKeepFreedMemory();
    Tz_ToolsInit();
    QfApplication app(argc, argv);
    Tf_QuenfallMain window;
    if (QfApplication::TerminateRequested())
        return 1;
    window.show();
    return QfApplication::exec();
}
