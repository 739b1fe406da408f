// The real window, offscreen: a barcode typed and Enter pressed, the panel's
// colour and the box's text read back, and the reset timer clearing them; and
// the window at a scanner's pace: keys sent through the platform's key path
// 10 ms apart while the database answers slowly and the sound blocks; and
// what is painted and on screen while one statement takes seconds or the link
// to the database is lost (the driver manager's calls wrapped).

#include "app/trestle_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <QWindow>
#include <QScreen>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <iconv.h>
#include <memory>
#include <thread>

#include "app/frm_trestle_main.h"
#include "common/test_support.h"
#include "db/odbc_api.h"
#include "db/test_database.h"
#include "platform/events.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        pump_ = std::make_unique<platform::ScopedEventPump>(&TrestleWindow::ProcessEvents);
        testsupport::WriteFile(settings.File("ClearedForExit.INI"),
                               "[Connection]\nDSN=" + database.Dsn() +
                                   "\nTNP=main\n[Read]\nUID=circread\nPWD=secret\n"
                                   "[Behavior]\nGood=good.wav\nBad=bad.wav\nSecondsBeforeReset=" +
                                   std::to_string(secondsBeforeReset) + "\n"
                                   "[Circulation]\nPatronGroupsExcluded=5,15\n" +
                                   TextSettings());
        clock.start();
        window = std::make_unique<TrestleWindow>();
        window->EndAction = [this] { ended = true; };
        form = std::make_unique<frmTrestleMain>(*window, "");
        window->Bind(form.get());
        form->Common.ReaderApi = &ReaderApi();
        form->MyCode.PlaySound = [this](const std::string& file) {
            sounds.push_back(file);
            verdicts.push_back(box->text().toStdString());
            verdictShownAt.push_back(clock.elapsed());
            // The sound plays to its end before the window does anything else.
            std::this_thread::sleep_for(soundLength);
        };
        form->Form_Load();
        ASSERT_FALSE(form->Ended());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        box = window->findChild<QLineEdit*>("txtBarcode");
        frame2 = window->findChild<QGroupBox*>("Frame2");
        frame1 = window->findChild<QGroupBox*>("Frame1");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(frame2, nullptr);
        ASSERT_NE(frame1, nullptr);
    }
    void TearDown() override {
        form.reset();
        window.reset();
        pump_.reset();
    }

    // The ODBC calls of the window's reader.
    virtual const OdbcApi& ReaderApi() const { return DriverManagerApi(); }
    // The settings file's texts.
    virtual std::string TextSettings() const {
        return "[Texts]\nProgramDisplayTitle=Exit desk \x96 sortie\n"
               // Texts in the settings file's own octets: Windows-1252 and UTF-8.
               "MessageItemIsNotCheckedOut=Pas pr\xEAt\xE9 ; \xE0 remettre en rayon \x93\x80\x94\n"
               "MessageBarcodeNotInVoyager=Code inconnu \xE2\x80\x94 hors catalogue\n"
               // Octets that Windows-1252 leaves undefined.
               "MessageBarcodeNotInExpectedForm=Refus\xE9 \x81\x8D\x8F\x90\x9D fin\n";
    }

    QColor PanelColor() const { return frame2->palette().color(QPalette::Window); }
    // The outer panel's colour as the screen shows it, between the window's
    // edge and the inner panel: what the platform was last given to show.
    // The style shades a panel a little, so the colour is told by its hue:
    // green, red, or the grey of the button face.
    enum class Shown { Neutral, Red, Green, Other };
    static Shown Looks(const QColor& color) {
        const int r = color.red(), g = color.green(), b = color.blue();
        if (g > 200 && r < 60 && b < 60) return Shown::Green;
        if (r > 200 && g < 60 && b < 60) return Shown::Red;
        if (std::max({r, g, b}) - std::min({r, g, b}) < 16) return Shown::Neutral;
        return Shown::Other;
    }
    Shown OnScreen() const {
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        return Looks(shot.pixelColor(frame1->x() / 2, window->height() / 2));
    }
    void ScanAndEnter(const QString& barcode) {
        box->setFocus();
        QTest::keyClicks(box, barcode);
        QTest::keyClick(box, Qt::Key_Return);
    }

    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase database{{std::string(EXITDESK_SOURCE_DIR) + "/testdata/exit_check_items.sql"}};
    std::unique_ptr<TrestleWindow> window;
    std::unique_ptr<frmTrestleMain> form;
    QLineEdit* box = nullptr;
    QGroupBox* frame2 = nullptr;
    QGroupBox* frame1 = nullptr;
    std::vector<std::string> sounds;
    // The box's text as each sound began, and when, on the clock started at set-up.
    std::vector<std::string> verdicts;
    std::vector<int64_t> verdictShownAt;
    QElapsedTimer clock;
    std::chrono::milliseconds soundLength{0};
    int secondsBeforeReset = 0;
    bool ended = false;

