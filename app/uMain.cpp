#include "app/uMain.h"

#include <QCloseEvent>
#include <QTabBar>

#include "app/delayproc.h"
#include "app/paths.h"
#include "app/wndsettings.h"
#include "ui_uMain.h"

namespace {
// The window as designed; the form file sizes it, the position is set here because a
// top-level form's designed position is not applied by the form loader.
constexpr QPoint kDesignedPosition(192, 132);
}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : TBaseForm(parent, Qt::Window | Qt::FramelessWindowHint), ui(new Ui::TMainForm) {
    ui->setupUi(this);
    setMainForm(this);  // warnings are shown over this window from now on
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
    move(kDesignedPosition);
    DesignBounds = geometry();

    // Hidden start: nothing shows until the start sequence has placed the window.
    setGeometry(x(), -9999, 1, 1);

    DelayCallMethod(QString(), 0.002, false, 1, this,
                    [this](const QString& param) { StartUp(param); });

    wakeThreads_ = std::make_unique<TWakeThreads>();
}

void TMainForm::StartUp(const QString& /*param*/) {
    setWindowTitle(QStringLiteral("%1 V%2").arg(QStringLiteral("Quillbox"), QStringLiteral("1.0")));
    ui->pgMain->setCurrentIndex(0);
    ui->pgMain->tabBar()->hide();

    // HOOK(database): DM->OpenDatabase(Paths().DataFile) goes here, before the window is placed.

    LoadSettings();
    show();
    raise();
    activateWindow();

    IsLogin = false;
    // HOOK(login): TLoginForm::ShowLogin(ui->TabSheet1, LoginDone) goes here.
    // HOOK(passwords): DM->ShowPwd = false goes here.
}

void TMainForm::LoadSettings() {
    WindowSettings(Paths().CfgFile, this, gridLayout_, DesignBounds).load();
    settingsLoaded_ = true;
}

void TMainForm::SaveSettings() {
    // A window that was never placed would write its hidden one-pixel bounds over the user's.
    if (!settingsLoaded_) return;
    WindowSettings(Paths().CfgFile, this, gridLayout_, DesignBounds).save();
}

void TMainForm::FormClose() {
    SaveSettings();
    // HOOK(database): DM->CloseDatabase() goes here, after the settings.
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}
