// The about window: its controls, the two labels that open the e-mail program and the web
// browser, the help box and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/button_panel.h"
#include "ui/cool_form.h"
#include "forms/Unit2.h"

namespace {

class AboutWindow : public testing::Test {
protected:
    void SetUp() override {
        form.SetUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QLabel* Label(const char* name) { return form.findChild<QLabel*>(name); }

    TForm2 form;
    std::vector<QUrl> opened;
};

TEST_F(AboutWindow, IsABorderlessSkinnedWindowAtItsPlace) {
    EXPECT_EQ(form.size(), QSize(311, 267));
    EXPECT_EQ(form.pos(), QPoint(215, 121));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.font().families().value(0), "Arial");
    ASSERT_NE(form.CoolForm1, nullptr);
    EXPECT_TRUE(form.mask().contains(QRect(258, 14, 23, 25)));
}

TEST_F(AboutWindow, LabelsShowTheirTextsAtTheirPlaces) {
    struct Expected {
        const char* name;
        QString text;
        QRect place;  // an empty size: sized to the text
        bool msSansSerifBold;
        bool centred;
    };
    using namespace DeveloperContact;
    const Expected labels[] = {
        {"Label1", "Orvik Pictavan", {8, 64, 281, 13}, true, true},
        {"Label2", "versão 1.1", {8, 80, 281, 13}, false, true},
        {"Label3", "Desenvolvido por:", {16, 104, 0, 0}, true, false},
        {"Label4", Name, {8, 120, 281, 13}, false, true},
        {"Label5", "Contato:", {16, 144, 0, 0}, true, false},
        {"Label6", QString("Pelo ICQ # ") + InstantMessenger, {8, 160, 281, 13}, false, true},
        {"Label7", QString("Ou pelo e-mail ") + EMail, {8, 176, 281, 13}, true, true},
        {"Label8", WebAddress, {8, 200, 281, 13}, true, true},
    };
    for (const Expected& e : labels) {
        SCOPED_TRACE(e.name);
        QLabel* label = Label(e.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), e.text);
        EXPECT_EQ(label->pos(), e.place.topLeft());
        if (!e.place.isEmpty()) {
            EXPECT_EQ(label->size(), e.place.size());
        } else {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(e.text)) << "text clipped";
        }
        EXPECT_EQ(label->font().bold(), e.msSansSerifBold);
        EXPECT_EQ(label->font().families().value(0), e.msSansSerifBold ? "MS Sans Serif" : "Arial");
        EXPECT_EQ(bool(label->alignment() & Qt::AlignHCenter), e.centred);
        EXPECT_FALSE(label->autoFillBackground()) << "the skin shows through";
        const bool link = e.name == std::string("Label7") || e.name == std::string("Label8");
        EXPECT_EQ(label->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    EXPECT_EQ(Label("Label7")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(Label("Label8")->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The longest line must fit its centred label.
    EXPECT_LE(Label("Label7")->fontMetrics().horizontalAdvance(Label("Label7")->text()), 281);
}

TEST_F(AboutWindow, ButtonsShowTheirTextsAtTheirPlaces) {
    auto* panel = form.findChild<TButtonPanel*>("Panel6");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "X");
    EXPECT_EQ(panel->geometry(), QRect(258, 14, 23, 25));
    EXPECT_TRUE(panel->font().bold());
    EXPECT_EQ(panel->font().pixelSize(), 13);
    auto* button = form.findChild<QPushButton*>("Button1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "&Ajuda!");
    EXPECT_EQ(button->geometry(), QRect(112, 224, 75, 25));
}

// The e-mail and web labels open what they show; no other label opens anything.
TEST_F(AboutWindow, OnlyTheEMailAndWebLabelsOpenTheirAddresses) {
    const QString mailShown = Label("Label7")->text().mid(QString("Ou pelo e-mail ").size());
    const QString webShown = Label("Label8")->text();
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"}) {
        SCOPED_TRACE(name);
        opened.clear();
        QTest::mouseClick(Label(name), Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
        if (name == std::string("Label7")) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toString(), "mailto:" + mailShown);
            EXPECT_EQ(opened[0].scheme(), "mailto");
        } else if (name == std::string("Label8")) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toString(), webShown);
            EXPECT_TRUE(opened[0].isValid());
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
    opened.clear();
    QTest::mouseClick(Label("Label8"), Qt::RightButton, Qt::NoModifier, QPoint(3, 5));
    EXPECT_TRUE(opened.empty()) << "a right click opens nothing";
}

TEST(HelpText, IsTwentyFourLinesJoinedByCarriageReturns) {
    const QString text = QString::fromUtf8(HelpText);
    EXPECT_FALSE(text.contains('\n'));
    const QStringList lines = text.split('\r');
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines[0], "A Utilização do programa é simples.");
    EXPECT_EQ(lines[1], "Selecione o tipo de arquivo na seção \"FORMATO\"");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[19], "ícone de uma máquina fotografica perto do ");
    EXPECT_EQ(lines[23], "vezes você quiser! :)");
    for (int i = 0; i < lines.size(); ++i) {
        if (i != 4) {
            EXPECT_FALSE(lines[i].isEmpty()) << "line " << i + 1;
        }
        if (i != 19) {
            EXPECT_FALSE(lines[i].endsWith(' ')) << "line " << i + 1;
        }
    }
}

// The box must be answered while exec() runs its own loop; this finds it from a timer.
QMessageBox* OpenMessageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

TEST_F(AboutWindow, HelpButtonShowsTheHelpLinesInAPlainBox) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = OpenMessageBox();
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Orvik Pictavan");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), QString::fromUtf8(HelpText).replace('\r', '\n'));
        EXPECT_EQ(box->text().split('\n').size(), 24);
        EXPECT_EQ(box->parentWidget(), &form) << "modal above the about window";
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(OpenMessageBox(), nullptr);
    EXPECT_TRUE(form.isVisible()) << "closing the help leaves the about window open";
}

TEST(AboutWindowModal, XPanelEndsTheModalDisplayAndHidesTheWindow) {
    TForm2 form;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(form.isVisible());
        QTest::mouseClick(form.findChild<TButtonPanel*>("Panel6"), Qt::LeftButton);
    });
    form.exec();
    EXPECT_FALSE(form.isVisible());
    // It can be shown again, as the main window's button does each time.
    QTimer::singleShot(0, [&] { form.Panel6Click(); });
    form.exec();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
