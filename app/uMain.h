#pragma once

#include <QRect>
#include <QString>
#include <memory>

#include "forms/uBase.h"

namespace Ui {
class TMainForm;
}
namespace controls {
class ColumnLayout;
}
class TWakeThreads;

// The program's one top-level window: frameless, created hidden, placed and shown by its
// deferred start sequence.
class TMainForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The deferred start sequence (the parameter is empty and ignored).
    void StartUp(const QString& param);
    // Window bounds and grid layout from and to the settings file.
    void LoadSettings();
    void SaveSettings();

    // The accounts grid's column layout, kept in the settings file with the bounds.
    void setGridLayout(controls::ColumnLayout* layout) { gridLayout_ = layout; }

    QRect DesignBounds;  // bounds as designed, the defaults of the settings file
    bool IsLogin = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TWakeThreads> wakeThreads_;
    controls::ColumnLayout* gridLayout_ = nullptr;
    bool settingsLoaded_ = false;
};
