// Every window carries the title the desktop shows for it (a window without one is named
// after the program's file). Every text of the four windows fits its control, also on a
// scaled display: CTest runs this
// program once for each QT_SCALE_FACTOR, where the toolkit lays texts out in device pixels
// and their widths in the windows' own units differ a little from an unscaled display.
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

namespace {

// The text as drawn: "&&" shows one "&", a single "&" only underlines.
QString Shown(QString text) {
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

// The room a button leaves for its text.
int TextRoom(QAbstractButton* button) {
    QStyle* style = button->style();
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<QRadioButton*>(button))
        return button->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button);
    if (qobject_cast<QCheckBox*>(button))
        return button->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, &option, button) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, button);
    return button->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
}

void ExpectCaptionsFit(QWidget* window) {
    SCOPED_TRACE(window->objectName().toStdString());
    // Controls the user never sees (the pick's "&Confirma/Cancela", the main window's
    // "&Selecionar") are left out.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const QString text = Shown(button->text());
        if (text.isEmpty() || !button->isVisibleTo(window)) continue;
        const QFontMetrics metrics = button->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(text), TextRoom(button))
            << button->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        EXPECT_LE(metrics.height(), button->height()) << button->objectName().toStdString();
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || !label->isVisibleTo(window) || Qt::mightBeRichText(text)) continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        const QRect lines = metrics.boundingRect(QRect(0, 0, room.width(), 10000), flags, text);
        EXPECT_LE(lines.width(), room.width()) << label->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        // A single line fits when its glyphs do (a big digit needs no room for descenders).
        const int height = lines.height() > metrics.height() ? lines.height() : metrics.tightBoundingRect(text).height();
        EXPECT_LE(height, room.height()) << label->objectName().toStdString() << " \"" << text.toStdString() << "\"";
    }
}

class CaptionsFit : public MainWindowTest {};

TEST_F(CaptionsFit, InEveryWindow) {
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form2, Form3, Form4}) {
        ASSERT_NE(window, nullptr);
        window->ensurePolished();
        ExpectCaptionsFit(window);
    }
}

TEST_F(CaptionsFit, EveryWindowHasItsOwnTitle) {
    // The main window takes the application's title, as the start-up sets it.
    SetApplicationTitle("Orvik Pictavan");
    FreeForms();
    Create();
    const std::pair<QWidget*, QString> titles[] = {{Form1, "Orvik Pictavan"},
                                                   {Form2, "Orvik Pictavan v1.1"},
                                                   {Form3, "Configurações"},
                                                   {Form4, "Selecione a área da tela"}};
    for (const auto& [window, title] : titles) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), title) << window->objectName().toStdString();
    }
}

}  // namespace