private:
    std::unique_ptr<platform::ScopedEventPump> pump_;
};

TEST_F(Window, HasTheNamedControls) {
    EXPECT_EQ(window->objectName(), "frmTrestleMain");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Exit desk \u2013 sortie"));
    EXPECT_EQ(frame2->title(), "Frame2");
    EXPECT_EQ(frame1->parentWidget(), frame2);
    auto* label = window->findChild<QLabel*>("lblConstant");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Barcode:");
    auto* button = window->findChild<QPushButton*>("Command1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Check");
    auto* timer = window->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(frame2->pos(), QPoint(0, 0));
    EXPECT_EQ(PanelColor(), TrestleWindow::ToQColor(TrestleColor::ButtonFace));
}

TEST_F(Window, ScanEnterVerdictAndReset) {
    struct Case {
        QString barcode;
        QString text;
        QColor color;
        std::string sound;
    };
    const Case cases[] = {
        {"31234000000016", "Item OK to leave building", QColor(0, 255, 0), "good.wav"},
        {"31234000000024", "Carrel charge; may not leave building", QColor(255, 0, 0), "bad.wav"},
        {"", "No barcode supplied", QColor(255, 0, 0), "bad.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barcode.toStdString());
        sounds.clear();
        ScanAndEnter(c.barcode);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(PanelColor(), c.color);
        EXPECT_EQ(box->selectedText(), c.text);  // the next scan replaces it
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
        // For a look at the window: EXITDESK_SCREENSHOTS names a folder for pictures of each verdict.
        if (const char* folder = std::getenv("EXITDESK_SCREENSHOTS"))
            window->grab().save(QString(folder) + "/verdict-" + (c.barcode.isEmpty() ? "empty" : c.barcode) + ".png");
        // SecondsBeforeReset is 0: a tick within about a second clears the window.
        QTRY_COMPARE_WITH_TIMEOUT(box->text(), QString(), 5000);
        EXPECT_EQ(PanelColor(), TrestleWindow::ToQColor(TrestleColor::ButtonFace));
    }
}

TEST_F(Window, TheNextScanReplacesAVerdictTextOfAnyEncoding) {
    struct Case {
        QString barcode;
        std::string octets;  // the verdict text as the settings file holds it
        QString shown;       // what the box shows
        int characters;      // the characters of the selection
    };
    const Case cases[] = {
        {"31234000000032", "Pas pr\xEAt\xE9 ; \xE0 remettre en rayon \x93\x80\x94",
         QString::fromUtf8("Pas pr\u00EAt\u00E9 ; \u00E0 remettre en rayon \u201C\u20AC\u201D"), 35},
        {"99999999999999", "Code inconnu \xE2\x80\x94 hors catalogue",
         QString::fromUtf8("Code inconnu \u2014 hors catalogue"), 29},
        {"3123400000A017", "Refus\xE9 \x81\x8D\x8F\x90\x9D fin",
         QString::fromUtf8("Refus\u00E9 \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD fin"), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.octets);
        ScanAndEnter(c.barcode);
        EXPECT_EQ(PanelColor(), QColor(255, 0, 0));
        EXPECT_EQ(box->text(), c.shown);
        // The whole text is selected and reads back as the octets that were set.
        EXPECT_EQ(box->selectedText(), c.shown);
        EXPECT_EQ(box->selectionStart(), 0);
        EXPECT_EQ(box->selectionLength(), c.characters);
        EXPECT_EQ(window->txtBarcodeText(), c.octets);
        // So the next scan replaces all of it.
        ScanAndEnter("31234000000016");
        EXPECT_EQ(box->text(), "Item OK to leave building");
        EXPECT_EQ(PanelColor(), QColor(0, 255, 0));
    }
}

// Every octet from 0x80 up, in a text that is not UTF-8, shows as the C
// library's Windows-1252 converter reads it, and as U+FFFD where that set
// defines no character: one character per octet.
TEST_F(Window, EightBitTextsShowAsWindows1252) {
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int octet = 0x80; octet <= 0xFF; ++octet) {
        SCOPED_TRACE(octet);
        char in = static_cast<char>(octet);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool defined = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        const QString character = defined ? QString::fromUtf8(out, outPtr - out) : QString(QChar(0xFFFD));
        window->txtBarcodeText(std::string("<") + in + ">");
        EXPECT_EQ(box->text(), "<" + character + ">");
    }
    iconv_close(cd);
}

TEST_F(Window, TypingClearsTheColourAtOnce) {
    ScanAndEnter("31234000000016");
    ASSERT_EQ(PanelColor(), QColor(0, 255, 0));
    QTest::keyClicks(box, "31");
    EXPECT_EQ(box->text(), "31");
    EXPECT_EQ(PanelColor(), TrestleWindow::ToQColor(TrestleColor::ButtonFace));
}

