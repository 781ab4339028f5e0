#pragma once

#include <QList>
#include <QMessageBox>

#include "controls/modalprompt.h"

namespace testing_support {

// Records every message box the code under test shows and answers it: with the queued answers
// first, then with the box's default (Yes when offered, else OK). Restores real boxes when done.
class PromptRecorder {
public:
    PromptRecorder();
    ~PromptRecorder();
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    void queueAnswer(QMessageBox::StandardButton answer) { answers_.append(answer); }
    const QList<controls::PromptRequest>& shown() const { return shown_; }
    int count() const { return shown_.size(); }
    void clear() { shown_.clear(); }

private:
    QList<controls::PromptRequest> shown_;
    QList<QMessageBox::StandardButton> answers_;
    controls::PromptHandler previous_;
};

}  // namespace testing_support
