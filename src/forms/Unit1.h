// The main window: the format choice with the JPEG quality, the shot counter and the
// preview; the owner of the work objects of every shot, the tray icon and the hot key; the
// shot pipeline; the application's error handler and the full shutdown.
#pragma once

#include "core/geometry.h"
#include "imaging/picture_shrink.h"
#include "platform/print_key.h"
#include "platform/screen_source.h"
#include "platform/window_system.h"
#include "shot_files.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class FirstShotPreparation;
class QFrame;
class QTimer;
class TBitmap;
class TButtonPanel;
class TGIFImage;
class TJPEGImage;
enum class TPixelFormat;

enum class CaptureMode { Full, Window, Cut, Area };

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // What the window needs of the desktop.
    struct Services {
        IScreenSource* screen = nullptr;
        IHotKey* hotKey = nullptr;
        IWindowSystem* windows = nullptr;
        std::string settingsFolder;      // holds the settings file; ends in "/"
        std::string defaultDestination;  // shots go here while no folder is chosen; ends in "/"
        // Once the start is over, make what the first shot would otherwise make while the
        // user waits (PrepareFirstShot).
        bool prepareFirstShot = false;
    };

    explicit TForm1(const Services& services, QWidget* parent = nullptr);
    ~TForm1() override;

    // Handlers.
    void FormCreate();
    void RadioButton1Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton2Click();
    void TrackBar1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Panel5Click();
    void Panel6Click();
    void kjh1Click();
    void kjh2Click();
    void Cancelar1Click();
    void HotKeyMessage(int id);
    void TrayIconMessage(QSystemTrayIcon::ActivationReason reason);
    void ApplicationEvents1Exception(const std::exception& error);

    // The shot pipeline.
    // No shot and no area pick under way, and the program is not closing.
    bool CanTakeShot() const;
    void ChamaSalvaTela();
    // A shot asked for from outside the program (pictavan --shot): refused, as ChamaSalvaTela
    // would drop it, when a shot cannot be taken now; else the shot is taken next.
    bool AcceptShotRequest();
    // Asked by a refused second start: the main window is shown and raised, brought back
    // from the tray or the task bar if it waits there. Not while a shot hides it.
    void ComeForward();
    void SalvaTela();
    // While nobody waits: makes what the first shot would otherwise make (the work bitmap
    // of the chosen format, the colour table, the writers' first run). Nothing once a shot
    // was taken or while one is under way.
    void PrepareFirstShot();

    // The settings file.
    void LeINI();
    void GravaINI();

    std::optional<ShotFormat> SelectedFormat() const;
    std::optional<CaptureMode> SelectedCaptureMode() const;
    bool ShutdownStarted() const { return shutdownStarted_; }

    // State.
    std::uint16_t ShotCount = 0;
    bool InTray = false;
    bool StartInTrayPending = false;
    bool ShotReady = false;
    IScreenSource* DesktopCanvas = nullptr;
    std::unique_ptr<TBitmap> ShotBitmap;
    std::unique_ptr<TBitmap> GifSource;
    std::unique_ptr<TGIFImage> GifImage;
    std::unique_ptr<TJPEGImage> JpegImage;

    // Controls.
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label7 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image = nullptr;
    TButtonPanel* Panel5 = nullptr;
    TButtonPanel* Panel6 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* kjh1 = nullptr;
    QAction* kjh2 = nullptr;
    QAction* Cancelar1 = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;  // made once there is a tray (MakeTrayIcon)

    // The screen that shots and the area pick are of (IWindowSystem::PrimaryScreen).
    QScreen* PrimaryScreen() const {
        return services_.windows ? services_.windows->PrimaryScreen() : QGuiApplication::primaryScreen();
    }

