#pragma once
// The exit check's behaviour and text settings, the check of one barcode and
// the display of its verdict. CheckBarcode paints the window without a verdict
// (the neutral panel, the barcode in the box), looks the item up, then queries
// CIRC_TRANSACTIONS, then shows one of eight verdicts (no barcode, not in the
// expected form, not in the database, not checked out, charged to an excluded
// group, OK to leave, the database did not answer, or the database or its
// settings are not usable). A fault of the database during a check (a failed
// connection or statement, a lock past the driver's wait, a lost link) is a
// red verdict of its own, and so is a reader that cannot be made from a
// changed settings file or lacks its connection data: never the barcode's
// verdict for a barcode of the form the reader takes. The error's text goes to
// the reader's debug file; the next check works on a fresh reader. A verdict's
// display time counts from when it is painted. The excluded groups are the
// runs of ASCII digits in [Circulation] PatronGroupsExcluded, whatever
// separates them; a charge's group is compared in the same form, so numbers
// of any length compare by value. Sounds go through PlaySound (the platform's
// player).

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "app/trestle_common_routines.h"
#include "app/trestle_view.h"
#include "common/runtime.h"

class TrestleMyCode {
public:
    TrestleMyCode(TrestleView& view, TrestleCommonRoutines& common);

    std::string GoodSound;
    std::string BadSound;
    int16_t SecondsBeforeReset = 0;
    // The excluded patron groups, each between two blanks and without leading zeros (" 3 7 12 ").
    std::string PatronGroupsExcluded;
    std::string MessageBarcodeNotInVoyager;
    std::string MessageItemIsNotCheckedOut;
    std::string MessageItemChargedToACarrel;
    std::string MessageBarcodeNotInExpectedForm;
    std::string MessageOkToLeaveTheBuilding;
    std::string MessageDatabaseDidNotAnswer;
    // For a fault that is not the database's answer: a reader that cannot be
    // made, missing connection data, an item the reader cannot take in.
    std::string MessageDatabaseNotUsable;
    std::string ProgramDisplayTitle;
    // True while the program itself writes the barcode box.
    bool IgnoreChange = false;
    // After this moment a verdict is cleared; zero before the first check.
    rt::DateTime ResetTime{};

    // Plays a sound file synchronously; the platform's player unless a test replaces it.
    std::function<void(const std::string&)> PlaySound;

    // Reads the sounds, the display time, the excluded groups, the texts and the title.
    void ReadBehaviorSettings();
    // Checks one scanned barcode and shows exactly one verdict.
    void CheckBarcode(const std::string& sBarcode);
    // Shows a verdict: text, panel colour, a yield, selection, timer, sound.
    void ShowVerdict(const std::string& sText, int32_t lColor, const std::string& sSoundFile);

    // Writes the barcode box with IgnoreChange set, so that its change handler does nothing.
    void SetBoxText(const std::string& sText);

    // True while the box holds the last verdict as it was shown: nothing typed
    // over it, nothing written there since.
    bool VerdictInBox() const { return verdictInBox_ && view_.txtBarcodeText() == shownVerdict_; }
    // Typing changed the box: what it holds is no longer the shown verdict.
    void VerdictChanged() { verdictInBox_ = false; }

    static constexpr const char* kNoBarcodeMessage = "No barcode supplied";

private:
    struct Verdict {
        std::string text;
        int32_t color = 0;
        std::string sound;
    };
    // The verdict for a barcode that is not empty: the look-up and the circulation query.
    Verdict Decide(const std::string& sBarcode);
    // The verdict for a fault of the database or of its settings met while
    // checking the barcode; the reason goes to the debug file where one is
    // open, and the next check works on a fresh reader.
    Verdict DatabaseFault(const std::string& sBarcode, const std::exception& error);
    // Whether the reader takes the barcode's form (digits, as its settings ask).
    bool BarcodeInExpectedForm(const std::string& sBarcode);

    bool verdictInBox_ = false;
    std::string shownVerdict_;
    TrestleView& view_;
    TrestleCommonRoutines& common_;
};