TEST_F(Window, ResizeKeepsTheLeastSizeAndCentresTheInnerPanel) {
    window->resize(100, 50);
    QTRY_VERIFY(window->frameGeometry().width() >= 356 && window->frameGeometry().height() >= 203);
    window->resize(800, 600);
    QTRY_COMPARE(window->size(), QSize(800, 600));
    // The outer panel takes the window's outer size; the inner one is centred,
    // 250 twips above the middle, at 15 twips a pixel.
    const QSize outer = window->frameGeometry().size();
    EXPECT_EQ(frame2->size(), outer);
    const double width = outer.width() * 15.0, height = outer.height() * 15.0;
    EXPECT_EQ(frame1->pos(), QPoint(static_cast<int>(std::lround((width - 6495) / 2 / 15)),
                                    static_cast<int>(std::lround((height - 500 - 2175) / 2 / 15))));
}

TEST_F(Window, ClosingEndsTheProgram) {
    ScanAndEnter("31234000000016");
    window->close();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(form->Ended());
}


// The statements of the window's reader, each taking 20 to 40 ms as on a
// remote server, with their texts kept: the driver manager's calls, slowed.
std::vector<std::string>& Statements() {
    static std::vector<std::string> statements;
    return statements;
}
void ServerPause() {
    static int turn = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 10 * (turn++ % 3)));
}
std::string StatementText(const SQLCHAR* text, SQLINTEGER length) {
    const char* chars = reinterpret_cast<const char*>(text);
    return length == SQL_NTS ? std::string(chars) : std::string(chars, static_cast<size_t>(length));
}

// What the server does beyond that, as a test sets it.
struct ServerTrouble {
    // The first statement whose text holds slowAt takes slowMs more; whileSlow runs as it begins.
    std::string slowAt;
    int slowMs = 0;
    std::function<void()> whileSlow;
    // The first statement whose text holds loseLinkAt loses its connection's
    // link: it fails, as every later statement on that connection does, with
    // the communication-link failure a driver reports.
    std::string loseLinkAt;
    std::map<SQLHSTMT, SQLHDBC> connectionOf;
    std::map<SQLHSTMT, std::string> prepared;
    std::set<SQLHDBC> lostLinks;
    std::set<SQLHSTMT> unreadFailures;
};
ServerTrouble& Trouble() {
    static ServerTrouble trouble;
    return trouble;
}
constexpr char kLinkFailure[] = "[test server] Communication link failure";

SQLRETURN RunStatement(SQLHSTMT statement, const std::string& text, const std::function<SQLRETURN()>& run) {
    ServerTrouble& trouble = Trouble();
    ServerPause();
    if (!trouble.slowAt.empty() && text.find(trouble.slowAt) != std::string::npos) {
        trouble.slowAt.clear();
        if (trouble.whileSlow) trouble.whileSlow();
        std::this_thread::sleep_for(std::chrono::milliseconds(trouble.slowMs));
    }
    if (!trouble.loseLinkAt.empty() && text.find(trouble.loseLinkAt) != std::string::npos) {
        trouble.loseLinkAt.clear();
        trouble.lostLinks.insert(trouble.connectionOf[statement]);
    }
    if (trouble.lostLinks.count(trouble.connectionOf[statement])) {
        trouble.unreadFailures.insert(statement);
        return SQL_ERROR;
    }
    return run();
}

const OdbcApi& SlowServerApi() {
    static const OdbcApi api = [] {
        OdbcApi slow = DriverManagerApi();
        slow.AllocStmt = [](SQLHDBC connection, SQLHSTMT* statement) {
            const SQLRETURN rc = DriverManagerApi().AllocStmt(connection, statement);
            if (SQL_SUCCEEDED(rc)) {
                Trouble().connectionOf[*statement] = connection;
                Trouble().unreadFailures.erase(*statement);
            }
            return rc;
        };
        // A handle freed takes its lost link with it: the driver manager may
        // give its address to the next connection.
        slow.FreeConnect = [](SQLHDBC connection) {
            Trouble().lostLinks.erase(connection);
            return DriverManagerApi().FreeConnect(connection);
        };
        slow.Prepare = [](SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
            Statements().push_back(StatementText(text, length));
            Trouble().prepared[statement] = Statements().back();
            return DriverManagerApi().Prepare(statement, text, length);
        };
        slow.Execute = [](SQLHSTMT statement) {
            return RunStatement(statement, Trouble().prepared[statement],
                                [&] { return DriverManagerApi().Execute(statement); });
        };
        slow.ExecDirect = [](SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
            Statements().push_back(StatementText(text, length));
            return RunStatement(statement, Statements().back(),
                                [&] { return DriverManagerApi().ExecDirect(statement, text, length); });
        };
        slow.Error = [](SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SQLCHAR* state,
                        SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageLength,
                        SQLSMALLINT* returnedLength) -> SQLRETURN {
            if (statement == SQL_NULL_HSTMT || !Trouble().unreadFailures.erase(statement))
                return DriverManagerApi().Error(environment, connection, statement, state, nativeError, message,
                                                messageLength, returnedLength);
            std::memcpy(state, "08S01", 6);
            *nativeError = 0;
            std::snprintf(reinterpret_cast<char*>(message), static_cast<size_t>(messageLength), "%s", kLinkFailure);
            *returnedLength = static_cast<SQLSMALLINT>(std::strlen(kLinkFailure));
            return SQL_SUCCESS;
        };
        return slow;
    }();
    return api;
}

