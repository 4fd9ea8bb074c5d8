// The spin edits of the settings window: range, steps without wrapping, typing rules and the
// value read from the text.
#include "ui/spin_edit.h"

#include <QFocusEvent>
#include <QLocale>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives TSpinEdit without showing it: a test builds a field with Make, acts on it by a call or a
// synthetic event, then checks the text, the Value or the number of beeps. SetText keeps the text
// as given, so a field can hold 75 minutes; SetValue, a step and the loss of focus are what bring
// it into range. The fixture's Brazilian locale makes the comma the decimal separator, which the
// typing rules depend on.
const TSpinEdit::Settings kHour{0, 23, 1, 2, false};
// In order: lowest value, highest value, step, longest text, and whether typing is accepted.
const TSpinEdit::Settings kMinute{0, 59, 5, 2, true};
const TSpinEdit::Settings kInterval{0, 999999, 100, 6, true};

class SpinEditTest : public ::testing::Test {
protected:
    // The default locale belongs to the whole process, so TearDown puts the C locale back for the
    // tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::unique_ptr<TSpinEdit> Make(const TSpinEdit::Settings& settings, const QString& text) {
        auto spin = std::make_unique<TSpinEdit>(settings, nullptr);
        spin->resize(88, 23);
        // The callback points into the fixture, so the spin edit must not outlive the test.
        spin->Beep = [this] { ++beeps; };
        spin->SetText(text);
        return spin;
    }

    static void Leave(TSpinEdit& spin) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&spin, &out);
    }

    int beeps = 0;
};

struct ValueCase {
    const char* what;
    TSpinEdit::Settings settings;
    QString start;
    std::function<void(TSpinEdit&)> act;
    QString text;
};

TEST_F(SpinEditTest, SettingAndSteppingStayInRangeWithoutWrapping) {
    // A step that would pass a limit stops on it: 55 + 5 is 60 and becomes 59, 4 - 5 is -1 and
    // becomes 0. Three Up presses from 21 give 22, 23 and 23.
    const ValueCase cases[] = {
        {"set above the hour range", kHour, "0", [](TSpinEdit& s) { s.SetValue(24); }, "23"},
        {"set below the range", kHour, "5", [](TSpinEdit& s) { s.SetValue(-3); }, "0"},
        {"set 75 minutes", kMinute, "0", [](TSpinEdit& s) { s.SetValue(75); }, "59"},
        {"set above the interval range", kInterval, "0", [](TSpinEdit& s) { s.SetValue(1000000); }, "999999"},
        {"23 + 1 stays 23", kHour, "23", [](TSpinEdit& s) { s.stepBy(1); }, "23"},
        {"0 - 1 stays 0", kHour, "0", [](TSpinEdit& s) { s.stepBy(-1); }, "0"},
        {"55 + 5 gives 59", kMinute, "55", [](TSpinEdit& s) { s.stepBy(1); }, "59"},
        {"4 - 5 gives 0", kMinute, "4", [](TSpinEdit& s) { s.stepBy(-1); }, "0"},
        {"interval steps by 100", kInterval, "250", [](TSpinEdit& s) { s.stepBy(1); }, "350"},
        {"a step from an empty field starts at 0", kMinute, "", [](TSpinEdit& s) { s.stepBy(1); }, "5"},
        {"up key steps", kHour, "21", [](TSpinEdit& s) { QTest::keyClick(&s, Qt::Key_Up); QTest::keyClick(&s, Qt::Key_Up); QTest::keyClick(&s, Qt::Key_Up); }, "23"},
        {"down key steps", kMinute, "7", [](TSpinEdit& s) { QTest::keyClick(&s, Qt::Key_Down); QTest::keyClick(&s, Qt::Key_Down); }, "0"},
        {"leaving brings 75 to 59", kMinute, "75", [](TSpinEdit& s) { Leave(s); }, "59"},
        {"leaving brings -5 to 0", kInterval, "-5", [](TSpinEdit& s) { Leave(s); }, "0"},
        {"leaving keeps an empty field", kInterval, "", [](TSpinEdit& s) { Leave(s); }, ""},
    };
    for (const ValueCase& c : cases) {
        auto spin = Make(c.settings, c.start);
        c.act(*spin);
        EXPECT_EQ(spin->text(), c.text) << c.what;
    }
}

