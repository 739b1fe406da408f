#include "app/trestle_my_code.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "common/ini.h"
#include "common/raised_error.h"
#include "db/library_reader.h"
#include "marc/record/marc_record.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/sound.h"

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), rt::IsAsciiDigit);
}

// A run of digits as its value's text: leading zeros dropped ("0" for zeros
// alone), so that numbers of any length compare by value as texts.
std::string NumberValueText(std::string_view digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

// The numbers in a settings value: its runs of ASCII digits, whatever stands
// between them (commas, blanks, tabs, no-break spaces, brackets ...), each as
// its value's text, separated by single blanks; "" when it holds no digit.
std::string NumberList(std::string_view value) {
    std::string list;
    for (size_t i = 0; i < value.size();) {
        if (!rt::IsAsciiDigit(value[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < value.size() && rt::IsAsciiDigit(value[end])) ++end;
        if (!list.empty()) list += ' ';
        list += NumberValueText(value.substr(i, end - i));
        i = end;
    }
    return list;
}

// A fault of the database rather than of the barcode: the session's errors (a
// connection or a statement that failed, with the driver's text), whose
// source is "VgerReadDLL", after a statement handle's number for a statement.
bool IsDatabaseFault(const std::exception& error) {
    const auto* raised = dynamic_cast<const RaisedError*>(&error);
    return raised && std::string_view(raised->Source()).ends_with("VgerReadDLL");
}

}  // namespace

TrestleMyCode::TrestleMyCode(TrestleView& view, TrestleCommonRoutines& common)
    : PlaySound([](const std::string& sFile) { platform::PlaySoundSync(sFile); }), view_(view), common_(common) {}

void TrestleMyCode::ReadBehaviorSettings() {
    const std::string& sIni = common_.IniFileName;
    GoodSound = INI::ReadIniValueOrEmpty(sIni, "Behavior", "Good", 1000);
    BadSound = INI::ReadIniValueOrEmpty(sIni, "Behavior", "Bad", 1000);

    try {
        int16_t iSeconds = rt::CInt(rt::Val(INI::ReadIniValue(sIni, "Behavior", "SecondsBeforeReset", "2", 10)));
        SecondsBeforeReset = iSeconds > 30 ? int16_t{10} : iSeconds;
    } catch (const RaisedError&) {
        SecondsBeforeReset = 2;
    }

    std::string sGroups = INI::ReadIniValueOrEmpty(sIni, "Circulation", "PatronGroupsExcluded", 1000);
    // The application's record object is made here, on its first use, and
    // reads its own settings file then.
    if (!common_.MarcRecord) common_.MarcRecord = std::make_unique<Utf8MarcRecordClass>();
    // The group numbers are the runs of digits, whatever separates them: a
    // normal form would join numbers that a tab or a bracket keeps apart.
    sGroups = NumberList(sGroups);
    if (sGroups.empty()) common_.EndNotConfigured();
    PatronGroupsExcluded = " " + sGroups + " ";

    MessageBarcodeNotInVoyager =
        INI::ReadIniValue(sIni, "Texts", "MessageBarcodeNotInVoyager", "Barcode not in Voyager", 100);
    MessageItemIsNotCheckedOut =
        INI::ReadIniValue(sIni, "Texts", "MessageItemIsNotCheckedOut", "Item not checked out", 100);
    MessageItemChargedToACarrel = INI::ReadIniValue(sIni, "Texts", "MessageItemChargedToACarrel",
                                                    "Carrel charge; may not leave building", 100);
    MessageBarcodeNotInExpectedForm =
        INI::ReadIniValue(sIni, "Texts", "MessageBarcodeNotInExpectedForm", "Item barcode not acceptable", 100);
    MessageOkToLeaveTheBuilding =
        INI::ReadIniValue(sIni, "Texts", "MessageOkToLeaveTheBuilding", "Item OK to leave building", 100);
    MessageDatabaseDidNotAnswer = INI::ReadIniValue(sIni, "Texts", "MessageDatabaseDidNotAnswer",
                                                    "Check failed: library database did not answer", 100);
    MessageDatabaseNotUsable = INI::ReadIniValue(sIni, "Texts", "MessageDatabaseNotUsable",
                                                 "Check failed: library database or its settings not usable", 100);
    ProgramDisplayTitle = INI::ReadIniValue(sIni, "Texts", "ProgramDisplayTitle", "Cleared for exit?", 500);
}

void TrestleMyCode::CheckBarcode(const std::string& sBarcode) {
    if (TrestleColor::ShowsVerdict(view_.Frame2BackColor())) view_.Frame2BackColor(TrestleColor::ButtonFace);
    if (sBarcode.empty()) {
        ShowVerdict(kNoBarcodeMessage, TrestleColor::Red, BadSound);
        return;
    }
    // On screen before the database is asked, which may take seconds: no
    // verdict colour, and the box holding the barcode being checked.
    view_.Refresh();
    const Verdict verdict = Decide(sBarcode);
    ShowVerdict(verdict.text, verdict.color, verdict.sound);
}

TrestleMyCode::Verdict TrestleMyCode::Decide(const std::string& sBarcode) {
    // A barcode that the reader refuses is not acceptable; any other error of
    // the look-up is a fault of the database or of its settings (a reader that
    // cannot be made from a changed settings file, missing connection data, an
    // item that the reader cannot take in), never the barcode's.
    try {
        if (common_.ReaderFailed) common_.RenewReader();
        if (!common_.Reader) RaiseRuntimeError(ErrorNumber::ObjectNotSet);
        std::string sItemBarcode = sBarcode;
        common_.Reader->RetrieveItemRecordByBarcode(sItemBarcode);
    } catch (const std::exception& error) {
        if (!IsDatabaseFault(error) && !BarcodeInExpectedForm(sBarcode))
            return {MessageBarcodeNotInExpectedForm, TrestleColor::Red, BadSound};
        return DatabaseFault(sBarcode, error);
    }

    // After the look-up any error leaves the check without the database's
    // answer: a verdict of its own, never a message box in the middle of a
    // scan, whose Enter would close it unseen.
    try {
        VgerReaderClass7& reader = *common_.Reader;
        std::string sItemId = reader.ItemRecordNumber();
        if (sItemId.empty()) return {MessageBarcodeNotInVoyager, TrestleColor::Red, BadSound};
        // The number goes into the statement without quotes, so it must be digits.
        for (char c : sItemId)
            if (!rt::IsAsciiDigit(c)) RaiseRuntimeError(ErrorNumber::TypeMismatch);
        std::string sSql = "SELECT PATRON_GROUP_ID FROM " + reader.TableNamePrefix() +
                           "CIRC_TRANSACTIONS WHERE ITEM_ID = " + sItemId;
        reader.ExecuteSQL(sSql, common_.CirculationResultSet);
        if (!reader.GetNextRow(common_.CirculationResultSet))
            return {MessageItemIsNotCheckedOut, TrestleColor::Red, BadSound};
        // A group number compares by its value, as the excluded list holds them.
        std::string sGroup = reader.CurrentRow(1, -1);
        if (IsDigits(sGroup)) sGroup = NumberValueText(sGroup);
        if (rt::InStr(PatronGroupsExcluded, " " + sGroup + " ") > 0)
            return {MessageItemChargedToACarrel, TrestleColor::Red, BadSound};
        return {MessageOkToLeaveTheBuilding, TrestleColor::Green, GoodSound};
    } catch (const std::exception& error) {
        return DatabaseFault(sBarcode, error);
    }
}

TrestleMyCode::Verdict TrestleMyCode::DatabaseFault(const std::string& sBarcode, const std::exception& error) {
    std::string sLine = "Check of barcode " + sBarcode + " failed: ";
    if (const auto* raised = dynamic_cast<const RaisedError*>(&error))
        sLine += "error " + rt::Str(raised->Number()) + " (" + rt::Trim(raised->Source()) +
                 "): " + raised->Description();
    else
        sLine += error.what();
    if (common_.Reader) common_.Reader->Trace(sLine);
    common_.ReaderFailed = true;
    if (IsDatabaseFault(error)) return {MessageDatabaseDidNotAnswer, TrestleColor::Red, BadSound};
    return {MessageDatabaseNotUsable, TrestleColor::Red, BadSound};
}

bool TrestleMyCode::BarcodeInExpectedForm(const std::string& sBarcode) {
    // The reader there is (the one a failed renewal left in place) judges the
    // form; where there is none, nothing speaks against the barcode.
    if (!common_.Reader) return true;
    // Only the reader's refusal speaks against the barcode: any other error
    // (an allocation failing) says nothing of it.
    try {
        common_.Reader->ItemBarcode(sBarcode);
    } catch (const RaisedError&) {
        return false;
    } catch (const std::exception&) {
    }
    return true;
}

void TrestleMyCode::SetBoxText(const std::string& sText) {
    verdictInBox_ = false;
    IgnoreChange = true;
    view_.txtBarcodeText(sText);
    IgnoreChange = false;
}

void TrestleMyCode::ShowVerdict(const std::string& sText, int32_t lColor, const std::string& sSoundFile) {
    SetBoxText(sText);
    view_.Frame2BackColor(lColor);
    // The display time counts from now, when the verdict is on screen,
    // however long the check took.
    view_.Refresh();
    ResetTime = platform::Now().AddSeconds(SecondsBeforeReset);
    platform::DoEvents();
    view_.txtBarcodeSelStart(0);
    view_.txtBarcodeSelLength(static_cast<int32_t>(sText.size()));
    view_.Timer1Enabled(true);
    shownVerdict_ = sText;
    verdictInBox_ = true;
    if (!sSoundFile.empty()) PlaySound(sSoundFile);
}