const std::string kGreen = "31234000000016";   // may leave
const std::string kCarrel = "31234000000024";  // charged to a carrel group
const std::string kOkText = "Item OK to leave building";
const std::string kCarrelText = "Carrel charge; may not leave building";

// A key as a scanner sends it, or a click on the Check button.
struct Key {
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool repeat = false;
    bool click = false;
};
const Key kCr{Qt::Key_Return, "\r"};
const Key kTab{Qt::Key_Tab, "\t"};
const Key kKeypadEnter{Qt::Key_Enter, "\r", Qt::KeypadModifier};
const Key kClick{Qt::Key_unknown, "", Qt::NoModifier, false, true};

// Each paint of the outer panel, with its colour then and when it came (on
// the given clock): what the panel put on screen, paint by paint.
class PaintLog : public QObject {
public:
    struct Paint {
        int64_t ms;
        QColor color;
    };
    PaintLog(QWidget* panel, const QElapsedTimer& clock) : panel_(panel), clock_(clock) {
        panel->installEventFilter(this);
    }
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == panel_ && event->type() == QEvent::Paint)
            paints.push_back({clock_.elapsed(), panel_->palette().color(QPalette::Window)});
        return false;
    }

private:
    QWidget* panel_;
    const QElapsedTimer& clock_;
};

// The window at a scanner's pace: statements of 20 to 40 ms, a sound that
// blocks for 150 ms, keys sent as a keyboard-wedge scanner sends them.
class Desk : public Window {
protected:
    Desk() {
        soundLength = std::chrono::milliseconds(150);
        // Long enough that the last verdict is still there to be read.
        secondsBeforeReset = 10;
    }
    const OdbcApi& ReaderApi() const override { return SlowServerApi(); }
    void SetUp() override {
        Trouble() = {};
        Window::SetUp();
        if (HasFatalFailure()) return;
        Statements().clear();
    }
    void TearDown() override {
        Window::TearDown();
        Trouble() = {};
    }

    // Sends a key, pressed and released, through the platform's key path to
    // the window that has the focus, at the given moment from set-up; keys that
    // fall due while the window is busy are sent when it next runs its timers.
    // Each timer sends the next key waiting, so the keys go in the order given
    // however the timers' moments fall.
    void At(int64_t ms, const Key& key) {
        ++keysDue_;
        waitingKeys_.push_back(key);
        const int64_t delay = std::max<int64_t>(1, ms - clock.elapsed());
        QTimer::singleShot(std::chrono::milliseconds(delay), Qt::PreciseTimer, window.get(), [this] {
            const Key key = waitingKeys_.front();
            waitingKeys_.pop_front();
            QWindow* handle = window->windowHandle();
            if (key.click) {
                auto* button = window->findChild<QPushButton*>("Command1");
                QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                                  button->mapTo(window.get(), button->rect().center()));
            } else {
                QTest::simulateEvent(handle, true, key.key, key.modifiers, key.text, key.repeat);
                if (!key.repeat) QTest::simulateEvent(handle, false, key.key, key.modifiers, key.text, false);
            }
            ++keysSent_;
        });
    }
    // A barcode's digits (or capital letters) from the given moment, 10 ms
    // apart, then its suffix; returns the moment after the last key.
    int64_t Scan(int64_t ms, const std::string& barcode, const std::vector<Key>& suffix) {
        for (char c : barcode) {
            const int key = c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A') : Qt::Key_0 + (c - '0');
            At(ms, {static_cast<Qt::Key>(key), QString(QChar(c))});
            ms += 10;
        }
        for (const Key& key : suffix) {
            At(ms, key);
            ms += 10;
        }
        return ms;
    }
    // Waits until every key has been sent and handled and the last sound has ended.
    void WaitUntilIdle(size_t verdictCount, int timeoutMs = 20000) {
        QTRY_VERIFY_WITH_TIMEOUT(keysSent_ == keysDue_ && sounds.size() >= verdictCount && !form->CheckRunning(),
                                 timeoutMs);
        QTest::qWait(50);
    }
    // The barcodes looked up, in order.
    static std::vector<std::string> LookedUp() {
        std::vector<std::string> barcodes;
        const std::string mark = "WHERE ITEM_BARCODE = '";
        for (const std::string& statement : Statements()) {
            const size_t at = statement.find(mark);
            if (at == std::string::npos) continue;
            const size_t begin = at + mark.size();
            barcodes.push_back(statement.substr(begin, statement.find('\'', begin) - begin));
        }
        return barcodes;
    }

    std::deque<Key> waitingKeys_;
    int keysDue_ = 0;
    int keysSent_ = 0;
};

