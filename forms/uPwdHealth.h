#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

#include "security/passwordhealth.h"

class QThread;

namespace Ui {
class TPwdHealthForm;
}

// The password check's window: the accounts whose password is weak, used by more than one
// account, or empty, with the counts at the top and the reason on each row. Passwords stay
// masked. The check runs beside the event loop; a progress bar shows once it takes longer than
// a moment. Double-click or Return on a row asks to show that account.
class TPwdHealthForm : public QWidget {
    Q_OBJECT
public:
    // The progress bar appears only when a check runs longer than this.
    static constexpr int ProgressDelayMs = 300;

    explicit TPwdHealthForm(QWidget* parent = nullptr);
    ~TPwdHealthForm() override;

    // Checks these accounts (a copy is kept), replacing what is shown.
    void start(const QVector<security::HealthEntry>& entries);
    bool isRunning() const;
    const security::HealthReport& report() const { return report_; }
    const QVector<security::HealthEntry>& entries() const { return entries_; }
    QString summaryText() const;

    // The text of the reason column for one finding.
    static QString reasonText(const security::HealthFinding& finding);

signals:
    void accountChosen(const security::HealthEntry& entry);
    void refreshRequested();
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stop();
    void poll();
    void showReport();
    void chooseRow(int row);

    std::unique_ptr<Ui::TPwdHealthForm> ui;
    class Model;
    Model* model_ = nullptr;
    QVector<security::HealthEntry> entries_;
    security::HealthReport report_;
    security::HealthReport pending_;
    QThread* worker_ = nullptr;
    std::atomic_bool cancel_{false};
    std::atomic_int done_{0};
    std::atomic_int total_{0};
    QTimer poll_;
    QElapsedTimer clock_;
};