TEST_F(SpinEditTest, ArrowButtonsStep) {
    auto spin = Make(kHour, "22");
    // The style decides where the arrows lie, so it is asked for their rectangles, with an option
    // that takes its size from the widget.
    QStyleOptionSpinBox option;
    option.initFrom(spin.get());
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QPoint up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin.get()).center();
    const QPoint down =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin.get()).center();
    QTest::mouseClick(spin.get(), Qt::LeftButton, {}, up);
    QTest::mouseClick(spin.get(), Qt::LeftButton, {}, up);
    EXPECT_EQ(spin->text(), "23");
    QTest::mouseClick(spin.get(), Qt::LeftButton, {}, down);
    EXPECT_EQ(spin->text(), "22");
}

// Value does not apply the range, as -5 shows against a lowest value of 0. Text that is no whole
// number reads as 0, not as its leading digits: "1,5" gives 0 and not 1.
TEST_F(SpinEditTest, ValueIsTheTextReadAsAWholeNumber) {
    const struct {
        QString text;
        int value;
    } cases[] = {{"75", 75}, {"", 0}, {"+5", 5}, {"-5", -5}, {"1,5", 0}, {"-", 0}, {"abc", 0}};
    for (const auto& c : cases) EXPECT_EQ(Make(kInterval, c.text)->Value(), c.value) << c.text.toStdString();
}

struct TypingCase {
    const char* what;
    TSpinEdit::Settings settings;
    QString start;
    QString typed;
    QString text;
    int beeps;
};

TEST_F(SpinEditTest, TypingAcceptsDigitsSignsAndTheDecimalSeparatorOnly) {
    // Characters are judged one by one, so "+1,5-" is accepted though it is no number. A refused
    // character beeps, but reaching the longest text does not: "12345678" silently stops at
    // "123456".
    const TypingCase cases[] = {
        {"digits", kMinute, "", "75", "75", 0},
        {"signs and separator", kInterval, "", "+1,5-", "+1,5-", 0},
        {"letters refused", kMinute, "1", "a", "1", 1},
        {"the other separator refused", kInterval, "1", ".", "1", 1},
        {"space refused", kInterval, "1", " ", "1", 1},
        {"longest text", kInterval, "", "12345678", "123456", 0},
        {"hour field takes no typing", kHour, "5", "7", "5", 1},
    };
    for (const TypingCase& c : cases) {
        // One fixture serves the whole table, so the count starts again for each row.
        beeps = 0;
        auto spin = Make(c.settings, c.start);
        QTest::keyClicks(spin.get(), c.typed);
        EXPECT_EQ(spin->text(), c.text) << c.what;
        EXPECT_EQ(beeps, c.beeps) << c.what;
    }
}

TEST_F(SpinEditTest, EditingKeysWorkAndEnterIsRefused) {
    auto minute = Make(kMinute, "45");
    QTest::keyClick(minute.get(), Qt::Key_Backspace);
    EXPECT_EQ(minute->text(), "4");
    EXPECT_EQ(beeps, 0);
    QTest::keyClick(minute.get(), Qt::Key_Return);
    EXPECT_EQ(beeps, 1);

    auto hour = Make(kHour, "12");
    QTest::keyClick(hour.get(), Qt::Key_Backspace);
    EXPECT_EQ(hour->text(), "12");
    // The count goes on from the 1 left by Enter, so the refused Backspace added one.
    EXPECT_EQ(beeps, 2);
}

}  // namespace
