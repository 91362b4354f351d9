// Stand-in for engine/bootstrap/bootstrap.h until that area is merged: the
// same interface, so the expansion box does not change when it arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellmark {

inline constexpr const char* kExpandFailedMessage = "Error Expanding Files!!";

struct BootstrapRequest {
    std::string SourceDir;
    std::string WorkDir;
    std::string SegTempDir;
    std::string ProgramPath;
    std::string BaseName = "disk";
    int InstallFileCount = 0;
    std::function<void()> AfterExpansion;
};

enum class MountReply : uint8_t { Ok, Cancel };

class BootstrapUi {
public:
    virtual ~BootstrapUi() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual MountReply ConfirmMount(const std::string& message) = 0;
    virtual void SetProgress(int position, int max) = 0;
    virtual void ProcessMessages() = 0;
};

struct BootstrapResult {
    bool ExpandFailed = false;
    bool Cancelled = false;
    std::string Error;
    int64_t Members = 0;
    int64_t Bytes = 0;
    std::vector<std::string> Written;
};

BootstrapResult RunBootstrapExpansion(const BootstrapRequest& request, BootstrapUi& ui);

}  // namespace pellmark