// Scans that follow each other while the database answers and the sound plays
// are checked one after another, each once and whole, and the last colour and
// sound on screen are the last scan's, whatever the scanner's suffix.
TEST_F(Desk, EachScanGetsItsOwnVerdictInOrder) {
    struct Case {
        std::string what;
        std::vector<std::string> barcodes;
        std::vector<Key> suffix;
        int64_t gap;  // from one scan's last key to the next scan's first
    };
    std::vector<Key> heldEnter{kCr};
    for (int i = 0; i < 30; ++i) heldEnter.push_back({Qt::Key_Return, "\r", Qt::NoModifier, true});
    const Case cases[] = {
        {"CR, 20 ms apart", {kGreen, kCarrel, kGreen}, {kCr}, 20},
        {"a burst that ends on the carrel item", {kGreen, kGreen, kCarrel}, {kCr}, 20},
        {"CR, 400 ms apart", {kGreen, kCarrel, kGreen}, {kCr}, 400},
        {"CR LF", {kGreen, kCarrel, kGreen}, {kCr, kCr}, 20},
        {"CR Tab", {kGreen, kCarrel, kGreen}, {kCr, kTab}, 20},
        {"Tab CR", {kGreen, kCarrel, kGreen}, {kTab, kCr}, 20},
        {"CR and keypad Enter", {kGreen, kCarrel, kGreen}, {kCr, kKeypadEnter}, 20},
        {"a held Enter", {kGreen, kCarrel, kGreen}, heldEnter, 20},
        {"a click on Check", {kGreen, kCarrel, kGreen}, {kClick}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Statements().clear();
        sounds.clear();
        verdicts.clear();
        std::vector<std::string> expectedVerdicts, expectedSounds;
        int64_t ms = clock.elapsed() + 20;
        for (const std::string& barcode : c.barcodes) {
            ms = Scan(ms, barcode, c.suffix) + c.gap;
            expectedVerdicts.push_back(barcode == kGreen ? kOkText : kCarrelText);
            expectedSounds.push_back(barcode == kGreen ? "good.wav" : "bad.wav");
        }
        WaitUntilIdle(c.barcodes.size());
        EXPECT_EQ(LookedUp(), c.barcodes);
        EXPECT_EQ(verdicts, expectedVerdicts);
        EXPECT_EQ(sounds, expectedSounds);
        EXPECT_EQ(box->text().toStdString(), expectedVerdicts.back());
        EXPECT_EQ(box->selectedText(), box->text());
        EXPECT_EQ(PanelColor(), c.barcodes.back() == kGreen ? QColor(0, 255, 0) : QColor(255, 0, 0));
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(ended);
    }
}

// Thousands of Enters queued behind a check cost nothing, and the desk answers
// the next scan at once.
TEST_F(Desk, FiveThousandQueuedEntersEndNothing) {
    int64_t ms = Scan(clock.elapsed() + 20, kGreen, {kCr});
    for (int i = 0; i < 5000; ++i) At(ms, kCr);
    Scan(ms + 20, kCarrel, {kCr});
    WaitUntilIdle(2, 60000);
    EXPECT_FALSE(ended);
    EXPECT_EQ(LookedUp(), (std::vector<std::string>{kGreen, kCarrel}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"good.wav", "bad.wav"}));
    EXPECT_EQ(box->text().toStdString(), kCarrelText);
}

