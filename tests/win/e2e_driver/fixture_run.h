// One run of the fixture program for a scenario: started with a report file
// in a scratch folder, its form found and shown.
#pragma once

#include <string>

#include "tests/win/driver/driver.h"
#include "tests/win/driver/fixture/fixture_protocol.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {

class FixtureRun {
public:
    FixtureRun()
        : target_("\"" + test::ProgramDir() + "\\" + fixture::kProgram + "\" \"" + ReportPath() + "\"", scratch_.Path()),
          form_(WaitForTopLevelWindow(target_, fixture::kFormClass)) {
        WaitForPage(target_, form_, fixture::kFirstPage);
    }

    TargetProcess& Target() { return target_; }
    HWND Form() const { return form_; }
    std::string ReportPath() const { return scratch_ / "report.txt"; }
    // The Edit's text the fixture wrote when it finished.
    std::string Report() const { return test::ReadFile(ReportPath()); }

private:
    test::ScratchDir scratch_;
    TargetProcess target_;
    HWND form_;
};

}  // namespace pellmark::e2e
