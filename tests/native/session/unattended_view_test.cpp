#include "engine/session/unattended_view.h"

#include <gtest/gtest.h>

namespace pellmark::session {
namespace {

// What a silent run answers, from its switches and what is asked.
TEST(UnattendedView, AnswersEveryQuestionWithTheConfiguredDefault) {
    const struct Case {
        const char* switches;
        bool restartNeeded, offersRestart;
        const char* folder;  // chosen
        bool launch, restart;
    } cases[] = {
        {"/S", false, true, "C:\\Program Files\\Acme", false, false},
        {"/S /D=D:\\Tools\\Acme App", false, false, "D:\\Tools\\Acme App", false, false},
        {"/S /LAUNCH", false, false, "C:\\Program Files\\Acme", true, false},
        {"/S", true, true, "C:\\Program Files\\Acme", false, true},
        {"/S", true, false, "C:\\Program Files\\Acme", false, false},    // the product offers no restart
        {"/S /NORESTART", true, true, "C:\\Program Files\\Acme", false, false},
        {"/S /LAUNCH", true, true, "C:\\Program Files\\Acme", true, true},  // both: nobody picks one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.switches) + (c.restartNeeded ? " restart needed" : "") +
                     (c.offersRestart ? " offered" : ""));
        UnattendedView view(setup::TakeRunSwitches(c.switches));
        ChoiceQuestion question;
        question.folder = "C:\\Program Files\\Acme";
        question.shortcuts.rowsChecked = {true, false, true};
        const std::optional<InstallChoices> choices = view.ChooseInstallation(question);
        ASSERT_TRUE(choices);
        EXPECT_EQ(choices->installFolder, c.folder);
        EXPECT_EQ(choices->shortcuts.rowsChecked, question.shortcuts.rowsChecked) << "the defaults";
        FinishQuestion finish;
        finish.restartNeeded = c.restartNeeded;
        finish.offersRestart = c.offersRestart;
        finish.launchProgram = "C:\\Program Files\\Acme\\app.exe";
        const FinishAnswer answer = view.ChooseFinish(finish);
        EXPECT_TRUE(answer.finish);
        EXPECT_EQ(answer.launch, c.launch);
        EXPECT_EQ(answer.restart, c.restart);

        // Nobody is there: no disk comes, no refusal is argued with, a failed
        // file is undone, a system file goes, nothing is cancelled.
        EXPECT_EQ(view.ConfirmMount("Please Insert Disk #2 into Floppy Drive."), MountReply::GiveUp);
        EXPECT_FALSE(view.ChoicesRefused("refused"));
        EXPECT_EQ(view.AskKeepOrUndo("Setup could not install some files:"), KeepOrUndo::Undo);
        EXPECT_EQ(view.AskSystemFile("C:\\Windows\\System\\acme.dll"), install::SystemFileAnswer::All);
        EXPECT_FALSE(view.CancelRequested());
        EXPECT_TRUE(view.ConfirmRemoval(UninstallInfo{"Acme App", true, ""}));
    }
}

}  // namespace
}  // namespace pellmark::session