// A scan of 100,000 keys gives its red verdict, and the window answers within
// a second of the last key; then the desk is as before. The keys go straight
// to the widget that has the focus (a whole window's repaint after every key
// would only measure the painting).
TEST_F(Desk, AScanOfAnyLengthGetsItsVerdictAtOnce) {
    auto press = [](Qt::Key key, const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(focus, &up);
    };
    const int keys = 100000, block = 1000;
    // However long the scan, a key costs the window far less than a scanner's
    // 10 ms: the window's own time (its thread's processor time), so that a
    // busy machine does not count.
    auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    int64_t blockStart = threadMs();
    for (int i = 0; i < keys; ++i) {
        const char digit = kGreen[static_cast<size_t>(i) % kGreen.size()];
        press(static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')), QString(QChar(digit)));
        if ((i + 1) % block == 0) {
            const int64_t ms = threadMs() - blockStart;
            blockStart += ms;
            if (ms >= 2 * block) {
                ADD_FAILURE() << "keys " << i + 1 - block << " to " << i << " took " << ms << " ms";
                return;
            }
        }
    }
    // The Enter's check and verdict, done before the press returns, in the
    // window's own time too: the database's answers and the sound wait, and
    // count nothing.
    const int64_t beforeEnter = threadMs();
    press(Qt::Key_Return, "\r");
    EXPECT_LT(threadMs() - beforeEnter, 1000);
    ASSERT_EQ(verdictShownAt.size(), 1u);
    EXPECT_EQ(PanelColor(), QColor(255, 0, 0));
    EXPECT_EQ(sounds, std::vector<std::string>{"bad.wav"});
    EXPECT_EQ(LookedUp().size(), 1u);
    Statements().clear();
    sounds.clear();
    Scan(clock.elapsed() + 20, kGreen, {kCr});
    WaitUntilIdle(1);
    EXPECT_EQ(LookedUp(), std::vector<std::string>{kGreen});
    EXPECT_EQ(box->text().toStdString(), kOkText);
}

const std::string kNoAnswerText = "Check failed: library database did not answer";
const QColor kGreenColor(0, 255, 0);
const QColor kRedColor(255, 0, 0);

// A green item, then a carrel item scanned during the green verdict's sound,
// whose first statement takes 2 s: from the moment the carrel's check asks
// the database the screen shows the neutral panel, and no green is painted
// until its red verdict.
TEST_F(Desk, NoGreenIsOnScreenWhileTheNextItemIsChecked) {
    PaintLog log(frame2, clock);
    Shown onScreen = Shown::Other;
    QString boxWhileSlow;
    size_t paintsBefore = 0;
    Trouble().slowAt = "'" + kCarrel + "'";
    Trouble().slowMs = 2000;
    Trouble().whileSlow = [&] {
        onScreen = OnScreen();
        boxWhileSlow = box->text();
        paintsBefore = log.paints.size();
    };
    const int64_t ms = Scan(clock.elapsed() + 20, kGreen, {kCr});
    Scan(ms + 20, kCarrel, {kCr});
    WaitUntilIdle(2, 30000);
    ASSERT_EQ(LookedUp(), (std::vector<std::string>{kGreen, kCarrel}));
    EXPECT_EQ(verdicts, (std::vector<std::string>{kOkText, kCarrelText}));
    // While the carrel's look-up waits on the database: the neutral panel on
    // screen, the barcode in the box.
    EXPECT_EQ(onScreen, Shown::Neutral);
    EXPECT_EQ(boxWhileSlow.toStdString(), kCarrel);
    // The green was painted, then the neutral panel before the statement, and
    // after it nothing green, up to the red verdict.
    ASSERT_GT(paintsBefore, 0u);
    EXPECT_TRUE(std::any_of(log.paints.begin(), log.paints.begin() + static_cast<std::ptrdiff_t>(paintsBefore),
                            [](const PaintLog::Paint& paint) { return paint.color == kGreenColor; }));
    EXPECT_EQ(log.paints[paintsBefore - 1].color, TrestleWindow::ToQColor(TrestleColor::ButtonFace));
    for (size_t i = paintsBefore; i < log.paints.size(); ++i)
        EXPECT_NE(log.paints[i].color, kGreenColor) << "paint " << i << " at " << log.paints[i].ms << " ms";
    EXPECT_EQ(log.paints.back().color, kRedColor);
    EXPECT_EQ(OnScreen(), Shown::Red);
}

// A look-up that takes longer than the display time: its verdict stays on
// screen the whole display time from when it was painted.
TEST_F(Desk, AVerdictAfterALongLookUpStaysItsWholeDisplayTime) {
    form->MyCode.SecondsBeforeReset = 2;
    PaintLog log(frame2, clock);
    Trouble().slowAt = "'" + kCarrel + "'";
    Trouble().slowMs = 3000;
    Scan(clock.elapsed() + 20, kCarrel, {kCr});
    WaitUntilIdle(1, 30000);
    EXPECT_EQ(verdicts, std::vector<std::string>{kCarrelText});
    // Until the reset has cleared the window.
    QTRY_VERIFY_WITH_TIMEOUT(box->text().isEmpty(), 10000);
    const auto shown = std::find_if(log.paints.begin(), log.paints.end(),
                                    [](const PaintLog::Paint& paint) { return paint.color == kRedColor; });
    ASSERT_NE(shown, log.paints.end());
    const auto cleared = std::find_if(shown, log.paints.end(),
                                      [](const PaintLog::Paint& paint) { return paint.color != kRedColor; });
    ASSERT_NE(cleared, log.paints.end());
    EXPECT_GE(cleared->ms - shown->ms, 2000);
    EXPECT_EQ(OnScreen(), Shown::Neutral);
}

// The link to the database lost between the item look-up and the circulation
// query: a red verdict of its own with the Bad sound, no message box, the
// window stays, and the next scan connects anew and gets its own verdict.
TEST_F(Desk, ALostLinkIsARedVerdictAndTheNextScanConnectsAnew) {
    std::vector<QString> boxes;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            boxes.push_back(modal->windowTitle());
            modal->close();
        }
    });
    watcher.start(50);
    Scan(clock.elapsed() + 20, kGreen, {kCr});
    WaitUntilIdle(1);
    Trouble().loseLinkAt = "CIRC_TRANSACTIONS";
    Scan(clock.elapsed() + 20, kCarrel, {kCr});
    WaitUntilIdle(2);
    EXPECT_EQ(PanelColor(), kRedColor);
    EXPECT_EQ(box->text().toStdString(), kNoAnswerText);
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_EQ(Trouble().lostLinks.size(), 1u);
    Scan(clock.elapsed() + 20, kGreen, {kCr});
    WaitUntilIdle(3);
    EXPECT_EQ(verdicts, (std::vector<std::string>{kOkText, kNoAnswerText, kOkText}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"good.wav", "bad.wav", "good.wav"}));
    EXPECT_EQ(PanelColor(), kGreenColor);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(window->isVisible());
}

