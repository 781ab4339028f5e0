/*
 * Checks a list of accounts' passwords on a worker thread and lists the findings in a table. start
 * copies the entries and runs security::PasswordHealth::check in a QThread, which reports progress
 * through the counters done_ and total_ and watches cancel_. A 50 ms timer calls poll, which shows
 * a progress bar after ProgressDelayMs and, once the thread has finished, takes the result into
 * report_ unless it was cancelled. stop, also run by the destructor, sets cancel_ and waits for
 * the thread.
 */
#include "forms/uPwdHealth.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>

#include "ui_uPwdHealth.h"

using security::HealthEntry;
using security::HealthFinding;
using security::HealthReport;

// The findings as table rows. Passwords are never part of it: the password column shows only
// whether there is one.
class TPwdHealthForm::Model : public QAbstractTableModel {
public:
    enum Column { Category, Name, User, Password, Reason, ColumnCount };

    explicit Model(QObject* parent) : QAbstractTableModel(parent) {}

    // The model only points at the form's entries_ and report_; reset wraps the change in
    // begin/endResetModel so views drop their cached rows, and null pointers make it empty.
    void reset(const QVector<HealthEntry>* entries, const HealthReport* report) {
        beginResetModel();
        entries_ = entries;
        report_ = report;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: any valid parent has no children, and without a report there are no rows.
        return parent.isValid() || !report_ ? 0 : int(report_->findings.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole || !report_ || !entries_) return {};
        // Each finding refers to its account by an index into entries_; the worker checks a copy
        // of the same list, so the indices match.
        const HealthFinding& f = report_->findings.at(index.row());
        const HealthEntry& e = entries_->at(f.entry);
        switch (index.column()) {
            case Category:
                return e.category;
            case Name:
                return e.name;
            case User:
                return e.user;
            case Password:
                // Only whether a password exists is shown, never its length or text.
                return e.password.isEmpty() ? tr("（空）") : QStringLiteral("***");
            case Reason:
                return TPwdHealthForm::reasonText(f);
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Rows are numbered from 1.
        if (orientation == Qt::Vertical) return section + 1;
        switch (section) {
            case Category:
                return tr("类型");
            case Name:
                return tr("名称");
            case User:
                return tr("用户");
            case Password:
                return tr("密码");
            case Reason:
                return tr("问题");
            default:
                return {};
        }
    }

private:
    const QVector<HealthEntry>* entries_ = nullptr;
    const HealthReport* report_ = nullptr;
};

TPwdHealthForm::TPwdHealthForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TPwdHealthForm>()) {
    ui->setupUi(this);
    model_ = new Model(this);
    ui->tblFindings->setModel(model_);
    ui->tblFindings->horizontalHeader()->setStretchLastSection(true);
    ui->tblFindings->setColumnWidth(Model::Category, 110);
    ui->tblFindings->setColumnWidth(Model::Name, 140);
    ui->tblFindings->setColumnWidth(Model::User, 140);
    ui->tblFindings->setColumnWidth(Model::Password, 60);
    ui->barProgress->hide();
    // Return and double-click both activate a row.
    connect(ui->tblFindings, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { chooseRow(index.row()); });
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TPwdHealthForm::refreshRequested);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Progress and completion are noticed in the GUI thread at most 50 ms late.
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &TPwdHealthForm::poll);
    // The model points at the empty members from the start, so the table has its headers before
    // any check.
    model_->reset(&entries_, &report_);
}

TPwdHealthForm::~TPwdHealthForm() {
    stop();
}

bool TPwdHealthForm::isRunning() const {
    return worker_ != nullptr;
}

// cancel_ is set before waiting so the check can end early; after the thread is deleted, poll
// returns at once, so a stopped run's result is never shown and finished is not emitted for it.
void TPwdHealthForm::stop() {
    if (!worker_) return;
    cancel_ = true;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    poll_.stop();
}

