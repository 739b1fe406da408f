#pragma once
// The exit-check window's events: start-up, the check button, the barcode
// box's changes, the reset timer, resizing and closing. Plain C++ behind the
// view interface; the Qt window (trestle_window.h) forwards its events here.
// Each handler runs inside RunEvent: an error that nothing caught is shown as
// "Run-time error 'n': ..." and ends the program (EndProgram; a test's view
// returns from it, and ProgramEnded then unwinds the handler).
// User input (keys, Enter, clicks) reaches the form through Input: while a
// check runs it waits, in the order it came, and is handled once the check has
// ended (its verdict shown and selected, its sound over). So a check never runs
// inside another, no key joins the barcode being checked, and the next scan
// replaces the selected verdict. The check's yields still paint and tick.

#include <deque>
#include <functional>
#include <string>

#include "app/trestle_common_routines.h"
#include "app/trestle_my_code.h"
#include "app/trestle_view.h"

class frmTrestleMain {
public:
    // sArguments: the command line after the program's name (command_line.h).
    frmTrestleMain(TrestleView& view, std::string sArguments);

    TrestleCommonRoutines Common;
    TrestleMyCode MyCode;

    void Form_Load();
    void Command1_Click();
    void txtBarcode_Change();
    void Timer1_Timer();
    void Form_Resize();
    void Form_Unload();

    // True once the program has ended (a test's view returns from EndProgram).
    bool Ended() const { return ended_; }

    // Hands one piece of user input to the form: run now, or, while a check
    // runs, once it has ended, after the input that came before it.
    void Input(std::function<void()> input);
    // True while a check runs: user input must wait.
    bool CheckRunning() const { return checkRunning_; }

    // The least outer size of the window, in twips.
    static constexpr double kMinimumWidth = 5340;
    static constexpr double kMinimumHeight = 3045;

private:
    // Runs one event handler: an error that nothing caught is shown with the
    // platform's error message and ends the program.
    void RunEvent(const std::function<void()>& handler);
    // Runs the input that waited, in order, unless a check runs or the input is already being run.
    void RunWaitingInput();

    TrestleView& view_;
    std::string arguments_;
    bool inResize_ = false;
    int eventDepth_ = 0;
    bool ended_ = false;
    bool checkRunning_ = false;
    bool runningInput_ = false;
    std::deque<std::function<void()>> waitingInput_;
};

// The platform's message for an error that nothing caught.
std::string UncaughtErrorText(int32_t number, const std::string& description);
