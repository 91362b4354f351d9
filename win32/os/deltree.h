// Deletes a folder with everything in it. A handler may watch each file
// before it is deleted and cancel; only the first error of a run is shown.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pellmark::win32 {

class TMPDelTree {
public:
    using TMPDelTreeEvent =
        std::function<void(TMPDelTree& sender, const std::string& fileName,
                           const WIN32_FIND_DATAA& searchRec, bool& cancel)>;
    // Shows an error text to the user; a message box unless replaced (tests).
    using MessageSink = std::function<void(const std::string& text)>;

    TMPDelTree();

    std::string Path = "<..>";
    bool Verbose = false;
    TMPDelTreeEvent OnProcessFile;
    MessageSink ShowMessage;

    // True when the folder and everything in it were removed, and when Path is
    // not an existing folder; false when the run stopped or something stayed.
    // A drive or share root, the Windows directory and its System, System32
    // and Fonts folders are never deleted.
    bool Execute();

private:
    bool DeleteFolderTree(const std::string& folder);
    void ReportError(const char* format, const std::string& path);
    bool IsProtected(const std::string& path) const;

    bool errorReported_ = false;
};

}  // namespace pellmark::win32