protected:
    void paintEvent(QPaintEvent* event) override;      // FormPaint
    void closeEvent(QCloseEvent* event) override;      // FormCloseQuery
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool PlacesWindows() const { return !services_.windows || services_.windows->PlacesWindows(); }
    void BuildControls();
    void ConnectHandlers();
    void RegisterHotKey();
    void HotKeyAnswered(PrintKeyRegistration answer);
    // Minimised for want of a tray, the window moves to one that comes later.
    void LookForALateTray();
    void MakeTrayIcon();
    bool TrayIconShown() const;
    void MoveToALateTray();
    // Whether `event` says that the window, minimised for want of a tray, is back.
    bool BroughtBackFromTaskBar(const QEvent& event);
    void ShowPrintKeyNoticeOnce();
    void ShowHeldKeyAdviceOnce();
    // Lets the desktop ask for its grant of shots without a dialog, where it needs one.
    void PrepareUnattendedShots();
    void RememberScreenPermission(const std::string& token);

    // The shot pipeline past the request for a picture; a desktop may deliver it later.
    struct ShotPlan;
    void ShotPictureArrived(ShotPlan plan, PictureResult result);
    void PickShotArea(const ShotPlan& plan);
    TRect CaptureRectangle(std::optional<CaptureMode> mode, const IScreenPicture& picture);
    void TakeShot(const ShotPlan& plan, const TRect& source, const IScreenPicture& picture);
    void ShotFailed(const std::string& reason);
    void EndShot();
    TRect PredefinedArea() const;
    // Whether the main window has the keyboard focus, as the desktop tells it now.
    bool HasFocusNow();
    // Returns once a hidden window is gone from the screen (IWindowSystem::WaitUntilHidden).
    void WaitUntilGone(const QWidget& window);
    // IWindowSystem::SetSeeThrough for this window.
    void SetSeeThrough(bool seeThrough);
    // Takes the window off the screen for a shot.
    void HideForShot();
    // The pointer's picture where it goes in the shot of `source`; nothing when it is outside.
    static std::optional<PlacedImage> PointerOverlay(const TPoint& cursor, const TRect& source);
    // Saves the shot bitmap; `rowsReady`: its rows are still being copied, so many are done.
    void SaveShot(ShotFormat format, const std::string& folder, std::optional<std::uint16_t> number,
                  const RowProgress* rowsReady = nullptr);
    void ReleaseEncoderCopies();
    void ReturnMemoryWhenIdle();
    // The bitmap made before the first shot becomes the work bitmap when it has this shape.
    void TakePreparedBitmap(std::int32_t width, std::int32_t height, TPixelFormat format);
    // The preview of the shot bitmap, and its showing.
    QImage MakePreview(ShrinkThreads threads = ShrinkThreads::Both) const;
    void ShowPreview(const QImage& preview);
    void ShowPreviewWhenSeen();
    void ShowPendingPreview(ShrinkThreads threads = ShrinkThreads::Both);
    void PrepareColourTable();
    void FreeWorkObjects();

    Services services_;
    std::unique_ptr<FirstShotPreparation> firstShotPreparation_;
    std::jthread colourTablePreparation_;
    bool shutdownStarted_ = false;
    bool painted_ = false;
    bool handlingError_ = false;
    bool settingsReadFailed_ = false;
    bool hotKeyRefused_ = false;
    bool printKeyNoticeShown_ = false;
    // The main window had the focus when the shot hid it.
    bool focusedBeforeShot_ = false;
    // The window stayed shown through this shot, drawn invisible (HideForShot).
    bool invisibleInPlace_ = false;
    bool heldKeyAdviceShown_ = false;
    // Minimised for want of a tray, the window is away: a return of the focus brings it back.
    bool awayInTaskBar_ = false;
    // The desktop's token for shots without a dialog, as kept in the settings file.
    std::string screenPermission_;
    bool screenPermissionRead_ = false;
    // The window's position as the settings file gave it, written back unchanged where the
    // desktop does not let the program place its windows.
    QPoint storedPosition_;
    QTimer* memoryReturn_ = nullptr;  // made at the first shot
    QTimer* trayLook_ = nullptr;      // made when the window first waits in the task bar
    bool previewPending_ = false;     // the shot bitmap is newer than the preview
};

extern TForm1* Form1;