void TPwdHealthForm::start(const QVector<HealthEntry>& entries) {
    // Stopping first means at most one worker writes pending_ at a time.
    stop();
    // The table must not read the old entries while they are replaced.
    model_->reset(nullptr, nullptr);
    entries_ = entries;
    report_ = HealthReport();
    cancel_ = false;
    done_ = 0;
    total_ = 0;
    ui->btnRefresh->setEnabled(false);
    ui->barProgress->hide();
    ui->barProgress->setValue(0);
    ui->lblSummary->setText(tr("正在检查 %1 个帐户的密码……").arg(entries_.size()));
    clock_.start();
    // The thread gets its own copy, captured by value, so entries_ stays for the GUI thread alone.
    const QVector<HealthEntry> copy = entries_;
    worker_ = QThread::create([this, copy] {
        // pending_ is written on the worker thread and read only in poll, after isFinished; the
        // progress callback also runs there and only stores the counts.
        pending_ = security::PasswordHealth::check(
            copy,
            [this](int done, int total) {
                done_ = done;
                total_ = total;
            },
            &cancel_);
    });
    worker_->start();
    poll_.start();
}

void TPwdHealthForm::poll() {
    if (!worker_) return;
    // The thread is joined and deleted before its result is read; a cancelled result leaves
    // report_ and the table as they were, but finished is still emitted.
    if (worker_->isFinished()) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
        poll_.stop();
        ui->barProgress->hide();
        ui->btnRefresh->setEnabled(true);
        if (!pending_.cancelled) {
            report_ = pending_;
            showReport();
        }
        emit finished();
        return;
    }
    // The bar appears only once a run has lasted ProgressDelayMs; qMax(1, ...) keeps its maximum
    // above 0 before total_ is first reported, since a 0 maximum turns the bar into a busy
    // indicator.
    if (clock_.elapsed() >= ProgressDelayMs) {
        ui->barProgress->setMaximum(qMax(1, total_.load()));
        ui->barProgress->setValue(done_.load());
        ui->barProgress->show();
    }
}

// Several problems join into one text: a password both weak and shared with 2 other accounts gives
// the weak text with its level name and bits cut to a whole number, then "；", then the reuse text
// with 2.
QString TPwdHealthForm::reasonText(const HealthFinding& f) {
    QStringList reasons;
    if (f.problems & security::EmptyPassword) reasons.append(tr("空密码"));
    if (f.problems & security::WeakPassword)
        reasons.append(tr("弱密码（%1，%2 位）")
                           .arg(security::PasswordStrength::levelName(f.strength.level))
                           .arg(int(f.strength.bits)));
    if (f.problems & security::ReusedPassword)
        reasons.append(tr("与另外 %1 个帐户的密码相同").arg(f.sharedWith));
    return reasons.join(tr("；"));
}

QString TPwdHealthForm::summaryText() const {
    if (report_.findings.isEmpty())
        return tr("共检查 %1 个帐户，没有发现弱密码、重复的密码或空密码。").arg(report_.checked);
    return tr("弱密码 %1 个，重复使用的密码 %2 个，空密码 %3 个（共检查 %4 个帐户）")
        .arg(report_.weak)
        .arg(report_.reused)
        .arg(report_.empty)
        .arg(report_.checked);
}

// Selecting row 0 and focusing the table lets Return activate the first finding at once.
void TPwdHealthForm::showReport() {
    model_->reset(&entries_, &report_);
    ui->lblSummary->setText(summaryText());
    if (model_->rowCount() > 0) ui->tblFindings->selectRow(0);
    ui->tblFindings->setFocus();
}

// Rows outside the findings are ignored; the emitted entry is looked up through the finding's
// index, not through the row number.
void TPwdHealthForm::chooseRow(int row) {
    if (row < 0 || row >= report_.findings.size()) return;
    emit accountChosen(entries_.at(report_.findings.at(row).entry));
}

void TPwdHealthForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // F5 works only while the refresh button is enabled, which start turns off until poll sees the
    // worker finish.
    if (event->key() == Qt::Key_F5 && ui->btnRefresh->isEnabled()) {
        emit refreshRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