// The reader's settings file changed while the desk runs so that no reader
// can be made (a Boolean the reader cannot read, an emptied data source),
// then a lost link: each later scan is red and names the database or its
// settings, looks nothing up and tries again at the next; once the file is
// mended the next scan connects anew and is right.
TEST_F(Desk, AReaderThatCannotBeMadeAfterALostLinkIsNamedUntilTheSettingsAreMended) {
    const std::string notUsable = "Check failed: library database or its settings not usable";
    for (const std::string broken : {"[General]\nDebuggingOn=yes\n", "[General]\nVersion=1.0.0\n[Login]\nDSN=\n"}) {
        SCOPED_TRACE(broken);
        verdicts.clear();
        sounds.clear();
        Statements().clear();
        Scan(clock.elapsed() + 20, kGreen, {kCr});
        WaitUntilIdle(1);
        testsupport::WriteFile(settings.File("VGERREAD.INI"), broken);
        Trouble().loseLinkAt = "CIRC_TRANSACTIONS";
        Scan(clock.elapsed() + 20, kCarrel, {kCr});
        WaitUntilIdle(2);
        Scan(clock.elapsed() + 20, kGreen, {kCr});
        WaitUntilIdle(3);
        Scan(clock.elapsed() + 20, kCarrel, {kCr});
        WaitUntilIdle(4);
        EXPECT_EQ(PanelColor(), kRedColor);
        std::filesystem::remove(settings.File("VGERREAD.INI"));
        Scan(clock.elapsed() + 20, kGreen, {kCr});
        WaitUntilIdle(5);
        EXPECT_EQ(verdicts, (std::vector<std::string>{kOkText, kNoAnswerText, notUsable, notUsable, kOkText}));
        EXPECT_EQ(LookedUp(), (std::vector<std::string>{kGreen, kCarrel, kGreen}));
        EXPECT_EQ(PanelColor(), kGreenColor);
    }
    EXPECT_FALSE(ended);
}

