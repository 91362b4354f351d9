// Stand-in: copies the two configuration files and reads them; no payload.
#include <windows.h>

#include <stdexcept>

#include "setup/bootstrap_stub.h"

namespace pellmark {

// Both folders are put before the file name as they are, so they must end with a backslash. An
// existing target is overwritten.
BootstrapResult RunBootstrapExpansion(const BootstrapRequest& request, BootstrapUi& ui) {
    BootstrapResult result;
    try {
        for (const char* name : {"install.cfg", "finstall.cfg"}) {
            if (!CopyFileA((request.SourceDir + name).c_str(), (request.WorkDir + name).c_str(), FALSE))
                throw std::runtime_error(std::string("cannot copy ") + name);
            ui.ProcessMessages();
        }
        // Called inside the try block, so an exception from reading the configuration also ends as
        // ExpandFailed with its text in Error.
        if (request.AfterExpansion) request.AfterExpansion();
    } catch (const std::exception& error) {
        ui.ShowMessage(kExpandFailedMessage);
        result.ExpandFailed = true;
        result.Error = error.what();
    }
    return result;
}

}  // namespace pellmark
