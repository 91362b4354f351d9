// A small form with one control of every kind, laid out like a wizard: a
// notebook of two pages above a button bar. The tests drive it in-process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/ui/application.h"
#include "win32/ui/button.h"
#include "win32/ui/folder_edit.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"
#include "win32/ui/list_view.h"
#include "win32/ui/memo.h"
#include "win32/ui/notebook.h"
#include "win32/ui/panel.h"
#include "win32/ui/progress_bar.h"

namespace pellmark::test {

struct SampleForm {
    ui::Form form{"TSampleScreen", "Pellmark 2000", FormOptions()};
    ui::Panel wizard{form, 0, 0, 441, 273, ui::PanelStyle{ui::Bevel::Raised, ui::Bevel::Lowered, 3}};
    ui::Notebook notebook{wizard, 5, 5, 431, 222};
    ui::Page& first = notebook.AddPage("page1");
    ui::Page& second = notebook.AddPage("Page2");
    // Page one: a label, a memo, a check box, two radio buttons, a folder edit.
    ui::Label label{first, "Pick what to install.", 8, 4, 300, 16};
    ui::ShadowLabel heading{first, "Heading", 8, 20, ui::FontSpec{"Times New Roman", 16}};
    ui::Memo memo{first, 8, 44, 200, 60};
    ui::CheckBox check{first, "Add Folder to &Desktop", 220, 44, 180, 17};
    ui::RadioButton radioA{first, "Launch Program", 220, 64, 180, 17, true};
    ui::RadioButton radioB{first, "Return to Windows ", 220, 84, 180, 17};
    ui::FolderEdit folder{first, "C:\\Program Files\\", 8, 112, 300, 21};
    // Page two: the shortcut list and a progress bar.
    ui::CheckListView list{second, 8, 8, 320, 120};
    ui::ProgressBar progress{second, 8, 140, 320, 17};
    // The bar.
    ui::Panel bar{wizard, 3, 229, 435, 41, ui::PanelStyle{ui::Bevel::None, ui::Bevel::None, 0, true}};
    ui::Button cancel{bar, "&Cancel", 8, 8, 75, 25};
    ui::Button back{bar, "<< &Back", 296, 8, 60, 25};
    ui::Button next{bar, "&Next >>", 360, 8, 60, 25, true};

    int nextClicks = 0, backClicks = 0, cancelClicks = 0;

    static ui::FormOptions FormOptions() {
        ui::FormOptions options;
        options.clientWidth = 441;
        options.clientHeight = 273;
        return options;
    }

    SampleForm() {
        memo.SetLines({"line one", "", "line three"});
        list.AddColumn("Program to Add", 205);
        list.AddColumn("Where to Add", 110);
        list.AddRow("Demo", {"StartMenu"}, 0, true);
        list.AddRow("Demo", {"Desktop"}, 0, false);
        list.AddRow("Demo", {"Quick Launch"}, 0, true);
        form.AddDefaultButton(next);
        form.AddCancelButton(cancel);
        next.onClick = [this] { ++nextClicks; };
        back.onClick = [this] { ++backClicks; };
        cancel.onClick = [this] { ++cancelClicks; };
    }
};

// Runs the application's pending messages until `done` holds or about two
// seconds pass; returns whether it held. Input from SendInput arrives through
// the server a moment later, so tests wait for its effect rather than sleep.
inline bool PumpUntil(ui::Application& app, const std::function<bool()>& done, int timeoutMs = 2000) {
    const DWORD start = GetTickCount();
    for (;;) {
        app.ProcessMessages();
        if (done()) return true;
        if (static_cast<int>(GetTickCount() - start) > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace pellmark::test