// After a lost link the next scan makes a reader afresh. With its debug file,
// or its trace file, a named pipe that nothing reads, that scan gets its
// verdict all the same, at once, and the pipe stays as it was.
TEST_F(Desk, ANamedPipeForADebugOrTraceFileHoldsNoScan) {
    // Should the window wait for a reader of a pipe, one comes after 10 s and
    // reads it to the end of the test, so that the test ends.
    std::atomic<bool> testOver{false};
    std::vector<std::thread> readers;
    int round = 0;
    for (const bool debugFileIsThePipe : {true, false}) {
        SCOPED_TRACE(debugFileIsThePipe);
        const std::string folder = settings.File("debug" + std::to_string(++round));
        std::filesystem::create_directory(folder);
        const std::string debugFile = folder + "/VrDebug.txt";
        const std::string pipe = debugFileIsThePipe ? debugFile : debugFile + "file2.txt";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        verdicts.clear();
        sounds.clear();
        testsupport::WriteFile(settings.File("VGERREAD.INI"),
                               "[General]\nDebuggingOn=True\nDebuggingFile=" + debugFile + "\n");
        Trouble().loseLinkAt = "CIRC_TRANSACTIONS";
        Scan(clock.elapsed() + 20, kCarrel, {kCr});
        WaitUntilIdle(1);
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto released = std::make_shared<std::atomic<bool>>(false);
        readers.emplace_back([pipe, answered, released, &testOver] {
            for (int i = 0; i < 1000 && !*answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (*answered) return;
            *released = true;
            const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            char buffer[4096];
            while (!testOver) {
                while (::read(readEnd, buffer, sizeof buffer) > 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::close(readEnd);
        });
        Scan(clock.elapsed() + 20, kGreen, {kCr});
        WaitUntilIdle(2);
        *answered = true;
        EXPECT_FALSE(*released);
        EXPECT_EQ(verdicts, (std::vector<std::string>{kNoAnswerText, kOkText}));
        EXPECT_EQ(PanelColor(), kGreenColor);
        struct stat after {};
        EXPECT_EQ(::lstat(pipe.c_str(), &after), 0);
        EXPECT_TRUE(S_ISFIFO(after.st_mode));
        std::filesystem::remove(settings.File("VGERREAD.INI"));
    }
    EXPECT_FALSE(ended);
    // The readers that write to the pipes end before the pipes' readers do.
    form.reset();
    window.reset();
    testOver = true;
    for (std::thread& reader : readers) reader.join();
}

// The desk with every verdict text its default.
class DeskWithDefaultTexts : public Desk {
protected:
    std::string TextSettings() const override { return ""; }

    // The text in the box from its first character, as far as the box shows
    // it: the characters between the box's painted left and right edges.
    std::string Seen() const {
        box->grab();  // painted as on screen: the box settles where its text begins
        const QRect inside = box->contentsRect();
        const int first = box->cursorPositionAt(QPoint(inside.left() + 1, inside.center().y()));
        const int last = box->cursorPositionAt(QPoint(inside.right() - 1, inside.center().y()));
        return box->text().mid(first, last - first).toStdString();
    }
};

// Every verdict, with its default text, is seen from its first word in the
// window at its default size, the whole text still in the box and selected,
// so that the next scan replaces it.
TEST_F(DeskWithDefaultTexts, EveryVerdictIsSeenFromItsFirstWord) {
    const std::string notUsable = "Check failed: library database or its settings not usable";
    const struct {
        std::string barcode;
        std::string text;
        std::function<void()> before;
    } cases[] = {
        {kGreen, kOkText, {}},
        {kCarrel, kCarrelText, {}},
        {"31234000000032", "Item not checked out", {}},
        {"39999999999996", "Barcode not in Voyager", {}},
        {"3123400000A017", "Item barcode not acceptable", {}},
        {"", "No barcode supplied", {}},  // the verdict shown deleted, then Enter
        {kCarrel, kNoAnswerText, [] { Trouble().loseLinkAt = "CIRC_TRANSACTIONS"; }},
        // A settings file from which no reader can be made, for the reader made afresh after the lost link.
        {kGreen, notUsable,
         [this] { testsupport::WriteFile(settings.File("VGERREAD.INI"), "[General]\nDebuggingOn=yes\n"); }},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.before) c.before();
        std::vector<Key> suffix{kCr};
        if (c.barcode.empty()) suffix.insert(suffix.begin(), Key{Qt::Key_Backspace, ""});
        Scan(clock.elapsed() + 20, c.barcode, suffix);
        WaitUntilIdle(++count);
        ASSERT_EQ(box->text().toStdString(), c.text);
        EXPECT_EQ(box->selectedText(), box->text());
        const std::string seen = Seen();
        const std::string firstWord = c.text.substr(0, c.text.find(' '));
        EXPECT_EQ(seen.substr(0, firstWord.size()), firstWord) << "the box shows \"" << seen << "\"";
    }
}

// A click in the box on a shown verdict (and the caret moved off it), then a
// scan: the scan replaces the whole verdict and gets its own verdict.
TEST_F(Desk, AClickInTheBoxNeverJoinsTheVerdictToAScan) {
    struct Case {
        std::string what;
        std::vector<Qt::Key> keys;  // after the click
    };
    const Case cases[] = {{"a click", {}}, {"a click and Home", {Qt::Key_Home}}, {"a click and End", {Qt::Key_End}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sounds.clear();
        verdicts.clear();
        Scan(clock.elapsed() + 20, kCarrel, {kCr});
        WaitUntilIdle(1);
        ASSERT_EQ(box->text().toStdString(), kCarrelText);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          box->mapTo(window.get(), QPoint(box->width() / 3, box->height() / 2)));
        for (Qt::Key key : c.keys) QTest::keyClick(box, key);
        ASSERT_FALSE(box->hasSelectedText());
        Scan(clock.elapsed() + 20, kGreen, {kCr});
        WaitUntilIdle(2);
        EXPECT_EQ(verdicts, (std::vector<std::string>{kCarrelText, kOkText}));
        EXPECT_EQ(PanelColor(), kGreenColor);
    }
}

}  // namespace
