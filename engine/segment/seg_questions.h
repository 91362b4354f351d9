// What a segmented expansion asks of the person at the machine, and the two
// hooks that keep a window responsive during a long expansion. The setup
// program answers with message boxes, the tools on the terminal, tests with
// scripted answers.
#pragma once

#include <string>

namespace pellmark {

class SegmentQuestions {
public:
    virtual ~SegmentQuestions() = default;

    // A segment is missing or another one is in its place. The message is the
    // full text of the OK/Cancel error box; true means OK (look again).
    virtual bool ConfirmMount(const std::string& message) = 0;

    // The folder prompt before each mount when SegPopUp is set. folder holds
    // the current folder and receives the answer; false means Cancel. An
    // empty answer with true is asked again by the caller.
    virtual bool AskFolder(const std::string& caption, const std::string& prompt,
                           std::string& folder) = 0;

    // Let the application process its pending messages.
    virtual void ProcessMessages() {}
    // Repaint the owner form after the folder prompt has closed.
    virtual void RepaintOwner() {}
};

// The texts of the OK/Cancel error box: segment file segName is not there,
// or the file there carries another segment number.
std::string MissingSegmentMessage(const std::string& segName);
std::string WrongSegmentMessage();

// Answers Cancel to everything: the choice when nobody can be asked.
class CancelAllQuestions : public SegmentQuestions {
public:
    bool ConfirmMount(const std::string&) override { return false; }
    bool AskFolder(const std::string&, const std::string&, std::string&) override { return false; }
};

}  // namespace pellmark
