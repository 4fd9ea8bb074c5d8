#include "Unit4.h"

#include "ui/rubber_band.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <utility>

TForm4* Form4 = nullptr;

namespace {

// The picture of a 24-bit bitmap, in the form the band is drawn into.
QImage PictureOf(const TBitmap& grab) {
    QImage picture(grab.Width(), grab.Height(), QImage::Format_RGB32);
    for (std::int32_t y = 0; y < grab.Height(); ++y) {
        const std::uint8_t* bgr = grab.ScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (std::int32_t x = 0; x < grab.Width(); ++x, bgr += 3) row[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
    return picture;
}

}  // namespace

TBitmap GrabPrimaryScreen(const IScreenPicture& picture) {
    const ScreenSize size = picture.PrimarySize();
    TBitmap grab;
    grab.SetPixelFormat(TPixelFormat::Bits24);
    grab.SetWidth(size.width);
    grab.SetHeight(size.height);
    picture.CopyRect({0, 0, size.width, size.height}, grab);
    return grab;
}

TPickImage::TPickImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void TPickImage::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

// The picture is shown one picture pixel to one device pixel, so on a scaled display it
// covers its size divided by the scale in the widget's own units.
QSizeF TPickImage::PictureSize() const { return QSizeF(picture_.size()) / devicePixelRatioF(); }

QPointF TPickImage::PictureOrigin() const {
    const QSizeF free = QSizeF(size()) - PictureSize();
    return {free.width() / 2, free.height() / 2};
}

void TPickImage::PictureChanged(const QRegion& pixels) {
    const qreal scale = devicePixelRatioF();
    const QPointF origin = PictureOrigin();
    QRegion widgetArea;
    for (const QRect& r : pixels) {
        const QRectF shown(origin + QPointF(r.topLeft()) / scale, QSizeF(r.size()) / scale);
        widgetArea += shown.toAlignedRect();
    }
    update(widgetArea);
}

void TPickImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), palette().window());
    picture_.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(PictureOrigin(), picture_);
}

void TPickImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clickPending_ = true;
}

void TPickImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !clickPending_) return;
    clickPending_ = false;
    if (OnClick) OnClick();
}

void TPickImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The double click stands for the second press: its release makes no click of its own.
    clickPending_ = false;
    if (OnDblClick) OnDblClick();
}

void TPickImage::mouseMoveEvent(QMouseEvent*) {
    if (OnMouseMove) OnMouseMove();
}

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    Form4 = this;
    setObjectName("Form4");
    setWindowTitle("Selecione a área da tela");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::StrongFocus);

    Image1 = new TPickImage(this);
    Image1->setObjectName("Image1");
    Image1->setToolTip("Selecione a área com 2 cliques");
    Image1->OnClick = [this] { Image1Click(); };
    Image1->OnDblClick = [this] { Image1DblClick(); };
    Image1->OnMouseMove = [this] { Image1MouseMove(); };

    Button1 = new QPushButton("&Confirma/Cancela", this);
    Button1->setObjectName("Button1");
    Button1->setVisible(false);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    FormCreate();
}

TForm4::~TForm4() {
    if (Form4 == this) Form4 = nullptr;
}

void TForm4::PreparePick(IScreenSource& screen, const TBitmap& grab, const QScreen* onScreen) {
    screen_ = &screen;
    if (onScreen) setGeometry(onScreen->geometry());
    setWindowState(Qt::WindowFullScreen);
    Image1->SetPicture(PictureOf(grab));
}

void TForm4::FormCreate() {
    CanFinish = false;
    ClickCount = 0;
    PickedArea = {};
    BandVisible = false;
}

void TForm4::FormShow() {
    raise();
    activateWindow();
    setFocus();
}

void TForm4::FormPaint() {
    if (!hasFocus()) setFocus();
}

bool TForm4::FormCloseQuery() { return CanFinish; }

TPoint TForm4::PointerPosition() {
    if (screen_)
        if (const std::optional<TPoint> pointer = screen_->PointerPosition()) return *pointer;
    // A desktop that does not tell where the pointer is still tells this window, which
    // covers the primary screen: its own position in device pixels.
    const QPoint local = mapFromGlobal(QCursor::pos()) * devicePixelRatio();
    return {local.x(), local.y()};
}

void TForm4::Image1Click() {
    const TPoint pointer = PointerPosition();
    const auto x = std::uint16_t(pointer.x), y = std::uint16_t(pointer.y);
    if (ClickCount == 0) {
        ClickCount = 1;
        PickedArea.Left = x;
        PickedArea.Top = y;
        return;
    }
    ClickCount = 2;
    PickedArea.Right = x;
    PickedArea.Bottom = y;
    if (PickedArea.Right < PickedArea.Left) std::swap(PickedArea.Left, PickedArea.Right);
    if (PickedArea.Bottom < PickedArea.Top) std::swap(PickedArea.Top, PickedArea.Bottom);
    Button1Click();
}

void TForm4::Image1DblClick() { Image1Click(); }

void TForm4::Image1MouseMove() {
    if (ClickCount == 0) return;
    if (BandVisible) DrawBand();  // takes the last band away
    BandVisible = true;
    BandCorner = PointerPosition();
    DrawBand();
}

void TForm4::DrawBand() {
    const QRegion changed = InvertBand(Image1->Picture(), {PickedArea.Left, PickedArea.Top}, BandCorner);
    Image1->PictureChanged(changed);
}

void TForm4::Button1Click() {
    CanFinish = true;
    close();
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm4::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Image1->setGeometry(rect());
}

void TForm4::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

void TForm4::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm4::done(int result) {
    if (FormCloseQuery()) QDialog::done(result);
}
