#include "IdAllocator.h"
#include "QfApplication.h"
#include "QuenfallMain.h"
#include "RemoteOps.h"
#include "Tz_system.h"

int main(int argc, char** argv)
{
    IdKeepFreedMemory();
    Tz_ToolsInit();
    QfApplication app(argc, argv);
    try {
        // Copies the last run opened or edited, unless a program still shows them.
        Qf_RemoveLeftoverTempFiles();
    } catch (...) {
        // A temporary folder that is not safely ours is left alone; it is refused when used.
    }
    Tf_QuenfallMain window;
    if (QfApplication::TerminateRequested())
        return 1;
    window.show();
    return QfApplication::exec();
}
